// Whole E-mu disks bank by bank: the listing against the fixture's plan, copies into PC folders (each bank's
// bytes) and onto a blank image, a refused target that makes nothing, and a folder named ".." that stays
// inside the destination (as a folder of its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "formats/emu/emu_bulk.h"
#include "foundation/filetypes.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::emu;

namespace {

namespace fs = std::filesystem;

class EmuBulkTest : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::string img, plan;
  void SetUp() override {
    img = (dir / "disk.img").string();
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "disk", img});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    plan = r.out;
  }
  // The folder and bank lines the fixture's plan gives: folders Banks (dir 6), Full (7), Last (8).
  std::string PlannedLines() {
    const auto r = testsupport::Run({"python3", "-c",
                                     "import json,sys\n"
                                     "d=json.loads(sys.argv[1])\n"
                                     "out='EMU DISK\\r\\n--------\\r\\n'\n"
                                     "for name,block in (('Banks',6),('Full',7),('Last',8)):\n"
                                     "  out+='\\tFOLDER: '+name+'\\r\\n'\n"
                                     "  for b in sorted([b for b in d['banks'] if b['dir']==block],key=lambda b:b['slot']):\n"
                                     "    out+='\\t\\tBANK: %s, #%d\\r\\n'%(b['name'],b['number'])\n"
                                     "sys.stdout.write(out)\n",
                                     plan});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  std::vector<std::vector<uint8_t>> BankBytes(const std::string& folder, const std::string& bank) {
    const std::string out = (dir / "bank.bin").string();
    const auto r = testsupport::Probe({"emu-read", "{" + img + "}\\" + folder + "\\" + bank, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<uint8_t> b = testsupport::ReadBytes(out);
    return {std::vector<uint8_t>(b.begin() + std::min<size_t>(512, b.size()), b.end())};
  }
};

TEST_F(EmuBulkTest, ListingFollowsTheDiskAndIsSavedWhereAsked) {
  const std::string file = (dir / "list.txt").string();
  ScriptedPrompter script;
  script.ExpectFile("", file);
  PrompterAsker asker(script);
  std::string listing;
  ASSERT_EQ(BulkTranslateEmu(EmuBulkHooks{}, asker, "{" + img + "}", "", kBulkList, &listing), 2);
  EXPECT_EQ(testsupport::ReadText(file), listing);
  // Without the object lines, the folders and banks as planned.
  std::istringstream in(listing);
  std::string outline, line;
  while (std::getline(in, line))
    if (line.rfind("\t\t\t", 0) != 0) outline += line + "\n";
  std::string planned = PlannedLines(), plannedLf;
  for (char c : planned)
    if (c != '\r') plannedLf += c;
  std::string outlineLf;
  for (char c : outline)
    if (c != '\r') outlineLf += c;
  EXPECT_EQ(outlineLf, plannedLf);
  // The EOS bank's table of contents and the ESi bank's presets and samples.
  EXPECT_NE(listing.find("\t\tBANK: EOS Toc, #0\r\n\t\t\tPRESET #0: Three Samples\r\n\t\t\tPRESET #1: Linked\r\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("\t\t\tSAMPLE #1: "), std::string::npos);
  EXPECT_NE(listing.find("\t\tBANK: E3X Bank, #3\r\n\t\t\tPRESET #0: Two Zones\r\n\t\t\tSAMPLE # 5: Low Tone\r\n"),
            std::string::npos)
      << listing;
}

TEST_F(EmuBulkTest, CopiesEveryBankIntoFilesOrOntoABlankDisk) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const fs::path out = dir / "out";
  fs::create_directories(out);
  ASSERT_EQ(BulkTranslateEmu(EmuBulkHooks{}, asker, "{" + img + "}", out.string(), 44, nullptr), 2);
  size_t files = 0;
  for (const auto& f : fs::recursive_directory_iterator(out)) files += f.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 21u);
  EXPECT_EQ(testsupport::ReadBytes(out / "Banks" / "EOS Toc.e4b"), BankBytes("Banks", "EOS Toc")[0]);
  EXPECT_EQ(testsupport::ReadBytes(out / "Banks" / "ESi Frag.esi"), BankBytes("Banks", "ESi Frag")[0]);
  EXPECT_EQ(testsupport::ReadBytes(out / "Full" / "Small 07.esi"), BankBytes("Full", "Small 07")[0]);

  // Onto a formatted blank image: the folder of a one-folder source is made and holds the same banks.
  const std::string blank = (dir / "blank.img").string();
  ASSERT_EQ(testsupport::Run({"truncate", "-s", "64M", blank}).exitCode, 0);
  ASSERT_EQ(testsupport::Probe({"format", blank, "emu"}).exitCode, 0);
  ASSERT_EQ(BulkTranslateEmu(EmuBulkHooks{}, asker, "{" + img + "}\\Banks", "{" + blank + "}\\", 44, nullptr), 2);
  const std::string copy = (dir / "copy.bin").string();
  const auto r = testsupport::Probe({"emu-read", "{" + blank + "}\\Banks\\EOS NoToc", copy});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<uint8_t> b = testsupport::ReadBytes(copy);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 512, b.end()), BankBytes("Banks", "EOS NoToc")[0]);
}

TEST_F(EmuBulkTest, RefusedTargetsAndHostileFolderNames) {
  const fs::path out = dir / "out";
  fs::create_directories(out);
  {
    ScriptedPrompter script;
    script.ExpectMessage("not supported", kOK);
    PrompterAsker asker(script);
    EXPECT_EQ(BulkTranslateEmu(EmuBulkHooks{}, asker, "{" + img + "}", out.string(), 202, nullptr), 1);
    EXPECT_TRUE(fs::is_empty(out));
  }
  // The first folder renamed "..": its banks land in a folder of their own inside the destination.
  std::vector<uint8_t> b = testsupport::ReadBytes(img);
  const size_t folder = 4 * 512;
  for (size_t i = 0; i < 16; ++i) b[folder + i] = static_cast<uint8_t>(i < 2 ? '.' : ' ');
  testsupport::WriteBytes(img, b);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const fs::path inner = out / "inner";
  fs::create_directories(inner);
  ASSERT_EQ(BulkTranslateEmu(EmuBulkHooks{}, asker, "{" + img + "}", inner.string(), 44, nullptr), 2);
  fs::path found;
  for (const auto& f : fs::recursive_directory_iterator(inner))
    if (f.path().filename() == "EOS Toc.e4b") found = f.path();
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.parent_path().parent_path(), inner);
  EXPECT_NE(found.parent_path().filename(), "..");
  for (const auto& f : fs::directory_iterator(out)) EXPECT_EQ(f.path().filename(), "inner");
}

}  // namespace

namespace {

// A whole disk into bank files: an existing destination is merged into, exchanged for a new folder beside it
// (asked again while that one exists too) or the run ends, as the user answers.
TEST_F(EmuBulkTest, AnExistingDestinationAsksMergeNewOrCancel) {
  const fs::path out = dir / "out";
  fs::create_directories(out);
  fs::create_directories(dir / "taken");
  {
    ScriptedPrompter script;
    script.ExpectMessage(out.string() + " already exists.", kCancel);
    PrompterAsker asker(script);
    EXPECT_EQ(BulkTranslateEmu(EmuBulkHooks{}, asker, "{" + img + "}", out.string(), ft::kE4Bank, nullptr), 2);
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_EQ(script.remaining(), 0u);
  }
  {
    ScriptedPrompter script;
    script.ExpectMessage(" Click No if you want to create a new directory.", kNo)
        .ExpectInput("Please input new directory name.", "taken")
        .ExpectMessage((dir / "taken").string() + " already exists.", kNo)
        .ExpectInput("Please input new directory name.", "fresh");
    PrompterAsker asker(script);
    ASSERT_EQ(BulkTranslateEmu(EmuBulkHooks{}, asker, "{" + img + "}", out.string(), ft::kE4Bank, nullptr), 2);
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_NE(std::find(script.asked().begin(), script.asked().end(),
                        "New Directory for Emu Disk: Please input new directory name."),
              script.asked().end());
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_TRUE(fs::is_empty(dir / "taken"));
    // The target's names: "B.", the bank number in three digits, "-", the bank name.
    EXPECT_EQ(testsupport::ReadBytes(dir / "fresh" / "Banks" / "B.000-EOS Toc.e4b"), BankBytes("Banks", "EOS Toc")[0]);
  }
  {
    ScriptedPrompter script;
    script.ExpectMessage("Click Yes if you want to merge into this directory.", kYes);
    PrompterAsker asker(script);
    ASSERT_EQ(BulkTranslateEmu(EmuBulkHooks{}, asker, "{" + img + "}", out.string(), ft::kE4Bank, nullptr), 2);
    EXPECT_TRUE(fs::exists(out / "Banks" / "B.000-EOS Toc.e4b"));
  }
}

// Emax II banks go out as PC files with their label in front of the bank's own bytes.
TEST_F(EmuBulkTest, EmaxBanksAreSavedLabelled) {
  const std::string emax = (dir / "emax.img").string();
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "disk", emax, "emax"}).exitCode, 0);
  const std::string bank = (dir / "emax.bank").string();
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "emax", bank}).exitCode, 0);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const fs::path out = dir / "made";  // missing: made without a question
  ASSERT_EQ(BulkTranslateEmu(EmuBulkHooks{}, asker, "{" + emax + "}", out.string(), ft::kEmaxBank, nullptr), 2);
  const std::vector<uint8_t> got = testsupport::ReadBytes(out / "Last" / "Emax Bank.em1");
  const std::vector<uint8_t> want = testsupport::ReadBytes(bank);
  const auto lf = std::find(got.begin(), got.end(), '\n');
  ASSERT_NE(lf, got.end());
  EXPECT_EQ(std::string(got.begin(), got.begin() + 14), "emaxutil v1.1 ");
  EXPECT_EQ(std::vector<uint8_t>(lf + 1, got.end()), want);
  for (const std::string& q : batch.asked()) EXPECT_EQ(q.find("already exists"), std::string::npos) << q;
}

}  // namespace
