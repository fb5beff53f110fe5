// Instruments, directories and wavesamples on Ensoniq volumes through the dispatcher, with fake routines
// behind the route: the order of a target list, the file name and extension of a saved instrument, the
// destinations, and what a failed read or a missing routine leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "dispatch/distributor.h"
#include "foundation/filetype_codes.h"
#include "dispatch/hwroutes.h"
#include "hw_drop.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
using testsupport::TempDir;
namespace fs = std::filesystem;

constexpr int32_t kInstrument = ft::kEnsoniqInstrumentEntry, kDirectory = ft::kEnsoniqDirectory,
                  kWavesample = ft::kEnsoniqWavesample;

// The constructor puts lambdas into the shared table that Callees() returns, and each one appends
// a line to calls, so a test can compare routing and order as plain strings. The lambdas hold
// this, so a Fakes object has to stay alive for as long as drops may use the table.
struct Fakes : dispatchtest::RecordingCallees {
  // The fakes report success with 2. Any other value here makes the read fake return it at once,
  // which is how the tests stage a failed read.
  int32_t readResult = 2;
  // Ends up in byte 573 of the faked image, the byte that decides the extension in the folder
  // test: 0 gives .efe and 254 gives .efa.
  uint8_t byte573 = 0;

  Fakes() {
    HardwareCallees& c = Callees();
    c.readEnsoniq = [this](Asker&, const std::string& device, ByteBuffer& image, const std::string& item,
                           int32_t loops) {
      // Logged before the result is checked, so a read that fails still shows in calls. The last
      // number is the loops argument, which differs between targets.
      calls.push_back("read " + device + " " + item + " " + std::to_string(loops));
      if (readResult != 2) return readResult;
      image = ByteBuffer(1024);
      const std::string name = "PIANO  1";
      // The name takes every second byte from 522: 'P' at 522, 'I' at 524, up to the '1' at 536.
      // The next loop pads it with spaces to 12 characters, ending at 544.
      for (size_t i = 0; i < name.size(); ++i) image[522 + 2 * static_cast<int64_t>(i)] = static_cast<uint8_t>(name[i]);
      for (size_t i = name.size(); i < 12; ++i) image[522 + 2 * static_cast<int64_t>(i)] = ' ';
      image[573] = byte573;
      return 2;
    };
    c.ensoniqDirectory = [this](Asker&, const std::string& device, const std::string& src, int32_t family,
                                const std::string&, const std::vector<int32_t>& targets) {
      // front() on an empty vector is undefined, so an empty target list is logged as 0.
      calls.push_back("directory " + device + " " + src + " " + std::to_string(family) + " " +
                      std::to_string(targets.empty() ? 0 : targets.front()));
      return 2;
    };
    c.extractEnsoniqSamples = [this](Asker&, const ByteBuffer&, const std::string&, int32_t t) {
      calls.push_back("samples " + std::to_string(t));
      return 2;
    };
    c.ensoniqWavesampleToWav = [this](Asker&, const std::string&, const std::string& item, const std::string&) {
      calls.push_back("wavesample " + item);
      return 2;
    };
    c.ensoniqToInstrument = [this](Asker&, const std::string&, const ByteBuffer&, int32_t t, bool) {
      calls.push_back("instrument " + std::to_string(t));
      return 2;
    };
    c.writeEnsoniqFile = [this](Asker&, const std::string& dest, ByteBuffer&) {
      calls.push_back("file " + dest);
      return 2;
    };
    c.ensoniqToESi = [this](Asker&, const std::string&, const ByteBuffer&, bool) {
      calls.push_back("esi");
      return 2;
    };
  }
};

using dispatchtest::Drop;

// Each row gets its own folder and fakes, so neither files nor logged calls carry over from one
// target list to the next.
TEST(EnsoniqRoutes, TargetListsOntoAFolder) {
  testsupport::ScopedHome home;
  struct Case {
    std::vector<int32_t> targets;
    uint8_t byte573;
    std::vector<std::string> after;  // the calls after the read
    const char* file;                // the instrument file written, if any
  };
  // Saving an Ensoniq file logs nothing through these fakes, so the first two rows expect no call
  // after the read and check the file on disk instead. The third row has two targets but one read,
  // and its calls follow the list order.
  const Case cases[] = {
      {{ft::kEnsoniqEfe}, 0, {}, "PIANO  1.efe"},
      {{ft::kEnsoniqEfe}, 254, {}, "PIANO  1.efa"},
      {{ft::kWav, ft::kExs24}, 0, {"samples 198", "instrument 225"}, nullptr},
  };
  for (const Case& c : cases) {
    TempDir out;
    Fakes f;
    f.byte573 = c.byte573;
    ScriptedPrompter prompter;
    // The device number is split off the item path: 768\DISK\PIANO reaches the read as device 768
    // and item DISK\PIANO.
    EXPECT_EQ(Drop(prompter, "768\\DISK\\PIANO", kInstrument, out.path().string(), 0, c.targets), dr::kFinished);
    // Loops as stored for an Ensoniq file, converted for the other targets.
    std::vector<std::string> calls{std::string("read 768 DISK\\PIANO ") +
                                   (c.targets.front() == ft::kEnsoniqEfe ? "1" : "2")};
    calls.insert(calls.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(f.calls, calls);
    if (c.file) {
      EXPECT_TRUE(fs::exists(out / c.file)) << c.file;
    }
  }
}

TEST(EnsoniqRoutes, DirectoriesWavesamplesAndDisks) {
  testsupport::ScopedHome home;
  TempDir out;
  const std::string folder = out.path().string();
  struct Case {
    int32_t kind;
    std::string dest;
    int32_t destType;
    std::vector<int32_t> targets;
    const char* preference;
    std::vector<std::string> calls;
    uint8_t result;
  };
  // The directory routine gets the whole item path, while the read and the wavesample routine get
  // it without the device. The loops value is 1 for the copy to another Ensoniq disk and 2 for the
  // E-mu and SMDI destinations. The directory row's final 198 is the code of its first target.
  const Case cases[] = {
      {kDirectory, folder, 0, {ft::kWav}, "12", {"directory 768 768\\DISK\\PIANO 1 198"}, dr::kFinished},
      {kWavesample, folder, 0, {ft::kWav}, "12", {"wavesample DISK\\PIANO"}, dr::kFinished},
      {kInstrument, "769\\DISK2", 0, {}, "12", {"read 768 DISK\\PIANO 1", "file 769\\DISK2\\"}, dr::kFinished},
      {kInstrument, "704\\Banks", 43, {}, "3", {"read 768 DISK\\PIANO 2", "esi"}, dr::kFinished},
      {kInstrument, "1088\\", 0, {}, "12", {"read 768 DISK\\PIANO 2", "smdi 12"}, dr::kFinished},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dest);
    Fakes f;
    // Saved before every drop because the setting outlives a row: without this, the 3 of the E-mu
    // row would still hold for the SMDI row after it.
    SaveOption("EmuPreference", c.preference);
    ScriptedPrompter prompter;
    EXPECT_EQ(Drop(prompter, "768\\DISK\\PIANO", c.kind, c.dest, c.destType, c.targets), c.result);
    EXPECT_EQ(f.calls, c.calls);
  }
}

TEST(EnsoniqRoutes, RefusalsBeforeAnyReadAndFailedReads) {
  testsupport::ScopedHome home;
  TempDir out;
  struct Refusal {
    int32_t kind;
    std::string dest;
    int32_t destType;
    std::vector<int32_t> targets;
  };
  // A wavesample into an instrument, a target without a converter (Reality, its converter taken out), an
  // instrument onto an Akai disk with the Akai converter taken out: the message, nothing read.
  const Refusal refusals[] = {
      {kWavesample, out.path().string(), 0, {ft::kExs24}},
      {kInstrument, out.path().string(), 0, {ft::kWav, ft::kRealityPatch}},
      {kInstrument, "651\\Partition A", 32, {}},
  };
  for (const Refusal& c : refusals) {
    Fakes f;
    // Emptied after Fakes is built and before the drop, so the dispatcher finds no converter. In
    // the second row WAV could be served, yet the missing Reality converter refuses the whole list
    // before anything is read.
    Callees().ensoniqToReality = {};
    Callees().ensoniqToAkai = {};
    ScriptedPrompter prompter;
    prompter.ExpectMessage(kNotSupportedText, kOK);
    EXPECT_EQ(Drop(prompter, "768\\DISK\\PIANO", c.kind, c.dest, c.destType, c.targets), dr::kFailed) << c.dest;
    EXPECT_TRUE(f.calls.empty()) << c.dest;
  }
  {
    // A failed read onto a folder does nothing; onto another volume it fails; neither writes.
    Fakes f;
    // With 1 the read fake returns before it touches the image, so the dispatcher has nothing to
    // save or pass on.
    f.readResult = 1;
    EXPECT_EQ(Drop("768\\DISK\\PIANO", kInstrument, out.path().string(), 0, {ft::kEnsoniqEfe}), dr::kNothingDone);
    EXPECT_EQ(Drop("768\\DISK\\PIANO", kInstrument, "769\\DISK2", 0, {}), dr::kFailed);
    // Two entries for two drops: each logged its read, and no "file" line followed for the disk.
    EXPECT_EQ(f.calls.size(), 2u);
    EXPECT_TRUE(fs::is_empty(out.path()));
  }
}

}  // namespace
