// Objects on Roland S-700 and Kurzweil disks through the dispatcher: the order of a target list with fake
// routines, the group translation of a whole S-700 disk (a disk image from the layout, the real grouping
// and reader, a fake Giga converter) with its report, and what refusals and failed reads leave.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "dispatch/distributor.h"
#include "foundation/filetype_codes.h"
#include "dispatch/hwroutes.h"
#include "hw_drop.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "roland/s700_fixture.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
using testsupport::TempDir;
namespace fs = std::filesystem;

constexpr int32_t kPatch = ft::kRolandS700Patch, kPatchesFolder = ft::kRolandS700Patches,
                  kKrzProgram = ft::kKurzweilProgram, kKrzFolder = ft::kKurzweilFolder;

// Replaces the Roland and Kurzweil entries of the shared callee table with lambdas that log one
// line each. They hold this, so the object must live through the drops that use it.
struct Fakes : dispatchtest::RecordingCallees {
  // Shared by the Roland and the Kurzweil read: anything but 2 is returned right after logging,
  // with the image left as it was.
  int32_t readResult = 2;

  Fakes() {
    HardwareCallees& c = Callees();
    c.readRoland = [this](const HardwareRoute& r, ByteBuffer& image, const std::vector<int32_t>*) {
      calls.push_back("read roland " + std::to_string(r.itemKind));
      if (readResult != 2) return readResult;
      // Sixteen bytes, the name padded with spaces. The saved file is expected as "PATCH NAME.rol"
      // with the padding gone, while the Giga fake logs the image's first 16 bytes with the
      // padding still there.
      image = ByteBuffer::FromString("PATCH NAME      ");
      return 2;
    };
    c.extractRolandSamples = [this](Asker&, const ByteBuffer&, const std::string&, int32_t t) {
      calls.push_back("roland samples " + std::to_string(t));
      return 2;
    };
    c.writeRolandImage = [this](const std::string& file, const ByteBuffer&) {
      // Logs the bare file name, because the folder is a temporary one whose path changes with
      // each run. Nothing is written to disk here.
      calls.push_back("rol " + fs::path(file).filename().string());
      return 2;
    };
    c.rolandToInstrument = [this](Asker&, const std::string&, const ByteBuffer&, int32_t t, bool) {
      calls.push_back("roland instrument " + std::to_string(t));
      return 2;
    };
    c.rolandToGiga = [this](Asker&, const std::string&, const ByteBuffer& image, bool) {
      calls.push_back("giga " + image.Slice(0, 16).ToString());
      return 2;
    };
    c.readKurzweil = [this](const HardwareRoute& r, ByteBuffer& image, int64_t& program) {
      calls.push_back("read krz " + std::to_string(r.itemKind));
      if (readResult != 2) return readResult;
      // A name block whose FAT entry names PIANO.KRZ, then the file's bytes.
      image = ByteBuffer(512);
      // A FAT directory entry keeps eight characters of name, padded with spaces, and three of
      // extension, without a dot. That is why PIANO is followed by three spaces.
      const std::string entry = "PIANO   KRZ";
      for (size_t i = 0; i < entry.size(); ++i) image[static_cast<int64_t>(i)] = static_cast<uint8_t>(entry[i]);
      // The low byte of the FAT entry's 32-bit file size, which matches the four bytes of "PRAM"
      // appended after the 512-byte block.
      image[28] = 4;
      image.append(ByteBuffer::FromString("PRAM"));
      // An output of the read that the dispatcher must hand on to the instrument converter; the
      // log line ending in "at 32" shows that it arrives.
      program = 32;
      return 2;
    };
    c.bulkKurzweil = [this](const HardwareRoute& r, int32_t t) {
      calls.push_back("krz bulk " + std::to_string(r.itemKind) + " " + std::to_string(t));
      return 2;
    };
    c.extractKurzweilSamples = [this](Asker&, const ByteBuffer&, const std::string&, int32_t t) {
      calls.push_back("krz samples " + std::to_string(t));
      return 2;
    };
    c.kurzweilToInstrument = [this](Asker&, const std::string&, ByteBuffer&, int64_t program, int32_t t, bool) {
      calls.push_back("krz instrument " + std::to_string(t) + " at " + std::to_string(program));
      return 2;
    };
  }
};

using dispatchtest::Drop;

TEST(RolandRoutes, TargetListsOntoAFolder) {
  testsupport::ScopedHome home;
  struct Case {
    std::vector<int32_t> targets;
    std::vector<std::string> calls;
  };
  // The first row lists the instrument before the image file and expects that same order, from a
  // single read. 62 is the item kind the route carries for a patch.
  const Case cases[] = {
      {{ft::kExs24, ft::kRolandImage}, {"read roland 62", "roland instrument 225", "rol PATCH NAME.rol"}},
      {{ft::kWav}, {"read roland 62", "roland samples 198"}},
      {{ft::kGig}, {"read roland 62", "giga PATCH NAME      "}},
  };
  for (const Case& c : cases) {
    TempDir out;
    Fakes f;
    SaveOption("GigaAdvancedConversion", "0");
    EXPECT_EQ(Drop("896\\Patches\\PATCH", kPatch, out.path().string(), 0, c.targets), dr::kFinished);
    EXPECT_EQ(f.calls, c.calls);
  }
  // Set back once the rows are done, so the 0 applies to the drops of this loop alone.
  SaveOption("GigaAdvancedConversion", "1");
}

// Two ways to end with kFailed: a refusal asks one message and never reaches the read, while a
// failed read is logged but no converter runs after it.
TEST(RolandRoutes, RefusalsAndFailedReadsWriteNothing) {
  testsupport::ScopedHome home;
  TempDir out;
  {
    // Onto an E-mu disk without the EOS converter: one message, nothing read.
    Fakes f;
    // Must come after the Fakes constructor and before the drop: the dispatcher has to find the
    // entry empty when it picks the route.
    Callees().rolandToEos = {};
    SaveOption("EmuPreference", "4");
    ScriptedPrompter prompter;
    prompter.ExpectMessage(kNotSupportedText, kOK);
    EXPECT_EQ(Drop(prompter, "896\\Patches\\PATCH", kPatch, "704\\Banks", 43, {}), dr::kFailed);
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(prompter.asked().size(), 1u);
    SaveOption("EmuPreference", "12");
  }
  {
    // A failed read: 1, nothing translated, onto a folder or an SMDI sampler.
    Fakes f;
    f.readResult = 1;
    // Here a failed read onto a folder gives kFailed, where the Ensoniq route gives kNothingDone
    // for the same case.
    EXPECT_EQ(Drop("896\\Patches\\PATCH", kPatch, out.path().string(), 0, {ft::kExs24}), dr::kFailed);
    EXPECT_EQ(Drop("896\\Patches\\PATCH", kPatch, "1088\\", 0, {}), dr::kFailed);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"read roland 62", "read roland 62"}));
    EXPECT_TRUE(fs::is_empty(out.path()));
  }
}

// Builds an S-700 image in memory, saves it and drops it twice: first with a fake Giga converter
// that records the group names, then with the real one, whose files gigdump checks.
TEST(RolandRoutes, ADiskIntoGigaFilesGroupByGroup) {
  testsupport::ScopedHome home;
  TempDir dir, out;
  const fs::path image = dir / "s700.img";
  BatchPrompter diskPrompter;
  s700test::Disk d = s700test::BlankDisk(diskPrompter, image);
  const std::string disk = "GROUPDISK   ";
  // The disk name sits in 12 bytes at 260, filled up with spaces. The group names and the report's
  // file name are later built from it without that padding.
  for (size_t i = 0; i < disk.size(); ++i) d.b[260 + i] = static_cast<uint8_t>(disk[i]);
  const int unit = d.FirstFreeUnit();
  for (int s = 0; s < 3; ++s) {
    // The free unit is looked up once, before the loop, and the samples are set two units apart
    // from it: unit, unit + 2 and unit + 4.
    d.AddSample(s, "ID0:SAMPLE " + std::to_string(s), s700test::Ramp(3000), unit + 2 * s, 100, 2999);
    // Partial s uses sample s and no other, so two patches share sound data exactly when their key
    // maps name a common partial.
    d.AddPartial(s, "ID0:PARTIAL " + std::to_string(s), {s});
  }
  // Patches 0 {0}, 1 {1}, 2 {0, 1}, 3 {2}: patch 2 joins the first group, patch 3 makes a third.
  const std::vector<std::vector<int>> keys = {
      std::vector<int>(88, 0), std::vector<int>(88, 1), std::vector<int>(88, 0), std::vector<int>(88, 2)};
  // A split map: keys 0 to 43 play partial 0 and keys 44 to 87 play partial 1. It overlaps with
  // both patch 0 and patch 1, but the patch is still placed in one group, so the result is {0, 2},
  // {1} and {3}: three groups, not two.
  std::vector<int> both(88, 0);
  for (int k = 44; k < 88; ++k) both[static_cast<size_t>(k)] = 1;
  for (int p = 0; p < 4; ++p) d.AddPatch(p, "ID0:PATCH " + std::to_string(p), p == 2 ? both : keys[static_cast<size_t>(p)]);
  // The drop reads the file, not this object, so every change to the disk has to be made before
  // the save.
  d.Save(image);

  // Brings back the program's own routines, so that the disk reader and the grouping run for real;
  // the next statement then replaces the Giga converter alone.
  RestoreHardwareCallees();
  std::vector<std::string> groups;
  Callees().rolandToGiga = [&groups](Asker&, const std::string&, const ByteBuffer& img, bool) {
    // The first 16 bytes of each image handed over are its name, so this list records both the
    // number of groups and their order.
    groups.push_back(img.Slice(0, 16).ToString());
    return 2;
  };
  // Both settings stay in force for the second drop further down, which relies on them as well.
  SaveOption("RolandDiskBulkGroups", "1");
  SaveOption("RolandConversion", "1");
  ScriptedPrompter prompter;
  // Braces around a path name a disk image as the source. With no item after them, the drop covers
  // the whole disk.
  EXPECT_EQ(Drop(prompter, "{" + image.string() + "}", kPatchesFolder, out.path().string(), 0, {ft::kGig}), dr::kFinished);
  // Takes out the lambda that refers to the local vector, and lets the second drop reach the real
  // converter.
  RestoreHardwareCallees();
  // Each name is the trimmed disk name, a space and the group number, padded to 16 characters:
  // "GROUPDISK 1" has 11, so five spaces follow.
  EXPECT_EQ(groups, (std::vector<std::string>{"GROUPDISK 1     ", "GROUPDISK 2     ", "GROUPDISK 3     "}));
  const fs::path report = out / "GROUPDISK Group Report.txt";
  ASSERT_TRUE(fs::exists(report));
  const std::string text = testsupport::ReadText(report);
  // Report lines end in CR LF, so the text up to the first pair is the title line.
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "**** GROUP REPORT FOR \"GROUPDISK\" ****");
  EXPECT_NE(text.find("Objects translated: Patches"), std::string::npos);
  EXPECT_NE(text.find("ID0:PATCH 2"), std::string::npos) << text;

  // The same drop with the real converter: one .gig per group, each read by gigdump.
  TempDir real;
  ScriptedPrompter again;
  EXPECT_EQ(Drop(again, "{" + image.string() + "}", kPatchesFolder, real.path().string(), 0, {ft::kGig}), dr::kFinished);
  std::vector<std::string> written;
  // Counts .gig files alone, because the folder can also hold the group report.
  for (const auto& e : fs::directory_iterator(real.path()))
    if (e.path().extension() == ".gig") written.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order; sorting keeps the list the same from run to run
  // when a failure prints it.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written.size(), 3u) << testing::PrintToString(written);
  for (const std::string& name : written) {
    const testsupport::RunResult dump = testsupport::Run({"gigdump", "--verify", (real.path() / name).string()});
    EXPECT_EQ(dump.exitCode, 0) << name << ": " << dump.out << dump.err;
  }
}

// Covers the kinds of Kurzweil source in turn: a program inside a file, a whole file, a folder,
// then refusals and a failed read.
TEST(KurzweilRoutes, ProgramsFilesAndFolders) {
  testsupport::ScopedHome home;
  TempDir out;
  const std::string folder = out.path().string();
  {
    Fakes f;
    EXPECT_EQ(Drop("832\\PIANO.KRZ\\Grand", kKrzProgram, folder, 0, {ft::kWav, ft::kExs24}), dr::kFinished);
    // One read serves both targets. The samples come first because WAV leads the list, and the
    // converter gets the program number 32 that the read returned.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"read krz 241", "krz samples 198", "krz instrument 225 at 32"}));
  }
  {
    // A Kurzweil file target writes the file under its entry name, without the name block.
    Fakes f;
    EXPECT_EQ(Drop("832\\PIANO.KRZ", 0, folder, 0, {ft::kKurzweilKrz}), dr::kFinished);
    ASSERT_TRUE(fs::exists(out / "PIANO.krz"));
    // The image was 516 bytes long: the 512-byte name block is left off and the four bytes "PRAM"
    // remain.
    EXPECT_EQ(testsupport::ReadText(out / "PIANO.krz"), "PRAM");
  }
  {
    Fakes f;
    EXPECT_EQ(Drop("832\\SOUNDS", kKrzFolder, folder, 0, {ft::kExs24}), dr::kFinished);
    // A folder has no read of its own here: the bulk routine gets the route, with item kind 29,
    // and the target code.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"krz bulk 29 225"}));
  }
  {
    // A folder onto a sampler disk, and Reality files, are not supported: nothing read.
    Fakes f;
    ScriptedPrompter prompter;
    // One expected message for each of the two drops below, in the order they run.
    prompter.ExpectMessage(kNotSupportedText, kOK);
    prompter.ExpectMessage(kNotSupportedText, kOK);
    EXPECT_EQ(Drop(prompter, "832\\SOUNDS", kKrzFolder, "1088\\", 0, {}), dr::kFailed);
    EXPECT_EQ(Drop(prompter, "832\\PIANO.KRZ", 0, folder, 0, {ft::kRealityPatch}), dr::kFailed);
    EXPECT_TRUE(f.calls.empty());
  }
  {
    // A failed read: 1 and nothing written.
    Fakes f;
    f.readResult = 1;
    TempDir empty;
    EXPECT_EQ(Drop("832\\PIANO.KRZ", 0, empty.path().string(), 0, {ft::kKurzweilKrz}), dr::kFailed);
    EXPECT_TRUE(fs::is_empty(empty.path()));
  }
}

}  // namespace
