#include "directory/item_paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/error.h"
#include "support/test_support.h"
#include "foundation/prompts.h"
#include "foundation/question.h"

namespace velunor {
namespace {

TEST(ItemPaths, PrintedChildPathEscapesOnlyTheChildsOwnComponent) {
  struct Case {
    std::string printedParent, parentPath, childPath, want;
  };
  const std::vector<Case> cases{
      // A plain name continues the parent's printed path.
      {"{/x/a.img}", "{/x/a.img}", "{/x/a.img}\\SET", "{/x/a.img}\\SET"},
      // A separator inside the name is doubled; the parent's own escapes are kept as printed.
      {"{/x/a.img}\\A\\\\B", "{/x/a.img}\\A\\B", "{/x/a.img}\\A\\B\\C\\D", "{/x/a.img}\\A\\\\B\\C\\\\D"},
      // Control characters inside a name.
      {"{/x/a.img}", "{/x/a.img}", "{/x/a.img}\\T\tN\nR\r", "{/x/a.img}\\T\\tN\\nR\\r"},
      // A parent that ends with its separator (a device node) adds none.
      {"650\\", "650\\", "650\\Partition A", "650\\Partition A"},
      // A child whose path does not continue its parent's prints its own path.
      {"Virtual Drives\\Akai", "Virtual Drives\\Akai", "{/x/b\\c.img}", "{/x/b\\c.img}"},
      {"/home/u", "/home/u", "/home/u/x\ty.wav", "/home/u/x\\ty.wav"},
  };
  for (const Case& c : cases) {
    CDirectory parent, child;
    parent.Path = c.parentPath;
    child.Path = c.childPath;
    EXPECT_EQ(PrintedChildPath(c.printedParent, parent, child), c.want) << c.childPath;
  }
}

// Siblings whose paths read alike: the later ones print #2, #3; one object listed twice (same type and
// location) keeps its one path; a real name that ends the same way moves on to the next free mark.
TEST(ItemPaths, SiblingsOfOneNameGetMarksAndRepeatsKeepTheirPath) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  struct Child {
    std::string name;
    int32_t type;
    int64_t loc;
  };
  struct Case {
    std::string label;
    std::vector<Child> children;
    std::vector<std::string> want;  // the components printed
  };
  const std::vector<Case> cases{
      {"distinct names", {{"A", 29, 1}, {"B", 29, 2}}, {"A", "B"}},
      {"a folder and an object", {{"PIANO", 261, 100}, {"PIANO", 29, 101}}, {"PIANO", "PIANO#2"}},
      {"three of one name", {{"X", 29, 1}, {"X", 29, 2}, {"X", 261, 3}}, {"X", "X#2", "X#3"}},
      {"one sample in two slots", {{"S.snd", 240, 8}, {"S.snd", 240, 8}, {"T.snd", 240, 9}}, {"S.snd", "S.snd", "T.snd"}},
      {"a repeat of the marked one", {{"P", 261, 1}, {"P", 29, 2}, {"P", 29, 2}}, {"P", "P#2", "P#2"}},
      {"a real name ending in a mark", {{"P", 261, 1}, {"P#2", 29, 5}, {"P", 29, 2}}, {"P", "P#2", "P#3"}},
  };
  for (const Case& c : cases) {
    CDirectory parent;
    parent.Path = "{/x/a.img}";
    DirectoryList list;
    for (const Child& k : c.children) {
      auto d = CDirectory::Create();
      d->Name = k.name;
      d->Path = "{/x/a.img}\\" + k.name;
      d->FileType = k.type;
      d->FileLoc = k.loc;
      list.push_back(d);
    }
    std::vector<std::string> want;
    for (const std::string& w : c.want) want.push_back("{/x/a.img}\\" + w);
    EXPECT_EQ(PrintedChildPaths(asker, "{/x/a.img}", parent, list, false), want) << c.label;
  }
}

TEST(ItemPaths, APathThatNamesNothingFailsNamingWhatIsMissing) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::TempDir dir;
  const std::string plain = (dir / "plain.img").string();
  std::ofstream(plain) << std::string(4096, '\0');
  struct Case {
    std::string path, inner, message;
  };
  const std::vector<Case> cases{
      {(dir / "absent.img").string(), "", "absent.img does not exist"},
      {"{" + plain + "}\\VOL", "", plain + " is not a sampler disk image this program reads"},
      {plain, "VOL", plain + " is not a sampler disk image this program reads"},
  };
  for (const Case& c : cases) {
    try {
      ResolveItemPath(asker, c.path, c.inner);
      ADD_FAILURE() << c.path << " resolved";
    } catch (const Error& e) {
      EXPECT_NE(e.description().find(c.message), std::string::npos) << e.description();
    }
  }
  // The image itself, by either spelling, is its root node.
  EXPECT_EQ(ResolveItemPath(asker, plain).node->Path, plain);  // not a medium: the file
  EXPECT_EQ(ResolveItemPath(asker, "{" + plain + "}").node->Path, "{" + plain + "}");
}

}  // namespace
}  // namespace velunor
