// The zone readers this folder registers by file type: Register_zones puts the SFZ reader into the table,
// and the reader turns an SFZ file standing alone into zones (each region with the opcodes of the headers
// before it, its sample as the file names it). The sample files are written here from the RIFF layout.
#include <gtest/gtest.h>

#include <optional>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "model/zone_readers.h"
#include "support/test_support.h"
#include "zones/zone_sfz.h"

namespace velunor {
void Register_zones();
}

namespace {

namespace fs = std::filesystem;
using namespace velunor;

// A mono 16-bit 44,100 Hz WAV of `frames` frames of silence.
void WriteWav(const fs::path& p, uint32_t frames) {
  std::vector<uint8_t> b;
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
  };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  tag("RIFF");
  u32(36 + 2 * frames);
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
  u32(2 * frames);
  b.resize(b.size() + 2 * frames);
  testsupport::WriteBytes(p, b);
}

// Takes out the SFZ reader that the program's start-up may have registered in this process, and puts the
// table back as it was when the test ends, so that no other test sees the test's registrations.
struct ReaderGuard {
  ReaderGuard() {
    if (const ZoneReaderFn* reader = FindZoneReader(ft::kSfz)) {
      saved = *reader;
      ZoneReaders().Remove(ft::kSfz);
    }
  }
  ~ReaderGuard() {
    ZoneReaders().Remove(ft::kSfz);
    if (saved) ZoneReaders().Add(ft::kSfz, *saved);
  }
  std::optional<ZoneReaderFn> saved;
};

TEST(ZoneReaders, RegisterZonesAddsTheSfzReaderOnce) {
  ReaderGuard guard;
  ASSERT_EQ(FindZoneReader(ft::kSfz), nullptr);
  Register_zones();
  EXPECT_NE(FindZoneReader(ft::kSfz), nullptr);
  // A second registration of the same type is refused, not a silent replacement.
  EXPECT_THROW(Register_zones(), Error);
}

TEST(ZoneReaders, SfzRegionsBecomeZonesWithTheirHeadersAndSamples) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  WriteWav(dir / "low.wav", 1000);
  fs::create_directories(dir / "Samples");
  WriteWav(dir / "Samples" / "High.wav", 2000);
  const std::string text =
      "<group> lokey=10 hikey=40 pitch_keycenter=20\n"
      "<region> sample=low.wav\n"
      "<region> sample=low.wav lokey=41 hikey=50\n"
      "<region> sample=gone.wav\n"  // no such file: left out
      "<group> pitch_keycenter=70\n"
      "<region> sample=samples\\high.wav lokey=60 hikey=80\n";
  testsupport::WriteText(dir / "kit.sfz", text);

  ReaderGuard guard;
  Register_zones();
  const ZoneReaderFn* reader = FindZoneReader(ft::kSfz);
  ASSERT_NE(reader, nullptr);

  struct Want {
    int lo, hi, root, sampleNum;
    std::string file;
  };
  const std::vector<Want> want = {{10, 40, 20, 0, "low.wav"},
                                  {41, 50, 20, 0, "low.wav"},
                                  {60, 80, 70, 2, "High.wav"}};
  const ByteBuffer image = ByteBuffer::FromString(text);
  for (const bool fromImage : {false, true}) {
    SCOPED_TRACE(fromImage ? "from an image" : "from the file");
    ZoneSource source{(dir / "kit.sfz").string(), fromImage ? &image : nullptr, ft::kSfz};
    std::vector<CKontaktStruct> zones(1);  // the reader appends
    ASSERT_EQ((*reader)(source, zones), 3);
    ASSERT_EQ(zones.size(), 4u);
    for (size_t i = 0; i < want.size(); ++i) {
      const CKontaktStruct& z = zones[i + 1];
      SCOPED_TRACE(i);
      EXPECT_EQ(z.wInfo.LoKey, want[i].lo);
      EXPECT_EQ(z.wInfo.HiKey, want[i].hi);
      EXPECT_EQ(z.wInfo.RootKey, want[i].root);
      EXPECT_EQ(z.wInfo.SampleNum, want[i].sampleNum);
      EXPECT_EQ(fs::path(z.SampleFileName).filename().string(), want[i].file);
      EXPECT_TRUE(fs::exists(z.SampleFileName)) << z.SampleFileName;
    }
  }
}

TEST(ZoneReaders, SfzRegionBlocksRunToTheNextRegion) {
  const auto b = SfzRegionBlocks("// head\n<group> a=1\n<region> sample=x.wav\n<region>sample=y.wav <group> q=2 ");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0], "<region> sample=x.wav");
  EXPECT_EQ(b[1], "<region>sample=y.wav <group> q=2");
  ASSERT_EQ(SfzRegionBlocks("  sample=z.wav ").size(), 1u);
  EXPECT_EQ(SfzRegionBlocks("  sample=z.wav ")[0], "sample=z.wav");
}

}  // namespace
