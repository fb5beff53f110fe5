// Catalogue references of chosen list items: the recursive search of chosen folders by type set, chosen
// files, card samples, objects in sampler volumes, and the zero-separated result text.
#include "directory/catalog_collect.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "devices/detect.h"
#include "directory/listing.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "support/test_support.h"
#include "foundation/question.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

struct Tree {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::path root = dir / "banks";
  Tree() {
    for (const char* f : {"piano.gig", "strings/violin.GIG", "strings/viola.sf2", "kits/a/b/drums.akp",
                          "kits/notes.txt", "kits/loop.wav", "emu/bank.e4b", ".hidden/x.gig"}) {
      fs::create_directories((root / f).parent_path());
      testsupport::WriteText(root / f, f);
    }
  }
  DirectoryPtr Node() const {
    auto n = CDirectory::Create();
    n->Path = dir.path().string();
    n->FileType = ft::kPcFolder;
    return n;
  }
};

CatalogItem Item(std::string text) {
  CatalogItem i;
  i.text = std::move(text);
  return i;
}

std::vector<std::string> Collect(Prompter& prompter, const CDirectory& node, std::vector<CatalogItem> items,
                                 int set, bool* cancelledOut = nullptr, std::vector<std::string>* lines = nullptr) {
  bool cancelled = true;
  PrompterAsker asker(prompter);
  const CatalogCollectResult r = CollectCatalogReferences(asker, node, nullptr, items, set, cancelled,
                                                          [&](bool begin, const std::string& line) {
                                                            if (lines) lines->push_back((begin ? "+" : "-") + line);
                                                          });
  if (cancelledOut) *cancelledOut = cancelled;
  return r.entries;
}

}  // namespace

TEST(CatalogCollect, FolderSearchFollowsTheTypeSet) {
  BatchPrompter batch;
  Tree t;
  const std::string folder = (t.dir / "banks").string();
  struct Case {
    int set;
    std::vector<std::string> refs;  // type code | path relative to the folder, in search order
  };
  // Subfolders come before a folder's own files; .gig, .sf2 and .e4b references carry type 0.
  const Case cases[] = {
      {0, {"0|emu/bank.e4b", "232|kits/a/b/drums.akp", "0|strings/viola.sf2", "0|strings/violin.GIG", "0|piano.gig"}},
      {3, {"0|strings/violin.GIG", "0|piano.gig"}},
      {11, {"232|kits/a/b/drums.akp"}},
      {17, {}},
      {-1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    std::vector<std::string> want;
    for (const std::string& r : c.refs) {
      const size_t bar = r.find('|');
      want.push_back("~" + folder + "*" + r.substr(0, bar + 1) + folder + "/" + r.substr(bar + 1));
    }
    std::vector<std::string> lines;
    EXPECT_EQ(Collect(batch, *t.Node(), {Item("banks")}, c.set, nullptr, &lines), want);
    const std::string line = "Retrieving items from " + folder + "; please wait...";
    EXPECT_EQ(lines, (std::vector<std::string>{"+" + line, "-" + line}));
  }
}

TEST(CatalogCollect, FilesCardSamplesAndVolumeObjects) {
  BatchPrompter batch;
  Tree t;
  const std::string file = (t.dir / "banks" / "piano.gig").string();
  auto folder = t.Node();
  folder->FileType = ft::kUnknown;  // a PC folder shown under a drive
  std::vector<std::string> lines;
  EXPECT_EQ(Collect(batch, *folder, {Item("banks/piano.gig")}, 0, nullptr, &lines),
            std::vector<std::string>{"0|" + file});
  EXPECT_TRUE(lines.empty()) << "a chosen file is not searched";

  auto card = CDirectory::Create();
  card->Path = "{/cards/fantom.img}\\Roland\\Snd";
  card->FileType = ft::kFantomCardNode;
  const std::vector<std::string> fromCard = Collect(batch, *card, {{"Kick", 58, 7, "/cards/kit.sf2"}}, 0);
  EXPECT_EQ(fromCard, std::vector<std::string>{"0|/cards/kit.sf2"});

  // Objects inside volumes: Akai items at the volume's location plus the item's own, Kurzweil at the
  // volume's, others at the item's.
  auto volume = CDirectory::Create();
  volume->Path = "650\\VOL A";
  volume->FileType = ft::kAkaiS1000Program;
  volume->FileLoc = 100;
  volume->VolLoc = 9;
  struct Case {
    std::string path;
    std::string want;
  };
  const Case cases[] = {
      {"650\\VOL A\\PIANO", "105*10*650|AKAIDISK\\VOL A\\PIANO"},  // family 10: 650 = 10 x 64 + 10
      {"842\\BANK\\P1", "100*13*842|KURZWEILDISK\\BANK\\P1"},     // family 13
      {"522\\SET\\X", "109*8*522|MPCDISK\\SET\\X"},  // family 8: the volume's location and volume location
      {"907\\PATCHES\\P", "5*14*907|ROLANDDISK\\PATCHES\\P"},       // family 14: the item's tag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Collect(batch, *volume, {{"x", 3, 5, c.path}}, 0), std::vector<std::string>{c.want});
  }
}

namespace {

DirectoryPtr Obj(const std::string& name, const std::string& path, int32_t type, int32_t loc = 0, int32_t parent = 0) {
  auto d = CDirectory::Create();
  d->Name = name;
  d->Path = path;
  d->FileType = type;
  d->FileLoc = loc;
  d->ParentLoc = parent;
  return d;
}

// Fake media listings: an Akai disk (code 640, family 10) with partition A, volume VOL1 and one program;
// an Ensoniq disk (code 768, family 12) with a directory holding an instrument and a subdirectory.
struct FakeMedia : ListingContext {
  FakeMedia() {
    walks.families[10] = [](Asker&, CDirectory& n, const std::string&) -> DirectoryList {
      if (n.Path == "640\\" || n.Path == "640\\Akai Disk") return {Obj("A", "640\\A", 32)};
      if (n.Path == "640\\A") return {Obj("VOL1", "640\\A\\VOL1", 33, 100)};
      if (n.Path == "640\\A\\VOL1") return {Obj("PIANO", "640\\A\\VOL1\\PIANO", 34, 5, 100)};
      return {};
    };
    walks.families[12] = [](Asker&, CDirectory& n, const std::string&) -> DirectoryList {
      if (n.Path == "768\\") return {Obj("SOUNDS", "768\\SOUNDS", 31)};
      if (n.Path == "768\\SOUNDS")
        return {Obj("PIANO", "768\\SOUNDS\\PIANO", 30, 7), Obj("MORE", "768\\SOUNDS\\MORE", 31), Obj("x", "768\\x", 99)};
      if (n.Path == "768\\SOUNDS\\MORE") return {Obj("BASS", "768\\SOUNDS\\MORE\\BASS", 30, 9)};
      return {};
    };
  }
  FamilyWalks walks;
  const FamilyWalks& Walks() const override { return walks; }
  // The device list root shows one Akai disk.
  std::optional<std::vector<TreeChildNode>> TreeChildrenOf(const CDirectory& node) override {
    if (node.Path == "SCSI-ATAPI Drives") return std::vector<TreeChildNode>{{"Akai Disk", "640\\", 10}};
    return std::nullopt;
  }
};

}  // namespace

// Whole volumes and devices are walked through their listings: an Akai partition chosen on its disk, an
// Ensoniq directory walked down its subdirectories, an Akai disk chosen in the device list.
TEST(CatalogCollect, WholeVolumesAndDevicesAreWalked) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  FakeMedia media;
  auto akaiDisk = Obj("", "640\\", 10);
  bool cancelled = true;
  std::vector<std::string> lines;
  const CatalogProgress progress = [&](bool begin, const std::string& line) { lines.push_back((begin ? "+" : "-") + line); };
  CatalogCollectResult r = CollectCatalogReferences(asker, *akaiDisk, &media, {{"A", 25, 0, "640\\A"}}, 0, cancelled, progress);
  EXPECT_EQ(r.entries, std::vector<std::string>{"~VOL1*" + MakeCatalogReference("640\\A\\VOL1\\PIANO", 105)});
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(lines, (std::vector<std::string>{"+Retrieving items, please wait...", "-Retrieving items, please wait..."}));

  auto ensoniqDisk = Obj("", "768\\", 12);
  r = CollectCatalogReferences(asker, *ensoniqDisk, &media, {{"SOUNDS", 1, 0, "768\\SOUNDS"}}, 0, cancelled);
  EXPECT_EQ(r.entries, (std::vector<std::string>{"~SOUNDS*" + MakeCatalogReference("768\\SOUNDS\\PIANO", 7),
                                                 "~SOUNDS\\MORE*" + MakeCatalogReference("768\\SOUNDS\\MORE\\BASS", 9)}));

  auto devices = Obj("SCSI-ATAPI Drives", "SCSI-ATAPI Drives", 0);
  std::vector<std::pair<int, std::string>> steps;
  r = CollectCatalogReferences(asker, *devices, &media, {{"Akai Disk", 10, 0, ""}, {"Odd Disk", 99, 0, ""}}, 0, cancelled, {},
                               [&](int percent, const std::string& line) { steps.emplace_back(percent, line); });
  EXPECT_EQ(steps, (std::vector<std::pair<int, std::string>>{{0, "Retrieving items in \"VOL1\"; please wait..."}}));
  EXPECT_EQ(r.entries, std::vector<std::string>{"~AKAIDISK\\VOL1*" + MakeCatalogReference("640\\A\\VOL1\\PIANO", 5)});
  EXPECT_EQ(r.skipped, std::vector<std::string>{"Odd Disk"});
}

TEST(CatalogCollect, TheTextIsZeroSeparated) {
  CatalogCollectResult two;
  two.entries = {"a", "bc"};
  EXPECT_EQ(two.Text(), std::string("a\0bc\0\0", 6));
  EXPECT_EQ(CatalogCollectResult{}.Text(), std::string(1, '\0'));
}

TEST(CatalogCollect, CancelEndsAfterTheFolderInProgress) {
  Tree t;
  ScriptedPrompter prompter;
  prompter.ExpectMessage("continue", kNo);
 
  SetCancelFlag(true);
  bool cancelled = false;
  const std::vector<std::string> got =
      Collect(prompter, *t.Node(), {Item("banks"), Item("banks/piano.gig")}, 3, &cancelled);
 
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(got.size(), 2u) << "the first folder's files, not the file after it";
}
