#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "foundation/log.h"
#include "foundation/prompts.h"
#include "support/test_support.h"

using namespace velunor;

namespace {
std::tm FixedClock() {
  std::tm t{};
  t.tm_year = 2004 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 3;
  return t;
}
// The log's text with the stamp of every line (the time of writing) as the stamp of FixedClock, so the
// lines compare whole; a line whose stamp is not of LogStamp's form keeps it and fails the comparison.
std::string Masked(const std::string& text) {
  static const std::regex stamp(R"((^|\n)\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{1,2}:\d{1,2}\t)");
  return std::regex_replace(text, stamp, "$011/5/2004 9:7:3\t");
}
std::string Logged(const std::filesystem::path& path) { return Masked(testsupport::ReadText(path)); }
}  // namespace

TEST(Log, StampIsMonthDayYearAndTimeWithoutLeadingZeros) {
  EXPECT_EQ(LogStamp(FixedClock()), "1/5/2004 9:7:3");
  std::tm late = FixedClock();
  late.tm_mon = 11, late.tm_mday = 31, late.tm_hour = 23, late.tm_min = 59, late.tm_sec = 58;
  EXPECT_EQ(LogStamp(late), "12/31/2004 23:59:58");
  EXPECT_EQ(Masked(LogStamp(late) + "\tx\r\n"), "1/5/2004 9:7:3\tx\r\n");
}

TEST(Log, StampedAndContinuationLines) {
  testsupport::ScopedHome home;
  WriteLog("first");
  WriteLog("second");
  WriteLog("more", true);
  WriteLog("both", false, "Extra Log");
  EXPECT_EQ(Logged(LogPath()),
            "1/5/2004 9:7:3\tfirst\r\n1/5/2004 9:7:3\tsecond\r\n\t\t\tmore\r\n1/5/2004 9:7:3\tboth\r\n");
  EXPECT_EQ(Logged(home.path() / "Extra Log.txt"), "1/5/2004 9:7:3\tboth\r\n");
}

TEST(Log, AnUnwritableLogLeavesTheCallerAlone) {
  testsupport::ScopedHome home;
  std::filesystem::create_directory(LogPath());  // a folder where the file should be
  EXPECT_NO_THROW(WriteLog("lost"));
}

TEST(Log, NonFatalBoxTextAndAnswers) {
  ScriptedPrompter script;
  script.ExpectMessage("Error #53 from SaveFile: An non-fatal error has occured during your operation.", kCancel);
  PrompterAsker asker(script);
  EXPECT_EQ(ShowNonFatalError(asker, 53, 5, "File not found", "SaveFile"), 2);
  const std::string& q = script.asked().at(0);
  EXPECT_NE(q.find("\r\n\r\nError #53\r\nDLL Error #5\r\nDescription: File not found\r\nSource: SaveFile\r\n\r\n"
                   "Click OK if you wish to continue, or click Cancel if you wish to abort this operation."),
            std::string::npos);
}

TEST(Log, HandlerWritesFourLinesAsksOnceAndCancelAborts) {
  testsupport::ScopedHome home;
  ScriptedPrompter script;
  script.ExpectMessage("non-fatal", kOK).ExpectMessage("non-fatal", kCancel);

  // OK: the failed item yields its failure value and the loop goes on with the next item.
  std::vector<int> done;
  auto runItems = [&](std::vector<int> items) {
    for (int i : items) {
      PrompterAsker asker(script);
      if (!GuardStep(asker, "ClearNodes", [&] {
            if (i == 2) throw Error(9, "Subscript out of range", "", 0);
            done.push_back(i);
          }))
        continue;
    }
  };
  runItems({1, 2, 3});
  EXPECT_EQ(done, (std::vector<int>{1, 3}));
  EXPECT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(Logged(LogPath()),
            "1/5/2004 9:7:3\tError #9\r\n\t\t\tDLL Error #0\r\n\t\t\tDescription: Subscript out of range\r\n"
            "\t\t\tSource: ClearNodes\r\n");

  // Cancel: the whole operation ends.
  done.clear();
  EXPECT_THROW(runItems({2, 3}), Cancelled);
  EXPECT_TRUE(done.empty());
}

// The handler gives the answer back: OK goes on, Cancel ends the caller's run, neither throws; the handler
// for callers that end a Cancel by catching throws it.
TEST(Log, HandlerReturnsTheAnswer) {
  testsupport::ScopedHome home;
  ScriptedPrompter script;
  script.ExpectMessage("non-fatal", kOK).ExpectMessage("non-fatal", kCancel).ExpectMessage("non-fatal", kOK);
  script.ExpectMessage("non-fatal", kCancel);
  const Error e(53, "File not found", "SaveFile", 2);
  bool goesOn = false;
  PrompterAsker asker(script);
  EXPECT_NO_THROW(goesOn = HandleError(asker, e, ""));
  EXPECT_TRUE(goesOn);
  EXPECT_NO_THROW(goesOn = HandleError(asker, e, "Other"));
  EXPECT_FALSE(goesOn);
  EXPECT_NO_THROW(HandleErrorThrowingCancel(asker, e, ""));
  EXPECT_THROW(HandleErrorThrowingCancel(asker, e, ""), Cancelled);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_NE(script.asked().at(1).find("Source: Other"), std::string::npos);
  EXPECT_NE(script.asked().at(0).find("Source: SaveFile"), std::string::npos);
}

// The log stays open between entries, yet every entry is on disk as soon as it is written, and a log
// deleted meanwhile (as the start of a run does) is made again with the next entry.
TEST(Log, EntriesAreOnDiskAtOnceAndADeletedLogIsMadeAgain) {
  testsupport::ScopedHome home;
  WriteLog("one");
  WriteLog("two", true);
  EXPECT_EQ(Masked(testsupport::Run({"cat", LogPath().string()}).out), "1/5/2004 9:7:3\tone\r\n\t\t\ttwo\r\n");
  std::filesystem::remove(LogPath());
  WriteLog("three");
  EXPECT_EQ(Logged(LogPath()), "1/5/2004 9:7:3\tthree\r\n");
  // Replaced by another file: the entry goes to the new one.
  testsupport::WriteText(home.path() / "new.txt", "kept\r\n");
  std::filesystem::rename(home.path() / "new.txt", LogPath());
  WriteLog("four");
  EXPECT_EQ(Logged(LogPath()), "kept\r\n1/5/2004 9:7:3\tfour\r\n");
  // Renamed away (kept by someone under another name): a fresh log is begun under the old name soon after;
  // the entries up to then stay in the renamed file.
  std::filesystem::rename(LogPath(), home.path() / "kept.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  WriteLog("after");
  EXPECT_EQ(Logged(LogPath()), "1/5/2004 9:7:3\tafter\r\n");
  EXPECT_EQ(Logged(home.path() / "kept.txt"), "kept\r\n1/5/2004 9:7:3\tfour\r\n");
  // The whole data folder gone: it is made again for the next entry.
  std::filesystem::remove_all(home.path());
  WriteLog("five", false, "Extra Log");
  EXPECT_EQ(Logged(home.path() / "apilog.txt"), "1/5/2004 9:7:3\tfive\r\n");
  EXPECT_EQ(Logged(home.path() / "Extra Log.txt"), "1/5/2004 9:7:3\tfive\r\n");
}

// Gathered notes go to the log as the entries WriteLog would have written one by one.
TEST(Log, GatheredEntriesReadAsSingleOnes) {
  testsupport::ScopedHome home;
  WriteLog("before");
  WriteLogEntries({"Zone 1-2 was not placed", "Zone 3-4 was not placed"});
  WriteLogEntries({});
  EXPECT_EQ(Logged(LogPath()),
            "1/5/2004 9:7:3\tbefore\r\n1/5/2004 9:7:3\tZone 1-2 was not placed\r\n1/5/2004 9:7:3\tZone 3-4 was not placed\r\n");
}
