// libFuzzer target for the HEX reader: each input is a text that
// LoadHexText reads in memory with a listing box (the file entry reads a
// file into memory and goes the same way). Built and run by scripts/fuzz-hex.
//
// Besides crashes and sanitizer reports it checks what every load must keep:
// HighestAddress within the image, a refused text changing nothing, the
// stored addresses in order and agreeing with HighestAddress, and the
// listing box never growing past the 261-line rule's bound.
#include "isp/flash_image.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

class LinesBox : public ListingBox {
public:
    std::vector<std::string> lines;
    void Clear() override { lines.clear(); }
    void Append(const std::string& line) override { lines.push_back(line); }
    void AddToLast(const std::string& text) override
    {
        if (lines.empty()) std::abort();  // the reader always appends first
        lines.back() += text;
    }
    int Count() const override { return static_cast<int>(lines.size()); }
};

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "hex_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A recognisable state, to see whether a refused load kept it.
    for (int i = 0; i < kFlashImageSize; ++i) FlashImage[i] = static_cast<std::uint8_t>(i);
    HighestAddress = 4321;
    LinesBox box;
    box.lines = {"before"};

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Every fourth input also asks for data, as program and upload do.
    const bool needData = size > 0 && data[size - 1] % 4 == 0;
    const HexLoadResult r = LoadHexText(text, &box, needData);
    Check(r.opened, "a text in memory counts as opened");
    Check(HighestAddress <= kFlashImageSize - 1, "HighestAddress outside the image");
    Check(box.Count() <= 262, "listing box past its bound");
    Check(r.ok == r.problem.empty(), "ok and problem disagree");
    Check(r.records >= 0, "negative record count");
    if (!r.ok && r.problemLine > 0) {
        Check(HighestAddress == 4321, "refused load changed HighestAddress");
        Check(box.lines.size() == 1 && box.lines[0] == "before", "refused load changed the listing");
        for (int i = 0; i < kFlashImageSize; ++i)
            Check(FlashImage[i] == static_cast<std::uint8_t>(i), "refused load changed the image");
    } else {
        Check(box.Count() >= 1, "a stored load listed nothing");
        Check(!needData || r.dataBytes > 0, "a load without data passed needData");
        Check(static_cast<int>(r.stored.size()) <= r.dataBytes, "more addresses than bytes");
        for (std::size_t i = 1; i < r.stored.size(); ++i)
            Check(r.stored[i - 1] < r.stored[i], "stored addresses out of order");
        Check(HighestAddress == (r.stored.empty() ? 0 : r.stored.back()),
              "HighestAddress is not the highest stored address");
    }
    return 0;
}
