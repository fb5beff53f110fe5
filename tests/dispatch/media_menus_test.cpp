// The explorer's popups as the selection sets them up: the tree's commands for every kind of node, the
// list's commands for its selection, the Tools device lists and the View filter items.
#include <gtest/gtest.h>

#include <fstream>

#include "devices/fakescsi.h"
#include "devices/vdrives.h"
#include "dispatch/media_menus.h"
#include "foundation/filetypes.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::menus;
using testsupport::ScopedHome;
using testsupport::TempDir;
using Captions = std::vector<std::string>;

// The tail of a root's popup: a virtual drive or CD-ROM cannot be written to, a disk can.
const Captions kPropertiesTail = {"Create &Virtual Drive...", "&Properties..."};
const Captions kDiskTail = {"Create &Virtual Drive...", "Write Virtual Drive to Disk...", "&Properties..."};

// Takes a by value, so a braced list at the call can be extended and returned while the shared
// tail in b stays untouched. The order matters: results are compared as whole vectors, so the tail
// must come last.
Captions Join(Captions a, const Captions& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each row gives the facts of one node and the exact captions expected in menu order. A command
// that is missing, extra or out of place fails the row, and c.what names it in the output.
TEST(DiskMenu, CommandsByNodeKind) {
  ScopedHome home;
  struct Case {
    const char* what;
    // Filled by position: node path, device type, family, root flag, tree image. In the rows,
    // family 10 goes with Akai, 11 with E-mu, 12 with Ensoniq and 14 with Roland, while device
    // type 5 is a CD-ROM.
    DiskNodeFacts node;
    // Changes the outcome only for Akai partitions here: 35 offers "Create S1000 Volume", 34
    // offers "Create S3000 Volume".
    int64_t akaiPreference;
    // When false, the captions are not compared, so those rows leave shown empty.
    bool popup;
    Captions shown;
  };
  // A virtual drive is keyed by its image path in braces instead of a number. The root rows use it
  // both with and without the trailing backslash, and both must offer "Delete Virtual Drive".
  const std::string vd = "{/images/disk.img}";
  const Case cases[] = {
      {"Roland disk root", {"896\\", 0, 14, true, 0}, 35, true,
       Join({"&Format"}, kDiskTail)},
      {"plain CD-ROM root", {"5\\", 5, 1, true, 0}, 35, true, kPropertiesTail},
      {"Akai CD-ROM root", {"645\\", 5, 10, true, 0}, 35, true, Join({"Log &Akai Drive..."}, kPropertiesTail)},
      {"E-mu CD-ROM root", {"709\\", 5, 11, true, 0}, 35, true, Join({"Emu &Logging..."}, kPropertiesTail)},
      {"Roland virtual drive root", {vd, 0, 14, true, 0}, 35, true,
       Join({"&Format", "Delete Virtual Drive"}, kPropertiesTail)},
      {"Akai virtual drive root", {vd + "\\", 0, 10, true, 0}, 35, true,
       Join({"Log &Akai Drive...", "Stri&p Akai Drive", "E&dit Akai Program", "De&fragment...", "&Format",
             "Delete Virtual Drive"},
            kPropertiesTail)},
      {"Akai disk root", {"650\\", 0, 10, true, 0}, 35, true,
       Join({"Log &Akai Drive...", "Stri&p Akai Drive", "E&dit Akai Program", "De&fragment...", "&Format"},
            kDiskTail)},
      {"Akai partition, S1000", {"650\\Partition A", 0, 10, false, 0}, 35, true,
       {"E&dit Akai Program", "De&fragment...", "Create S1000 Volume", "Write Virtual Drive to Disk..."}},
      {"Akai partition, S3000", {"650\\Partition B", 0, 10, false, 0}, 34, true,
       {"E&dit Akai Program", "De&fragment...", "Create S3000 Volume", "Write Virtual Drive to Disk..."}},
      {"Akai volume", {"650\\Partition A\\VOLUME 1", 0, 10, false, kAkaiVolumeImage}, 35, true,
       {"E&dit Akai Program", "Co&mbine Akai Programs", "&Delete Volume", "Write Virtual Drive to Disk..."}},
      {"Akai program", {"650\\Partition A\\VOLUME 1\\PIANO", 0, 10, false, kAkaiProgramImage}, 35, true,
       {"E&dit Akai Program", "&Copy Akai Program", "C&ompress Akai Program", "E&xpand Akai Program",
        "Write Virtual Drive to Disk..."}},
      {"E-mu disk root", {"715\\", 0, 11, true, 0}, 35, true,
       Join({"Emu &Logging...", "&Emu DiskFixer", "&Format", "Create Folder"}, kDiskTail)},
      {"E-mu folder", {"715\\Default Folder", 0, 11, false, 0}, 35, true,
       {"Emu &Logging...", "Write Virtual Drive to Disk..."}},
      {"Ensoniq disk root", {"780\\", 0, 12, true, 0}, 35, true,
       Join({"&Format", "Create Directory"}, kDiskTail)},
      {"Ensoniq directory", {"780\\SOUNDS", 0, 12, false, 0}, 35, true,
       {"Create Directory", "Write Virtual Drive to Disk..."}},
      {"object below a virtual drive", {vd + "\\SOUNDS", 0, 12, false, 0}, 35, true, {"Create Directory"}},
      {"PC folder", {"/home/user", 0, 1, false, 0}, 35, false, {}},
      {"device without a type", {"650\\", 15, 10, true, 0}, 35, false, {}},
  };
  for (const Case& c : cases) {
    // A fresh design for each row keeps the rows independent of their order; reuse of one menu
    // object is covered by the next test.
    MenuModel menu = DiskOptionsDesign();
    EXPECT_EQ(SetupDiskMenu(menu, c.node, c.akaiPreference), c.popup) << c.what;
    if (!c.popup) continue;
    EXPECT_EQ(menu.ShownCaptions(), c.shown) << c.what;
  }
}

TEST(DiskMenu, StateCarriesNoLeftoversBetweenNodes) {
  ScopedHome home;
  // The same menu object for an Akai volume, then an E-mu root: nothing of the volume stays.
  MenuModel menu = DiskOptionsDesign();
  // Makes volume commands such as "&Delete Volume" visible first, so that the next setup has
  // something to hide. The family 12 root that follows must show exactly what it shows on a fresh
  // menu.
  SetupDiskMenu(menu, {"650\\Partition A\\VOL", 0, 10, false, kAkaiVolumeImage}, 35);
  SetupDiskMenu(menu, {"780\\", 0, 12, true, 0}, 35);
  EXPECT_EQ(menu.ShownCaptions(), Join({"&Format", "Create Directory"}, kDiskTail));
  // A separator shows before "Create Directory" only when "&Format" is visible.
  EXPECT_TRUE(menu.Visible("mnuSep3"));
  // Third setup on the same object: a directory below the root has no "&Format", so the separator
  // has to go from visible back to hidden.
  SetupDiskMenu(menu, {"780\\SOUNDS", 0, 12, false, 0}, 35);
  EXPECT_FALSE(menu.Visible("mnuSep3"));
}

TEST(DiskMenu, DeviceFactsComeFromTheInquiry) {
  ScopedHome home;
  TempDir dir;
  const auto image = dir / "cd.img";
  // The temporary stream closes at the end of the statement, so all 32768 bytes are on disk before
  // the fake device uses the image.
  std::ofstream(image, std::ios::binary) << std::string(64 * 512, '\0');
  RecordingScsi scsi;
  scsi.AddDevice(0, 3, image, 2048, 5, "VELUNOR FAKE CD");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The key packs family, adapter and target: 643 = 10 * 64 + 0 * 8 + 3. That is family 10 on
  // adapter 0, target 3, where the fake CD was added.
  const DiskNodeFacts facts = GatherDiskNodeFacts(asker, scsi, "643\\", true, 0);
  EXPECT_EQ(facts.deviceType, kCdRomDevice);
  EXPECT_EQ(facts.family, 10);
  // A PC path names no device. Its type 0 is also the value the disks carry, so family 0 is what
  // tells the two apart.
  const DiskNodeFacts pc = GatherDiskNodeFacts(asker, scsi, "/tmp", false, 1);
  EXPECT_EQ(pc.deviceType, 0);
  EXPECT_EQ(pc.family, 0);
}

class ListMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files hold only the text "data", so the expectations rest on names and on the files
    // existing, not on valid audio content.
    for (const char* name : {"a.wav", "b.wav", "x.gig", "notes.txt"}) std::ofstream(dir_ / name) << "data";
    std::filesystem::create_directory(dir_ / "sub");
  }
  // Builds facts for a PC folder without checking the names, which lets a test select a file that
  // does not exist. itemCount is the folder's content, four files and one subfolder, and does not
  // depend on the selection.
  ListFacts Facts(std::vector<std::string> names) {
    ListFacts f;
    f.path = dir_.path().string() + "/";
    f.treeImage = kFolderImage;
    f.itemCount = 5;
    for (auto& n : names) f.selected.push_back({n, 0});
    return f;
  }
  ScopedHome home_;
  TempDir dir_;
};

TEST_F(ListMenu, CommandsBySelection) {
  struct Case {
    std::vector<std::string> selected;
    bool popup;
    Captions shown;
  };
  // Taken from the untouched design, so the single-wave rows need no change when a command is
  // added to the menu.
  const Captions all = FileOptionsDesign().ShownCaptions();
  Captions allButGiga;
  for (const auto& c : all)
    if (c != "Edit w/ GigaEdit") allButGiga.push_back(c);
  const Case cases[] = {
      {{"a.wav", "b.wav"}, true, {"&Create Bi-Directional Loop", "P&roperties"}},
      {{"x.gig"}, true, {"Edit w/ GigaEdit", "&Create Bi-Directional Loop", "P&roperties"}},
      {{"notes.txt"}, true, {"&Create Bi-Directional Loop", "P&roperties"}},
      {{"a.wav"}, true, allButGiga},
      // A folder and a file count as one file; folders themselves qualify for nothing.
      {{"sub", "a.wav"}, true, allButGiga},
      {{"sub"}, false, {}},
      {{"missing.wav"}, false, {}},
  };
  for (const Case& c : cases) {
    MenuModel menu = FileOptionsDesign();
    // The label uses front(), so every row needs at least one selected name; the empty selection
    // is tested separately below.
    EXPECT_EQ(SetupListMenu(menu, Facts(c.selected)), c.popup) << c.selected.front();
    if (c.popup) {
      EXPECT_EQ(menu.ShownCaptions(), c.shown) << c.selected.front();
    }
  }
}

// Starts from a selection that does get a popup in a PC folder, then changes the path, the tree
// image or the contents, so each refusal can be traced to that change.
TEST_F(ListMenu, NoPopupOutsidePcFolders) {
  MenuModel menu = FileOptionsDesign();
  ListFacts device = Facts({"a.wav"});
  device.path = "650\\Partition A\\";
  EXPECT_FALSE(SetupListMenu(menu, device));
  ListFacts program = Facts({"a.wav"});
  program.treeImage = kAkaiProgramImage;
  EXPECT_FALSE(SetupListMenu(menu, program));
  ListFacts empty = Facts({});
  empty.itemCount = 0;
  EXPECT_FALSE(SetupListMenu(menu, empty));
}

TEST(ToolsMenu, DeviceListsFollowTheBusesAndSettings) {
  ScopedHome home;
  TempDir dir;
  const auto disk = dir / "disk.img";
  std::ofstream(disk, std::ios::binary) << std::string(64 * 512, '\0');
  RecordingScsi scsi;
  // Gives adapters 0 to 9, two more than the device codes can hold.
  scsi.adapterCount = 10;
  scsi.AddDevice(0, 1, disk, 512, 0, "ACME (NEW) DISK");
  scsi.AddDevice(1, 2, disk, 2048, 5, "ACME CD");
  scsi.AddDevice(2, 0, disk, 512, 0, "SKIPPED DISK");
  // Type 3 is neither disk nor CD-ROM, so this device must stay out although its adapter is not
  // excluded.
  scsi.AddDevice(3, 4, disk, 512, 3, "A PRINTER");
  // Excludes adapter 2, and with it "SKIPPED DISK". It has to be saved before the devices are
  // collected.
  SaveOption("HAException", "2");
  const auto image = dir / "kept.img";
  std::ofstream(image) << "x";
  BatchPrompter batch;
  PrompterAsker asker(batch);
  AddVirtualDrive(asker, image.string(), 0);
  // gone.img is registered but never created, so only kept.img may appear among the images.
  AddVirtualDrive(asker, (dir / "gone.img").string(), 0);

  const ToolDeviceLists lists = CollectToolDevices(scsi);
  // Fatal on purpose: the lines below index both entries.
  ASSERT_EQ(lists.devices.size(), 2u);
  EXPECT_EQ(lists.devices[0].caption, "ACME (NEW) DISK on fake0 (0,1)");
  EXPECT_EQ(lists.devices[0].code, 1);
  EXPECT_EQ(lists.devices[1].caption, "ACME CD on fake1 (1,2)");
  // The code is adapter * 8 + target, here 1 * 8 + 2 = 10.
  EXPECT_EQ(lists.devices[1].code, 10);
  ASSERT_EQ(lists.images.size(), 1u);
  EXPECT_EQ(lists.images[0].caption, "kept.img");
  // Disks and images can be formatted; the CD-ROM cannot.
  EXPECT_EQ(lists.FormatCaptions(), (Captions{"ACME (NEW) DISK on fake0 (0,1)", "kept.img"}));
  EXPECT_TRUE(lists.formatEnabled());
  // Adapters 8 and 9 would alias into the next family's codes: they are left out and logged.
  bool logged = false;
  for (const auto& l : lists.log) logged |= l.find("Host adapters 8 to 9 skipped") != std::string::npos;
  EXPECT_TRUE(logged);

  // The same buses are collected again under the new limit, and the count drops from two to one,
  // so the settings must be read on each call.
  SaveOption("LimitHACount", "1");
  EXPECT_EQ(CollectToolDevices(scsi).devices.size(), 1u);
}

// Only the last "(adapter,target)" counts, since a device name may contain parentheses itself.
// (7,7) gives the highest code, 7 * 8 + 7 = 63; (8,0) would give 64 and is refused. Failure is -1
// because 0 is the valid code of (0,0).
TEST(ToolsMenu, DeviceCodeFromTheFinalPair) {
  const std::pair<const char*, int64_t> cases[] = {
      {"ACME (NEW) DISK on fake0 (0,1)", 1}, {"X on Y (1,2)", 10}, {"X (9,9) on Y (7,7)", 63},
      {"X on Y (8,0)", -1},                  {"X on Y", -1},       {"X on Y (1,2", -1},
      {"X on Y (a,2)", -1},
  };
  for (const auto& [caption, code] : cases) EXPECT_EQ(DeviceCodeFromCaption(caption), code) << caption;
}

TEST(ViewMenu, FilterItemsCheckTheSavedExtensions) {
  ScopedHome home;
  // The table starts at the first PC file type, so a type number must be reduced by
  // kFirstPcFileType before it is used as an index.
  const std::string wav = GetFileTypeTable()[ft::kWav - kFirstPcFileType];
  const std::string aif = GetFileTypeTable()[ft::kAif - kFirstPcFileType];
  // Starts as true so that the check after the call proves BuildFilterItems wrote to it; the "All"
  // call below tests the opposite change.
  bool all = true;
  const auto items = BuildFilterItems(wav + ";" + aif + ";", all);
  EXPECT_FALSE(all);
  // Table entries without an extension get no menu item, so the expected count leaves them out.
  size_t nonEmpty = 0;
  for (const auto& e : GetFileTypeTable()) nonEmpty += e.empty() ? 0 : 1;
  EXPECT_EQ(items.size(), nonEmpty);
  Captions checked;
  for (const auto& i : items)
    if (i.checked) checked.push_back(i.extension);
  // Compares order too: the wave item has to come before the AIF item in the menu.
  EXPECT_EQ(checked, (Captions{wav, aif}));
  for (const auto& i : items) {
    if (i.extension != wav) continue;
    EXPECT_NE(i.caption.find("(" + wav + ")"), std::string::npos);
    EXPECT_EQ(i.caption.find("(", 0), i.caption.rfind("("));  // the type name is cut before its own "("
  }
  const auto everything = BuildFilterItems("All", all);
  EXPECT_TRUE(all);
  for (const auto& i : everything) EXPECT_TRUE(i.checked);
}

}  // namespace
