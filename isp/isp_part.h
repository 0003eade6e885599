// The part in the socket, as the ISP sequences see it: read from its
// signature after Programming Enable, before anything is erased or written.
// The page size, the flash size, the word address mask and the fuse bytes
// the link uses follow from it.
#pragma once

#include "parts/part.h"

#include <array>
#include <cstdint>
#include <string>

using Signature = std::array<std::uint8_t, 3>;

// The part the link works on: the one whose signature was read last (the
// ATtiny13 until a signature is read).
const Part& IspPart();
void IspUsePart(const Part& part);

// The signature bytes the last identification read, known part or not.
const Signature& IspLastSignature();
void IspNoteSignature(const Signature& signature);

// "1E 93 0B".
std::string SignatureText(const Signature& signature);
// The table's names, "ATtiny13, ATtiny85": the parts korvaisp knows.
std::string KnownPartNames();
// "1 KB", "8 KB": a part's flash in words.
std::string FlashSizeText(const Part& part);
// "0x03FF": its last flash address.
std::string LastFlashAddressText(const Part& part);

// The window's German words for a signature that is no known part: the
// three bytes, that nothing was erased or written, the likely cause (no
// chip, a chip not seated, the jumper; or another AVR) and the next step.
std::string UnknownSignatureAdvice(const Signature& signature);
