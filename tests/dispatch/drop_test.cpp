// The drag's item paths, the pressed object's path, and the translating double click.
#include <gtest/gtest.h>

#include "dispatch/drop.h"
#include "foundation/filetype_codes.h"
#include "dispatch_fixtures.h"
#include "foundation/prompts.h"
#include "foundation/question.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
using namespace dispatchtest;
using testsupport::TempDir;

// Checks the path text that a drag, a press or a double click yields for a node and its list item,
// then the translations that start from a drop and from a double click. The path table needs no
// files and no prompts. The other tests set up a ScopedHome and a FreshDrop first, because a drop
// works on the shared State(), and then script the answers a user would give.
CDirectory Node(std::string path, int32_t type = 0) {
  CDirectory d;
  d.Path = std::move(path);
  d.FileType = type;
  return d;
}

TEST(DropPaths, DragAndPressPathsBySourceNode) {
  struct Case {
    CDirectory node;
    const char* text;
    const char* tag;
    const char* drag;
    const char* press;
    const char* dblClick;
  };
  // In the first row the tag alone decides: the shown text "Akai" appears in no result. Under
  // "Virtual Drives\Images" the drag joins tag and text into a braced path, while a press joins
  // node and text. Under "Virtual Drives" a press returns the tag in lower case, and a double
  // click keeps the case but cuts the tag after the closing brace.
  const Case cases[] = {
      {Node("SCSI-ATAPI Drives"), "Akai", "650\\Partition A", "650\\Partition A\\", "650\\", "650\\"},
      {Node("Virtual Drives\\Images", ft::kVirtualDriveGroup), "Disk.iso", "/img", "{/img/Disk.iso}\\",
       "Virtual Drives\\Images\\Disk.iso", "Virtual Drives\\Images\\Disk.iso"},
      {Node("Virtual Drives"), "x", "{/img/A.ISO}\\VOL", "Virtual Drives\\x", "{/img/a.iso}\\vol", "{/img/A.ISO}"},
      {Node("/home/u/kits"), "a.sfz", "", "/home/u/kits/a.sfz", "/home/u/kits/a.sfz", "/home/u/kits/a.sfz"},
      {Node("/home/u/kits/"), "a.sfz", "", "/home/u/kits/a.sfz", "/home/u/kits/a.sfz", "/home/u/kits/a.sfz"},
      {Node("650\\Partition A"), "VOL", "", "650\\Partition A\\VOL", "650\\Partition A\\VOL", "650\\Partition A\\VOL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node.Path + " / " + c.text);
    EXPECT_EQ(DragPathOf(c.node, c.text, c.tag), c.drag);
    EXPECT_EQ(PressedPathOf(c.node, c.text, c.tag, false), c.press);
    EXPECT_EQ(PressedPathOf(c.node, c.text, c.tag, true), c.dblClick);
  }
}

TEST(DropPaths, EmptyDropCallsNothing) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  ScriptedPrompter prompter;
  PrompterAsker asker(prompter);
  const DropOutcome out = TranslateDrop(asker, Node("/a"), Node("/b"), {}, {});
  EXPECT_EQ(out.calls, 0);
  EXPECT_FALSE(out.addLazyChild);
}

TEST(DoubleClick, CancelledFolderTranslatesNothing) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src;
  MakeSfz(src.path(), "kit");
  ScriptedPrompter prompter;
  prompter.ExpectFolder(kDoubleClickFolderPrompt, std::nullopt);
  // 99 is a marker: it must still be there afterwards, as a cancelled call leaves the result
  // unset.
  uint8_t result = 99;
  PrompterAsker asker(prompter);
  EXPECT_FALSE(TranslateDoubleClick(asker, Node(src.path().string()), (src / "kit.sfz").string(), "kit.sfz", &result));
  EXPECT_EQ(result, 99);
  // Shows that the folder question was really asked, so the false above comes from the cancel and
  // not from an earlier exit.
  EXPECT_EQ(prompter.remaining(), 0u);
}

// The chosen folder becomes a new destination object of file type 0, which defaults to the Fantom; the call
// is a single item, so the closing message shows.
TEST(DoubleClick, TranslatesIntoTheChosenFolder) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src, card;
  MakeCard(card.path());
  MakeSfz(src.path(), "kit");
  State().TargetTypes = {ft::kExs24};
  State().TargetTypesKept = true;  // a list left by an earlier drop is not reused
  ScriptedPrompter prompter;
  prompter.ExpectFolder(kDoubleClickFolderPrompt, card.path().string())
      .ExpectList("Translate into which format?", ChooserIndexOf(".sfz", ft::kFantom))
      .ExpectMessage("Finished converting", kOK);
  uint8_t result = 0;
  PrompterAsker asker(prompter);
  EXPECT_TRUE(TranslateDoubleClick(asker, Node(src.path().string()), (src / "kit.sfz").string(), "kit.sfz", &result));
  EXPECT_EQ(result, dr::kFinished);
  // The kept kExs24 entry is gone and only the format picked in the chooser remains.
  EXPECT_EQ(State().TargetTypes, std::vector<int32_t>{ft::kFantom});
  EXPECT_TRUE(fs::exists(card / "Roland" / "Snd" / "fans.svd"));
}

}  // namespace
