// Objects on Akai disks through the dispatcher, with fake routines behind the route: which routines a
// target list reaches and in what order, what a failed read or a missing routine leaves, and where the
// output goes.
#include <gtest/gtest.h>

#include <filesystem>

#include "dispatch/distributor.h"
#include "foundation/filetype_codes.h"
#include "dispatch/hwroutes.h"
#include "hw_drop.h"
#include "dispatch_fixtures.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
using testsupport::TempDir;

// These kinds come back as the last number of a recorded read, so a program read ends in 34 and a
// volume read in 33.
constexpr int32_t kVolume = 33, kProgram = 34, kPartition = 32;

// Records every routine called; reads give an image whose byte 16 is typeByte, or fail.
struct Fakes {
  // One string per call of a fake, in call order. Tests compare the whole vector, so an extra,
  // missing or swapped call fails them.
  std::vector<std::string> calls;
  // Filled by the bulk, ESi and Pulsar fakes alone, so its indices do not line up with those of
  // calls.
  std::vector<std::string> folders;
  // Any value but 2 makes the read fake return at once with that value, leaving the image buffer
  // as it was handed in.
  int32_t readResult = 2;
  // Decides what an image target does: 0xF0 leads to image 207, 0x70 to image 208, and 0x01 to no
  // image call at all.
  uint8_t typeByte = 0xF0;

  // The callee table is shared, so it is restored before the fakes go in. The lambdas capture
  // this: the object must stay where it was built and outlive every drop that uses it. A test that
  // wants a different routine has to set it after this constructor has run, or it is overwritten
  // here.
  Fakes() {
    RestoreHardwareCallees();
    HardwareCallees& c = Callees();
    c.readAkai = [this](Asker&, const std::string& device, ByteBuffer& image, const std::string& item, int32_t kind) {
      // Recorded before the result is looked at, so a failing read still shows up in calls.
      calls.push_back("read " + device + " " + item + " " + std::to_string(kind));
      if (readResult != 2) return readResult;
      // The buffer only has to be long enough for byte 16 to exist.
      image = ByteBuffer(64);
      image.span()[16] = typeByte;
      return 2;
    };
    c.writeAkai = [this](Asker&, const std::string& dest, ByteBuffer&, int32_t kind, const std::string& name) {
      calls.push_back("writeAkai " + dest + " " + std::to_string(kind) + " " + name);
      return 2;
    };
    c.bulkAkai = [this](Asker&, const std::string& device, std::string& folder, const std::string& src, int32_t t) {
      calls.push_back("bulk " + device + " " + src + " " + std::to_string(t));
      folders.push_back(folder);
      return 2;
    };
    c.akaiToESi = [this](Asker&, const std::string& dest, const ByteBuffer&, const std::string& name) {
      // An empty name leaves a trailing blank, which is why the expected string is "esi " and not
      // "esi".
      calls.push_back("esi " + name);
      folders.push_back(dest);
      return 2;
    };
    c.writePulsar = [this](Asker&, const std::string& folder, const ByteBuffer&) {
      calls.push_back("pulsar");
      folders.push_back(folder);
      return 2;
    };
    c.writeAkaiImage = [this](Asker&, const std::string&, ByteBuffer&, int32_t t) {
      calls.push_back("image " + std::to_string(t));
      return 2;
    };
    c.akaiToEnsoniq = [this](Asker&, const std::string& dest, const ByteBuffer&) {
      calls.push_back("ensoniq " + dest);
      return 2;
    };
    c.akaiToInstrument = [this](Asker&, const std::string&, const ByteBuffer&, int32_t t, bool, const std::string&) {
      calls.push_back("instrument " + std::to_string(t));
      return 2;
    };
  }
  // Takes the lambdas out of the shared table before the object they point to is gone.
  ~Fakes() { RestoreHardwareCallees(); }
};

// One item dropped: the source item path, its kind, the destination and the target list kept for the drop.
uint8_t Drop(Prompter& prompter, const std::string& item, int32_t kind, const std::string& dest, int32_t destType,
             std::vector<int32_t> targets) {
  return dispatchtest::DropItem(prompter, item, kind, dest, destType, std::move(targets), 0, "", "", "", true);
}
// For tests that do not check questions: the prompter lives only as long as this one drop.
uint8_t Drop(const std::string& item, int32_t kind, const std::string& dest, int32_t destType,
             std::vector<int32_t> targets) {
  BatchPrompter batch;
  return Drop(batch, item, kind, dest, destType, std::move(targets));
}

TEST(AkaiRoutes, TargetListsReachTheirRoutinesInOrder) {
  testsupport::ScopedHome home;
  TempDir out;
  struct Case {
    std::vector<int32_t> targets;
    uint8_t typeByte;
    std::vector<std::string> after;  // the calls after the first read
  };
  // An ESi bank target ends the list, so the EXS24 behind it is not reached. After a Pulsar target
  // the list goes on, and the program is read a second time before the instrument routine runs. An
  // image target picks its number by the type byte, and the drop counts as finished even when no
  // image is written.
  const Case cases[] = {
      {{ft::kEsiBank, ft::kExs24}, 0xF0, {"esi "}},
      {{ft::kPulsarSample, ft::kExs24}, 0xF0, {"pulsar", "read 650 650\\Partition A\\VOL1\\PROG 34", "instrument 225"}},
      {{ft::kAkaiS1000Image}, 0xF0, {"image 207"}},
      {{ft::kAkaiS1000Image}, 0x70, {"image 208"}},
      {{ft::kAkaiS1000Image}, 0x01, {}},
  };
  for (const Case& c : cases) {
    Fakes f;
    f.typeByte = c.typeByte;
    ScriptedPrompter prompter;
    EXPECT_EQ(Drop(prompter, "650\\Partition A\\VOL1\\PROG", kProgram, out.path().string(), 0, c.targets), dr::kFinished);
    // The device is the first component of the item path, here 650, while the item is passed on as
    // the whole path.
    std::vector<std::string> expected{"read 650 650\\Partition A\\VOL1\\PROG 34"};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(f.calls, expected) << c.targets.front() << " " << int(c.typeByte);
    EXPECT_TRUE(prompter.asked().empty());
  }
}

TEST(AkaiRoutes, AVolumeGetsItsOwnFolderAndAProgramTheDropFolder) {
  testsupport::ScopedHome home;
  TempDir out;
  // The trailing slash lets the expected folders below be built by plain concatenation.
  const std::string dest = out.path().string() + "/";
  {
    Fakes f;
    EXPECT_EQ(Drop("650\\Partition A\\VOL1", kVolume, dest, 0, {ft::kPulsarSample}), dr::kFinished);
    ASSERT_EQ(f.folders.size(), 1u);
    EXPECT_EQ(f.folders[0], dest + "VOL1/");
    // The Pulsar fake creates nothing on disk, so the folder must have been made before the
    // routine was called.
    EXPECT_TRUE(std::filesystem::is_directory(out.path() / "VOL1"));
  }
  {
    Fakes f;
    EXPECT_EQ(Drop("650\\Partition A\\VOL1\\PROG", kProgram, dest, 0, {ft::kPulsarSample}), dr::kFinished);
    ASSERT_EQ(f.folders.size(), 1u);
    EXPECT_EQ(f.folders[0], dest);
  }
  {
    // A list item's name never leaves the drop folder.
    Fakes f;
    EXPECT_EQ(Drop("650\\Partition A\\..", kVolume, dest, 0, {ft::kPulsarSample}), dr::kFinished);
    ASSERT_EQ(f.folders.size(), 1u);
    EXPECT_EQ(std::filesystem::path(f.folders[0]).parent_path().parent_path(),
              std::filesystem::path(dest).parent_path());
  }
}

TEST(AkaiRoutes, WholeDisksAndPartitionsGoToTheBulkTranslation) {
  testsupport::ScopedHome home;
  TempDir out;
  const std::string dest = out.path().string() + "/";
  struct Case {
    const char* source;
    int32_t kind;
    // Empty stands for the temporary folder, whose path is filled in by the loop.
    const char* dest;
    int32_t destType;
    std::vector<std::string> calls;
    uint8_t result;
  };
  // Every case gets the same target list, so the last number of the bulk call follows from the
  // destination: 202 for a host folder, 1 for 768 and 11 for 704. In the last case the Akai writer
  // gets the destination with a backslash added, kind 32 rather than the source's 33, and the last
  // path component, V, as the name.
  const Case cases[] = {
      {"650\\Partition A", kPartition, "", 0, {"bulk 650 650\\Partition A 202"}, dr::kFinished},
      {"650\\Partition A", kPartition, "768\\", 0, {"bulk 650 650\\Partition A 1"}, dr::kFinished},
      {"650\\Partition A", kPartition, "704\\Folder", 0, {"bulk 650 650\\Partition A 11"}, dr::kFinished},
      // A short volume path is one volume, not the disk.
      {"650\\Partition A\\V", kVolume, "768\\", 0,
       {"read 650 650\\Partition A\\V 33", "ensoniq 768\\"}, dr::kFinished},
      {"650\\Partition A\\V", kVolume, "651\\Partition B", kPartition,
       {"read 650 650\\Partition A\\V 33", "writeAkai 651\\Partition B\\ 32 V"}, dr::kFinished},
  };
  for (const Case& c : cases) {
    Fakes f;
    ScriptedPrompter prompter;
    const std::string d = *c.dest ? std::string(c.dest) : dest;
    EXPECT_EQ(Drop(prompter, c.source, c.kind, d, c.destType, {ft::kGig}), c.result) << c.source << " onto " << d;
    EXPECT_EQ(f.calls, c.calls) << c.source << " onto " << d;
  }
}

TEST(AkaiRoutes, RefusalsComeBeforeAnyRead) {
  testsupport::ScopedHome home;
  TempDir out;
  {
    // E3 banks are not written: one message, nothing read.
    Fakes f;
    SaveOption("EmuPreference", "9");
    ScriptedPrompter prompter;
    prompter.ExpectMessage("to Emu E3, is not supported yet", kOK);
    EXPECT_EQ(Drop(prompter, "650\\Partition A\\VOL1\\PROG", kProgram, "704\\Folder", 43, {}), dr::kFailed);
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(prompter.asked().size(), 1u);
    // Set again because the blocks below run under the same settings.
    SaveOption("EmuPreference", "12");
  }
  {
    // A routine this program lacks: the not-supported message, nothing read.
    Fakes f;
    // Cleared after the fakes are installed. The missing routine belongs to the second target, yet
    // the Pulsar routine of the first is not called either: the whole list is checked before work
    // starts.
    Callees().akaiToInstrument = nullptr;
    ScriptedPrompter prompter;
    prompter.ExpectMessage(kNotSupportedText, kOK);
    EXPECT_EQ(Drop(prompter, "650\\Partition A\\VOL1\\PROG", kProgram, out.path().string(), 0, {ft::kPulsarSample, ft::kExs24}),
              dr::kFailed);
    EXPECT_TRUE(f.calls.empty());
  }
  {
    // A whole disk onto another Akai disk is not bulk-translated.
    Fakes f;
    ScriptedPrompter prompter;
    prompter.ExpectMessage(kNotSupportedText, kOK);
    EXPECT_EQ(Drop(prompter, "650\\Partition A", kPartition, "651\\Partition A", kPartition, {}), dr::kFailed);
    EXPECT_TRUE(f.calls.empty());
  }
}

TEST(AkaiRoutes, AFailedReadWritesNothing) {
  testsupport::ScopedHome home;
  TempDir out;
  struct Case {
    const char* dest;
    int32_t destType;
    std::vector<int32_t> targets;
  };
  const Case cases[] = {
      {"", 0, {ft::kPulsarSample, ft::kExs24}},
      {"651\\Partition B\\VOL2", kVolume, {}},
      {"768\\", 0, {}},
  };
  for (const Case& c : cases) {
    Fakes f;
    // The fakes report success as 2, so 1 stands for a failed read.
    f.readResult = 1;
    const std::string d = *c.dest ? std::string(c.dest) : out.path().string();
    EXPECT_EQ(Drop("650\\Partition A\\VOL1\\PROG", kProgram, d, c.destType, c.targets), dr::kFailed) << d;
    // With a good read the Pulsar and EXS24 list reads twice. One call here means the list stops
    // at the first failure. The assertion also guards the index below.
    ASSERT_EQ(f.calls.size(), 1u) << d;
    EXPECT_EQ(f.calls[0].substr(0, 4), "read");
  }
}

// The reader and the writer of one drop get the same asker, and it puts their questions to the prompter that
// drop was handed: the prompter a later drop is handed takes that drop's questions only.
TEST(AkaiRoutes, TheRoutinesOfADropAskThroughTheDropsPrompter) {
  testsupport::ScopedHome home;
  TempDir out;
  const std::string dest = out.path().string();
  Fakes f;
  std::vector<Asker*> askers;
  HardwareCallees& c = Callees();
  // Copied out first, because the new lambda replaces the table entry and calling through the
  // table would recurse.
  auto read = c.readAkai;
  c.readAkai = [&](Asker& asker, const std::string& device, ByteBuffer& image, const std::string& item, int32_t kind) {
    // Kept only to compare addresses; the pointers are not followed after the drop.
    askers.push_back(&asker);
    return read(asker, device, image, item, kind);
  };
  c.akaiToESi = [&](Asker& asker, const std::string&, const ByteBuffer&, const std::string&) {
    askers.push_back(&asker);
    // Yes becomes 2 and finishes the drop, any other answer becomes 1 and fails it.
    return asker.Message("Write the bank?", kYesNo) == kYes ? 2 : 1;
  };
  ScriptedPrompter first;
  first.ExpectMessage("Write the bank?", kYes);
  EXPECT_EQ(Drop(first, "650\\Partition A\\VOL1\\PROG", kProgram, dest, 0, {ft::kEsiBank, ft::kExs24}), dr::kFinished);
  // One read plus one ESi call, counted before the second drop adds its own entries.
  ASSERT_EQ(askers.size(), 2u);
  EXPECT_EQ(askers[0], askers[1]);
  {
    ScriptedPrompter second;
    second.ExpectMessage("Write the bank?", kNo);
    EXPECT_EQ(Drop(second, "650\\Partition A\\VOL1\\PROG", kProgram, dest, 0, {ft::kEsiBank, ft::kExs24}), dr::kFailed);
    EXPECT_EQ(second.asked().size(), 1u);
  }
  // Checked after the second drop, so a question put to the earlier prompter would raise this
  // count to 2.
  EXPECT_EQ(first.asked().size(), 1u);
  EXPECT_EQ(first.remaining(), 0u);
}

}  // namespace

namespace {

TEST(AkaiRoutes, WholeDiskPathsCountComponentsNotCharacters) {
  struct Case {
    const char* path;
    bool whole;
  };
  // Up to two components, disk and partition, make a whole disk, and a trailing backslash adds
  // none. A third component makes it a volume, whether its name has one letter or many. An image
  // path in braces counts as the disk component, so the image with Partition A has two and is
  // whole.
  const Case cases[] = {
      {"650", true},
      {"650\\", true},
      {"650\\Partition A", true},
      {"650\\Partition A\\", true},
      {"650\\Partition A\\V", false},
      {"650\\Partition A\\A VERY LONG VOLUME NAME", false},
      {"{/img/some disk.iso}\\Partition A", true},
      {"{/img/a\\b.iso}\\Partition A\\V", false},
  };
  for (const Case& c : cases) EXPECT_EQ(velunor::dispatch::IsWholeDiskPath(c.path), c.whole) << c.path;
}

}  // namespace
