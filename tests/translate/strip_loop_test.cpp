// Silence clipping of an extracted sample file keeps its loop on the same sound: a looped WAV with 100
// silent frames in front comes out 100 frames shorter with its loop moved back alike, as sndfile-info reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "samples/gigstrip.h"
#include "support/test_support.h"
#include "translate/driver_samples.h"
#include "support/services_fixture.h"

namespace fs = std::filesystem;
using namespace velunor;

namespace {

// 1000 mono frames, the first 100 silent, looped 300..800.
std::vector<uint8_t> LoopedWav() {
  ByteBuffer data(2000);
  for (int i = 100; i < 1000; ++i) PutIntLE(data, 2 * i, (i / 20) % 2 ? 3000 : -3000);
  ByteBuffer w(12 + 24 + 8 + 2000 + 8 + 60);
  int64_t p = 0;
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) w[p++] = static_cast<uint8_t>(t[i]);
  };
  auto u32 = [&](int64_t v) {
    PutLE(w, p, v);
    p += 4;
  };
  auto u16 = [&](int64_t v) {
    PutLE(w, p, v, 2);
    p += 2;
  };
  tag("RIFF");
  u32(static_cast<int64_t>(w.size()) - 8);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(44100);
  u32(88200);
  u16(2);
  u16(16);
  tag("data");
  u32(2000);
  w.Write(p, data.span());
  p += 2000;
  tag("smpl");
  u32(60);
  for (int64_t v : {0, 0, 22675, 60, 0, 0, 0, 1, 0, 0, 0, 300, 800, 0, 0}) u32(v);
  return w.vec();
}

std::string Info(const fs::path& wav) {
  const auto r = testsupport::Run({"sndfile-info", wav.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

int Number(const std::string& text, const std::string& label) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(label + R"(\s*:\s*(\d+))"))) {
    ADD_FAILURE() << label << " missing in " << text;
    return -1;
  }
  return std::stoi(m[1]);
}

TEST(StripLoop, ClippedLeadKeepsTheLoopOnItsSound) {
  if (!testsupport::HaveTool("sndfile-info")) GTEST_SKIP() << "sndfile-programs is not installed";
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const testsupport::ScopedTranslateServices programServices;
  const fs::path in = dir / "looped.wav";
  testsupport::WriteBytes(in, LoopedWav());
  const std::string before = Info(in);
  ASSERT_EQ(Number(before, "Start"), 300);
  fs::create_directories(dir / "clipped");
  SaveOption("ClipLeadingSamples", "1");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string out = ConvertSampleFile(asker, in.string(), (dir / "clipped").string(), 198, 0);
  const std::string after = Info(out);
  EXPECT_EQ(Number(after, "Frames"), 900) << after;
  EXPECT_EQ(Number(after, "Start"), 200) << after;
  EXPECT_EQ(Number(after, "End"), 700) << after;
  ResetGigaStrip();  // the conversion's strip latched the setting for the process
}

}  // namespace
