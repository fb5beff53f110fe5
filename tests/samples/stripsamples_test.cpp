// Test-mode stripping: exactly the sample areas become the fill pattern, whole words only, and numbers from
// the object that point outside it change nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/capture.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/objectbuffers.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/reader.h"
#include "samples/stripsamples.h"
#include "samples_test_util.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {
ByteBuffer Pattern(size_t n) {
  ByteBuffer b(n);
  for (size_t i = 0; i < n; ++i) b.data()[i] = static_cast<uint8_t>(i % 251);
  return b;
}

void PutBE32(ByteBuffer& b, int64_t p, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[p + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

struct Region {
  int64_t from, to;  // filled bytes [from, to)
};

void ExpectOnlyFilled(const ByteBuffer& before, const ByteBuffer& after, std::vector<Region> regions, const char* what) {
  ASSERT_EQ(before.size(), after.size()) << what;
  for (int64_t i = 0; i < static_cast<int64_t>(after.size()); ++i) {
    bool inside = false;
    for (const Region& r : regions) inside = inside || (i >= r.from && i < r.to);
    if (inside) ASSERT_EQ(after[i], kCaptureFillByte) << what << " byte " << i;
    else ASSERT_EQ(after[i], before[i]) << what << " byte " << i;
  }
}
}  // namespace

TEST(StripSampleData, FillsTheSampleAreasOfEachKind) {
  testsupport::ScopedHome home;
  BatchPrompter batch;
  struct Case {
    const char* what;
    int32_t code;
    ByteBuffer image;
    std::vector<Region> filled;
  };
  std::vector<Case> cases;

  cases.push_back({"Pulsar", 200, Pattern(1003), {{150, 150 + 852}}});  // 853 bytes: the last one stays
  {
    ByteBuffer b = Pattern(3000);
    PutLE(b, 72, 2, 4);
    cases.push_back({"Roland", 211, b, {{1024, 1024 + 1976}}});
  }
  {
    ByteBuffer b = Pattern(13000);
    for (int e = 0; e < 3; ++e) std::memset(b.data() + 24 * e, 0, 24);
    for (int e = 3; e < 510; ++e) b[24 * e + 16] = 0;  // no other entries
    b[16] = 115;                                        // a sample at block 1, 1000 bytes long, 400 frames
    PutLE(b, 17, 1000, 3);
    PutLE(b, 20, 1, 2);
    PutLE(b, 8192 + 26, 400, 4);
    b[24 + 16] = 243;  // a sample whose frames do not fit its length: skipped
    PutLE(b, 24 + 17, 10, 3);
    PutLE(b, 24 + 20, 1, 2);
    b[48 + 16] = 115;  // a sample starting past the image: skipped
    PutLE(b, 48 + 20, 60000, 2);
    cases.push_back({"Akai", 3, b, {{8192 + 200, 8192 + 1000}}});
  }
  {
    ByteBuffer b = Pattern(6000);
    for (int n = 0; n < 128; ++n) std::memset(b.data() + 644 + 4 * n, 0, 4);
    b[644] = 1;  // wavesample 0 at 4096 + 512
    b[4608] = 24;
    b[4609] = 4 * 16;
    b[4610] = 0;
    b[4611] = 0;  // packed length 388: 100 data bytes
    b[648 + 3] = 200;  // wavesample 1 points far past the instrument: skipped
    cases.push_back({"Ensoniq", 192, b, {{4608 + 288, 4608 + 388}}});
  }
  {
    ByteBuffer b = Pattern(1200);
    std::memcpy(b.data() + 524, "E3S1", 4);
    PutBE32(b, 528, 298);
    std::memcpy(b.data() + 830, "E4P1", 4);
    PutBE32(b, 834, 0xFFFFFF00);  // a hostile length ends the walk
    cases.push_back({"E-mu", 210, b, {{630, 830}}});
  }
  {
    std::string riff = "RIFF----sfbkLIST";
    const uint32_t listSize = 4 + 8 + 102;
    riff += std::string(reinterpret_cast<const char*>(&listSize), 4) + "sdtasmpl";
    const uint32_t n = 102;
    riff += std::string(reinterpret_cast<const char*>(&n), 4) + std::string(102, 'a');
    ByteBuffer b = ByteBuffer::FromString(riff);
    cases.push_back({"SoundFont", 206, b, {{32, 32 + 100}}});
  }
  cases.push_back({"Reality", 204, Pattern(900), {}});

  PrompterAsker asker(batch);
  for (Case& c : cases) {
    ByteBuffer after = c.image;
    int64_t expected = 0;
    for (const Region& r : c.filled) expected += r.to - r.from;
    EXPECT_EQ(StripSampleData(asker, "", after, c.code), expected) << c.what;
    ExpectOnlyFilled(c.image, after, c.filled, c.what);
  }
}

TEST(StripSampleData, WavDataAndTheCopyInTheDataFolder) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  SampleInfo r;
  r.SampleRate = 22050;
  r.Channels = 1;
  r.Bits = 16;
  const std::string wav = (dir / "take.wav").string();
  samplestest::WriteSample(batch, wav, r, 198, 0, samplestest::Sine(r, 501, false));
  ByteBuffer image(testsupport::ReadBytes(wav));
  SampleInfo info;
  int32_t type = ft::kWav, pos = 0;
  ParseSampleHeader(image, info, type, pos);
  const ByteBuffer before = image;
  PrompterAsker asker(batch);
  EXPECT_EQ(StripSampleData(asker, wav, image, 198, true), 1000);
  ExpectOnlyFilled(before, image, {{info.DataStart, info.DataStart + 1000}}, "WAV");
  const auto copy = home.path() / "TestModeDOS.wav";
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_EQ(samplestest::Soxi("-s", copy.string()), "501");
  EXPECT_FALSE(fs::exists(dir / "TestModeDOS.wav")) << "nothing beside the user's file";
}

TEST(StripSampleData, ObjectWithItsSamplesInATemporaryFileIsLeftAlone) {
  testsupport::ScopedHome home;
  ScriptedPrompter script;
  script.ExpectMessage("TestMode stripped file not available due to low memory resources.", kOK);
  ByteBuffer image = Pattern(4096);
  ASSERT_TRUE(AttachSampleTempFile(image, MakeSampleTempFile(), 3584));
  const ByteBuffer before = image;
  PrompterAsker asker(script);
  EXPECT_EQ(StripSampleData(asker, "", image, 211), 0);
  EXPECT_EQ(image, before);
  EXPECT_EQ(script.remaining(), 0u);
  DetachSampleTempFile(image);
}
