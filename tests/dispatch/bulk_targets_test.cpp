// Whole media dropped on a folder with the default settings: an E-mu folder, a Kurzweil disk and an Ensoniq
// directory translated into Fantom and XV-5080 files and .gig files, every object of the source present in
// what was written (read back by the .svd reader of the test folder and by gigdump); a Kurzweil disk's
// samples extracted as WAV files (read back by soxi).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "devices/vdrives.h"
#include "directory/media_walks.h"
#include "dispatch/bulk.h"
#include "dispatch/distributor.h"
#include "dispatch/drop.h"
#include "dispatch/media_commands.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/templates.h"
#include "support/services_fixture.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
namespace fs = std::filesystem;

void Fixture(const std::vector<std::string>& args) {
  std::vector<std::string> cmd{"python3", (testsupport::FixturesDir() / args.front()).string()};
  cmd.insert(cmd.end(), args.begin() + 1, args.end());
  const auto r = testsupport::Run(cmd);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

std::vector<fs::path> Files(const fs::path& folder, const std::string& ext) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// The patch names of the .svd files below folder (the empty "INIT PATCH" records left out).
std::multiset<std::string> SvdPatches(const fs::path& folder) {
  std::multiset<std::string> names;
  for (const fs::path& svd : Files(folder, ".svd")) {
    const auto r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "svd_reader.py").string(), svd.string(), "patch."});
    EXPECT_EQ(r.exitCode, 0) << svd << ": " << r.err;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos || line.compare(eq - 5, 5, ".name") != 0) continue;
      if (line.find('.', 6) != eq - 5) continue;  // patch.N.name only
      const std::string name = line.substr(eq + 1);
      if (name != "INIT PATCH") names.insert(name);
    }
  }
  return names;
}

// The instrument count of every .gig file below folder, as gigdump reports it.
int GigInstruments(const fs::path& folder) {
  int total = 0;
  for (const fs::path& gig : Files(folder, ".gig")) {
    const auto r = testsupport::Run({"gigdump", gig.string()});
    const size_t at = r.out.find("Total instruments: ");
    EXPECT_NE(at, std::string::npos) << gig << ": " << r.out << r.err;
    if (at != std::string::npos) total += std::stoi(r.out.substr(at + 19));
  }
  return total;
}

class BulkTargets : public ::testing::Test {
 protected:
  testsupport::ScopedTranslateServices services_;

  BulkTargets() {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    State() = {};
  }
  ~BulkTargets() override {
    State() = {};
    SetTemplateFilePath({});
  }

  // Drops the item of the source node on a fresh folder with the target chosen (as the target chooser
  // leaves it); the batch prompter answers every question with its default. Returns the folder.
  fs::path Drop(const std::string& sourceNode, const std::string& item, int32_t kind, int32_t icon, int32_t target,
                const std::string& path = {}, int32_t sourceType = 0) {
    BatchPrompter batch;
    fs::path out;
    const DropOutcome r = DropWith(batch, out, sourceNode, item, kind, icon, target, path, sourceType);
    EXPECT_EQ(r.lastResult, dr::kFinished) << sourceNode << " " << item << " to " << target << "; asked "
                                           << (batch.asked().empty() ? std::string() : batch.asked().back());
    return out;
  }
  DropOutcome DropWith(BatchPrompter& batch, fs::path& out, const std::string& sourceNode, const std::string& item,
                       int32_t kind, int32_t icon, int32_t target, const std::string& path, int32_t sourceType) {
    out = dir_.path() / ("out" + std::to_string(++drops_));
    fs::create_directories(out);
    CDirectory source, dest;
    source.Path = sourceNode;
    source.FileType = sourceType;
    dest.Path = out.string();
    State() = {};
    State().view.items.push_back({item, icon, "", true});
    State().DragFileType = kind;
    State().TargetTypes = {target};
    State().TargetTypesKept = true;
    PrompterAsker asker(batch);
    return TranslateDrop(asker, source, dest, {path.empty() ? DragPathOf(source, item, "") : path}, {item});
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  int drops_ = 0;
};

TEST_F(BulkTargets, EmuFolderIntoEveryOutputTarget) {
  const std::string img = (dir_.path() / "emu.img").string();
  Fixture({"make_emu.py", "disk", img});
  const std::string disk = "{" + img + "}";
  // The "Banks" folder holds four banks, two EOS and two E3, with two presets each at most.
  const fs::path fantom = Drop(disk, "Banks", 43, 50, ft::kFantom);
  const fs::path xv = Drop(disk, "Banks", 43, 50, ft::kXv5080);
  const fs::path gig = Drop(disk, "Banks", 43, 50, ft::kGig);
  const std::multiset<std::string> fromFantom = SvdPatches(fantom), fromXv = SvdPatches(xv);
  EXPECT_FALSE(fromFantom.empty());
  EXPECT_EQ(Files(xv, ".svd").size(), 4u);  // one XV-5080 folder per bank
  EXPECT_EQ(fromFantom.size(), fromXv.size());
  EXPECT_EQ(Files(gig, ".gig").size(), 4u);
  EXPECT_EQ(GigInstruments(gig), int(fromXv.size()));
}

TEST_F(BulkTargets, KurzweilDiskIntoEveryOutputTargetAndItsSamplesAsWaves) {
  const std::string img = (dir_.path() / "krz.img").string();
  Fixture({"make_krz.py", "disk", img, "bulk"});
  // The disk as the Tools menu registers a Kurzweil CD.
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(RegisterKurzweilCd(asker, "{" + img + "}"));
  // The disk from its group under "Virtual Drives", as the tree lists it: two files in the root and one in
  // SUB, one object per program.
  const std::string disk = "{" + img + "}\\", group = "Virtual Drives\\Kurzweil";
  const fs::path fantom = Drop(group, "krz.img", 13, 13, ft::kFantom, disk, ft::kVirtualDriveGroup);
  const fs::path xv = Drop(group, "krz.img", 13, 13, ft::kXv5080, disk, ft::kVirtualDriveGroup);
  const fs::path gig = Drop(group, "krz.img", 13, 13, ft::kGig, disk, ft::kVirtualDriveGroup);
  const fs::path waves = Drop(group, "krz.img", 13, 13, ft::kWav, disk, ft::kVirtualDriveGroup);
  const std::multiset<std::string> fromFantom = SvdPatches(fantom), fromXv = SvdPatches(xv);
  EXPECT_GE(fromFantom.size(), 3u);
  EXPECT_EQ(fromFantom, fromXv);
  EXPECT_EQ(Files(gig, ".gig").size(), 3u);
  EXPECT_EQ(GigInstruments(gig), int(fromXv.size()));
  const auto wavs = Files(waves, ".wav");
  ASSERT_FALSE(wavs.empty());
  for (const fs::path& w : wavs) EXPECT_EQ(testsupport::Run({"soxi", w.string()}).exitCode, 0) << w;
}

TEST_F(BulkTargets, EnsoniqDirectoryIntoEveryOutputTarget) {
  Fixture({"make_ensoniq.py", "build", (dir_.path() / "src").string()});
  const std::string vol = "{" + (dir_.path() / "src" / "vol.img").string() + "}";
  // SET holds CHOIR and SUB with five drums: six instruments.
  const fs::path fantom = Drop(vol, "SET", 31, 32, ft::kFantom);
  const fs::path xv = Drop(vol, "SET", 31, 32, ft::kXv5080);
  const fs::path gig = Drop(vol, "SET", 31, 32, ft::kGig);
  const std::multiset<std::string> fromFantom = SvdPatches(fantom), fromXv = SvdPatches(xv);
  EXPECT_GE(fromFantom.size(), 6u);
  EXPECT_EQ(fromFantom.size(), fromXv.size());
  // The five drums share the instrument name DRUM: the .gig files are named after the instruments, and the
  // one already written is not replaced without the user's Yes (the batch answer is No).
  const std::set<std::string> names(fromXv.begin(), fromXv.end());
  EXPECT_EQ(Files(gig, ".gig").size(), names.size());
  EXPECT_EQ(GigInstruments(gig), int(names.size()));
}

// EXS24 instruments and MachFive banks are read by this program but never written: a whole medium dropped
// on either target says so, and nothing is left in the destination.
TEST_F(BulkTargets, InstrumentTargetsWithoutAWriterAreRefusedForThatReason) {
  const std::string emu = (dir_.path() / "emu.img").string();
  Fixture({"make_emu.py", "disk", emu});
  const std::string krz = (dir_.path() / "krz.img").string();
  Fixture({"make_krz.py", "disk", krz, "bulk"});
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(RegisterKurzweilCd(asker, "{" + krz + "}"));
  Fixture({"make_ensoniq.py", "build", (dir_.path() / "src").string()});
  const std::string vol = "{" + (dir_.path() / "src" / "vol.img").string() + "}";
  struct Source {
    const char* what;
    std::string node, item, path;
    int32_t kind, icon, type;
  };
  const Source sources[] = {
      {"E-mu folder", "{" + emu + "}", "Banks", "", 43, 50, 0},
      {"Kurzweil disk", "Virtual Drives\\Kurzweil", "krz.img", "{" + krz + "}\\", 13, 13, ft::kVirtualDriveGroup},
      {"Ensoniq directory", vol, "SET", "", 31, 32, 0},
  };
  for (const Source& src : sources) {
    for (int32_t target : {ft::kExs24, ft::kMachFive}) {
      SCOPED_TRACE(std::string(src.what) + " to " + std::to_string(target));
      BatchPrompter batch;
      fs::path out;
      const DropOutcome r = DropWith(batch, out, src.node, src.item, src.kind, src.icon, target, src.path, src.type);
      EXPECT_NE(r.lastResult, dr::kFinished);
      ASSERT_FALSE(batch.asked().empty());
      const std::string& last = batch.asked().back();
      EXPECT_NE(last.find("no writer for that target"), std::string::npos) << last;
      EXPECT_NE(last.find(target == ft::kMachFive ? "MachFive" : "EXS"), std::string::npos) << last;
      EXPECT_EQ(std::count_if(batch.asked().begin(), batch.asked().end(),
                              [](const std::string& a) { return a.find("no writer") != std::string::npos; }),
                1);
      EXPECT_TRUE(Files(out, ".exs").empty());
      std::error_code ec;
      EXPECT_EQ(std::distance(fs::recursive_directory_iterator(out, ec), fs::recursive_directory_iterator()), 0)
          << "something was written below " << out;
    }
  }
}

}  // namespace
