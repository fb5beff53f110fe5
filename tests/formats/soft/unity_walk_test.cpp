// The Unity bank walks on banks built from the layout: program parts, file-level lists, route lookups,
// Session programs and damaged banks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "formats/soft/soft_extract.h"
#include "formats/soft/unitychunks.h"
#include "foundation/error.h"
#include "samples/fileio.h"
#include "support/test_support.h"
#include "support/unity_bank.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::soft;
using namespace unitybank;

namespace {

UnityProgram TwoRouteProgram(std::string name) {
  UnityProgram p;
  p.name = std::move(name);
  p.osc[0].map = 1;
  // Route sources 9 + k name modulator k of the list: 10 is the first "enve".
  p.routes = {{1, 1, 0.5}, {10, 200, 1.0}, {2, 166, -0.25}};
  p.modulators = {{"LFO"}, {"enve"}, {"rand"}, {"enve"}};
  return p;
}

class UnityWalk : public ::testing::Test {
 protected:
  fs::path Build(UnityBankBuilder& b, const char* file = "Bank.uds") {
    const fs::path path = dir_.path() / file;
    b.Build(path);
    return path;
  }
  testsupport::TempDir dir_;
};

TEST_F(UnityWalk, EverySelectorGivesTheBuildersOffsets) {
  UnityBankBuilder b;
  b.Program(TwoRouteProgram("Odd")).Program(TwoRouteProgram("Second program"));
  b.Map({"Strings", {{"Bass", 1}, {"Lead", 2}}}).Map({"M2", {{"Lead", 2}}});
  b.Sample(Smp("Bass", 's').Frames(40)).Sample(Smp("Lead", 'a').Frames(31).Channels(2));
  const fs::path bank = Build(b);
  const UnityLayout& l = b.layout();

  int64_t first = 0;
  int32_t type = 0;
  ASSERT_EQ(ReadUnityHeader(bank.string(), first, type), 2);
  EXPECT_EQ(type, kUnityDS1);
  EXPECT_EQ(first, l.programs[0]);
  EXPECT_EQ(GetUnityProgramOffset(bank.string(), 1, 0), l.programs[1]);
  EXPECT_EQ(GetUnityProgramOffset(bank.string(), 0, l.programs[0]), l.programs[1]);
  EXPECT_EQ(GetUnityProgramOffset(bank.string(), 2, 0), l.programsEnd);

  for (int32_t n = 0; n < 2; ++n) {
    const auto& parts = l.parts[static_cast<size_t>(n)];
    std::string name;
    const int64_t past = ReadUnityProgramName(bank.string(), n, name);
    EXPECT_EQ(name, n == 0 ? "Odd" : "Second program");
    EXPECT_EQ(past, l.programs[static_cast<size_t>(n)] + 8 + static_cast<int64_t>((name.size() + 1) / 2 * 2) + 1);
    EXPECT_EQ(GetUnityProgramBodyOffset(bank.string(), n), l.programs[static_cast<size_t>(n)] + parts.body + 1);

    const ByteBuffer program = sfio::LoadRange(bank, l.programs[static_cast<size_t>(n)], kUnityProgramWindow);
    for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(FindUnityProgramPart(program, s, type), parts.sections[s]) << s;
    EXPECT_EQ(FindUnityProgramPart(program, kUnityRouteCount, type), 3);
    EXPECT_EQ(FindUnityProgramPart(program, kUnityModCount, type), 4);
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(FindUnityProgramPart(program, kUnityRoute + k, type), parts.routes[static_cast<size_t>(k)]);
    for (int32_t k = 0; k < 4; ++k)
      EXPECT_EQ(FindUnityProgramPart(program, kUnityModulator + k, type), parts.modulators[static_cast<size_t>(k)]);
    EXPECT_EQ(FindUnityProgramPart(program, kUnityRoute + 3, type), 0) << "past the route list";
    EXPECT_EQ(FindUnityProgramPart(program, kUnityEffect, type), 0) << "empty effect list";
    EXPECT_EQ(FindUnityProgramPart(program, kUnityEnd, type), parts.length);
  }

  // File-level lists: the end of the programs (+ 8), the sample maps and the records.
  const ByteBuffer none;
  EXPECT_EQ(FindUnityProgramPart(none, kUnityEnd, type, bank.string()), l.programsEnd + 8);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(FindUnityProgramPart(none, kUnityEntry + static_cast<int32_t>(k), type, bank.string()), l.maps[k]);
    EXPECT_EQ(FindUnityProgramPart(none, kUnityRecord + static_cast<int32_t>(k), type, bank.string()), l.records[k]);
  }
  EXPECT_EQ(FindUnityProgramPart(none, kUnityEntry + 2, type, bank.string()), 0);
  EXPECT_EQ(FindUnityProgramPart(none, kUnityRecord + 2, type, bank.string()), 0);
  EXPECT_EQ(GetUnitySampleEntrySize(bank.string(), type, l.maps[0]), l.maps[1] - l.maps[0]);

  // The probe gives the same offsets.
  const auto r = testsupport::Probe({"unity-dump", bank.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (int64_t v : {l.programs[0], l.programs[1], l.maps[0], l.maps[1], l.records[0], l.records[1], l.programsEnd + 8})
    EXPECT_NE(r.out.find(std::to_string(v)), std::string::npos) << v << " in " << r.out;
  EXPECT_NE(r.out.find("\"records\":[" + std::to_string(l.records[0]) + "," + std::to_string(l.records[1]) + "]"),
            std::string::npos)
      << r.out;

  // The bank's own listing names each record for the sample extractor (positions counted from 1).
  const auto items = ListUnityBankSamples(bank.string());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].fileLoc, l.records[1] + 1);
  EXPECT_EQ(items[1].name, "Lead");
}

TEST_F(UnityWalk, ExtractWritesTheSamplesOfAWholeBank) {
  UnityBankBuilder b;
  b.Program(TwoRouteProgram("P")).Map({"M", {{"Bass", 1}}});
  b.Sample(Smp("Bass", 's').Frames(40).Rate(22050)).Sample(Smp("Lead", 'a').Frames(31).Channels(2));
  const fs::path bank = Build(b);
  const fs::path out = dir_.path() / "out";
  fs::create_directories(out);
  const auto r = testsupport::Probe({"extract", bank.string(), "--target", "198", "--dest", out.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  struct Want {
    const char* file;
    const char* rate;
    const char* frames;
    size_t values;
  } wants[] = {{"Bass.wav", "22050", "40", 40}, {"Lead.wav", "44100", "31", 62}};
  for (const Want& w : wants) {
    const fs::path f = out / w.file;
    ASSERT_TRUE(fs::exists(f)) << w.file << "\n" << r.out;
    for (auto [flag, want] : {std::pair{"-r", w.rate}, std::pair{"-s", w.frames}}) {
      const auto soxi = testsupport::Run({"soxi", flag, f.string()});
      EXPECT_EQ(soxi.out.substr(0, soxi.out.find('\n')), want) << w.file << " " << flag;
    }
    const Bytes data = SwapWidth(PatternBE(w.values, 16), 16);
    const Bytes file = testsupport::ReadBytes(f);
    EXPECT_NE(std::search(file.begin(), file.end(), data.begin(), data.end()), file.end()) << w.file;
  }
}

TEST_F(UnityWalk, RouteLookups) {
  UnityBankBuilder b;
  b.Program(TwoRouteProgram("P"));
  const fs::path bank = Build(b);
  const auto& parts = b.layout().parts[0];
  const ByteBuffer program = sfio::LoadRange(bank, b.layout().programs[0], parts.length);
  struct Case {
    int32_t source, destination, index;
    int64_t want;
    int32_t amount;
  } cases[] = {
      {1, 1, 0, 1, 64},                      // 0.5 x 127 rounded (half to even: 63.5 -> 64)
      {2, 150, 2, 1, -32},                   // 150 + 8 x 2 = 166
      {2, 150, 1, 0, -32},                   // 158: no route; the last route's amount stays
      {9, 200, 0, parts.modulators[1], 127}, // the envelopes: route source 10 = modulator 1
      {9, 205, 0, 0, -32},
      {10, 200, 0, 0, -32},                  // the LFO (modulator 0, source 9) is not routed
      {13, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    UnityRouteCache cache;
    int32_t amount = 99;
    EXPECT_EQ(FindUnityModRoute(program, kUnityDS1, c.source, c.destination, amount, c.index, cache), c.want)
        << c.source << "->" << c.destination;
    EXPECT_EQ(amount, c.amount) << c.source << "->" << c.destination;
  }

  // A route of amount 0.0 never matches, whatever its source and destination.
  UnityProgram zero;
  zero.routes = {{1, 1, 0.0}, {9, 1, 0.0}};
  zero.modulators = {{"enve"}};
  UnityBankBuilder z;
  z.Program(zero);
  const fs::path zbank = Build(z, "Zero.uds");
  const ByteBuffer zp = sfio::LoadRange(zbank, z.layout().programs[0], z.layout().parts[0].length);
  UnityRouteCache cache;
  int32_t amount = 5;
  EXPECT_EQ(FindUnityModRoute(zp, kUnityDS1, 1, 1, amount, 0, cache), 0);
  EXPECT_EQ(FindUnityModRoute(zp, kUnityDS1, 9, 1, amount, 0, cache), 0);
  EXPECT_EQ(amount, 0);
}

TEST(UnityTables, SizesByTag) {
  EXPECT_EQ(GetUnityChunkSizes("osci", 1), 72);
  EXPECT_EQ(GetUnityChunkSizes("osci", 0), 82);
  EXPECT_EQ(GetUnityChunkSizes("osci", 2), 82);
  EXPECT_EQ(GetUnityModulatorSize("lfo"), 0);
  EXPECT_EQ(GetUnityModulatorSize("LFO "), 54);
  EXPECT_EQ(GetUnitySessionTagSize("lfo "), 52);
  EXPECT_EQ(GetUnitySessionTagSize("pan "), 12);
  EXPECT_EQ(GetUnitySessionTagSize("oms2"), 8);
  EXPECT_EQ(GetUnitySessionTagSize("xxxx"), 0);
  EXPECT_EQ(GetUnityEffectSize("mtch"), 80);
  EXPECT_EQ(GetUnityEffectSize("revb"), 0);
}

// A Session bank: "bank", the two head chunks, 10 bytes, a text of length 0 and 24 bytes, the count at +12
// and the programs from +16. One program: name "Sess" at 22, a second text "ab", the tables, the parameter
// chunks up to "rotl" (with an "msam" and its text), one more chunk and no inserts; 232 bytes.
Bytes SessionProgram(const char* firstTag) {
  Bytes p(18);
  PutBE32(p, 18, 4);
  Append(p, Bytes{'S', 'e', 's', 's'});
  p.resize(32);
  PutBE32(p, 32, 2);
  Append(p, Bytes{'a', 'b'});
  p.resize(138);
  Append(p, Bytes(firstTag, firstTag + 4));
  p.resize(150);
  Append(p, Bytes{'m', 's', 'a', 'm'});
  p.resize(160);
  PutBE32(p, 160, 2);
  Append(p, Bytes{'x', 'y', 'r', 'o', 't', 'l'});
  p.resize(182);
  PutBE32(p, 194, 1);
  Append(p, Bytes{'p', 'a', 'n', ' '});
  p.resize(232);
  return p;
}
Bytes SessionBank(const Bytes& program, int programs) {
  Bytes b{'b', 'a', 'n', 'k'};
  b.resize(12);
  Append(b, Named("vers", "01"));
  Append(b, Named("info", "abcd"));
  b.resize(b.size() + 10 + 24 + 12);
  PutBE32(b, b.size(), static_cast<uint32_t>(programs));
  for (int k = 0; k < programs; ++k) Append(b, program);
  return b;
}

TEST_F(UnityWalk, SessionProgramsAreMeasuredByTheirParameterChunks) {
  const fs::path bank = dir_.path() / "Session.dat";  // no Unity extension: its head says Session
  const Bytes program = SessionProgram("volu");
  testsupport::WriteBytes(bank, SessionBank(program, 2));
  int64_t first = 0;
  int32_t type = 0;
  ASSERT_EQ(ReadUnityHeader(bank.string(), first, type), 2);
  EXPECT_EQ(type, kUnitySession);
  EXPECT_EQ(UnityBankKind(bank.string()), kUnitySession);
  EXPECT_EQ(FindUnityProgramPart(ByteBuffer(program), kUnityEnd, kUnitySession), 232);
  EXPECT_EQ(GetUnityProgramOffset(bank.string(), 2, 0), first + 2 * 232);
  std::string name;
  ReadUnityProgramName(bank.string(), 1, name);
  EXPECT_EQ(name, "Sess");
}

// Behind a Session bank's programs: its sample entries (count at + 12, from + 16) and then its sample-data
// records, found as a DS-1 bank's are. An entry: name length at 18, name at 22, a second text, the count of
// sub-records. A record: the same head, then rate at q + 8, frames at q + 28 and mono 16-bit data at q + 62
// (q = the end of the second text).
Bytes SessionHead(const std::string& name, const std::string& text) {
  Bytes h(18);
  PutBE32(h, 18, static_cast<uint32_t>(name.size()));
  Append(h, Bytes(name.begin(), name.end()));
  h.resize(22 + (name.size() + 1) / 2 * 2 + 6);
  const size_t at = h.size();
  h.resize(at + 4);
  PutBE32(h, at, static_cast<uint32_t>(text.size()));
  Append(h, Bytes(text.begin(), text.end()));
  h.resize(at + 4 + (text.size() + 1) / 2 * 2);
  return h;
}
Bytes SessionEntry(const std::string& name) {
  Bytes e = SessionHead(name, "map");
  e.resize(e.size() + 40);  // the count of sub-records (0) at q + 36, then no sub-records
  return e;
}
Bytes SessionRecord(const std::string& name, uint32_t rate, uint32_t frames) {
  Bytes r = SessionHead(name, "wave");
  const size_t q = r.size();
  r.resize(q + 62);
  PutBE32(r, q + 8, rate);
  PutBE32(r, q + 28, frames);
  Append(r, PatternBE(frames, 16));
  return r;
}

TEST_F(UnityWalk, SessionSamplesAreListedAndExtracted) {
  Bytes bank = SessionBank(SessionProgram("volu"), 1);
  bank.resize(bank.size() + 16);
  PutBE32(bank, bank.size() - 4, 1);
  Append(bank, SessionEntry("Map1"));
  bank.resize(bank.size() + 16);
  PutBE32(bank, bank.size() - 4, 2);
  const size_t first = bank.size();
  Append(bank, SessionRecord("Cello C3", 32000, 50));
  Append(bank, SessionRecord("Horn", 44100, 21));
  const fs::path path = dir_.path() / "Strings.uty";
  testsupport::WriteBytes(path, bank);

  const UnityFileLists lists = WalkUnityFileLists(path.string());
  ASSERT_EQ(lists.records.size(), 2u);
  EXPECT_EQ(lists.records[0], static_cast<int64_t>(first));
  const auto items = ListUnityBankSamples(path.string());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "Cello C3");
  EXPECT_EQ(items[1].name, "Horn");
  EXPECT_EQ(items[0].fileLoc, static_cast<int64_t>(first) + 1);

  const fs::path out = dir_.path() / "out";
  fs::create_directories(out);
  const auto r = testsupport::Probe({"extract", path.string(), "--target", "198", "--dest", out.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  struct Want {
    const char* file;
    const char* rate;
    uint32_t frames;
  } wants[] = {{"Cello C3.wav", "32000", 50}, {"Horn.wav", "44100", 21}};
  for (const Want& w : wants) {
    const fs::path f = out / w.file;
    ASSERT_TRUE(fs::exists(f)) << w.file << "\n" << r.out;
    for (auto [flag, want] : {std::pair{"-r", std::string(w.rate)}, std::pair{"-s", std::to_string(w.frames)},
                              std::pair{"-c", std::string("1")}}) {
      const auto soxi = testsupport::Run({"soxi", flag, f.string()});
      EXPECT_EQ(soxi.out.substr(0, soxi.out.find('\n')), want) << w.file << " " << flag;
    }
    const Bytes data = SwapWidth(PatternBE(w.frames, 16), 16);
    const Bytes file = testsupport::ReadBytes(f);
    EXPECT_NE(std::search(file.begin(), file.end(), data.begin(), data.end()), file.end()) << w.file;
  }

  // A record whose data run past the end of the bank is left out, not read outside it; the one before it
  // and the entries stay.
  bank.resize(bank.size() - 10);
  testsupport::WriteBytes(path, bank);
  const UnityFileLists cut = WalkUnityFileLists(path.string());
  EXPECT_EQ(cut.entries.size(), 1u);
  EXPECT_EQ(cut.records.size(), 1u);
}

TEST_F(UnityWalk, DamagedBanksFailInOneLineAndQuickly) {
  // A zero-size Session parameter chunk would never move the walk on.
  const fs::path session = dir_.path() / "Stuck.uty";
  testsupport::WriteBytes(session, SessionBank(SessionProgram("zzzz"), 1));
  const auto start = std::chrono::steady_clock::now();
  try {
    GetUnityProgramOffset(session.string(), 1, 0);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.description().find("program 1"), std::string::npos) << e.description();
  }
  const auto r = testsupport::Probe({"unity-dump", session.string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  // A program count beyond the programs, and a program cut short.
  UnityBankBuilder b;
  b.Program(TwoRouteProgram("Only")).ProgramCount(100000);
  const fs::path many = Build(b, "Many.uds");
  EXPECT_THROW(GetUnityProgramOffset(many.string(), 100000, 0), Error);
  EXPECT_THROW(WalkUnityFileLists(many.string()), Error);

  UnityBankBuilder c;
  c.Program(TwoRouteProgram("Cut"));
  const fs::path cut = Build(c, "Cut.uds");
  Bytes bytes = testsupport::ReadBytes(cut);
  bytes.resize(static_cast<size_t>(c.layout().programs[0] + c.layout().parts[0].length - 3));
  testsupport::WriteBytes(cut, bytes);
  EXPECT_THROW(GetUnityProgramOffset(cut.string(), 1, 0), Error);
}

TEST_F(UnityWalk, AProgramLargerThanItsWindowIsMeasuredToTheEndOfTheFile) {
  UnityBankBuilder b;
  b.Program(TwoRouteProgram(std::string(70001, 'n'))).Program(TwoRouteProgram("After"));
  const fs::path bank = Build(b);
  EXPECT_GT(b.layout().parts[0].length, kUnityProgramWindow);
  EXPECT_EQ(GetUnityProgramOffset(bank.string(), 1, 0), b.layout().programs[1]);
  std::string name;
  ReadUnityProgramName(bank.string(), 1, name);
  EXPECT_EQ(name, "After");
}

}  // namespace
