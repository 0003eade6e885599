// Placeholder until the HEX reader lands: the image and the conversions.
#include "isp/flash_image.h"

std::uint8_t FlashImage[kFlashImageSize] = {};
std::uint16_t HighestAddress = 0;

HexLoadResult LoadHexFile(const std::string&, ListingBox*) { return {}; }

std::uint8_t HexToByte(std::string_view text)
{
    auto d = [](char c) {
        unsigned v = (static_cast<unsigned char>(c) - 48u) & 0xFF;
        if (v > 9) v = (v - 7) & 0xFF;
        return v;
    };
    return static_cast<std::uint8_t>((16 * d(text[0]) + d(text[1])) & 0xFF);
}

std::string ByteToHex(int value)
{
    const char* digits = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}
