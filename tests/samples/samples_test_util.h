// Helpers of the sample-file tests: writing a sample through the two writing calls, synthetic data, and
// the outside oracles (soxi, sndfile-info, the python smpl reader).
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/filefacts.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/question.h"
#include "samples/sampleinfo.h"
#include "samples/writer.h"
#include "support/test_support.h"

namespace samplestest {

using velunor::ByteBuffer;
using velunor::SampleInfo;

// frames of a sine in the record's format (little-endian for WAV, big-endian for AIFF).
inline ByteBuffer Sine(const SampleInfo& r, int32_t frames, bool bigEndian) {
  const int w = r.Bits / 8;
  ByteBuffer b(static_cast<size_t>(frames) * w * r.Channels);
  size_t p = 0;
  for (int32_t f = 0; f < frames; ++f)
    for (int c = 0; c < r.Channels; ++c) {
      const double v = std::sin(f * 0.05 + c) * 0.5;
      const int64_t s = static_cast<int64_t>(v * ((1 << (r.Bits - 1)) - 1));
      for (int k = 0; k < w; ++k) {
        const int shift = bigEndian ? 8 * (w - 1 - k) : 8 * k;
        uint8_t byte = static_cast<uint8_t>((s >> shift) & 0xFF);
        if (r.Bits == 8 && k == 0) byte = static_cast<uint8_t>(s + 128);  // 8-bit WAV data is unsigned
        b[static_cast<int64_t>(p++)] = byte;
      }
    }
  return b;
}

// Writes a sample file through WriteSampleHeader and WriteSampleData.
inline void WriteSample(velunor::Prompter& prompter, const std::string& path, SampleInfo r, int32_t fileType,
                        int32_t flavour, ByteBuffer data, int32_t option = 0) {
  ByteBuffer header, chunk;
  r.DataSize = static_cast<int32_t>(data.size());
  velunor::WriteSampleHeader(header, chunk, 1, r, fileType, flavour);
  const int file = velunor::GetFreeFileNumber();
  velunor::OpenFileNumber(file, path, velunor::FileMode::ReadWrite);
  int f = file;
  int32_t target = 0;
  velunor::PrompterAsker asker(prompter);
  velunor::WriteSampleData(asker, path, f, r, header, data, chunk, fileType, target, option);
  velunor::CloseFileNumber(f);
}

inline std::string Soxi(const std::string& flag, const std::string& path) {
  auto res = testsupport::Run({"soxi", flag, path});
  EXPECT_EQ(res.exitCode, 0) << res.err;
  std::string s = res.out;
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// 16-bit values as raw sample bytes (little-endian unless asked), and back (little-endian).
inline ByteBuffer Raw(const std::vector<int16_t>& v, bool bigEndian = false) {
  ByteBuffer b(v.size() * 2);
  for (size_t i = 0; i < v.size(); ++i) {
    if (bigEndian) velunor::PutIntBE(b, static_cast<int64_t>(2 * i), v[i]);
    else velunor::PutIntLE(b, static_cast<int64_t>(2 * i), v[i]);
  }
  return b;
}
inline std::vector<int16_t> Values(const ByteBuffer& b) {
  std::vector<int16_t> v(b.size() / 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(velunor::GetIntLE(b, static_cast<int64_t>(2 * i)));
  return v;
}

// Runs sox with the arguments (without dither, so that silence stays digital silence).
inline void Sox(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"sox", "-D"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = testsupport::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// The samples of a file as sox reads them (16-bit signed, interleaved).
inline std::vector<int16_t> SoxSamples(const std::filesystem::path& file) {
  const auto r = testsupport::Run({"sox", file.string(), "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<int16_t> v(r.out.size() / 2);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<int16_t>(static_cast<uint8_t>(r.out[2 * i]) | (static_cast<uint8_t>(r.out[2 * i + 1]) << 8));
  return v;
}

inline std::string SndfileInfo(const std::string& path) {
  auto res = testsupport::Run({"sndfile-info", path});
  EXPECT_EQ(res.exitCode, 0) << res.err;
  return res.out;
}

}  // namespace samplestest
