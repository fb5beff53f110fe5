// The sample search: the recursive file search and the catalogue (against find), the search order of a
// missing sample (nearby, other extensions, the parent-name preference, other letter case) and the prompts
// when nothing is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "directory/samplesearch.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  testsupport::WriteText(p, "data");
}

struct Search {
  std::vector<std::string> catalog;
  SampleSearchRun run{catalog};
  Search() { run.catalogState = 2; }
};

// The search with its questions put to the prompter given.
std::string FindSampleAsked(Prompter& prompter, const std::string& reference, const std::string& storedName,
                            SampleSearchRun& run, const std::string& instrument) {
  PrompterAsker asker(prompter);
  return FindSample(asker, reference, storedName, run, instrument);
}

}  // namespace

TEST(FindFilesRecursive, CatalogueEqualsTheFoldersFindLists) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path root = dir / "lib";
  for (const char* f : {"a/one.wav", "a/b/two.AIF", "a/b/c/three.ksf", "d/notes.txt", "e/x.snd", "e/f/y.s",
                        ".hidden/h.wav", "g/resource.frk/skip.wav", "g/resource.frk/inner/keep.wav"})
    Touch(root / f);
  fs::create_directories(root / "empty");
  fs::create_directory_symlink(root, root / "a/loop");  // a link back up must not be followed

  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::vector<std::string> catalog;
  ASSERT_EQ(AddFolderToCatalog(asker, root.string(), catalog), 2);

  auto r = testsupport::Run({"find", root.string(), "-type", "f", "(", "-iname", "*.wav", "-o", "-iname", "*.aif",
                             "-o", "-iname", "*.ksf", "-o", "-iname", "*.snd", "-o", "-iname", "*.s", ")",
                             "-not", "-path", "*/.*", "-not", "-path", "*/resource.frk/*.*", "-printf", "%h/\\n"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::set<std::string> want;
  std::istringstream lines(r.out);
  for (std::string l; std::getline(lines, l);) want.insert(l);
  want.insert((root / "g/resource.frk/inner/").string());
  EXPECT_EQ(std::set<std::string>(catalog.begin(), catalog.end()), want);
  EXPECT_EQ(catalog.size(), want.size());  // no repeats
  // A folder's subfolders come before its own files.
  std::vector<std::string> files;
  bool shown = false;
  FindFilesRecursive(asker, (root / "a").string(), {".wav", ".aif", ".ksf"}, files, 1, TickCountMs(), shown);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files.back(), (root / "a/one.wav").string());
}

TEST(FindFilesRecursive, NamesWithoutExtensionPassByContent) {
  testsupport::TempDir dir;
  const char wav[] = "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data\0\0\0\0";
  testsupport::WriteText(dir / "KICK", std::string(wav, 44));
  testsupport::WriteText(dir / "README", "just text, long enough to be typed by content");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  for (int mode : {0, 1}) {
    std::vector<std::string> files;
    bool shown = false;
    FindFilesRecursive(asker, dir.path().string(), {".wav"}, files, 1, TickCountMs(), shown, mode);
    EXPECT_EQ(files.size(), mode == 1 ? 1u : 0u) << mode;
  }
}

TEST(FindSample, SearchOrder) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  Touch(dir / "inst/Piano.exs");
  Touch(dir / "inst/near.wav");
  Touch(dir / "inst/Piano/beside.wav");
  Touch(dir / "inst/sub/deeper.wav");
  Touch(dir / "lib/Piano/c3.wav");
  Touch(dir / "lib/Strings/c3.wav");
  Touch(dir / "lib/aiff/moved.aif");
  Touch(dir / "lib/Case/Samples/kick.wav");
  const std::string inst = (dir / "inst/Piano.exs").string();
  struct Case {
    const char* reference;
    bool useFirst;
    bool preferParent;
    int32_t searchFor;
    std::string want;
  };
  const std::string lib = (dir / "lib").string();
  const Case cases[] = {
      {"C:\\Old\\near.wav", true, true, 3, (dir / "inst/near.wav").string()},
      {"C:\\Old\\beside.wav", true, true, 3, (dir / "inst/Piano/beside.wav").string()},
      {"C:\\Old\\deeper.wav", true, true, 3, (dir / "inst/sub/deeper.wav").string()},
      {"C:\\Old\\moved.wav", true, true, 3, lib + "/aiff/moved.aif"},
      {"C:\\Old\\Strings\\c3.wav", false, true, 3, lib + "/Strings/c3.wav"},
      {"C:\\Old\\Strings\\c3.wav", true, true, 3, lib + "/Piano/c3.wav"},
      {"C:\\Old\\Other\\c3.wav", false, true, 3, lib + "/Piano/c3.wav"},
  };
  for (const auto& c : cases) {
    Search s;
    AddFolderToCatalog(asker, lib, s.catalog);
    std::sort(s.catalog.begin(), s.catalog.end());  // Case, Piano, Strings, aiff
    s.run.prefs.useFirstSample = c.useFirst;
    s.run.prefs.parentNamePrefer = c.preferParent;
    s.run.prefs.searchFor = c.searchFor;
    EXPECT_EQ(FindSampleAsked(batch, c.reference, "", s.run, inst), c.want) << c.reference;
  }
  {
    // Without bit 2 the other extension is not tried; the batch prompter's Yes finds no folder to add.
    Search s;
    AddFolderToCatalog(asker, lib, s.catalog);
    s.run.prefs.searchFor = 1;
    EXPECT_EQ(FindSampleAsked(batch, "C:\\Old\\moved.wav", "", s.run, inst), "");
  }
  {
    // A host path in another letter case is the file itself.
    Search s;
    EXPECT_EQ(FindSampleAsked(batch, lib + "/case/SAMPLES/KICK.WAV", "", s.run, ""), lib + "/Case/Samples/kick.wav");
  }
  {
    // A catalogue hit moves its folder to the front of the recent list.
    Search s;
    AddFolderToCatalog(asker, lib, s.catalog);
    FindSampleAsked(batch, "x:\\moved.wav", "", s.run, "");
    ASSERT_EQ(s.run.recent.size(), 1u);
    EXPECT_EQ(s.run.recent[0], lib + "/aiff/");
  }
}

TEST(FindSample, PromptsWhenNothingIsFound) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  Touch(dir / "later/gone.wav");
  Touch(dir / "manual/other.wav");
  {
    // The first miss goes straight to the folder dialog; the chosen folder finds the sample.
    ScriptedPrompter p;
    p.ExpectFolder("Can't find \"gone.wav\"", (dir / "later").string());
    Search s;
    s.run.catalogState = 1;
    EXPECT_EQ(FindSampleAsked(p, "c:\\x\\gone.wav", "", s.run, ""), (dir / "later/gone.wav").string());
    EXPECT_EQ(p.remaining(), 0u);
  }
  {
    // Empty catalogue: the question offers to start one; No opens the manual dialog until a file exists.
    ScriptedPrompter p;
    p.ExpectMessage("Could not find sample \"lost.wav\".", kNo)
        .ExpectFile("Locate or Replace lost.wav", (dir / "manual/none.wav").string())
        .ExpectFile("Locate or Replace lost.wav", (dir / "manual/other.wav").string());
    Search s;
    EXPECT_EQ(FindSampleAsked(p, "c:\\x\\lost.wav", "", s.run, ""), (dir / "manual/other.wav").string());
    EXPECT_EQ(s.catalog, std::vector<std::string>{(dir / "manual/").string()});
    // Now the catalogue holds a folder: "Still could not find"; Cancel gives up.
    ScriptedPrompter q;
    q.ExpectMessage("Still could not find sample \"lost2.wav\".", kCancel);
    EXPECT_EQ(FindSampleAsked(q, "c:\\x\\lost2.wav", "", s.run, ""), "");
    EXPECT_NE(q.asked().at(0).find("add to the current catalog"), std::string::npos);
  }
}

TEST(FindSample, ThroughTheProbe) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  Touch(dir / "samples/kick.wav");
  Touch(dir / "lib/Piano/c3.aif");
  auto r = testsupport::Probe({"find-sample", (dir / "Samples/KICK.WAV").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, (dir / "samples/kick.wav").string() + "\n");
  r = testsupport::Probe({"find-sample", "C:\\Old\\c3.wav", "--catalogue", (dir / "lib").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, (dir / "lib/Piano/c3.aif").string() + "\n");
  // Nothing found: the batch prompter gives up, one line on stderr.
  r = testsupport::Probe({"find-sample", "C:\\Old\\none.wav", "--catalogue", (dir / "lib").string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("sample not found"), std::string::npos);
}
