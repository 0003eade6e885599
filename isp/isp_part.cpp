/*
 * Keeps what identifying a chip leaves behind for later ISP steps, and puts parts and signatures
 * into words. The part in use and the last signature are set separately: after an unknown
 * signature IspIdentifyPart notes the new bytes, while the earlier part stays selected. The advice
 * text is built from SignatureText and KnownPartNames.
 */
#include "isp/isp_part.h"

#include <cstdio>

namespace {

// Only the address is kept, so a part given to IspUsePart must outlive its use here.
const Part* current = nullptr;
Signature last{};

}  // namespace

const Part& IspPart() { return current ? *current : Attiny13(); }
void IspUsePart(const Part& part) { current = &part; }

const Signature& IspLastSignature() { return last; }
void IspNoteSignature(const Signature& signature) { last = signature; }

std::string SignatureText(const Signature& s)
{
    char text[12];
    std::snprintf(text, sizeof text, "%02X %02X %02X", s[0], s[1], s[2]);
    return text;
}

std::string KnownPartNames()
{
    std::string names;
    for (const Part& p : Parts()) names += (names.empty() ? "" : ", ") + std::string(p.name);
    return names;
}

std::string FlashSizeText(const Part& part) { return std::to_string(part.flashBytes / 1024) + " KB"; }

std::string LastFlashAddressText(const Part& part)
{
    char text[8];
    // The last address is one below the size: 1024 bytes give 0x03FF, 8192 give 0x1FFF.
    std::snprintf(text, sizeof text, "0x%04X", part.flashBytes - 1);
    return text;
}

std::string UnknownSignatureAdvice(const Signature& s)
{
    // A line stuck at one level reads as all 0 or all 1 bits; all three bytes must agree for the
    // empty-socket advice.
    const bool silent = s == Signature{0x00, 0x00, 0x00} || s == Signature{0xFF, 0xFF, 0xFF};
    std::string text = "Der Chip meldet die Signatur " + SignatureText(s) +
                       ": das ist keiner der Chips, die korvaisp kennt (" + KnownPartNames() +
                       "). Es wurde nichts gel\u00f6scht oder geschrieben.\n\n";
    if (silent)
        return text + "Wahrscheinlich steckt kein Chip im Sockel, er sitzt nicht richtig (Kerbe, alle "
                      "Beinchen in der Fassung), oder der Jumper steckt nicht auf RES an GND.\n"
                      "N\u00e4chster Schritt: den Chip richtig einsetzen, den Jumper auf RES an GND "
                      "stecken und die Aktion wiederholen.";
    return text + "Wahrscheinlich steckt ein anderer AVR im Sockel, den korvaisp nicht programmieren "
                  "kann, oder der Chip sitzt nicht richtig und eine Antwort kam verf\u00e4lscht an.\n"
                  "N\u00e4chster Schritt: den Aufdruck des Chips pr\u00fcfen, einen der genannten "
                  "Chips einsetzen und die Aktion wiederholen.";
}
