// Directory objects: names by depth, what a tree path says about its medium (also through the probe), the
// Unity chunk walk and the dispatch hooks.
#include <gtest/gtest.h>

#include <filesystem>

#include "directory/cdirectory.h"
#include "foundation/json.h"
#include "foundation/prompts.h"
#include "support/test_support.h"
#include "foundation/filetypes.h"
#include "foundation/question.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {
// The Akai partition image that the family fixture script writes.
fs::path AkaiImage(const testsupport::TempDir& dir) {
  // ASSERT cannot be used in a function that returns a value, so a failed script is only recorded
  // here and the path is returned all the same.
  auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "family_images.py").string(), dir.path().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return dir / "10-akai-partition.img";
}

// Reads one value by searching the raw JSON text, so the first key of that name wins and no space
// may follow the colon. A string comes back with its escapes still in it, a number as its digits.
std::string Field(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = json.find(key);
  if (at == std::string::npos) return "<missing>";
  size_t from = at + key.size(), to = from;
  if (json[from] == '"') {
    for (to = from + 1; to < json.size() && json[to] != '"'; ++to)
      if (json[to] == '\\') ++to;
    return json.substr(from + 1, to - from - 1);
  }
  to = json.find_first_of(",}", from);
  return json.substr(from, to - from);
}
}  // namespace

TEST(CDirectory, NewObjectIsEmpty) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  auto d = CDirectory::Create();
  EXPECT_EQ(d->FileType, 0);
  EXPECT_EQ(d->FileLoc, 0);
  EXPECT_EQ(d->FileLocDOUBLE, 0);
  EXPECT_TRUE(d->Path.empty() && d->Name.empty() && d->UserString.empty());
  EXPECT_FALSE(d->NonAlphabetize || d->PartialRead);
  EXPECT_FALSE(d->wInfo);
  EXPECT_TRUE(d->SubDirs(asker, nullptr).empty());
  EXPECT_TRUE(d->Files(asker).empty());
}

// NameR cuts the path behind a backslash chosen by FileType. Type 45 takes the third one, so the
// backslash inside Pad\Soft stays; type 46 takes the fourth. With too few it falls back to the
// last, and where nothing follows the cut the name is the whole path.
TEST(CDirectory, NameByDepth) {
  const std::vector<std::tuple<int32_t, std::string, std::string>> cases = {
      {45, "704\\FOLDER\\BANK\\Pad\\Soft", "Pad\\Soft"},  // E-mu preset at depth 3 keeps its own "\"
      {43, "704\\FOLDER", "FOLDER"},
      {46, "704\\F\\B\\P\\Sample\\x", "Sample\\x"},  // depth 4
      {20, "650\\Partition A\\VOL\\PROG", "PROG"},           // k not positive: after the last "\"
      {45, "704\\A\\B", "B"},                                // fewer "\" than the depth
      {45, "650\\", "650\\"},                                // ends with the chosen "\": the whole path
      {0, "Desktop", "Desktop"},
  };
  for (const auto& [type, path, name] : cases) {
    CDirectory d;
    d.FileType = type;
    d.Path = path;
    EXPECT_EQ(d.NameR(), 0);
    EXPECT_EQ(d.Name, name) << path;
  }
}

TEST(CDirectory, DevicePartAndFamily) {
  testsupport::ScopedHome home;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::TempDir dir;
  const fs::path image = AkaiImage(dir);
  // A device code packs three numbers: 650 = 10 * 64 + 1 * 8 + 2. A path in braces has no such
  // code, so its family must come from the image, which the script has to write first.
  const std::vector<std::tuple<std::string, std::string, int32_t>> cases = {
      {"650\\Partition A\\VOL", "650", 10},  // family 10, host adapter 1, SCSI ID 2
      {"650\\", "650", 10},
      {"650", "650", 10},                    // a bare device code is its own device part
      {"{" + image.string() + "}\\Partition A", image.string(), 10},
      {"/home/u/1take.wav", "", 1},          // PC paths, whatever their names hold
      {"/home/u/a:b\\c.wav", "", 1},
      {"Desktop", "", 1},
  };
  for (const auto& [path, part, fam] : cases) {
    EXPECT_EQ(DevicePartOfPath(path), part) << path;
    EXPECT_EQ(FamilyOfTreePath(asker, path), fam) << path;
  }
}

TEST(CDirectory, ProbeDir) {
  testsupport::TempDir dir;
  const fs::path image = AkaiImage(dir);
  struct Case {
    std::vector<std::string> args;
    std::string kind, devicePart, family, name;
  };
  // Names are compared as they stand in the JSON text, so the one backslash in Pad\Soft is two
  // there and four in the C++ literal. The 45 after that path is the type that sets the depth of
  // the cut.
  const std::vector<Case> cases = {
      {{"650\\Partition A\\VOL"}, "device", "650", "10", "VOL"},
      {{"{" + image.string() + "}\\Partition A"}, "image", image.string(), "10", "Partition A"},
      {{"640"}, "device", "640", "10", "640"},
      {{"704\\FOLDER\\BANK\\Pad\\Soft", "45"}, "device", "704", "11", "Pad\\\\Soft"},
      {{"/home/u/1take.wav"}, "pc", "", "1", "/home/u/1take.wav"},
      {{"/home/u/a:b.wav"}, "pc", "", "1", "/home/u/a:b.wav"},
  };
  for (const Case& c : cases) {
    auto r = testsupport::Probe([&] {
      std::vector<std::string> a{"dir"};
      a.insert(a.end(), c.args.begin(), c.args.end());
      return a;
    }());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Field(r.out, "kind"), c.kind) << r.out;
    EXPECT_EQ(Field(r.out, "devicePart"), c.devicePart) << r.out;
    EXPECT_EQ(Field(r.out, "family"), c.family) << r.out;
    EXPECT_EQ(Field(r.out, "name"), c.name) << r.out;
  }
  // A local file whose name begins with digits is a PC file, not a device.
  testsupport::WriteText(dir / "1take.wav", "RIFF");
  // The bare name is relative, so the probe must run in the folder that holds the file; a full
  // path would not begin with the digit.
  testsupport::ScopedWorkingDir cwd(dir.path());
  auto local = testsupport::Probe({"dir", "1take.wav"});
  EXPECT_EQ(Field(local.out, "kind"), "pc") << local.out;
  EXPECT_NE(testsupport::Probe({"dir"}).exitCode, 0);
}

TEST(CDirectory, UnityTagWalk) {
  testsupport::TempDir dir;
  std::string f;
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  f += "GRP1" + be32(2);
  f += "filt" + std::string(45, '\0');        // 49 bytes with its tag
  f += "msam" + be32(5) + std::string(10, 'x');  // 14 + 6 (5 rounded up) + 4 = 24
  // Tag, length and 10 data bytes make 18 of the chunk's 24 bytes. Without these 6 the walk would
  // step past the start of GRP2.
  f += std::string(24 - 18, 'y');
  f += "GRP2" + be32(1);
  f += "zone" + std::string(86, '\0');
  const fs::path bank = dir / "bank.uni";
  testsupport::WriteText(bank, f);
  CDirectory d;
  // Positions count from 1, which leaves 0 for not found. The 8-byte group header puts filt at 9,
  // its 49 bytes put msam at 58, 24 more put GRP2 at 82, and that header puts zone at 90.
  EXPECT_EQ(d.FindTagUnity(bank.string(), "filt", 0, 0, 1), 9);
  EXPECT_EQ(d.FindTagUnity(bank.string(), "msam", 0, 0, 1), 9 + 49);
  EXPECT_EQ(d.FindTagUnity(bank.string(), "zone", 0, 0, 1), 9 + 49 + 24 + 8);
  EXPECT_EQ(d.FindTagUnity(bank.string(), "reve", 0, 0, 1), 0) << "absent: the walk ends at the file's end";
  EXPECT_EQ(d.FindTagUnity((dir / "none.uni").string(), "zone", 0, 0, 1), 0);
  // A chunk the table has no size for cannot be stepped over.
  testsupport::WriteText(bank, "GRP1" + be32(2) + "what" + "zone");
  // The tag is in the file, yet the result is 0, because the walk goes from chunk to chunk and
  // does not search the bytes.
  EXPECT_EQ(d.FindTagUnity(bank.string(), "zone", 0, 0, 1), 0);
}

TEST(ProbeCapture, RoundTripAndRefusals) {
  testsupport::TempDir dir;
  std::vector<uint8_t> bytes(3000, 0xFD);
  // Byte 99 is 99 * 31 = 3069, whose low byte is 0xFD, so the value of the long run also occurs
  // once alone. The closing 1 ends the run before the end of the file.
  for (size_t i = 0; i < 300; ++i) bytes[i] = static_cast<uint8_t>(i * 31);
  bytes.back() = 1;
  testsupport::WriteBytes(dir / "vol.img", bytes);
  ASSERT_EQ(testsupport::Probe({"capture", (dir / "vol.img").string(), (dir / "vol.TestMode").string()}).exitCode, 0);
  EXPECT_LT(fs::file_size(dir / "vol.TestMode"), 400u);
  ASSERT_EQ(testsupport::Probe({"uncapture", (dir / "vol.TestMode").string(), (dir / "back.img").string()}).exitCode, 0);
  EXPECT_EQ(testsupport::ReadBytes(dir / "back.img"), bytes);
  // The plain image serves as input that is no capture. It must be refused with a message and
  // leave no output file behind.
  auto bad = testsupport::Probe({"uncapture", (dir / "vol.img").string(), (dir / "x.img").string()});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.err.find("capture"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(dir / "x.img"));
}
