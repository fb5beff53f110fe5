// WaveFrame file texts from their extent tables and the UFN search with its cache, on the disk image of
// make_media.py and on small images written here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "directory/media_walks.h"
#include "directory/waveframe_records.h"
#include "formats/soft/waveframe_text.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/media_listing.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace velunor {
namespace {

class WaveFrameRecords : public testsupport::MediaListingTest {
 protected:
  testsupport::ScopedHome home;

  // Overwrites bytes of an image in place.
  static void Patch(const std::string& img, int64_t at, const std::string& bytes) {
    std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), std::streamsize(bytes.size()));
  }
  // A disk of the given size holding block 0 and one record at block 8 with the 16-bit size and extents.
  std::string SmallDisk(const std::string& file, int64_t blocks, int16_t halfBlocks, std::vector<uint32_t> extents) {
    const std::string img = (dir / file).string();
    std::ofstream(img, std::ios::binary).close();
    fs::resize_file(img, uint64_t(blocks) * 512);
    Patch(img, 0, "WFD disk");
    std::string rec(4096, '\0');
    rec[34] = char(halfBlocks & 0xFF);
    rec[35] = char((halfBlocks >> 8) & 0xFF);
    for (size_t i = 0; i < extents.size(); ++i)
      for (int b = 0; b < 4; ++b) rec[36 + 4 * i + b] = char((extents[i] >> (8 * b)) & 0xFF);
    Patch(img, 8 * 512, rec);
    return img;
  }
};

TEST_F(WaveFrameRecords, AFileOfTwelveBlocksReadsTwoUnitsCutToItsSize) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string img = Make({"make_media.py", "waveframe", "@"}, "wf.img");
  const std::string text = ReadWaveFrameRecord(asker, img, 4608);
  EXPECT_EQ(text.size(), 6144u);
  EXPECT_EQ(text.substr(0, 12), "Name Choir\r\n");
  EXPECT_EQ(text.back(), 'x');
  // The probe prints the same text.
  const auto r = testsupport::Probe({"waveframe-record", img, "4608"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, text);

  std::vector<std::string> sections;
  GetWaveFrameSPSLines(text, sections);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(GetWaveFrameField(sections[0], "SigUFn"), "00000000001A");
  EXPECT_EQ(GetWaveFrameField(sections[1], "SigUFn"), "0000000000FF");
  EXPECT_EQ(GetWaveFrameField(sections[1], "Missing"), "");
  GetWaveFrameSPSLines("Name Choir\r\nno sections\r\n", sections);
  EXPECT_TRUE(sections.empty());
}

TEST_F(WaveFrameRecords, SizesAndExtentTablesAreCheckedAgainstTheDisk) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  struct Case {
    const char* what;
    int64_t diskBlocks;
    int16_t halfBlocks;
    std::vector<uint32_t> extents;
  };
  const Case cases[] = {
      {"negative size", 64, -4, {}},
      {"larger than the disk", 64, 100, {1}},
      {"extent table past its unit", 40000, 20000, {}},  // 5,000 units: 20,036 bytes of table
      {"extent outside the disk", 64, 4, {50}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string img = SmallDisk("bad" + std::to_string(n++) + ".img", c.diskBlocks, c.halfBlocks, c.extents);
    EXPECT_THROW(ReadWaveFrameRecord(asker, img, 8), Error) << c.what;
    const auto r = testsupport::Probe({"waveframe-record", img, "8"});
    EXPECT_NE(r.exitCode, 0) << c.what;
  }
  // The same shape inside its limits reads.
  const std::string ok = SmallDisk("ok.img", 64, 4, {3});
  Patch(ok, 3 * 4096, "signal text");
  EXPECT_EQ(ReadWaveFrameRecord(asker, ok, 8), "signal text");
}

TEST_F(WaveFrameRecords, FindsAFileByItsUfnInAnyCaseAndCachesPerDisk) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string img = Make({"make_media.py", "waveframe", "@"}, "wf.img");
  WaveFrameUfnCache cache;
  std::string name;
  EXPECT_EQ(FindWaveFrameFileByUFN(asker, img, "abcdef012345", name, cache), 4608);
  EXPECT_EQ(name, "Choir");
  // The disk had no stored list: the search scanned it as the listing does and kept the areas.
  const auto bytes = testsupport::ReadBytes(img);
  const std::string signature = std::to_string(WaveFrameDiskSignature(ByteBuffer(bytes.data(), 512)));
  EXPECT_EQ(GetOption(signature, "", "WaveFrame Drives"), "4608|4736");

  EXPECT_EQ(FindWaveFrameFileByUFN(asker, img, "000000000006", name, cache), 4736);
  EXPECT_EQ(name, "Lone");
  // A record written after the walk is not seen: the filled cache answers the miss without reading.
  std::string rec(4096, '\0');
  rec.replace(6, 6, std::string("\x00\x00\x00\x00\x00\x77", 6));
  rec.replace(64, 12, std::string("\0Name\0Late\0\0", 12));
  Patch(img, (4736 + 8) * 512, rec);
  EXPECT_EQ(FindWaveFrameFileByUFN(asker, img, "000000000077", name, cache), 0);
  EXPECT_EQ(name, "");

  // Another disk (another signature) is walked, not answered from this disk's entries.
  const std::string other = (dir / "other.img").string();
  fs::copy_file(img, other);
  Patch(other, 0, "ANOTHER DISK");
  EXPECT_EQ(FindWaveFrameFileByUFN(asker, other, "000000000077", name, cache), 4744);
  EXPECT_EQ(name, "Late");

  const auto r = testsupport::Probe({"waveframe-find", other, "000000000002"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "{\"block\":4616,\"name\":\"Choir A\"}\n");
}

}  // namespace
}  // namespace velunor
