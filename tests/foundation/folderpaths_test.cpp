/*
 * Checks how paths and folder-tree paths become folder names, and how target names and padded text
 * are built. The first test runs a table of slash, backslash and bare drive paths through two
 * string helpers. The other two work under a ScopedHome because they save settings or options that
 * the tested calls depend on, so the saves have to come before the calls. Environment and command
 * line are process-wide, so the tests also undo their changes to them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/folderpaths.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "support/test_support.h"

using namespace velunor;

TEST(FolderPaths, ParentAndContainingFolder) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      // path, parent folder, containing folder name
      {"/a/b/file.wav", "/a/", "b"},
      {"/a/b/", "/a/", "b"},
      {"/", "/", "/"},
      {"/x", "/x", ""},  // shorter than 4 characters: unchanged
      {"C:\\A\\B\\file.wav", "C:\\A\\", "B"},
      {"C:\\", "C:\\", "C:\\"},
      {"D", "D", "D:\\"},
      {"D:", "D:", "D:\\"},
  };
  for (const auto& [path, parent, name] : cases) {
    EXPECT_EQ(GetParentFolderPath(path), parent) << path;
    // The "/x" row carries only a placeholder name, so just its parent is compared.
    if (path != "/x") {
      EXPECT_EQ(GetContainingFolderName(path), name) << path;
    }
  }
}

TEST(FolderPaths, TreePathsToFolders) {
  testsupport::ScopedHome home;
  setenv("XDG_DESKTOP_DIR", "/home/u/Desk", 1);
  SaveSetting("NemeSys\\GigaSampler", "Settings", "GSWrkSpcDefault", "/opt/giga");
  // Returned for the Akai row minus its final backslash; the other rows ignore it.
  const std::string selected = "650\\Partition A\\";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Desktop", "/home/u/Desk"},
      {"Desktop\\Notes\\Old", "/home/u/Desk/Notes/Old"},
      {"Desktop\\Giga Folder\\Pianos", "/opt/giga/Pianos"},
      {"Desktop\\SCSI-ATAPI Drives\\Akai (ID 2)\\Partition A", "650\\Partition A"},
      {"Desktop\\My Computer\\Data (/media/data)", "/media/data"},
      {"Desktop\\My Computer\\Data (/media/data)\\Samples", "/media/data/Samples"},
      {"Desktop\\My Computer\\Data (/media/data)\\Samples\\", "/media/data/Samples"},
      {"Desktop\\My Computer\\System (/)\\home", "/home"},
      {"Desktop\\My Computer\\nothing", ""},
  };
  for (const auto& [tree, folder] : cases) EXPECT_EQ(GetFolderFromTreePath(tree, 0, selected), folder) << tree;
  EXPECT_EQ(GetFolderFromTreePath("Desktop\\Virtual Drives\\Emu", 0), "");
  // With 72 instead of 0 the last part, k.wav, is dropped and its folder returned.
  EXPECT_EQ(GetFolderFromTreePath("Desktop\\My Computer\\Data (/media/data)\\Samples\\k.wav", 72), "/media/data/Samples");
  unsetenv("XDG_DESKTOP_DIR");
}

TEST(FolderPaths, TargetBesideTheSourceAndPadding) {
  testsupport::ScopedHome home;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string old = CommandLine();
  SetCommandLine("");
  // The slash and question mark each become an underscore, and the folder comes from the source.
  EXPECT_EQ(GetTargetFilePath(asker, "/home/u/in/piano.sf2", "Grand/Piano?", ".gig"), "/home/u/in/Grand_Piano_.gig");
  SaveOption("CmDlgDOS", "1");
  EXPECT_EQ(GetTargetFilePath(asker, "/home/u/in/piano.sf2", "Grand", ".gig"), "") << "dialog cancelled";
  SetCommandLine(old);

  EXPECT_EQ(PadToLength("ABCDE", 8), "ABCDE   ");
  // Padding also cuts: ten characters become eight, while a negative length changes nothing.
  EXPECT_EQ(PadToLength("ABCDEFGHIJ", 8), "ABCDEFGH");
  EXPECT_EQ(PadToLength("ABC", -1), "ABC");
}
