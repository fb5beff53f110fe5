/*
 * Checks the shell helpers against real files in a temporary folder: whether an editor run counts
 * as a change, what a missing path gives, a move to the trash, and a properties request without a
 * bus. The editors are small shell scripts written by the tests. Where a test needs another
 * environment it sets the variable, makes the call and then puts the old value back, because the
 * environment belongs to the whole process.
 */
#include <gtest/gtest.h>

#include "foundation/question.h"

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/shellops.h"
#include "support/test_support.h"

using namespace velunor;

namespace {
// Puts both file times far in the past, so that a later touch gives a different time even where
// the file system keeps whole seconds.
void MakeOld(const std::string& path) {
  struct utimbuf t {1000000000, 1000000000};
  ASSERT_EQ(::utime(path.c_str(), &t), 0);
}

std::string Script(const testsupport::TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = (dir / name).string();
  testsupport::WriteText(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
  return path;
}
}  // namespace

TEST(ShellOps, EditorResultFollowsTheFileTime) {
  velunor::BatchPrompter batchPrompter;
  velunor::PrompterAsker asker(batchPrompter);
  testsupport::TempDir dir;
  const std::string file = (dir / "my sample.wav").string();  // a blank: one argument all the same
  testsupport::WriteText(file, "RIFF");
  // The script does nothing unless it gets exactly one argument, so a path split at its blank
  // would leave the time alone and fail the first check.
  const std::string toucher = Script(dir, "edit", "[ $# -eq 1 ] && touch \"$1\"");
  const std::string viewer = Script(dir, "view", "cat \"$1\" > /dev/null");

  MakeOld(file);
  EXPECT_TRUE(RunEditorOnFile(asker, toucher, file));
  MakeOld(file);
  EXPECT_FALSE(RunEditorOnFile(asker, viewer, file)) << "closed without saving";
  EXPECT_FALSE(RunEditorOnFile(asker, (dir / "no-such-editor").string(), file));
  EXPECT_FALSE(RunEditorOnFile(asker, "", file));
  EXPECT_FALSE(RunEditorOnFile(asker, toucher, (dir / "missing.wav").string())) << "no time to compare";
}

TEST(ShellOps, OpenAndTrashRefuseWhatIsNotThere) {
  velunor::BatchPrompter batchPrompter;
  velunor::PrompterAsker asker(batchPrompter);
  testsupport::TempDir dir;
  EXPECT_EQ(ShellOpenFile((dir / "missing.txt").string()), kShellFileNotFound);
  EXPECT_FALSE(DeleteToRecycleBin(asker, ""));
  EXPECT_EQ(FileUri("/a b/c,d%.wav"), "file:///a%20b/c%2Cd%25.wav");
}

TEST(ShellOps, TrashKeepsTheFileRestorable) {
  velunor::BatchPrompter batchPrompter;
  velunor::PrompterAsker asker(batchPrompter);
  testsupport::TempDir dir;
  const std::string file = (dir / "old take.wav").string();
  testsupport::WriteText(file, "RIFF");
  const char* oldData = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, since the pointer from getenv need not outlive a change of the variable.
  const std::string keep = oldData ? oldData : "";
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  EXPECT_TRUE(DeleteToRecycleBin(asker, file));
  if (oldData) setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(testsupport::ReadText(dir / "data/Trash/files/old take.wav"), "RIFF");
}

TEST(ShellOps, PropertiesWithoutAFileManagerIsFalse) {
  velunor::BatchPrompter batchPrompter;
  velunor::PrompterAsker asker(batchPrompter);
  const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string keep = old ? old : "";
  testsupport::TempDir dir;
  // The socket path lies in the new temporary folder, where nothing listens, so the call cannot
  // reach the session bus of whoever runs the tests.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
  EXPECT_FALSE(ShowFileProperties(asker, (dir / "a.wav").string()));
  EXPECT_FALSE(ShowFileProperties(asker, ""));
  if (old) setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
  else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
