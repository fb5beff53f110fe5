// The file-type codes that the sample-file layer reads and writes, and the header flavours (the sampler a
// WAV or AIFF is written for), under the older names of this layer. Each is the ft:: name of the same code;
// new code uses the ft:: names.
#pragma once

#include <cstdint>

#include "foundation/filetypes.h"
#include "foundation/identify.h"

namespace velunor::sft {

inline constexpr int32_t kEnsoniqFile = ft::kEnsoniqEfe;
inline constexpr int32_t kWav = ft::kWav;
inline constexpr int32_t kAiff = ft::kAif;
inline constexpr int32_t kPulsar = ft::kPulsarSample;
inline constexpr int32_t kGiga = ft::kGig;
inline constexpr int32_t kSoundFont = ft::kSoundFont;
inline constexpr int32_t kEmuEsi = ft::kEsiBank;
inline constexpr int32_t kEmuEos = ft::kEosFile;
inline constexpr int32_t kKurzweilFirst = ft::kKurzweilKrz;
inline constexpr int32_t kKurzweilLast = ft::kKurzweilK26;
inline constexpr int32_t kTriton = ft::kTritonInstrument;
inline constexpr int32_t kKorgSample = ft::kTritonSample;
inline constexpr int32_t kSoundDesigner = ft::kSoundDesigner;
inline constexpr int32_t kAsrx = ft::kAsrxSound;
inline constexpr int32_t kSampleCell = ft::kSampleCell;
inline constexpr int32_t kRecycle = ft::kReCycle;
inline constexpr int32_t kAcid = ft::kAcidProject;
inline constexpr int32_t kS5000 = ft::kAkaiS5000Program;
inline constexpr int32_t kXv5080 = ft::kXv5080;
inline constexpr int32_t kXv5080Alt = ft::kXv5080Partials;
inline constexpr int32_t kMpc = ft::kAkaiMpcSample;
inline constexpr int32_t kSampleTank = ft::kSampleTankSample;
inline constexpr int32_t kMachFive = ft::kMachFive;
inline constexpr int32_t kEmulatorXAlt = ft::kEmulatorXBank;
inline constexpr int32_t kFantom = ft::kFantom;
inline constexpr int32_t kEmulatorX = ft::kEmulatorXSample;
inline constexpr int32_t kFusion = ft::kFusionSample;

// The set tests of foundation/identify.h under the names this layer uses.
inline bool IsKurzweil(int32_t t) { return IsKurzweilFile(t); }  // 212..214
using velunor::IsEmuFile;                                        // 303, 222, 209, 210, 276, 277, 4, 306
// Targets that collect their headers in a bank buffer and get only their data written.
inline bool IsBankSampleTarget(int32_t t) { return t == kSampleTank || t == kSoundFont || IsKurzweil(t); }

}  // namespace velunor::sft
