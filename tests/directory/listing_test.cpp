// The listings of the directory model: sorting, the list items of folders, the archive, the roots (from the
// explorer's tree and from the machine), the family walks' error rules, the sample grid and the icons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "directory/cdirectory.h"
#include "directory/explorericons.h"
#include "directory/listing.h"
#include "directory/samplegrid.h"
#include "devices/vdrives.h"
#include "foundation/error.h"
#include "foundation/folderpaths.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "roland/recording_asker.h"
#include "foundation/filetypes.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

// Checks how nodes of the directory model are ordered, listed and given icons. The tests build
// nodes by hand or on files in a temporary folder, call SubDirs or Files with an asker, and
// compare names, type codes and places with fixed values. FakeTree stands in for the explorer's
// tree and supplies both the children of a node and the family walks, so a listing can be steered
// without a window or a device. The probe tests run the same listings in a separate process and
// take its tab-separated output apart with Rows. Some state outlives a call, such as saved
// options, the busy pause, the stop flag and the sample grid, so the order of steps within a test
// matters.
DirectoryPtr Obj(std::string name, int32_t type) {
  auto d = CDirectory::Create();
  d->Name = std::move(name);
  d->FileType = type;
  return d;
}

std::vector<std::string> Names(const DirectoryList& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d->Name);
  return out;
}

// A RIFF WAVE header with a 16-byte name at byte 56.
std::vector<uint8_t> WaveWithName(const std::string& name, size_t size = 128) {
  std::vector<uint8_t> b(size, 0);
  // The length 16 is given explicitly because the text holds zero bytes; built from the bare
  // literal, the string would end after "RIFF\x10".
  const std::string head("RIFF\x10\x00\x00\x00WAVEfmt ", 16);
  std::copy(head.begin(), head.end(), b.begin());
  // The bound on b.size() lets a caller ask for a file too short to hold a name. With a size of 40
  // the buffer ends before byte 56 and nothing is written. The copy of the head above still needs
  // at least 16 bytes.
  for (size_t i = 0; i < name.size() && 56 + i < b.size(); ++i) b[56 + i] = uint8_t(name[i]);
  return b;
}

class ListingTest : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
};

// The tree as a test gives it: children per object identity.
class FakeTree : public ListingContext {
 public:
  // Keyed by the object's address, not by its path or name, so two nodes that are both called "My
  // Computer" count as different ones. The tests keep the nodes alive while their addresses stand
  // here, so that no later node can take over an address.
  std::map<const CDirectory*, std::vector<TreeChildNode>> shown;
  int hidden = 0;
  // Tells apart a node the tree does not know (nullopt) from a known node that shows nothing yet
  // (an empty vector). The root tests use both cases and expect the machine's drives for either.
  std::optional<std::vector<TreeChildNode>> TreeChildrenOf(const CDirectory& node) override {
    const auto it = shown.find(&node);
    if (it == shown.end()) return std::nullopt;
    return it->second;
  }
  void HideListingViews() override { ++hidden; }
  // The walks a test gives; none by default.
  FamilyWalks walks;
  // Hands out a reference to the member, so a test can swap or erase a walk between two listings
  // and the next call sees the change.
  const FamilyWalks& Walks() const override { return walks; }
};

}  // namespace

TEST(SortObjects, DisplayOrderByCodeThenName) {
  const DirectoryList in{Obj("b", 198), Obj("Folder", 254), Obj("a", 198), Obj("Prog", 35)};
  // The order follows a table of kinds and not the size of the code: 254 comes first, then 35,
  // then 198. The name decides just within one code, which puts "a" before "b" although it arrived
  // later.
  EXPECT_EQ(Names(SortObjects(in)), (std::vector<std::string>{"Folder", "Prog", "a", "b"}));

  // Sample kinds come last in their own order; names compare in upper case; equal names keep arrival order;
  // codes outside the table (a Motif file, a negative code) are kept at the end in listing order.
  auto first = Obj("same", 40), second = Obj("SAME", 40);
  const DirectoryList mixed{Obj("mot", 376), Obj("mp3", 350), first,         Obj("zeta", 240), Obj("neg", -1),
                            Obj("wav", 198), Obj("Beta", 31), Obj("alpha", 31), second,        Obj("dir", 254)};
  const DirectoryList out = SortObjects(mixed);
  // "alpha" before "Beta" shows the upper-case comparison, since plain byte order would put the
  // capital B first. Code 240 precedes 350 among the samples, while 376 and -1 stay in the order
  // they had in the input.
  EXPECT_EQ(Names(out), (std::vector<std::string>{"dir", "alpha", "Beta", "same", "SAME", "wav", "zeta", "mp3",
                                                   "mot", "neg"}));
  // Comparing the pointers shows that the sort returns the same objects in arrival order, not just
  // names that look right.
  EXPECT_EQ(out[3], first);
  EXPECT_EQ(out[4], second);
}

TEST(SortObjects, ThousandOrMoreStayUnsorted) {
  DirectoryList many;
  // The names run from "1000" down to "1", so the input is clearly out of order and an unchanged
  // result can only mean that no sorting took place.
  for (int i = 0; i < 1000; ++i) many.push_back(Obj(std::to_string(1000 - i), 198));
  EXPECT_EQ(SortObjects(many), many);
  many.pop_back();
  // Dropping the last entry, "1", leaves 999 objects, which is below the limit. Names compare as
  // text, so "10" leads, ahead of "100", "1000" and "11"; a numeric comparison would have put "2"
  // first.
  EXPECT_EQ(SortObjects(many).front()->Name, "10");
  EXPECT_TRUE(SortObjects({}).empty());
}

TEST_F(ListingTest, FilesListsSampleFilesByMode) {
  const fs::path folder = dir / "Smpl";
  fs::create_directories(folder);
  testsupport::WriteBytes(folder / "smpl0001.wav", WaveWithName("Kick 1"));
  // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
  // and the 2 would become part of it. The listing turns the 0x7F byte into a hyphen and drops the
  // trailing blanks, which gives "Snare-2".
  testsupport::WriteBytes(folder / "smpl0002.wav", WaveWithName("Snare\x7f" "2   "));
  testsupport::WriteText(folder / "notes.txt", "hello");
  testsupport::WriteBytes(folder / "noext", WaveWithName("Raw"));
  testsupport::WriteBytes(folder / "short.wav", WaveWithName("", 40));
  testsupport::WriteBytes(folder / "loop.aiff", std::vector<uint8_t>(100, 0));
  // A file without an extension that starts with the four letters SMP1. It differs from "noext",
  // which has a RIFF header, so that the modes can be checked against both kinds of content.
  std::vector<uint8_t> smp1(64, 0);
  smp1[0] = 'S', smp1[1] = 'M', smp1[2] = 'P', smp1[3] = '1';
  testsupport::WriteBytes(folder / "triton", smp1);
  // The temporary folder's own path may hold a dot, and the mode 1 check of "triton" depends on
  // there being none, so that check is skipped when one is found.
  const bool dotInPath = folder.string().find('.') != std::string::npos;

  BatchPrompter batch;
  PrompterAsker asker(batch);
  auto node = CDirectory::Create();
  node->Path = folder.string();
  // Saves the mode before calling Files, so each call lists the same folder under a new setting.
  // The result is keyed by bare file name, which is unique here because the files share one
  // folder.
  const auto listed = [&](std::string_view mode) {
    SaveOption("GetNonExts", mode);
    std::map<std::string, DirectoryPtr> byName;
    for (const auto& d : node->Files(asker)) byName[fs::path(d->Path).filename().string()] = d;
    return byName;
  };

  auto m1 = listed("1");
  // The count checks must come before the lookups: operator[] on a missing name would insert a
  // null pointer, and the next line would dereference it.
  ASSERT_TRUE(m1.count("smpl0001.wav") && m1.count("smpl0002.wav"));
  // The number in the file name becomes FileLoc without its leading zeros, so smpl0001 gives 1.
  EXPECT_EQ(m1["smpl0001.wav"]->FileLoc, 1);
  EXPECT_EQ(m1["smpl0002.wav"]->FileLoc, 2);
  EXPECT_EQ(m1["smpl0001.wav"]->FileType, 198);
  EXPECT_EQ(m1["smpl0001.wav"]->Name, "Kick 1");
  EXPECT_EQ(m1["smpl0002.wav"]->Name, "Snare-2");
  EXPECT_EQ(m1["smpl0001.wav"]->Path, (folder / "smpl0001.wav").string());
  EXPECT_FALSE(m1.count("notes.txt"));
  ASSERT_TRUE(m1.count("noext"));
  EXPECT_EQ(m1["noext"]->FileType, 0);
  ASSERT_TRUE(m1.count("short.wav"));
  EXPECT_EQ(m1["short.wav"]->Name, "");
  EXPECT_EQ(m1["short.wav"]->FileLoc, 0);  // "hort" holds no number
  ASSERT_TRUE(m1.count("loop.aiff"));
  EXPECT_EQ(m1["loop.aiff"]->FileType, 0);  // only .wav and .aif set a type
  if (!dotInPath) {
    EXPECT_TRUE(m1.count("triton"));
  }

  auto m0 = listed("zero");  // not a number: mode 0, extensions only
  EXPECT_TRUE(m0.count("smpl0001.wav"));
  EXPECT_FALSE(m0.count("noext"));
  EXPECT_FALSE(m0.count("triton"));
  EXPECT_TRUE(listed("2").count("triton"));
  auto m3 = listed("3");
  EXPECT_TRUE(m3.count("triton"));
  EXPECT_TRUE(m3.count("noext"));
  // A mode of 7 leaves the list empty, without even the .wav files that mode 0 still shows.
  EXPECT_TRUE(listed("7").empty());
}

TEST_F(ListingTest, OnlyFoldersHaveFiles) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::WriteBytes(dir / "a.wav", WaveWithName("A"));
  // One path of each kind that is not a folder on disk: a place on a device, a place inside an
  // image in braces, a plain file, a missing path and a root.
  for (const std::string& path : {std::string("650\\Partition A"), "{" + (dir / "a.wav").string() + "}\\VOL",
                                 (dir / "a.wav").string(), (dir / "missing").string(), std::string("My Computer")}) {
    auto node = CDirectory::Create();
    node->Path = path;
    EXPECT_TRUE(node->Files(asker).empty()) << path;
    // The root is exempt because it does have children, namely the machine's drives; it just has
    // no files.
    EXPECT_TRUE(node->SubDirs(asker, nullptr).empty() || path == "My Computer") << path;
  }
  auto folder = CDirectory::Create();
  folder->Path = dir.path().string();
  EXPECT_TRUE(folder->SubDirs(asker, nullptr).empty());  // the tree lists a folder's entries itself
  EXPECT_EQ(folder->Files(asker).size(), 1u);
}

TEST_F(ListingTest, ArchiveListsEveryNameFileAcrossGaps) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  fs::create_directories(dir / "Snd");
  testsupport::WriteText(dir / "Snd" / "fans0001.txt", "First");
  testsupport::WriteText(dir / "Snd" / "fans0002.txt", "Second\r\nline two");
  // Number 3 is left out on purpose. A walk that counted upwards and stopped at the first missing
  // file would return two entries instead of three.
  testsupport::WriteText(dir / "Snd" / "fans0004.txt", "Fourth");
  auto node = CDirectory::Create();
  node->Path = dir.path().string();
  // The type is what makes SubDirs look into the archive; an untyped node on a plain folder
  // returns no children, as the test above shows.
  node->FileType = ft::kFantomArchiveRoot;
  const DirectoryList entries = node->SubDirs(asker, nullptr);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1]->Name, "Second\r\nline two");
  // The third entry carries 4, so FileLoc comes from the file's number and not from its position
  // in the list.
  EXPECT_EQ(entries[2]->FileLoc, 4);
  EXPECT_EQ(entries[2]->FileType, 305);
  // The name is read from the .txt file, but the entry points at the .svd beside it. The test
  // never creates that .svd, so its absence does not keep the entry out.
  EXPECT_EQ(fs::path(entries[2]->Path).filename(), "fans0004.svd");
}

TEST_F(ListingTest, RootChildrenComeFromTheNodesOwnTreeNode) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  FakeTree tree;
  auto computer = CDirectory::Create();
  computer->Path = computer->Name = "My Computer";
  // The third value of a child selects the type: 7 and 5 both give 2, 4 gives 3 and 141 gives 4.
  // The value 6 is shared by two kinds, and there the text decides: "Audio Cd" becomes 360 and
  // "Cdrom" becomes 5.
  tree.shown[computer.get()] = {{"Data (/media/data)", "", 7}, {"Stick", "", 5}, {"Disk", "", 4},
                                {"Net", "", 141}, {"Audio Cd", "", 6}, {"Cdrom", "", 6}, {"Sampler", "", 17}};
  const DirectoryList c = computer->SubDirs(asker, &tree);
  ASSERT_EQ(c.size(), 7u);
  EXPECT_EQ(c[0]->FileType, 2);
  EXPECT_EQ(c[0]->Path, "/media/data");  // a drive's text names its mount folder
  EXPECT_EQ(c[1]->FileType, 2);
  EXPECT_EQ(c[2]->FileType, 3);
  EXPECT_EQ(c[3]->FileType, 4);
  EXPECT_EQ(c[4]->FileType, 360);
  EXPECT_EQ(c[5]->FileType, 5);
  EXPECT_EQ(c[6]->FileType, 17);
  EXPECT_GE(tree.hidden, 1);

  auto drives = CDirectory::Create();
  drives->Path = drives->Name = "Virtual Drives";
  // The parent matters as well as the number. A child with 1 becomes type 304 under "Virtual
  // Drives", while the same 1 under the card below becomes 29.
  tree.shown[drives.get()] = {{"Akai", "{/img/a.img}", 1}};
  auto group = CDirectory::Create();
  group->Name = "Akai";
  group->FileType = ft::kVirtualDriveGroup;
  tree.shown[group.get()] = {{"a.img", "{/img/a.img}", 10}};
  auto card = CDirectory::Create();
  card->Name = "Fantom Card";
  card->Path = "/media/card/";
  tree.shown[card.get()] = {{"Patches", "/media/card/", 1}};
  const DirectoryList g = drives->SubDirs(asker, &tree), i = group->SubDirs(asker, &tree), k = card->SubDirs(asker, &tree);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0]->FileType, 304);
  EXPECT_EQ(g[0]->Path, "{/img/a.img}");
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(i[0]->Path, "{/img/a.img}");
  EXPECT_EQ(i[0]->FileType, 10);
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0]->FileType, 29);
  // The child's path is the folder joined with its text. The card's path already ends in a slash,
  // and no second one is added.
  EXPECT_EQ(k[0]->Path, "/media/card/Patches");

  // Another object for the same root is not the tree's node: it gets the machine's drives, never the
  // children of whatever node happens to be selected.
  auto other = CDirectory::Create();
  other->Path = other->Name = "My Computer";
  const DirectoryList m = other->SubDirs(asker, &tree);
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[0]->Path, "/");
  // A root whose node shows no children yet is listed from the machine too.
  auto fresh = CDirectory::Create();
  fresh->Path = fresh->Name = "My Computer";
  tree.shown[fresh.get()] = {};
  // An empty entry in the tree must give as many drives as no entry at all, so the size is
  // compared with the listing of the unknown object.
  EXPECT_EQ(fresh->SubDirs(asker, &tree).size(), m.size());
}

TEST_F(ListingTest, MachineRootsWithoutATree) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  auto computer = CDirectory::Create();
  computer->Path = "My Computer";
  const DirectoryList c = computer->SubDirs(asker, nullptr);
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[0]->Path, "/");
  EXPECT_EQ(c[0]->FileType, 3);
  const char* h = std::getenv("HOME");
  // Stops the test before a null pointer reaches the std::string constructor.
  ASSERT_TRUE(h);
  EXPECT_EQ(c[1]->Path, std::string(h));
  // The root drive needs its own case: its path "/" is replaced by an empty string, so the
  // expected folder is "/sub" and not "//sub".
  for (const auto& d : c) {
    // The drive node's text leads the folder routine to its mount folder.
    EXPECT_EQ(GetFolderFromTreePath("My Computer\\" + d->Name + "\\sub"), (d->Path == "/" ? "" : d->Path) + "/sub");
  }
  auto desktop = CDirectory::Create();
  desktop->Path = "Desktop";
  const auto names = Names(desktop->SubDirs(asker, nullptr));
  EXPECT_NE(std::find(names.begin(), names.end(), "Giga Folder"), names.end());
}

TEST_F(ListingTest, FamilyWalkRetriesABusyDeviceABoundedNumberOfTimes) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  int calls = 0, pauses = 0;
  FakeTree media;
  // Counts the pauses instead of waiting. The lambda refers to a local variable, so it has to be
  // replaced before this test returns.
  SetBusyRetryPause([&] { ++pauses; });
  auto node = CDirectory::Create();
  node->Path = "650\\";  // family 10
  media.walks.families[10] = [&](Asker&, CDirectory&, const std::string& devicePart) -> DirectoryList {
    EXPECT_EQ(devicePart, "650");
    // The first three calls fail and the fourth succeeds. That makes four calls but three pauses,
    // since a pause falls between two attempts and none follows the success.
    if (++calls < 4) throw Error(1003, "busy");
    return {Obj("Partition A", 32)};
  };
  EXPECT_EQ(Names(node->SubDirs(asker, &media)), std::vector<std::string>{"Partition A"});
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(pauses, 3);

  calls = 0;
  media.walks.families[10] = [&](Asker&, CDirectory&, const std::string&) -> DirectoryList {
    ++calls;
    throw Error(1001, "busy");
  };
  EXPECT_TRUE(node->SubDirs(asker, &media).empty());
  // A device that stays busy is asked kBusyRetries times in total, the first attempt included.
  // After that the list is empty, and the error goes to the log instead of reaching the caller.
  EXPECT_EQ(calls, kBusyRetries);
  EXPECT_NE(testsupport::ReadText(LogPath()).find("Error in SubDir: 1001"), std::string::npos);

  // Error 68 takes another path than the busy codes: the user is told through the asker, and the
  // listing still returns empty rather than throwing.
  media.walks.families[10] = [](Asker&, CDirectory&, const std::string&) -> DirectoryList { throw Error(68, "gone"); };
  ScriptedPrompter prompts;
  prompts.ExpectMessage("Device unavailable.", kOK);
  {
    PrompterAsker scoped(prompts);
    EXPECT_TRUE(node->SubDirs(scoped, &media).empty());
  }
  // Nothing remaining means the expected message was really shown; an empty list alone would not
  // prove that.
  EXPECT_EQ(prompts.remaining(), 0u);
  media.walks.families.erase(10);
  // Drops the lambda while the counter it refers to still exists.
  SetBusyRetryPause({});
  EXPECT_TRUE(node->SubDirs(asker, &media).empty());  // no walk for the family: nothing

  // A stop request left over from earlier work must not survive a listing, so the flag is set
  // first and has to be clear afterwards.
  SetEscStop(true);
  node->SubDirs(asker, &media);
  EXPECT_FALSE(EscStopPressed());
}

// A listing hands the asker it was given to every walk it runs, and the walk's device box goes there.
TEST_F(ListingTest, TheListingsAskerServesItsWalks) {
  rolandtest::RecordingAsker recording;
  FakeTree media;
  auto node = CDirectory::Create();
  node->Path = "650\\";  // family 10
  // Holds addresses, so the comparison below proves that the very same asker arrived and not a
  // copy. SubDirs, ListItemsOf and TreeChildrenOfNode each add one entry.
  std::vector<const Asker*> seen;
  media.walks.families[10] = [&](Asker& a, CDirectory&, const std::string&) -> DirectoryList {
    seen.push_back(&a);
    return {Obj("Partition A", 32)};
  };
  EXPECT_EQ(Names(node->SubDirs(recording, &media)), std::vector<std::string>{"Partition A"});
  EXPECT_EQ(Names(ListItemsOf(recording, *node, &media)), std::vector<std::string>{"Partition A"});
  EXPECT_EQ(Names(TreeChildrenOfNode(recording, *node, &media)), std::vector<std::string>{"Partition A"});
  EXPECT_EQ(seen, (std::vector<const Asker*>{&recording, &recording, &recording}));

  media.walks.families[10] = [](Asker&, CDirectory&, const std::string&) -> DirectoryList { throw Error(68, "gone"); };
  EXPECT_TRUE(node->SubDirs(recording, &media).empty());
  ASSERT_EQ(recording.asked.size(), 1u);
  // Searching backwards from position 0 can match at the start alone, so this is a test for a
  // prefix and lets further text follow the sentence.
  EXPECT_EQ(recording.asked[0].text.rfind("Device unavailable.", 0), 0u);
}

TEST(SampleGrid, FillsCellsAndWidths) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // This reference leads to a grid shared by the whole process, so what one step leaves in it is
  // still there in the next.
  SampleGrid& g = TheSampleGrid();
  g.widthTwips = 9000;
  // The widths and the row count travel through the calls in a fixed order: set up, add rows,
  // finish. The grid's column widths and row count are checked after the finishing call.
  SampleGridWidths w{};
  int32_t rows = 0;
  SetUpSampleGrid(w, rows);
  FinishSampleGrid(w, rows);
  EXPECT_TRUE(g.visible);
  EXPECT_EQ(g.rowCount, 1);
  // Without samples the name column has no width, the four middle columns take 4 * 640 = 2560, and
  // the last one gets the remaining 6440 of 9000.
  EXPECT_EQ(g.columnTwips, (std::array<int32_t, 6>{0, 640, 640, 640, 640, 9000 - 2560}));

  SetUpSampleGrid(w, rows);
  CWAVFileInfo zone;
  // HiKey is deliberately too high for a note name, while LoKey 36 has one. Velocities are printed
  // as plain numbers.
  zone.LoKey = 36, zone.HiKey = 200, zone.LoVel = 1, zone.HiVel = 127;
  AddSampleGridRow(zone, "Sample 12", w, rows);
  // A path is split at its last slash: the file name goes to column 0 and the folder, with its
  // slash, to column 5. A name without a folder leaves column 5 empty.
  AddSampleGridRow(zone, "/samples/kit/a much longer name.wav", w, rows);
  FinishSampleGrid(w, rows);
  ASSERT_EQ(g.rows.size(), 3u);
  EXPECT_EQ(g.rows[0][0], "Name");
  EXPECT_EQ(g.rows[1][0], "Sample 12");
  EXPECT_EQ(g.rows[1][5], "");
  EXPECT_FALSE(g.rows[1][1].empty());
  EXPECT_EQ(g.rows[1][2], "");  // outside the note table
  EXPECT_EQ(g.rows[1][3], "1");
  EXPECT_EQ(g.rows[2][5], "/samples/kit/");
  EXPECT_EQ(g.rowCount, 3);
  // The longest name sets the width: 22 characters * 160 = 3520, against 9 * 160 = 1440 for
  // "Sample 12".
  EXPECT_EQ(g.columnTwips[0], int32_t(std::string("a much longer name.wav").size()) * 160);

  auto node = CDirectory::Create();
  node->SubDirs(asker, nullptr);  // every tree listing hides the grid
  EXPECT_FALSE(g.visible);
}

TEST(ExplorerIcons, Tables) {
  // The last argument picks between two icons for one type: code 33 gives 28 with 1 and 26 with 2.
  EXPECT_EQ(FileTypeIcon(33, "", 1), 28);
  EXPECT_EQ(FileTypeIcon(33, "", 2), 26);
  EXPECT_EQ(FileTypeIcon(34, "", 1), 29);
  EXPECT_EQ(FileTypeIcon(35, "", 2), 27);
  EXPECT_EQ(FileTypeIcon(42, "", 1), 15);
  EXPECT_EQ(FileTypeIcon(198, "/no/such", 1), 19);
  // A path that is a folder on disk overrides the sample icon, so the same code gives 1 here and
  // 19 for a path that does not exist.
  EXPECT_EQ(FileTypeIcon(198, "/", 1), 1);
  EXPECT_EQ(FileTypeIcon(29, "/no/such", 1), 1);
  EXPECT_EQ(FileTypeIcon(206, "", 1), 45);
  const std::pair<int32_t, int32_t> list[] = {{29, 1}, {254, 1}, {3, 4}, {5, 6}, {2, 7}, {12, 12}, {198, 19},
                                              {64, 44}, {264, 42}, {260, 76}, {251, 81}, {305, 142}, {360, 157}};
  // The text "x" and the missing path carry no hint of their own, so the icon must come from the
  // code. The code is printed on failure because the loop hides which pair was at fault.
  for (const auto& [code, icon] : list) EXPECT_EQ(ListItemIcon(code, "x", "/no/such"), icon) << code;
  EXPECT_EQ(ListItemIcon(2, kFloppyText, ""), 5);
  // An unknown code falls back on the disk: an existing folder gets 1, anything else 19.
  EXPECT_EQ(ListItemIcon(9999, "x", "/"), 1);
  EXPECT_EQ(ListItemIcon(9999, "x", "/no/such"), 19);
  EXPECT_EQ(IconToFileType(56, 0, "Patches"), 67);
  EXPECT_EQ(IconToFileType(57, 0, "Other"), 0);
  // Icon 29 is ambiguous by itself, and the second argument settles it: 34 gives 45 and 35 gives
  // 41.
  EXPECT_EQ(IconToFileType(29, 34, ""), 45);
  EXPECT_EQ(IconToFileType(29, 35, ""), 41);
  EXPECT_EQ(IconToFileType(42, 0, ""), 62);
  EXPECT_EQ(IconToFileType(2, 0, ""), 0);
}

TEST_F(ListingTest, RolandImageNamesItsIcon) {
  std::vector<uint8_t> rol(32, 0);
  // The icon is the byte at offset 16 less 24, so a stored 84 gives 60. Without a readable file
  // the last check falls back to 19.
  rol[16] = 24 + 60;
  testsupport::WriteBytes(dir / "disk.rol", rol);
  EXPECT_EQ(ListItemIcon(211, "disk.rol", (dir / "disk.rol").string()), 60);
  EXPECT_EQ(FileTypeIcon(211, (dir / "disk.rol").string(), 1), 60);
  EXPECT_EQ(FileTypeIcon(211, (dir / "none.rol").string(), 1), 19);
}

namespace {
// The probe's rows, each split at its tabs.
std::vector<std::vector<std::string>> Rows(const std::string& out) {
  std::vector<std::vector<std::string>> rows;
  size_t from = 0;
  // A closing line break does not produce an extra row, because from then equals the size of the
  // text. Empty output gives no rows at all.
  while (from < out.size()) {
    size_t end = out.find('\n', from);
    if (end == std::string::npos) end = out.size();
    std::vector<std::string> cells;
    size_t c = from;
    while (true) {
      const size_t tab = out.find('\t', c);
      // The search for a tab runs over the whole text, so a hit beyond end belongs to a later line
      // and the rest of this line is the last cell. For "a\tb\nc\td" the first row is a, b. A tab
      // at the end of a line leaves an empty last cell.
      if (tab == std::string::npos || tab > end) {
        cells.push_back(out.substr(c, end - c));
        break;
      }
      cells.push_back(out.substr(c, tab - c));
      c = tab + 1;
    }
    rows.push_back(cells);
    from = end + 1;
  }
  return rows;
}
}  // namespace

TEST_F(ListingTest, ProbeListsFolderItemsArchivesAndRoots) {
  const fs::path card = dir / "Smpl";
  fs::create_directories(card);
  testsupport::WriteBytes(card / "smpl0001.wav", WaveWithName("Kick"));
  testsupport::WriteBytes(card / "smpl0002.wav", WaveWithName("Snare"));
  testsupport::WriteText(card / "readme.txt", "text");
  auto r = testsupport::Probe({"list", card.string(), "--items", "--detail"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 2u) << r.out;
  // The cells start with path, type, size, name and number. The size of 128 is the default length
  // of WaveWithName.
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{(card / "smpl0001.wav").string(), "198", "128", "Kick", "1", "0", "0", ""}));
  EXPECT_EQ(rows[1][3], "Snare");
  EXPECT_EQ(rows[1][4], "2");

  const fs::path archive = dir / "Archive";
  fs::create_directories(archive / "Snd");
  for (const char* n : {"fans0001", "fans0002", "fans0004"})
    testsupport::WriteText(archive / "Snd" / (std::string(n) + ".txt"), std::string("Name ") + n + "\nsecond");
  r = testsupport::Probe({"list", archive.string(), "--detail"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 3u) << r.out;
  EXPECT_EQ(rows[2][1], "305");
  // The probe prints a line break in a name as a backslash and the letter n, which keeps one entry
  // on one line and lets Rows split the output.
  EXPECT_EQ(rows[2][3], "Name fans0004\\nsecond");
  EXPECT_EQ(rows[2][4], "4");

  r = testsupport::Probe({"list", "My Computer"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  rows = Rows(r.out);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "/");
  EXPECT_EQ(rows[0][1], "3");
  EXPECT_EQ(rows[1][0], std::string(std::getenv("HOME")));

  EXPECT_NE(testsupport::Probe({"list"}).exitCode, 0);
  r = testsupport::Probe({"list", (dir / "missing").string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("does not exist"), std::string::npos);
}

TEST_F(ListingTest, ProbeTypesAFolderByTheFileTypeTable) {
  const fs::path folder = dir / "mixed";
  fs::create_directories(folder);
  auto sox = testsupport::Run(
      {"sox", "-n", "-r", "22050", "-b", "16", (folder / "tone.wav").string(), "synth", "0.1", "sine", "440"});
  ASSERT_EQ(sox.exitCode, 0) << sox.err;
  fs::create_symlink("/usr/share/sounds/sf2/TimGM6mb.sf2", folder / "TimGM6mb.sf2");
  testsupport::WriteText(folder / "notes.txt", "plain words\n");
  fs::create_directories(folder / "sub");

  auto r = testsupport::Probe({"list", folder.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, std::string> types;
  // Reduces a row to file name and type. A missing name later reads as an empty string, so the
  // checks fail with a message instead of crashing.
  for (const auto& row : Rows(r.out)) types[fs::path(row[0]).filename().string()] = row[1];
  EXPECT_EQ(types["TimGM6mb.sf2"], "206");
  EXPECT_EQ(types["sub"], "254");
  EXPECT_FALSE(types.count("tone.wav"));  // samples are list items, not tree nodes

  // The list pane of a folder: the tree's entries first, then the sample files, the text file left out.
  r = testsupport::Probe({"list", folder.string(), "--items"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A vector rather than a map, because here the order of the rows is part of what is checked.
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& row : Rows(r.out)) items.emplace_back(fs::path(row[0]).filename().string(), row[1]);
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"sub", "254"}, {"TimGM6mb.sf2", "206"}, {"tone.wav", "198"}}))
      << r.out;
}

TEST_F(ListingTest, VirtualDrivesGroupTheRegisteredImagesByFamily) {
  auto made =
      testsupport::Run({"python3", (testsupport::FixturesDir() / "family_images.py").string(), dir.path().string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string image = (dir / "10-akai-partition.img").string();
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The image is registered in this process but listed by the probe in another one, so the
  // registration has to be stored where both can read it.
  AddVirtualDrive(asker, image, 0);
  auto r = testsupport::Probe({"list", "Virtual Drives"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 1u) << r.out;
  EXPECT_EQ(rows[0][1], "304");
  const std::string group = rows[0][3];
  // The group's text belongs to family 10, the same number the image carries as its type in the
  // next listing. The text is also the path part that opens the group.
  EXPECT_EQ(group, VirtualDriveGroupText(10));
  r = testsupport::Probe({"list", "Virtual Drives\\" + group});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 1u) << r.out;
  EXPECT_EQ(rows[0][0], "{" + image + "}");
  EXPECT_EQ(rows[0][1], "10");
  EXPECT_EQ(rows[0][3], "10-akai-partition.img");
  // The image lists what its family's walk lists (nothing on this bare partition); a path below it that
  // names nothing fails naming the missing part, by either spelling.
  r = testsupport::Probe({"list", image});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The place below an image can be given as a separate argument or joined to the image in braces;
  // both must end in the same message and print no rows.
  const std::vector<std::vector<std::string>> spellings{{"list", image, "VOL"}, {"list", "{" + image + "}\\VOL"}};
  for (const auto& args : spellings) {
    r = testsupport::Probe(args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("\"VOL\" not found"), std::string::npos) << r.err;
  }
}
