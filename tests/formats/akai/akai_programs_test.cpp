// Program clean-up and keygroup expansion through velunor-probe, read back with the fixture's own reader.
#include <gtest/gtest.h>

#include <sstream>

#include <filesystem>

#include "formats/akai/akai_names.h"
#include "formats/akai/akai_programs.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_templates.h"
#include "foundation/notes.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;
using testsupport::Probe;
namespace fs = std::filesystem;

namespace {

// One line per program: "NAME|COUNT|low-high:zone,zone,zone,zone:tune,...;..." and per sample "NAME|root".
constexpr const char* kSummary = R"(
import json, subprocess, sys
d = json.loads(subprocess.run(["python3", sys.argv[1], "--dump", sys.argv[2]], capture_output=True, text=True).stdout)
for e in d["entries"]:
    if "keygroups" in e:
        kgs = ";".join("%d-%d:%s:%s" % (k["low"], k["high"], ",".join(k["zones"]), ",".join(map(str, k["tunes"])))
                       for k in e["keygroups"])
        print("%s|%d|%s" % (e["name"], len(e["keygroups"]), kgs))
    else:
        print("%s|%s" % (e["name"], e.get("root")))
)";

class AkaiPrograms : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedHome home;

  std::string Image(const std::string& name) {
    const std::string out = (dir / (name + ".ak1")).string();
    const auto r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", name, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  std::vector<std::string> Summary(const std::string& path) {
    const auto r = testsupport::Run({"python3", "-c", kSummary, (testsupport::FixturesDir() / "make_akai.py").string(), path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::vector<std::string> Run(const std::string& command, const std::string& image, bool nameRule = false) {
    const std::string out = (dir / ("out-" + command + ".ak1")).string();
    std::vector<std::string> args{command, Image(image), out};
    if (nameRule) args.push_back("--name-rule");
    const auto r = Probe(args);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return Summary(out);
  }
};

TEST_F(AkaiPrograms, CleanUpMergesEqualAndTouchingKeygroupsSortsAndEmptiesMissingSamples) {
  const auto s = Run("akai-clean", "merge");
  ASSERT_FALSE(s.empty());
  // Equal ranges with complementary zones become one; touching ranges with the same used zones become one;
  // zones that do not all fit stay apart (equal low keys in reverse order); MISSING loses its name.
  EXPECT_EQ(s[0],
            "MERGE|5|36-36:A,B,,:0,0,0,0;40-41:C,,,:0,0,0,0;48-48:G,H,,:0,0,0,0;48-48:D,E,F,:0,0,0,0;"
            "60-60:I,,,:0,0,0,0");
}

TEST_F(AkaiPrograms, CleanUpSplitsProgramsOfMoreThan99Keygroups) {
  struct Case {
    const char* image;
    std::vector<std::pair<std::string, int>> programs;  // name, keygroups
  };
  const Case cases[] = {
      {"split-99", {{"BIG", 99}}},
      {"split-100", {{"BIG        1", 99}, {"BIG        2", 1}}},
      {"split-250", {{"BIG        1", 99}, {"BIG        2", 99}, {"BIG        3", 52}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, int>> got;
    for (const std::string& line : Run("akai-clean", c.image, true)) {
      std::istringstream l(line);
      std::string name, count;
      std::getline(l, name, '|');
      std::getline(l, count, '|');
      if (line.find(':') != std::string::npos) got.push_back({name, std::stoi(count)});
    }
    EXPECT_EQ(got, c.programs) << c.image;
  }
}

TEST_F(AkaiPrograms, ASplitWithoutFreeDirectoryEntriesIsRefusedAndTheProgramStaysWhole) {
  ByteBuffer image;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), Image("split-full"), image), 0);
  ScriptedPrompter script;
  script.ExpectMessage("left whole", kOK);
  PrompterAsker asker(script);
  EXPECT_FALSE(CleanUpAkaiProgram(asker, image, true));
  EXPECT_EQ(script.remaining(), 0u);
  const std::string out = (dir / "full-out.ak1").string();
  ASSERT_TRUE(SaveFile(asker, out, image));
  const auto s = Summary(out);
  ASSERT_EQ(s.size(), 125u);
  EXPECT_EQ(s[0].substr(0, 9), "FULL|100|");
}

TEST(AkaiProgramCleanUp, ABrokenImageFailsAndLeavesNoStatusWindowOpen) {
  // An image without any object after its directory, and a program file whose chunks are missing.
  ByteBuffer empty(8192);
  ByteBuffer akp = ByteBuffer::FromString(std::string_view("RIFF\x04\0\0\0APRG", 12));
  BatchPrompter batch;
  PrompterAsker asker(batch);
  for (const ByteBuffer& broken : {empty, akp}) {
    ByteBuffer image = broken;
    EXPECT_THROW(CleanUpAkaiProgram(asker, image), Error);
    EXPECT_EQ(StatusNestingCount(), 0);
  }
  ByteBuffer image = empty;
  EXPECT_THROW(CheckAkaiCompliance(asker, image), Error);
  EXPECT_EQ(StatusNestingCount(), 0);
}

TEST_F(AkaiPrograms, KeyTrackedSamplesAreRerootedAndTheirZonesRetuned) {
  const auto s = Run("akai-clean", "tracking");
  // K48 is played only by key-tracking zones: root 60, +3072 in every zone; MIX has a zone without key
  // tracking and keeps its root.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0], "TRACK|2|48-60:K48,MIX,,:3072,0,0,0;61-70:K48,MIX,,:3072,0,0,0");
  EXPECT_EQ(s[1], "K48|60");
  EXPECT_EQ(s[2], "MIX|50");
}

TEST_F(AkaiPrograms, ExpansionGivesOneNamedZonePerKeygroup) {
  const auto abc = Run("akai-expand", "expand-abc");
  ASSERT_FALSE(abc.empty());
  EXPECT_EQ(abc[0],
            "EXP|4|30-40:A,,,:0,0,0,0;41-50:,,D,:0,0,0,0;30-40:B,,,:0,0,0,0;30-40:C,,,:0,0,0,0");
  // The samples behind the program moved with it and still read.
  EXPECT_EQ(abc.size(), 5u);
  const auto forty = Run("akai-expand", "expand-40");
  ASSERT_FALSE(forty.empty());
  EXPECT_EQ(forty[0].substr(0, 10), "EXP40|160|");
}

TEST_F(AkaiPrograms, ExpansionPastAOneByteKeygroupCountIsRefusedAndChangesNothing) {
  ByteBuffer image;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), Image("expand-70"), image), 0);
  const ByteBuffer before = image;
  ScriptedPrompter script;
  script.ExpectMessage("280 keygroups", kOK);
  PrompterAsker asker(script);
  EXPECT_FALSE(ExpandAkaiKeygroups(asker, image));
  EXPECT_TRUE(image == before);
  EXPECT_EQ(script.remaining(), 0u);
}

}  // namespace

namespace {

// A program finished with its keygroup report: the table the report states, the file as the fixture's
// reader reads it, and the image begun afresh for the next program.
TEST_F(AkaiPrograms, AProgramIsWrittenWithItsKeygroupReport) {
  const std::string source = (dir / "piano.ak3").string();
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", "piano-s3000", source})
                .exitCode,
            0);
  ByteBuffer image;
  LoadFile(testsupport::FixtureAsker(), source, image);
  const fs::path out = dir / "programs";
  fs::create_directories(out);
  std::string report = "Akai programs\r\n";
  int64_t location = 0;
  ScriptedPrompter quiet;  // the clean-up has nothing to say about this program
  PrompterAsker asker(quiet);
  ASSERT_EQ(WriteAkaiProgramWithReport(asker, out.string(), image, location, kTypeS3000Sample, report, "NEXT", ".ak3"),
            2);
  EXPECT_TRUE(quiet.asked().empty());
  EXPECT_EQ(report,
            "Akai programs\r\n"
            "\r\nWriting to Program File - 3 KeyGroups...\r\n"
            "KG Number\tLo Key\tHi Key\tRoot\tZ1 Sample\tZ2 Sample\r\n"
            "KeyGroup 1\t" + NoteName(13) + "\t" + NoteName(13) + "\t" + NoteName(48) + "\tPIANO C2\t\r\n"
            "KeyGroup 2\t" + NoteName(14) + "\t" + NoteName(14) + "\t" + NoteName(48) + "\tPIANO C3\t\r\n"
            "KeyGroup 3\t" + NoteName(15) + "\t" + NoteName(15) + "\t" + NoteName(48) + "\tPIANO C4\t\r\n");
  EXPECT_EQ(NoteName(48), "C3");
  const std::vector<std::string> lines = Summary((out / "NEXT.ak3").string());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(0, 8), "PIANO|3|");
  const std::vector<uint8_t> written = testsupport::ReadBytes(out / "NEXT.ak3");
  EXPECT_EQ(written[17] | written[18] << 8 | written[19] << 16, 192 * 4);  // the program's directory length
  // The next program: 32768 bytes, its entry at 0 and "AS3P" named NEXT at 0x4000.
  ASSERT_EQ(image.size(), 32768u);
  EXPECT_EQ(GetAkaiName(image, 0), "NEXT");
  EXPECT_EQ(GetAkaiName(image, 0x4000 + 3), "NEXT");
  EXPECT_EQ(image[16], kTypeS3000Program);
  EXPECT_EQ(GetLE(image, 17, 3), 192);
  // A cancelled overwrite question writes nothing.
  LoadFile(testsupport::FixtureAsker(), source, image);
  const auto before = testsupport::ReadBytes(out / "NEXT.ak3");
  ScriptedPrompter script;
  script.ExpectMessage("exists", kCancel);
  PrompterAsker scripted(script);
  std::string again;
  EXPECT_EQ(WriteAkaiProgramWithReport(scripted, out.string(), image, location, kTypeS3000Sample, again, "NEXT", ".ak3"),
            1);
  EXPECT_EQ(testsupport::ReadBytes(out / "NEXT.ak3"), before);
}

}  // namespace
