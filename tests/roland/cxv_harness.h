// Translation harness for the output object: builds zones and sample files directly (no zone reader, no
// driver) and drives CXV through its protocol.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/filefacts.h"
#include "foundation/filetypes.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "model/zone.h"
#include "roland/cxv.h"
#include "roland/cxv_services.h"
#include "roland/fantom/fantom_card.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "samples/sampleinfo.h"
#include "samples/writer.h"
#include "support/test_support.h"

namespace cxvtest {

namespace fs = std::filesystem;
using velunor::ByteBuffer;
using velunor::CKontaktStruct;
using velunor::SampleInfo;

inline std::string Four(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", n);
  return b;
}

// A sample file of frames frames of a sine at amplitude (0..1), written through the two writing calls
// with the given header flavour (305 the Fantom RLND header, 0 a plain WAV); looped from loopStart to the
// last frame when loopStart is 0 or more.
inline void WriteSampleFile(velunor::Prompter& prompter, const fs::path& path, int channels, int rate, int rootKey,
                            int frames, double amplitude, int flavour, int loopStart = -1) {
  SampleInfo r;
  r.SampleRate = rate;
  r.Channels = static_cast<uint8_t>(channels);
  r.Bits = 16;
  r.RootKey = static_cast<uint8_t>(rootKey);
  r.SE = frames;
  r.LE = frames - 1;
  if (loopStart >= 0) {
    r.numLoops = 1;
    r.LoopType = 2;
    r.LS = loopStart;
  }
  r.Name = path.stem().string();
  ByteBuffer data(static_cast<size_t>(frames) * 2 * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      const int v = static_cast<int>(std::lround(std::sin(f * 0.07 + c) * amplitude * 32767));
      velunor::PutIntLE(data, (static_cast<int64_t>(f) * channels + c) * 2, v);
    }
  ByteBuffer header, chunk;
  r.DataSize = static_cast<int32_t>(data.size());
  velunor::WriteSampleHeader(header, chunk, 1, r, velunor::ft::kWav, flavour);
  const int file = velunor::GetFreeFileNumber();
  velunor::OpenFileNumber(file, path.string(), velunor::FileMode::ReadWrite);
  int f = file;
  int32_t target = 0;
  velunor::PrompterAsker asker(prompter);
  velunor::WriteSampleData(asker, path.string(), f, r, header, data, chunk, velunor::ft::kWav, target, 0);
  velunor::CloseFileNumber(f);
}

inline CKontaktStruct Zone(int loKey, int hiKey, int loVel, int hiVel, const fs::path& sample, int sampleNum,
                           int channels = 1, int volume = 0) {
  CKontaktStruct z;
  z.wInfo.LoKey = loKey;
  z.wInfo.HiKey = hiKey;
  z.wInfo.LoVel = loVel;
  z.wInfo.HiVel = hiVel;
  z.wInfo.Channels = channels;
  z.wInfo.RootKey = 60;
  z.wInfo.SampleNum = sampleNum;
  z.SampleFileName = sample.string();
  z.Volume = volume;
  return z;
}

// A Fantom card in a temporary folder with its sample folder, and the object driven against it.
class FantomFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    velunor::SaveOption("FantomVelAverage", "0");
    velunor::roland::CurrentArchiveRun() = {};
  }
  fs::path Card() {
    const fs::path card = dir / "card";
    fs::create_directories(card);
    velunor::PrompterAsker asker(batch_);
    velunor::roland::FormatFantomCard(asker, card);
    return card;
  }
  fs::path Snd() { return dir / "card" / "Roland" / "Snd"; }
  fs::path Smpl() { return velunor::roland::SampleFolderOfDestination(Snd(), 0); }
  // smplNNNN.wav in the sample folder (mono or stereo, Fantom header, root key 60).
  fs::path FantomSample(const fs::path& folder, int number, int channels = 1, double amplitude = 0.5,
                        int rate = 44100) {
    fs::create_directories(folder);
    const fs::path p = folder / ("smpl" + Four(number) + ".wav");
    WriteSampleFile(batch_, p, channels, rate, 60, 4000, amplitude, velunor::ft::kFantom);
    return p;
  }
  // SetType on a Fantom destination plus AddWaves for the files.
  bool Begin(velunor::roland::CXV& x, const fs::path& dest, const std::vector<fs::path>& files, int32_t type = velunor::ft::kFantom,
             int32_t slot = -1) {
    int32_t t = type;
    std::string d = dest.string();
    if (!x.SetType(t, d, slot, ByteBuffer{})) return false;
    dest_ = d;
    velunor::roland::WaveMap map;
    for (const auto& f : files) map.push_back({f.string(), f.stem().string(), f.filename().string(), ""});
    std::vector<int32_t> mods(map.size(), 0);
    x.AddWaves(map, &mods);
    return true;
  }
  std::string dest_;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  velunor::BatchPrompter batch_;  // answers the card set-up and the sample writes
};

inline int32_t Param(const ByteBuffer& b, int64_t base, int n) { return velunor::roland::GetSvdParam(b, base, n); }

inline ByteBuffer Load(const fs::path& p) {
  auto v = testsupport::ReadBytes(p);
  return ByteBuffer(std::move(v));
}

// Tone `tone` of the patch plays user multisample ms (both sides).
inline void SetTone(ByteBuffer& svd, int patch, int tone, int ms) {
  using namespace velunor;
  using namespace velunor::roland;
  const int64_t p = FantomPatchOffset(svd, patch);
  SetSvdParam(svd, p + kFantomToneMixOffset, 6 + 9 * tone, 1);
  const int64_t t = p + kFantomToneOffset + kFantomToneSize * tone;
  SetSvdParam(svd, t, 72, 3);
  SetSvdParam(svd, t, 74, ms);
  SetSvdParam(svd, t, 75, ms);
}

// Key entry of type 3 of the multisample with its left and right sample numbers.
inline void SetKey(ByteBuffer& svd, int ms, int key, int left, int right) {
  using namespace velunor;
  using namespace velunor::roland;
  const int64_t e = FantomMultisampleOffset(svd, ms - 1) + kFantomMultisampleKeyOffset + 6 * key;
  PutBE(svd, e, 3, 2);
  PutBE(svd, e + 2, left, 2);
  PutBE(svd, e + 4, right, 2);
}

}  // namespace cxvtest
