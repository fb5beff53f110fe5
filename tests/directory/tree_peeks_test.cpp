// The looks into sampler media that decide a tree node's expand button, and the list pane's row values.
#include "directory/tree_peeks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "devices/blocks.h"
#include "directory/container_list_soft.h"
#include "directory/list_rows.h"
#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"
#include "foundation/numbers.h"
#include "foundation/question.h"
#include "foundation/typenames.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

struct Image {
  testsupport::TempDir dir;
  ByteBuffer bytes = ByteBuffer(64 * 512);
  std::string Save() {
    const fs::path p = dir / "disk.img";
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return "{" + p.string() + "}";
  }
};

// An Akai partition header at block 2 with one volume slot (type, first cluster).
void AkaiSlot(ByteBuffer& b, int slot, uint8_t type, int cluster) {
  const int64_t at = 2 * 512 + 202 + slot * 16;
  b[at + 12] = type;
  PutLE(b, at + 14, cluster, 2);
}

}  // namespace

TEST(TreePeeks, AkaiPartitionsAndVolumes) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  Image img;
  const std::string empty = img.Save();
  EXPECT_FALSE(PeekAkaiPartition(asker, empty, 2)) << "all slots free";

  AkaiSlot(img.bytes, 5, 3, 0);  // a type but no cluster: still free
  EXPECT_FALSE(PeekAkaiPartition(asker, img.Save(), 2));
  AkaiSlot(img.bytes, 7, 1, 1);  // an S1000 volume whose directory starts 16 blocks into the partition
  const std::string named = img.Save();
  EXPECT_TRUE(PeekAkaiPartition(asker, named, 2));
  EXPECT_FALSE(PeekAkaiVolume(asker, named, 2, 16)) << "an empty volume directory";
  EXPECT_FALSE(PeekAkaiVolume(asker, named, 2, 32)) << "no slot points there";

  const int64_t dir = (2 + 16) * 512 + 24 * 3;
  for (int i = 0; i < 12; ++i) img.bytes[dir + i] = 'A';
  img.bytes[dir + 16] = 'p';
  EXPECT_TRUE(PeekAkaiVolume(asker, img.Save(), 2, 16));
  EXPECT_FALSE(PeekAkaiPartition(asker, "{/nonexistent/disk.img}", 2)) << "a failed read opens onto nothing";
}

TEST(TreePeeks, EnsoniqKurzweilAndRoland) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  Image img;
  // Ensoniq directory at block 4: the entry at byte 0 never counts; type 3 at entry 2 does.
  img.bytes[4 * 512 + 1] = 3;
  EXPECT_FALSE(PeekEnsoniqDirectory(asker, img.Save(), 4));
  img.bytes[4 * 512 + 52 + 1] = 3;
  EXPECT_TRUE(PeekEnsoniqDirectory(asker, img.Save(), 4));

  // Kurzweil folder at block 10 of 700 bytes: a valid entry in its second block counts.
  const std::string before = img.Save();
  EXPECT_FALSE(PeekKurzweilFolder(asker, before, 10, 700));
  const int64_t e = 11 * 512 + 32;
  for (int i = 0; i < 8; ++i) img.bytes[e + i] = 'S';
  img.bytes[e + 11] = 0x10;  // a folder entry
  const std::string withEntry = img.Save();
  EXPECT_TRUE(PeekKurzweilFolder(asker, withEntry, 10, 700));
  EXPECT_FALSE(PeekKurzweilFolder(asker, withEntry, 10, 512)) << "the entry lies past the folder's size";

  // S-7x categories: performances counted at byte 278, patches at 280 of block 0.
  PutLE(img.bytes, 278, 2, 2);
  PutLE(img.bytes, 280, -1, 2);
  const std::string roland = img.Save();
  CDirectory perf, patches, volume;
  perf.FileType = ft::kRolandS700Performances;
  patches.FileType = ft::kRolandS700Patches;
  volume.FileType = ft::kRolandS700Volume;
  EXPECT_EQ(PeekMediumChild(asker, family::kRoland, roland, perf, true, nullptr), std::optional<bool>(true));
  EXPECT_EQ(PeekMediumChild(asker, family::kRoland, roland, patches, true, nullptr), std::optional<bool>(false));
  EXPECT_EQ(PeekMediumChild(asker, family::kRoland, roland, volume, true, nullptr), std::nullopt) << "the family's rule decides";

  CDirectory ensoniqDir;
  ensoniqDir.FileType = ft::kEnsoniqDirectory;
  ensoniqDir.FileLoc = 4;
  EXPECT_EQ(PeekMediumChild(asker, family::kEnsoniq, roland, ensoniqDir, true, nullptr), std::optional<bool>(true));
  EXPECT_EQ(PeekMediumChild(asker, family::kEnsoniq, roland, ensoniqDir, false, nullptr), std::nullopt) << "LookAhead off: no peek";
}

// The row values by the item's kind and where it lives.
TEST(ListRows, ValuesByKind) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::TempDir dir;
  const fs::path file = dir / "piano.wav";
  std::ofstream(file, std::ios::binary) << std::string(3000, 'x');
  // A SampleTank instrument: its ID from the big-endian numbers at bytes 10 and 14.
  const fs::path sti = dir / "kit.sti";
  {
    std::string head(18, '\0');
    head[13] = 7;
    head[16] = 1;  // 256
    std::ofstream(sti, std::ios::binary) << head;
  }
  CDirectory pcNode;
  pcNode.Path = dir.path().string();
  pcNode.FileType = ft::kPcFolder;
  CDirectory device;
  device.Path = "650\\";
  device.FileType = ft::kAkaiDevice;
  auto item = [](std::string path, int32_t type, int32_t size = 0, std::string user = {}) {
    CDirectory d;
    d.Path = std::move(path);
    d.FileType = type;
    d.FileSize = size;
    d.UserString = std::move(user);
    d.FileLoc = 3;
    d.VolLoc = 44;
    return d;
  };
  struct Case {
    const CDirectory* node;
    CDirectory it;
    std::vector<std::string> values;
    double location;
  };
  const std::string kb = FormatKilobytes(2048);
  constexpr int32_t kUnlisted = 99;  // a code that no rule of the list names
  const Case cases[] = {
      {&device, item("650\\X", kEmulatorXSample), {"", FileTypeName(kEmulatorXSample), ""}, 44},
      {&device, item("650\\X", ft::kSynclavierCategory), {"", FileTypeName(ft::kSynclavierCategory), ""}, 3},
      {&device, item("650\\X", ft::kSynclavierSample, 2 << 20),
       {FormatByteSize(2 << 20), FileTypeName(ft::kSynclavierSample), ""}, 3},
      {&pcNode, item(sti.string(), ft::kSampleTankInstrument),
       {FormatKilobytes(18), FileTypeName(ft::kSampleTankInstrument), "ID: 7256", dir.path().string()}, 3},
      {&device, item("650\\X", ft::kSampleCell, 2048, "SCin"), {kb, FileTypeName(ft::kSampleCell), ""}, 3},
      {&device, item("650\\X", ft::kSampleCell, 2048, "other"), {kb, "SampleCell Bank", ""}, 3},
      {&device, item("650\\X", ft::kAkaiVolume, 2048, "3 programs"),
       {kb, FileTypeName(ft::kAkaiVolume), "3 programs"}, 3},
      {&pcNode, item((dir / "gone.wav").string(), ft::kWav),
       {"", FileTypeName(ft::kWav), "{Bad Reference}", (dir / "gone.wav").string()}, 3},
      {&device, item("650\\X", ft::kFixedDrive), {"", FileTypeName(ft::kFixedDrive)}, 3},
      {&device, item("650\\X", kUnlisted), {"", FileTypeName(kUnlisted), "650"}, 3},
      // An Akai entry of another kind ("Data") shows its own size, on a device and in an image.
      {&device, item("650\\Partition A\\VOL\\NOTES", 0, 2048, "RootKey C3; 0Hz"), {kb, "Data", "RootKey C3; 0Hz"}, 3},
      {&device, item("{/x/akai.img}\\Partition A\\VOL\\NOTES", 0, 2048), {kb, "Data", ""}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.it.Path + " " + std::to_string(c.it.FileType));
    const ListRow row = ListRowFor(asker, *c.node, c.it);
    EXPECT_EQ(row.values, c.values);
    EXPECT_EQ(row.location, c.location);
    EXPECT_EQ(row.code, c.it.FileType);
  }
  // A missing sample inside a .nks container under a Kontakt instrument's node shows the container.
  CDirectory nksNode = pcNode;
  nksNode.FileType = ft::kKontaktInstrument;
  const fs::path nks = dir / "lib.nks";
  std::ofstream(nks) << "x";
  const ListRow inside = ListRowFor(asker, nksNode, item((nks / "a.wav").string(), ft::kWav, 4096));
  ASSERT_EQ(inside.values.size(), 4u);
  EXPECT_EQ(inside.values[3], nks.string());
  // A disk image's size is its block count as half kilobytes.
  std::ofstream(dir / "d.img", std::ios::binary) << std::string(3 * 512, '\0');
  const ListRow image = ListRowFor(asker, device, item("{" + (dir / "d.img").string() + "}", ft::kWav));
  ASSERT_FALSE(image.values.empty());
  EXPECT_EQ(image.values[0], "1.5KB");
}
