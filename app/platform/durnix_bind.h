// The program's binding of the native helper library libdurnix.so. The library is loaded by name at run
// time (beside the executable first, then on the library search path) and each routine is resolved on its
// first call. A missing library or routine throws velunor::Error (kErrDurnixLoad, kErrDurnixEntryPoint);
// DurnixAvailable() answers the installation check without throwing.
//
// The wrappers take spans and pass their sizes as the capacities the library expects; a span larger than
// a 32-bit count, or too small for what a routine writes, throws kSubscriptOutOfRange before the call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace velunor::durnix {

inline constexpr int32_t kErrDurnixLoad = 48;         // the library could not be loaded
inline constexpr int32_t kErrDurnixEntryPoint = 453;  // the library lacks a routine
inline constexpr const char* kDurnixLibraryName = "libdurnix.so";

// True when the library loads and carries every routine below.
bool DurnixAvailable();
// Loads the library from this file from now on (tests); an empty path restores the normal search.
void SetDurnixLibrary(const std::filesystem::path& file);

// Sample-buffer routines.
void SwapArray(std::span<uint8_t> bytes);
void SwapArray24(std::span<uint8_t> bytes);
void Reverse(std::span<uint8_t> bytes);
int32_t Normalize(std::span<int16_t> samples, int32_t passes);
// out holds 2 x channel bytes; left and right the same number of bytes each.
int32_t Interleave(std::span<uint8_t> out, std::span<const uint8_t> left, std::span<const uint8_t> right,
                   int32_t mode);
int32_t UnInterleave(std::span<const uint8_t> in, std::span<uint8_t> left, std::span<uint8_t> right,
                     int32_t mode);
double BitwiseDouble(double a, double b);
int32_t CheckGlobal();

// Emphasis filters, in place.
int32_t Preemph(std::span<int16_t> samples);
int32_t PreemphStereo(std::span<int16_t> samples);
int32_t Deemph(std::span<int16_t> samples);
int32_t DeemphStereo(std::span<int16_t> samples);
int32_t Deemph2(std::span<int16_t> samples);

// Resampler: returns the samples written to output (0 for equal rates or rates it refuses, or when output
// is too small); ResampleWaveCount gives the number it would write for inputBytes bytes of input.
int32_t ResampleWave(std::span<const uint8_t> input, std::span<uint8_t> output, int32_t rateIn, int32_t rateOut,
                     float cutoff);
int32_t ResampleWaveCount(size_t inputBytes, int32_t rateIn, int32_t rateOut, float cutoff);

// Raw block transfer: 0 done, else a failure status.
int32_t RBinDLL(int32_t hostAdapter, int32_t targetId, int32_t block, int32_t count, std::span<uint8_t> buffer);
int32_t WBinDLL(int32_t hostAdapter, int32_t targetId, int32_t block, int32_t count,
                std::span<const uint8_t> buffer);
int32_t GetDiskDeviceInfoinDLL(std::span<uint8_t> buffer, int32_t hostAdapter, int32_t targetId);

// Giga block decoding: out.size() samples (frames x channels); returns the block size, 0 when the block is
// not decodable.
int32_t DecompressGigaWaveMB(std::span<const uint8_t> block, std::span<int16_t> out, int32_t channels);
int32_t DecompressGigaWave(std::span<const uint8_t> block, std::span<int16_t> out, int32_t channels);
int16_t GetWaveFrameSample(int32_t code);

// Kontakt container: the text's length in out, 0 when the file cannot be read (the caller's fallback).
int32_t GetKontaktXML(const std::filesystem::path& file, std::span<uint8_t> out);
// 0 written, else one of the library's error codes (1 cannot create, 2 bad argument, 6 header, 7 data).
int16_t PutKontaktXML(const std::filesystem::path& file, std::span<const uint8_t> xml, int32_t headerLength,
                      int32_t kind);

// ReCycle: the file's slice count, 0 on failure. When $VELUNOR_REX_LIBRARY is not set, the setting
// "RecycleLibrary" (a name or an absolute path), when present, is handed to the library through it.
int32_t ExtractRecycle(const std::filesystem::path& file, const std::string& prefix, int32_t slice);
int32_t GetRecycleInfo();

}  // namespace velunor::durnix
