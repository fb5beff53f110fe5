// The file-type codes that the sample-file layer reads and writes, and the header flavours (the sampler a
// WAV or AIFF is written for).
#pragma once

#include <cstdint>

#include "foundation/identify.h"

namespace velunor::sft {

inline constexpr int32_t kEnsoniqFile = 192;
inline constexpr int32_t kWav = 198;
inline constexpr int32_t kAiff = 199;
inline constexpr int32_t kPulsar = 200;       // .s, the Akai S1000 sample layout
inline constexpr int32_t kGiga = 202;
inline constexpr int32_t kSoundFont = 206;
inline constexpr int32_t kEmuEsi = 209;
inline constexpr int32_t kEmuEos = 210;
inline constexpr int32_t kKurzweilFirst = 212;
inline constexpr int32_t kKurzweilLast = 214;
inline constexpr int32_t kTriton = 215;
inline constexpr int32_t kKorgSample = 217;   // .ksf
inline constexpr int32_t kSoundDesigner = 218;
inline constexpr int32_t kAsrx = 220;
inline constexpr int32_t kSampleCell = 227;
inline constexpr int32_t kRecycle = 228;
inline constexpr int32_t kAcid = 229;
inline constexpr int32_t kS5000 = 232;
inline constexpr int32_t kXv5080 = 237;
inline constexpr int32_t kXv5080Alt = 238;
inline constexpr int32_t kMpc = 240;          // .snd
inline constexpr int32_t kSampleTank = 258;
inline constexpr int32_t kMachFive = 292;
inline constexpr int32_t kEmulatorXAlt = 303;
inline constexpr int32_t kFantom = 305;
inline constexpr int32_t kEmulatorX = 309;    // .ebl
inline constexpr int32_t kFusion = 374;       // .afs

// The set tests of foundation/identify.h under the names this layer uses.
inline bool IsKurzweil(int32_t t) { return IsKurzweilFile(t); }  // 212..214
using velunor::IsEmuFile;                                        // 303, 222, 209, 210, 276, 277, 4, 306
// Targets that collect their headers in a bank buffer and get only their data written.
inline bool IsBankSampleTarget(int32_t t) { return t == kSampleTank || t == kSoundFont || IsKurzweil(t); }

}  // namespace velunor::sft
