// Banks and folders on E-mu disks through the dispatcher: which routines a target list reaches and in
// what order, the bank files written from a make_emu.py bank (read back by Python and cmp), the bank
// format chosen onto another E-mu disk, and what a failed read leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "dispatch/distributor.h"
#include "foundation/filetype_codes.h"
#include "dispatch/hwroutes.h"
#include "hw_drop.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "samples/fileio.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
using testsupport::TempDir;
namespace fs = std::filesystem;

// Drops E-mu banks and folders through the dispatcher while the hardware routines are replaced by
// fakes that log their calls. NamedBank builds a disk image of a bank, Fakes hands it out as the
// result of a read, and Drop runs one item through DropItem. The tests then compare the log with
// the expected routines in order, and look at the files written to a temporary folder or the
// questions asked. Options set with SaveOption are not part of what Fakes restores, so the tests
// put them back themselves.
constexpr int32_t kIconE3Bank = 35, kIconEosBank = 34, kIconFolder = 50;
constexpr int32_t kEmuFolder = 43;
const char* const kEmuDisk = "704\\Banks";

// A bank of make_emu.py behind its 512-byte name block (the name at 0, the bank number at 17).
ByteBuffer NamedBank(const std::string& kind, const std::string& name, uint8_t number, ByteBuffer* bankOnly = nullptr) {
  TempDir dir;
  const fs::path file = dir / "bank";
  EXPECT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), kind, file.string()})
                .exitCode,
            0);
  ByteBuffer image(512);
  for (size_t i = 0; i < name.size(); ++i) image[static_cast<int64_t>(i)] = static_cast<uint8_t>(name[i]);
  // Pads the name to 16 characters: "Piano" fills bytes 0 to 4 and spaces fill 5 to 15. A name may
  // not be longer than 16, or it would run into the bytes behind the field, where the bank number
  // sits at 17.
  for (size_t i = name.size(); i < 16; ++i) image[static_cast<int64_t>(i)] = ' ';
  image[17] = number;
  const ByteBuffer bank = sfio::LoadWhole(file.string());
  // Hands out the bank without its name block, for comparing with written files.
  if (bankOnly) *bankOnly = bank;
  image.append(bank);
  return image;
}

// The base constructor restores the real routines before this one installs its fakes, and the base
// destructor restores them again. The fakes capture this, so the object must live until the drop
// has returned, and only one should exist at a time.
struct Fakes : dispatchtest::RecordingCallees {
  // 2 stands for a successful read; with another value the fake returns it and leaves the image
  // untouched.
  int32_t readResult = 2;
  ByteBuffer bank;

  explicit Fakes(ByteBuffer image = {}) : bank(std::move(image)) {
    HardwareCallees& c = Callees();
    c.readEmu = [this](Asker&, const std::string& device, ByteBuffer& image, int64_t, int64_t, int32_t kind) {
      // Logged before the result is looked at, so a failed read shows up in calls too.
      calls.push_back("read " + device + " " + std::to_string(kind));
      if (readResult != 2) return readResult;
      image = bank;
      return 2;
    };
    c.bulkEmu = [this](Asker&, const std::string& source, const std::string& dest, int32_t target) {
      calls.push_back("bulk " + source + " " + dest + " " + std::to_string(target));
      return 2;
    };
    c.writeEmuBank = [this](Asker&, const std::string&, ByteBuffer&, const std::string& name, int32_t kind) {
      calls.push_back("bank " + name + " " + std::to_string(kind));
      return 2;
    };
    c.eosToESi = [this](Asker&, const std::string&, const ByteBuffer&) {
      calls.push_back("esi");
      return 2;
    };
    c.emuToInstrument = [this](Asker&, const std::string&, ByteBuffer&, int32_t t, bool, bool eos) {
      calls.push_back(std::string(eos ? "eos" : "e3") + " instrument " + std::to_string(t));
      return 2;
    };
  }
};

uint8_t Drop(Prompter& prompter, const std::string& item, int32_t icon, const std::string& dest, int32_t destType,
             std::vector<int32_t> targets, int32_t kind = 0) {
  // Each item gets the tag "7", and kind moves to the end so that most calls can leave it out.
  return dispatchtest::DropItem(prompter, item, kind, dest, destType, std::move(targets), icon, "7");
}
uint8_t Drop(const std::string& item, int32_t icon, const std::string& dest, int32_t destType,
             std::vector<int32_t> targets, int32_t kind = 0) {
  BatchPrompter batch;
  return Drop(batch, item, icon, dest, destType, std::move(targets), kind);
}

TEST(EmuRoutes, TargetListsReachTheirRoutinesInOrder) {
  testsupport::ScopedHome home;
  struct Case {
    std::vector<int32_t> targets;
    std::vector<std::string> calls;
    bool eosFile;
  };
  // The order of the targets matters. With kEosFile first, Piano.eos is written and the list goes
  // on to the instrument routine; with kExs24 first, the instrument routine runs and no .eos file
  // appears. Either way the bank is read just once.
  const Case cases[] = {
      {{ft::kEosFile, ft::kExs24}, {"read 704 44", "eos instrument 225"}, true},
      {{ft::kExs24, ft::kEosFile}, {"read 704 44", "eos instrument 225"}, false},
  };
  for (const Case& c : cases) {
    TempDir out;
    Fakes f(NamedBank("eos3", "Piano", 7));
    ScriptedPrompter prompter;
    EXPECT_EQ(Drop(prompter, "704\\Banks\\Piano", kIconEosBank, out.path().string(), 0, c.targets), dr::kFinished);
    EXPECT_EQ(f.calls, c.calls);
    EXPECT_EQ(fs::exists(out / "Piano.eos"), c.eosFile);
  }
}

TEST(EmuRoutes, BankFilesKeepOrDropTheNameBlock) {
  testsupport::ScopedHome home;
  struct Case {
    const char* kind;
    int32_t icon;
    int32_t target;
    const char* file;
    bool nameBlock;
  };
  // The .eos and .esi files keep the 512-byte block in front of the bank. The .e4b file holds the
  // bank alone and carries the number in its name instead, 7 becoming 007.
  const Case cases[] = {
      {"eos3", kIconEosBank, ft::kEosFile, "NAME.eos", true},
      {"eos3", kIconEosBank, ft::kE4Bank, "B.007-NAME.e4b", false},
      {"esilayers", kIconE3Bank, ft::kEsiBank, "NAME.esi", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir out;
    ByteBuffer bank;
    const ByteBuffer image = NamedBank(c.kind, "NAME", 7, &bank);
    Fakes f(image);
    ScriptedPrompter prompter;
    EXPECT_EQ(Drop(prompter, "704\\Banks\\NAME", c.icon, out.path().string(), 0, {c.target}), dr::kFinished);
    const fs::path written = out / c.file;
    ASSERT_TRUE(fs::exists(written));
    TempDir ref;
    // The length is passed along because a bank may hold zero bytes, which would otherwise end the
    // string early.
    testsupport::WriteText(ref / "bank", std::string(reinterpret_cast<const char*>(bank.data()), bank.size()));
    if (c.nameBlock) {
      // The name block as laid out: the name at 0 (16 characters), the bank number at 17; then the bank.
      const testsupport::RunResult py = testsupport::Run(
          {"python3", "-c",
           "import struct,sys; d=open(sys.argv[1],'rb').read(512); print(d[:16].decode().rstrip(), "
           "struct.unpack_from('B', d, 17)[0])",
           written.string()});
      EXPECT_EQ(py.out, "NAME 7\n");
      // Skips 512 bytes of the written file and none of the reference, so only the bank part is
      // compared.
      EXPECT_EQ(testsupport::Run({"cmp", "-i", "512:0", written.string(), (ref / "bank").string()}).exitCode, 0);
    } else {
      EXPECT_EQ(testsupport::Run({"cmp", written.string(), (ref / "bank").string()}).exitCode, 0);
      EXPECT_EQ(testsupport::ReadText(written).substr(0, 4), "FORM");
    }
  }
}

TEST(EmuRoutes, AnEosBankOntoAnEmuDiskByTheChosenFormat) {
  testsupport::ScopedHome home;
  struct Case {
    const char* preference;
    const char* expect;  // the question asked, if any
    int answer;
    std::vector<std::string> after;
    uint8_t result;
  };
  // Preferences 12 and 4 both write the bank as kind 44 without a question. Preference 3 asks
  // first: yes leads to the ESi conversion, no ends with kNothingDone. Preference 1 is refused
  // with a message and fails.
  const Case cases[] = {
      {"12", nullptr, 0, {"bank Piano 44"}, dr::kFinished},
      {"4", nullptr, 0, {"bank Piano 44"}, dr::kFinished},
      {"3", "convert this EOS Bank to E3/ESi", kYes, {"esi"}, dr::kFinished},
      {"3", "convert this EOS Bank to E3/ESi", kNo, {}, dr::kNothingDone},
      {"1", kNotSupportedText, kOK, {}, dr::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preference);
    Fakes f(NamedBank("eos3", "Piano", 1));
    SaveOption("EmuPreference", c.preference);
    ScriptedPrompter prompter;
    if (c.expect) prompter.ExpectMessage(c.expect, c.answer);
    EXPECT_EQ(Drop(prompter, "705\\Banks\\Piano", kIconEosBank, kEmuDisk, kEmuFolder, {}), c.result);
    // The read comes before the format is settled, so it is expected even where the user declines
    // or the format is refused.
    std::vector<std::string> calls{"read 705 44"};
    calls.insert(calls.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(f.calls, calls);
    EXPECT_EQ(prompter.asked().size(), c.expect ? 1u : 0u);
  }
  SaveOption("EmuPreference", "12");
  {
    // An E3/ESi bank is written only in its own format (this one is an ESi version 3 bank).
    Fakes f(NamedBank("esilayers", "Layers", 1));
    SaveOption("EmuPreference", "2");
    ScriptedPrompter prompter;
    EXPECT_EQ(Drop(prompter, "705\\Banks\\Layers", kIconE3Bank, kEmuDisk, kEmuFolder, {}), dr::kFinished);
    EXPECT_EQ(f.calls.size(), 1u);
    SaveOption("EmuPreference", "12");
  }
}

TEST(EmuRoutes, FoldersGoToTheBulkTranslationAndAFailedReadWritesNothing) {
  testsupport::ScopedHome home;
  TempDir out;
  {
    // A folder onto another E-mu disk: the bulk routine gets the folder's device path.
    Fakes f;
    EXPECT_EQ(Drop("705\\Banks", kIconFolder, kEmuDisk, kEmuFolder, {}, kEmuFolder), dr::kFinished);
    // The destination gains a closing backslash, and the last value is the type of the destination
    // node. No read is logged, as the bulk routine is given paths and not an image.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"bulk 705\\Banks 704\\Banks\\ 43"}));
  }
  {
    // A folder onto a PC folder needs an instrument target.
    Fakes f;
    EXPECT_EQ(Drop("705\\Banks", kIconFolder, out.path().string(), 0, {ft::kExs24}), dr::kFinished);
    // For a PC folder the path ends in a slash and the last value is the chosen target, 225, in
    // place of the node type.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"bulk 705\\Banks " + out.path().string() + "/ 225"}));
  }
  struct Case {
    std::string dest;
    int32_t destType;
    std::vector<int32_t> targets;
  };
  // Three kinds of destination: a PC folder with two targets, an E-mu disk, and a bare device
  // path. In each the failed read must be the only call.
  const Case cases[] = {
      {out.path().string(), 0, {ft::kEosFile, ft::kExs24}}, {kEmuDisk, kEmuFolder, {}}, {"1088\\", 0, {}}};
  for (const Case& c : cases) {
    Fakes f(NamedBank("eos3", "Piano", 1));
    f.readResult = 1;
    ScriptedPrompter prompter;
    EXPECT_EQ(Drop(prompter, "705\\Banks\\Piano", kIconEosBank, c.dest, c.destType, c.targets), dr::kFailed) << c.dest;
    EXPECT_EQ(f.calls, (std::vector<std::string>{"read 705 44"})) << c.dest;
    EXPECT_FALSE(fs::exists(out / "Piano.eos"));
  }
  {
    // A Giga file without the advanced conversion goes to the direct converter, after the read.
    Fakes f(NamedBank("eos3", "Piano", 1));
    // Installed after f is built, since the constructor of Fakes resets the routines; the
    // destructor of f removes it again.
    Callees().emuToGiga = [&f](Asker&, const std::string&, const ByteBuffer&, bool eos) {
      f.calls.push_back(eos ? "giga eos" : "giga e3");
      return 2;
    };
    SaveOption("GigaAdvancedConversion", "0");
    ScriptedPrompter prompter;
    EXPECT_EQ(Drop(prompter, "705\\Banks\\Piano", kIconEosBank, out.path().string(), 0, {ft::kGig}), dr::kFinished);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"read 705 44", "giga eos"}));
    SaveOption("GigaAdvancedConversion", "1");
  }
}

}  // namespace
