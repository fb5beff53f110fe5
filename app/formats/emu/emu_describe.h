#pragma once
// JSON descriptions of E-mu banks, shared by the probe's dump and the bank fuzz target.
#include <string>

#include <cstdint>

#include "foundation/bytebuffer.h"

namespace velunor::emu {

// The text of a name field: up to the first NUL, trailing spaces removed.
std::string EmuBankText(const ByteBuffer& b, int64_t at, int64_t n);
// The presets and samples of an EOS or E3/ESi bank (with its 512-byte prefix) as a JSON object.
std::string DescribeEmuBank(const ByteBuffer& image);

}  // namespace velunor::emu
