// Folders, the private temporary folder, deletes, copies, target names, disk space and zip archives.
#include "foundation/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

namespace velunor {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteText;

// rfind with position 0 tests only the start of the path. This is a plain text prefix, so "/t/ab"
// counts as inside "/t/a" unless the folder ends with a slash, as GetTempFolder's result does.
bool Inside(const std::string& path, const std::string& folder) { return path.rfind(folder, 0) == 0; }

TEST(TempFiles, PrivateFolderAndUniqueFiles) {
  testsupport::ScopedHome home;
  const std::string folder = GetTempFolder();
  ASSERT_EQ(folder.back(), '/');
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits; 0700 leaves the folder to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(GetTempFolder(), folder);
  const std::string a = GetTempFile(), b = GetTempFile();
  EXPECT_NE(a, b);
  for (const std::string& f : {a, b}) {
    EXPECT_TRUE(Inside(f, folder)) << f;
    // GetTempFile creates the file at once, with length 0, rather than only proposing a name.
    EXPECT_EQ(GetFileLength(f), 0);
    EXPECT_TRUE(FileExists(f));
    EXPECT_TRUE(StripPath(f, kDefaultNameLimit, kNoImageFamily).starts_with("mph"));
    EXPECT_TRUE(f.ends_with(".tmp"));
  }
}

TEST(TempFiles, OverrideFolderAndItsEmptyForm) {
  testsupport::ScopedHome home;
  TempDir override;
  SaveOption("OverrideTempDir", "1");
  // A name of nothing but blanks counts as no override: the file goes elsewhere and the option is
  // switched back to "0". That is why the option is set to "1" again before the real folder is
  // tried.
  SaveOption("OverrideTempDirName", "  ");
  const std::string f = GetTempFile();
  EXPECT_FALSE(Inside(f, override.path().string()));
  EXPECT_EQ(GetOption("OverrideTempDir", ""), "0");
  SaveOption("OverrideTempDir", "1");
  SaveOption("OverrideTempDirName", override.path().string());
  const std::string g = GetTempFile();
  // The files go into a subfolder starting with "velunor-", not straight into the chosen folder.
  // GetTempFolder follows the changed option too, so its earlier answer is not kept for the whole
  // run.
  EXPECT_TRUE(Inside(g, override.path().string() + "/velunor-")) << g;
  EXPECT_TRUE(Inside(g, GetTempFolder()));
}

TEST(Deletes, LiteralDeletesAndPatternDeletesOnlyInTheTempFolder) {
  testsupport::ScopedHome home;
  TempDir dir;
  // The star is part of this file's real name. Were DeleteFiles to expand it as a pattern,
  // "a*.wav" would also match ab.wav, which must survive.
  WriteText(dir / "a*.wav", "1");
  WriteText(dir / "ab.wav", "2");
  WriteText(dir / "ro.wav", "3");
  ::chmod((dir / "ro.wav").c_str(), 0444);
  EXPECT_TRUE(DeleteFiles((dir / "a*.wav").string()));
  EXPECT_FALSE(fs::exists(dir / "a*.wav"));
  EXPECT_TRUE(fs::exists(dir / "ab.wav"));
  EXPECT_TRUE(DeleteFiles((dir / "ro.wav").string()));  // the folder allows it: the file goes
  EXPECT_FALSE(fs::exists(dir / "ro.wav"));
  // A file that is already gone counts as deleted, whereas a folder is refused and stays.
  EXPECT_TRUE(DeleteFiles((dir / "missing.wav").string()));
  fs::create_directory(dir / "sub");
  EXPECT_FALSE(DeleteFiles((dir / "sub").string()));
  EXPECT_TRUE(fs::exists(dir / "sub"));

  // Pattern deletes outside the private folder are refused.
  EXPECT_FALSE(DeleteTempFiles((dir / "*.wav").string()));
  EXPECT_TRUE(fs::exists(dir / "ab.wav"));
  // This path climbs out and comes back to the same folder, so it names the same files by a detour
  // and must be refused as well.
  EXPECT_FALSE(DeleteTempFiles((dir.path() / ".." / fs::path(dir.path()).filename() / "*").string()));
  EXPECT_TRUE(fs::exists(dir / "ab.wav"));

  const std::string t1 = GetTempFile(), t2 = GetTempFile();
  WriteText(GetTempFolder() + "keep.dat", "k");
  // A pattern without a folder is looked up in the private temporary folder. It takes both mph
  // files and leaves keep.dat, which the full-path pattern then removes.
  EXPECT_TRUE(DeleteTempFiles("mph*.tmp"));
  EXPECT_FALSE(FileExists(t1));
  EXPECT_FALSE(FileExists(t2));
  EXPECT_TRUE(FileExists(GetTempFolder() + "keep.dat"));
  EXPECT_TRUE(DeleteTempFiles(GetTempFolder() + "*.dat"));
  EXPECT_FALSE(FileExists(GetTempFolder() + "keep.dat"));
  // A relative pattern may not climb out of the temporary folder.
  EXPECT_FALSE(DeleteTempFiles("../*"));
}

TEST(Folders, MakeFolderWithParentsAndEmptyTests) {
  TempDir dir;
  std::vector<std::string> shown;
  // The hook holds a reference to the local vector, so it has to be cleared before this test
  // returns. Parents are reported outermost first: a, then a/b, then a/b/c.
  SetNewFileHook([&](const std::string& p, bool folder) { if (folder) shown.push_back(p); });
  std::string deep = (dir / "a" / "b" / "c").string();
  MakeFolder(deep, true);
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(shown, (std::vector<std::string>{(dir / "a").string(), (dir / "a" / "b").string(), deep}));
  std::string dots = (dir / "new...").string();
  // Trailing dots are cut and the shortened path is written back to the argument, so "new..."
  // becomes "new" for the caller too.
  MakeFolder(dots);
  SetNewFileHook(nullptr);
  EXPECT_EQ(dots, (dir / "new").string());
  EXPECT_TRUE(fs::is_directory(dir / "new"));
  std::string orphan = (dir / "x" / "y").string();
  // Without the second argument a missing parent is an error, not something to create.
  EXPECT_THROW(MakeFolder(orphan), Error);

  std::string a = (dir / "a").string();
  EXPECT_FALSE(IsFolderEmpty(a, true));  // holds only an empty folder
  std::string c = deep;
  // With true, an empty folder is removed and the argument moves up to its parent, here from a/b/c
  // to a/b. A copy is passed so that deep still names the removed folder.
  EXPECT_TRUE(IsFolderEmpty(c, true));
  EXPECT_FALSE(fs::exists(deep));
  EXPECT_EQ(c, (dir / "a" / "b").string());
  WriteText(dir / "new" / ".hidden", "x");
  std::string n = (dir / "new").string();
  // Hidden files count as content.
  EXPECT_FALSE(IsFolderEmpty(n));
}

TEST(Copies, OneFileAndAPattern) {
  TempDir dir;
  WriteText(dir / "k1.wav", "one");
  WriteText(dir / "k2.wav", "two");
  WriteText(dir / "k.txt", "text");
  fs::create_directory(dir / "out");
  EXPECT_TRUE(CopyFiles((dir / "k1.wav").string(), (dir / "copy.wav").string()));
  EXPECT_EQ(testsupport::ReadText(dir / "copy.wav"), "one");
  // An existing folder as target receives each match under its own name; k.txt does not fit the
  // pattern and stays out. In the first copy the target did not exist, so it became the new file's
  // name.
  EXPECT_TRUE(CopyFiles((dir / "k*.wav").string(), (dir / "out").string()));
  EXPECT_EQ(testsupport::ReadText(dir / "out" / "k1.wav"), "one");
  EXPECT_EQ(testsupport::ReadText(dir / "out" / "k2.wav"), "two");
  EXPECT_FALSE(fs::exists(dir / "out" / "k.txt"));
  EXPECT_TRUE(CopyFiles((dir / "k.txt").string(), (dir / "out").string()));
  EXPECT_TRUE(fs::exists(dir / "out" / "k.txt"));
  EXPECT_FALSE(CopyFiles((dir / "missing").string(), (dir / "x").string()));
}

TEST(TargetNames, NumberedNamesAndClashModes) {
  TempDir dir;
  const std::string out = (dir / "out").string();
  fs::create_directory(out);
  EXPECT_EQ(GetNumberedFileName(out, "Take", "wav"), out + "/Take1.wav");
  WriteText(out + "/Take1.wav", "");
  // The extension works with or without its dot, and the first free number is used: Take1 is
  // taken, so Take2 follows.
  EXPECT_EQ(GetNumberedFileName(out, "Take", ".wav"), out + "/Take2.wav");
  BatchPrompter batch;
  PrompterAsker asker(batch);

  struct Case {
    std::string existing;
    std::string name;
    int mode;
    std::string expected;
  };
  // Mode 13 adds "_1" to kick, but snarelng already has eight characters, so the digit replaces
  // its last one: snareln1. Mode 5 puts a blank and the number before the first dot, giving "my
  // 1.take.wav". Mode 2 keeps the clashing name. The last row has no existing file, yet its colon
  // and question mark are still removed.
  const Case cases[] = {
      {"kick.wav", "kick.wav", 13, "kick_1.wav"},
      {"snarelng.wav", "snarelng.wav", 13, "snareln1.wav"},
      {"Kick.wav", "Kick.wav", 5, "Kick 1.wav"},
      {"my.take.wav", "my.take.wav", 5, "my 1.take.wav"},
      {"Kick.wav", "Kick.wav", 2, "Kick.wav"},
      {"", "fresh:name?.wav", 5, "freshname.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.existing.empty()) WriteText(out + "/" + c.existing, "x");
    std::string path = out + "/" + c.name;
    EXPECT_EQ(ResolveExistingTarget(asker, path, c.mode), 1);
    EXPECT_EQ(path, out + "/" + c.expected);
  }
  // kick.wav is still there from the table's first row, so with kick_1.wav taken as well the next
  // free name is kick_2.wav.
  WriteText(out + "/kick_1.wav", "x");
  std::string path = out + "/kick.wav";
  ResolveExistingTarget(asker, path, 13);
  EXPECT_EQ(path, out + "/kick_2.wav");
  // A name without any folder passes through mode 2 unchanged.
  std::string bare = "Kick.wav";
  EXPECT_EQ(ResolveExistingTarget(asker, bare, 2), 1);
  EXPECT_EQ(bare, "Kick.wav");

  // Mode 3 deletes the old file.
  path = out + "/Kick.wav";
  EXPECT_EQ(ResolveExistingTarget(asker, path, 3), 1);
  EXPECT_FALSE(fs::exists(path));
}

TEST(TargetNames, AskingTheUser) {
  TempDir dir;
  const std::string folder = dir.path().string() + "/";
  // The four blocks share this file. The first three must leave it in place, since each needs the
  // clash to be asked about; only the last, answered with Yes, deletes it.
  WriteText(folder + "kick.wav", "x");
  {
    ScriptedPrompter script;
    script.ExpectMessage("kick.wav exists in " + folder + ". Overwrite?", kCancel);
    PrompterAsker asker(script);
    std::string path = folder + "kick.wav";
    // The result is 2 when the user backs out and 1 when the path can be used. Cancel leaves path
    // and file as they were.
    EXPECT_EQ(ResolveExistingTarget(asker, path, 1), 2);
    EXPECT_EQ(path, folder + "kick.wav");
    EXPECT_TRUE(fs::exists(path));
  }
  {
    ScriptedPrompter script;
    // No leads on to a file question. Leaving that unanswered gives 2 and shortens the path to its
    // folder, while a name given there replaces the path, as the next block shows.
    script.ExpectMessage("Overwrite?", kNo).ExpectFile("", std::nullopt);
    PrompterAsker asker(script);
    std::string path = folder + "kick.wav";
    EXPECT_EQ(ResolveExistingTarget(asker, path, 1), 2);
    EXPECT_EQ(path, folder);
  }
  {
    ScriptedPrompter script;
    script.ExpectMessage("Overwrite?", kNo).ExpectFile("", folder + "other.wav");
    PrompterAsker asker(script);
    std::string path = folder + "kick.wav";
    EXPECT_EQ(ResolveExistingTarget(asker, path, 1), 1);
    EXPECT_EQ(path, folder + "other.wav");
  }
  {
    ScriptedPrompter script;
    script.ExpectMessage("Overwrite?", kYes);
    PrompterAsker asker(script);
    std::string path = folder + "kick.wav";
    EXPECT_EQ(ResolveExistingTarget(asker, path, 1), 1);
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST(DiskSpace, MatchesStatAndFailsToZero) {
  testsupport::ScopedHome home;
  TempDir dir;
  // The free space of a shared file system moves while the test runs: stat reads it before and after,
  // and the routine's value lies between the two (in units of 1,024,000 bytes).
  auto statOf = [&](double& freeUnits, double& totalUnits) {
    auto st = testsupport::Run({"stat", "-f", "-c", "%f %b %S", dir.path().string()});
    ASSERT_EQ(st.exitCode, 0);
    std::istringstream in(st.out);
    double freeBlocks = 0, blocks = 0, size = 0;
    in >> freeBlocks >> blocks >> size;
    // Blocks times block size gives bytes. For example, 1,000,000 free blocks of 4096 bytes make
    // 4000 units.
    freeUnits = freeBlocks * size / 1'024'000.0;
    totalUnits = blocks * size / 1'024'000.0;
  };
  // Other programs may free and fill space between the two reads, so one bracket proves nothing when it
  // misses: the routine has to land inside the bracket of at least one of many tries.
  double before = 0, after = 0, total = 0, ours = 0;
  bool bracketed = false;
  for (int attempt = 0; attempt < 50 && !bracketed; ++attempt) {
    statOf(before, total);
    ours = DiskFreeSpace(dir.path().string());
    statOf(after, total);
    // Free space may move either way between the reads, hence min and max. The slack of 0.01 unit
    // is 10,240 bytes.
    bracketed = ours >= std::min(before, after) - 0.01 && ours <= std::max(before, after) + 0.01;
  }
  EXPECT_TRUE(bracketed) << "ours " << ours << ", stat " << before << " .. " << after;
  // The value is compared with the total size of the file system, not with its free space.
  EXPECT_NEAR(DiskAvailableSpace(dir.path().string()), total, 0.001);
  // A missing path gives 0 and also writes the error 53 line, so the log is read only after this
  // call.
  EXPECT_EQ(DiskFreeSpace((dir / "missing" / "x").string()), 0);
  const std::string log = testsupport::ReadText(LogPath());
  EXPECT_NE(log.find("Disk Free Space: "), std::string::npos);
  EXPECT_NE(log.find("Error in DiskFreeSpace: 53"), std::string::npos);
  LogSystemStatus("System status");
  EXPECT_NE(testsupport::ReadText(LogPath()).find("PageFileSize: "), std::string::npos);
  const double page = GetPageFileSize();
  // The page file size depends on the machine: -1, -2 or a positive size will do, but zero will
  // not.
  EXPECT_TRUE(page == -1 || page == -2 || page > 0);
}

TEST(VolumeLabels, TitleCase) {
  EXPECT_EQ(TitleCaseLabel("SAMPLE DISK"), "Sample Disk");
  EXPECT_EQ(TitleCaseLabel("sample disk   "), "Sample Disk");
  // The length 10 is passed because the literal contains a zero byte that would otherwise end the
  // string at DRUMS. The label itself must stop at that byte.
  EXPECT_EQ(TitleCaseLabel(std::string("DRUMS\0junk", 10)), "Drums");
  EXPECT_EQ(TitleCaseLabel(""), "");
  EXPECT_EQ(GetVolumeLabel("/no/such/path"), "");
}

TEST(Zip, ArchiveListsTheFilesAndAbsentZipFails) {
  velunor::BatchPrompter batchPrompter;
  velunor::PrompterAsker asker(batchPrompter);
  ASSERT_TRUE(testsupport::HaveTool("zip"));
  ASSERT_TRUE(testsupport::HaveTool("unzip"));
  TempDir dir;
  // Quotes, blanks, a command substitution and a semicolon must all reach zip as one file name,
  // even though the file is found through the pattern "*.wav".
  const std::string tricky = "a \"b\" $(touch pwned) ;.wav";
  WriteText(dir / tricky, "one");
  WriteText(dir / "plain.wav", "two");
  const std::string archive = (dir / "pack.zip").string();
  {
    // A shell running the name's $(touch pwned) would create the file in the working folder.
    TempDir cwd;
    // Declared after cwd, so it is destroyed first, before the folder it refers to.
    testsupport::ScopedWorkingDir inCwd(cwd.path());
    ASSERT_TRUE(ZipFiles(asker, (dir / "*.wav").string(), archive));
    EXPECT_FALSE(fs::exists(cwd / "pwned"));
  }
  auto list = testsupport::Run({"unzip", "-l", archive});
  ASSERT_EQ(list.exitCode, 0);
  EXPECT_NE(list.out.find(tricky), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("plain.wav"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "pwned"));

  // One file, archive name from the files, an older archive removed first.
  const std::string one = (dir / "plain.wav").string();
  // Plain text occupies the default archive name, which is the full source name plus ".zip". A
  // readable listing afterwards shows that it was replaced, not added to.
  WriteText(one + ".zip", "not an archive");
  EXPECT_TRUE(ZipFiles(asker, one, "", true));
  EXPECT_EQ(testsupport::Run({"unzip", "-l", one + ".zip"}).exitCode, 0);

  // zip's own failure is reported.
  EXPECT_FALSE(ZipFiles(asker, (dir / "missing.wav").string(), (dir / "m.zip").string()));

  const char* oldPath = std::getenv("PATH");
  // The value is copied because a later setenv may invalidate the pointer from getenv.
  const std::string saved = oldPath ? oldPath : "";
  TempDir emptyBin;
  ::setenv("PATH", emptyBin.path().c_str(), 1);
  // With PATH naming an empty folder, zip cannot be found. The result is kept in a variable so
  // that PATH is restored before the checks.
  const bool result = ZipFiles(asker, one, (dir / "none.zip").string());
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(result);
  EXPECT_FALSE(fs::exists(dir / "none.zip"));
}

}  // namespace
}  // namespace velunor
