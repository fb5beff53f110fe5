// The list a translation keeps of the sample files it makes in a Fantom sample folder: what its end
// removes and keeps, a folder whose .svd cannot be read, nested runs, and the lists of other processes.
#include "samples/fantom_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "foundation/question.h"
#include "samples/fantom_index.h"
#include "support/test_support.h"

namespace velunor {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The sample numbers the folder's .svd names, as the test says; nullopt: the .svd cannot be read.
class NamedNumbers {
 public:
  NamedNumbers() {
    index.NamedSamples = [this](const std::string&) -> std::optional<std::vector<bool>> {
      if (!readable) return std::nullopt;
      std::vector<bool> v(10001, false);
      for (int n : named) v[static_cast<size_t>(n)] = true;
      return v;
    };
  }
  NamedNumbers(const NamedNumbers&) = delete;
  NamedNumbers& operator=(const NamedNumbers&) = delete;
  std::set<int> named;
  bool readable = true;
  // What the runs are handed.
  FantomIndex index;
};

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

void Make(const fs::path& p) { testsupport::WriteText(p, "RIFF"); }

const std::string kOwnList = ".velunor-run-" + std::to_string(::getpid());

TEST(FantomSampleRun, TheEndRemovesOnlyListedFilesThatNothingNames) {
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  TempDir dir;
  NamedNumbers svd;
  const fs::path smpl = dir / "smpl";
  fs::create_directories(smpl);
  Make(smpl / "smpl0004.wav");  // the user's: never listed
  NoteNewFantomSampleFile((smpl / "smpl0009.wav").string());  // no run: nothing is listed
  EXPECT_FALSE(fs::exists(smpl / kOwnList));
  {
    FantomSampleRun run(asker, smpl.string(), svd.index);
    for (int n : {5, 6, 7, 8}) {
      const fs::path f = smpl / ("smpl000" + std::to_string(n) + ".wav");
      NoteNewFantomSampleFile(f.string());
      Make(f);
    }
    NoteNewFantomSampleFile((smpl / "notes.txt").string());  // not a sample file: not listed
    ForgetNewFantomSampleFile((smpl / "smpl0008.wav").string());  // another writer made it after all
    {
      FantomSampleRun inner(asker, smpl.string(), svd.index);  // the same folder: one run
    }
    EXPECT_TRUE(fs::exists(smpl / "smpl0005.wav"));
    EXPECT_TRUE(fs::exists(smpl / kOwnList));
    svd.named = {6, 7};
  }
  EXPECT_EQ(Names(smpl), (std::set<std::string>{"smpl0004.wav", "smpl0006.wav", "smpl0007.wav", "smpl0008.wav"}));

  // A folder whose .svd cannot be read keeps its files and the list; a later run finishes it.
  {
    FantomSampleRun run(asker, smpl.string(), svd.index);
    NoteNewFantomSampleFile((smpl / "smpl0010.wav").string());
    Make(smpl / "smpl0010.wav");
    svd.readable = false;
  }
  EXPECT_TRUE(fs::exists(smpl / "smpl0010.wav"));
  EXPECT_TRUE(fs::exists(smpl / kOwnList));
  svd.readable = true;
  { FantomSampleRun later(asker, smpl.string(), svd.index); }
  EXPECT_EQ(Names(smpl), (std::set<std::string>{"smpl0004.wav", "smpl0006.wav", "smpl0007.wav", "smpl0008.wav"}));
}

// Lists of other processes: one whose process is gone is finished (with the half-written files of the
// writers), one of a living process is left alone, and so are the half-written files while it lives.
TEST(FantomSampleRun, ListsOfOtherProcesses) {
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  TempDir dir;
  NamedNumbers svd;
  svd.named = {2};
  const fs::path smpl = dir / "smpl0007";
  fs::create_directories(smpl);
  for (const char* f : {"smpl0001.wav", "smpl0002.wav", "smpl0003.wav", ".~vx0123abcd.tmp", ".smpl0004.wav.Ab12Cd",
                        ".~vxnothex!.tmp"})
    Make(smpl / f);
  const std::string living = ".velunor-run-" + std::to_string(::getppid());
  testsupport::WriteText(smpl / living, "+smpl0003.wav\n");
  EXPECT_EQ(FinishAbandonedFantomRuns(asker, smpl.string(), svd.index), 0);
  EXPECT_EQ(Names(smpl).size(), 7u);

  fs::remove(smpl / living);
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  testsupport::WriteText(smpl / (".velunor-run-" + std::to_string(gone)), "+smpl0001.wav\n+smpl0002.wav\n+../x.wav\n");
  // smpl0001.wav and the two half-written files
  EXPECT_EQ(FinishAbandonedFantomRuns(asker, smpl.string(), svd.index), 3);
  EXPECT_EQ(Names(smpl), (std::set<std::string>{"smpl0002.wav", "smpl0003.wav", ".~vxnothex!.tmp"}));
}

// The half-written .svd that a killed run left beside its sample folder goes with the run's list, and only
// the writer's own temporary file; while a living process has a list in a sample folder that shares the
// .svd's folder, it stays.
TEST(FantomSampleRun, AKilledRunsHalfWrittenIndexGoesUnlessASharingFolderIsAtWork) {
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  struct Case {
    const char* what;
    bool livingNeighbour;  // a list of a living process in Smpl0003 beside Smpl
  };
  for (const Case c : {Case{"nobody else at work", false}, Case{"a run at work in Smpl0003", true}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    NamedNumbers svd;
    const fs::path smpl = dir / "Roland" / "Smpl", snd = dir / "Roland" / "Snd";
    fs::create_directories(smpl);
    fs::create_directories(snd);
    fs::create_directories(dir / "Roland" / "Smpl0003");
    svd.index.IndexOf = [snd](const std::string&) { return (snd / "fans.svd").string(); };
    for (const char* f : {"fans.svd", ".~vx89abcdef.tmp", ".~vxnothex!.tmp", "mine.tmp"}) Make(snd / f);
    if (c.livingNeighbour)
      testsupport::WriteText(dir / "Roland" / "Smpl0003" / (".velunor-run-" + std::to_string(::getppid())),
                             "+smpl0001.wav\n");
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    testsupport::WriteText(smpl / (".velunor-run-" + std::to_string(gone)), "+smpl0001.wav\n");
    Make(smpl / "smpl0001.wav");
    FinishAbandonedFantomRuns(asker, smpl.string(), svd.index);
    EXPECT_FALSE(fs::exists(smpl / "smpl0001.wav"));
    std::set<std::string> kept{"fans.svd", ".~vxnothex!.tmp", "mine.tmp"};
    if (c.livingNeighbour) kept.insert(".~vx89abcdef.tmp");
    EXPECT_EQ(Names(snd), kept);
  }
}

// The list stays open for the run; one that is removed while the run is open is made again by the next
// file, so a crash after it still finds that file listed. (No .svd reader here: the end keeps the list.)
TEST(FantomSampleRun, AListRemovedDuringTheRunIsMadeAgain) {
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  TempDir dir;
  const fs::path smpl = dir / "smpl";
  fs::create_directories(smpl);
  {
    FantomSampleRun run(asker, smpl.string(), {});
    NoteNewFantomSampleFile((smpl / "smpl0005.wav").string());
    ASSERT_TRUE(fs::remove(smpl / kOwnList));
    NoteNewFantomSampleFile((smpl / "smpl0006.wav").string());
    NoteNewFantomSampleFile((smpl / "smpl0007.wav").string());
  }
  EXPECT_EQ(testsupport::ReadText(smpl / kOwnList), "+smpl0006.wav\n+smpl0007.wav\n");
}

}  // namespace
}  // namespace velunor
