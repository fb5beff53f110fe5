// Every row of the modulation maps, written out in the maps' own notation ("code → internal" lists, one
// line per format) and checked against MapModSource / MapModDest, with every code not listed giving 0.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "foundation/error.h"
#include "foundation/settings.h"
#include "model/modmaps.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// "1 → 320, 3 → 2, 8, 9 → 6" : codes before an arrow share the value after it.
std::map<int, int> ParseRows(const std::string& text) {
  std::map<int, int> rows;
  // Codes read so far that still wait for the value behind the next arrow.
  std::vector<int> pending;
  std::string t = text;
  // Normalise the arrow and separators.
  for (size_t p; (p = t.find("→")) != std::string::npos;) t.replace(p, std::string("→").size(), " > ");
  // Commas and semicolons are only for the reader. Grouping comes from the arrows alone, so both
  // separators can become blanks.
  for (char& c : t)
    if (c == ',' || c == ';') c = ' ';
  std::istringstream in(t);
  std::string tok;
  bool expectValue = false;
  while (in >> tok) {
    if (tok == ">") {
      expectValue = true;
      continue;
    }
    const int v = std::stoi(tok);
    // The first number after an arrow is the value, and later ones start a new group. In "3 → 2,
    // 8, 9 → 6" the 2 goes to code 3 and empties the list, then 8 and 9 collect and both receive
    // 6.
    if (expectValue) {
      for (int code : pending) rows[code] = v;
      pending.clear();
      expectValue = false;
    } else {
      pending.push_back(v);
    }
  }
  // Codes with no arrow after them would otherwise drop out of the map unnoticed, and the tests
  // would then expect 0 for them. A non-fatal check is needed, as the fatal ASSERT forms cannot be
  // used in a function that returns a value.
  EXPECT_TRUE(pending.empty()) << "dangling codes in: " << text;
  return rows;
}

// One set of rows, shared by each format number listed with it.
struct Table {
  std::vector<int> formats;
  const char* rows;
};

// The row 4 → 258 for formats 2, 207, 232 and 240 holds only while AkaiExtMod is unset or 0. An
// entry such as 9 → 0 in format 1 expects the same result as leaving the code out.
const Table kSourceTables[] = {
    {{202}, "1 → 320, 3 → 2, 5 → 15, 7 → 260, 9 → 323, 11 → 261, 13 → 268, 15 → 269, 17 → 272, 19 → 273, "
            "21 → 274, 23 → 275, 25 → 321, 27 → 322, 29 → 336, 31 → 337, 33 → 338, 35 → 339, 37 → 347, "
            "39 → 348, 41 → 349, 43 → 350, 45 → 351, 47 → 3, 255 → 1"},
    {{1202}, "1 → 2, 2 → 15, 3 → 260, 4 → 261, 5 → 268, 6 → 269, 7 → 320, 8 → 323, 9 → 338, 10 → 339, "
             "11 → 3, 12 → 348, 13 → 349, 14 → 350, 15 → 351, 16 → 3, 17 → 1"},
    {{1203}, "1 → 274, 2 → 275, 3 → 276, 4 → 277"},
    {{227}, "0 → 6, 1 → 1, 2 → 17, 3 → 3, 4 → 2, 5 → 4, 6 → 320, 7 → 9, 8 → 10, 9 → 11, 10 → 7, 11 → 8"},
    {{2, 207, 232, 240}, "1 → 2, 2 → 4, 3 → 3, 4 → 258, 5 → 1, 6 → 6, 7 → 7, 8 → 8, 9 → 9, 10 → 10, "
                         "11 → 11, 12 → 257, 13 → 323, 14 → 336"},
    {{210}, "8, 9 → 6; 10, 11, 12 → 1; 13 → 17; 16 → 4; 17 → 2; 18 → 3; 19 → 320; 22 → 18; 23 → 19; "
            "26 → 263; 27 → 266; 72, 73, 74 → 9; 80, 81, 82 → 10; 88, 89, 90 → 11; 96, 97 → 7; "
            "98, 99, 100, 101 → 20; 104, 105 → 8; 106, 107, 108, 109 → 21"},
    {{1}, "0 → 7; 1 → 20; 2 → 11; 3 → 10; 4 → 3; 5, 6, 7 → 1; 8 → 6; 9 → 0; 10 → 2; 11 → 320; 12 → 5; "
          "13 → 3; 14 → 2"},
    {{225}, "-14 → 10; -13 → 9; -12 → 7; -11, -10 → 8; -8 → 17; -7 → 3; -5 → 4; -4 → 6; -3 → 1; 1 → 2; "
            "2 → 15"},
    {{292}, "1 → 9, 2 → 10, 3 → 11, 4 → 7, 5 → 8, 6 → 6, 15 → 15"},
};

const Table kDestTables[] = {
    {{227}, "0 → 4, 1 → 3, 2 → 2, 3 → 26, 4 → 23, 5 → 26, 6 → 12, 7 → 12, 8 → 13, 9 → 22, 10 → 1, "
            "11 → 24, 12 → 8, 13 → 9, 14 → 9, 15 → 10, 16 → 21, 17 → 5, 18 → 6, 19 → 6, 20 → 7, 21 → 20, "
            "22 → 14, 23 → 15, 24 → 17, 25 → 18, 26 → 1, 27 → 24"},
    {{210}, "47, 48 → 4; 49 → 27; 50 → 28; 52 → 23; 53 → 29; 54 → 32; 56 → 1; 57 → 24; 64 → 2; 65 → 3; "
            "73 → 5; 74 → 6; 75 → 7; 81 → 8; 82 → 9; 83 → 10; 89 → 11; 90 → 12; 91 → 13; 96 → 14; "
            "104 → 17; 106, 108 → 33"},
    {{225}, "2 → 26, 4 → 23, 5 → 27, 6 → 4, 8 → 1, 9 → 24, 10 → 2, 11 → 3, 12 → 2, 13 → 2, 16 → 14, "
            "17 → 17, 20 → 8, 21 → 9, 22 → 10, 24 → 5, 25 → 6, 26 → 7"},
};

// Codes outside the listed rows that a table sends somewhere other than 0 by a rule.
int RuleSource(int format, int code) {
  // Consulted only for codes without a row, so 1 → 2 and 2 → 15 of format 225 win over this rule.
  // Code 5 has no row and gives 256 + 5 = 261.
  if (format == 225 && code >= 3) return 256 + code;
  if (format == 292 && code >= 16) return 263;
  return 0;
}

// GoogleTest builds a new fixture object for each test, so each gets its own ScopedHome. The
// source tables rely on AkaiExtMod being unset, which a value saved by another test would spoil.
class ModMapTest : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
};

}  // namespace

TEST_F(ModMapTest, EverySourceRowAndNothingElse) {
  for (const Table& t : kSourceTables) {
    const auto rows = ParseRows(t.rows);
    for (int format : t.formats) {
      // The range reaches below zero because format 225 has rows for negative codes, and runs well
      // past the listed codes so that stray mappings show up.
      for (int code = -300; code <= 300; ++code) {
        // A marker that no row uses as a result, set anew for each code, so any write to the
        // second source is noticed.
        int second = 555;
        const auto it = rows.find(code);
        const int want = it != rows.end() ? it->second : RuleSource(format, code);
        EXPECT_EQ(MapModSource(code, format, second), want) << "format " << format << " code " << code;
        // Format 1 is left out because some of its codes do write a second source.
        // EnsoniqSecondSource covers those.
        if (format != 1) {
          EXPECT_EQ(second, 555) << "format " << format << " code " << code;
        }
      }
    }
  }
}

TEST_F(ModMapTest, EveryDestinationRowAndNothingElse) {
  for (const Table& t : kDestTables) {
    const auto rows = ParseRows(t.rows);
    for (int format : t.formats)
      for (int code = -300; code <= 300; ++code) {
        const auto it = rows.find(code);
        // The index 3 must have no effect on numeric codes. It shifts results only for some of the
        // names of format 271.
        EXPECT_EQ(MapModDest(code, format, 3), it != rows.end() ? it->second : 0)
            << "format " << format << " code " << code;
      }
  }
}

TEST_F(ModMapTest, UnknownFormatsGiveZero) {
  for (int format : {0, 3, 200, 251, 271, 999}) {
    for (int code : {-3, 0, 1, 4, 64}) {
      int s = 0;
      // Numeric source codes of format 271 are checked in KontaktSourcesByName instead.
      if (format != 271) {
        EXPECT_EQ(MapModSource(code, format, s), 0) << format << " " << code;
      }
      EXPECT_EQ(MapModDest(code, format, 0), 0) << format << " " << code;
    }
  }
  int s = 0;
  // The overloads taking a name also depend on the format: "volume" gives 2 under 271 but 0 here.
  EXPECT_EQ(MapModDest("volume", 251, 0), 0);
  EXPECT_EQ(MapModSource("velocity", 251, s), 0);
}

// A single code can stand for two sources: the first is returned and the other is written to s.
// Code 14 returns 2 and writes 3. Codes with one source leave s as it was, so a caller has to set
// it beforehand to tell the cases apart.
TEST_F(ModMapTest, EnsoniqSecondSource) {
  int s = 42;
  EXPECT_EQ(MapModSource(14, 1, s), 2);
  EXPECT_EQ(s, 3);
  s = 42;
  EXPECT_EQ(MapModSource(4, 1, s), 3);
  EXPECT_EQ(s, 1);
  s = 42;
  EXPECT_EQ(MapModSource(9, 1, s), 0);
  EXPECT_EQ(s, 42);
  EXPECT_EQ(MapModSource(13, 1, s), 3);
  EXPECT_EQ(s, 42);
}

TEST_F(ModMapTest, AkaiExternalControllerFollowsTheSetting) {
  // Numbers outside 0..2 give no source at all and do not fall back to the 258 used when the
  // option is unset.
  struct Case { const char* value; int want; } cases[] = {{"0", 258}, {"1", 260}, {"2", 263}, {"3", 0}, {"-1", 0}};
  int s = 0;
  EXPECT_EQ(MapModSource(4, 232, s), 258);  // unset
  for (const auto& c : cases) {
    SaveOption("AkaiExtMod", c.value);
    // The option is saved between calls and must take effect at once, as no ModelOptions scope is
    // open here.
    for (int format : {2, 207, 232, 240}) EXPECT_EQ(MapModSource(4, format, s), c.want) << c.value;
  }
  SaveOption("AkaiExtMod", "two");
  // Written as try and catch because the error number is checked too, which EXPECT_THROW alone
  // cannot do.
  try {
    MapModSource(4, 207, s);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 13);
  }
  // Other codes do not read the setting.
  EXPECT_EQ(MapModSource(5, 207, s), 1);
}

TEST_F(ModMapTest, KontaktSourcesByName) {
  // For names, second is an input: with midiCC it carries the controller number. Controllers 1 and
  // 2 have their own results, 2 and 15, while 7 gives 256 + 7 = 263 and 64 gives 256 + 64 = 320.
  // Numbers 0 and 128 give 0. Names are case-sensitive, so "Velocity" finds nothing.
  struct Case { const char* name; int second; int want; } cases[] = {
      {"velocity", 0, 1},      {"pitchBend", 0, 4},      {"polyAfterTouch", 0, 16}, {"monoAfterTouch", 0, 3},
      {"releaseVelocity", 0, 17}, {"keyPos", 0, 6},      {"midiCC", 0, 0},          {"midiCC", 1, 2},
      {"midiCC", 2, 15},       {"midiCC", 7, 263},       {"midiCC", 64, 320},       {"midiCC", 128, 0},
      {"Velocity", 0, 0},      {"lfo", 0, 0},            {"", 0, 0},
  };
  for (const auto& c : cases) {
    int s = c.second;
    EXPECT_EQ(MapModSource(c.name, 271, s), c.want) << c.name << " " << c.second;
    EXPECT_EQ(s, c.second);
  }
  int s = 0;
  EXPECT_EQ(MapModSource(6, 271, s), 0);  // Kontakt codes are names
}

TEST_F(ModMapTest, KontaktDestinationsByName) {
  // Envelope destinations move with the index by a fixed step. Attack, decay and release
  // interleave in threes, so ahdsr_attack gives 5, 8 and 11, while hold and sustain alternate in
  // twos from 36 and 37. For other names the step is 0 and the index has no effect.
  struct Row { const char* name; int base, step; } rows[] = {
      {"filterCutoff", 1, 0},  {"filterQ", 24, 0},     {"volume", 2, 0},       {"pan", 3, 0},
      {"pitch", 4, 0},         {"loopStart", 30, 0},   {"loopLength", 35, 0},  {"playPos", 23, 0},
      {"frequency", 14, 0},    {"ahdsr_attack", 5, 3}, {"ahdsr_decay", 6, 3},  {"ahdsr_release", 7, 3},
      {"ahdsr_hold", 36, 2},   {"ahdsr_sustain", 37, 2}, {"intensity_upper", 0, 0}, {"intensity", 0, 0},
      {"anything", 0, 0},
  };
  for (const auto& r : rows)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(MapModDest(r.name, 271, i), r.base + r.step * i) << r.name << " " << i;
  // Here the digits after the prefix are added to a base, and the index shifts the result:
  // fm7_level12 with index 1 is 1056 + 12 + 64 = 1132. Reading stops at the first non-digit, so
  // "7b" counts as 7, and a missing number counts as 0.
  struct Prefixed { const char* name; int index, want; } prefixed[] = {
      {"fm7_time3", 0, 1027},  {"fm7_time", 1, 1088},   {"fm7_level12", 1, 1132}, {"fm7_levelx", 0, 1056},
      {"arp32step_v5", 2, 1189}, {"fm7_time7b", 0, 1031},
  };
  for (const auto& p : prefixed) EXPECT_EQ(MapModDest(p.name, 271, p.index), p.want) << p.name;
  EXPECT_EQ(MapModDest("ahdsr_decay", 271, 1), 9);
  EXPECT_EQ(MapModDest("ahdsr_sustain", 271, 2), 41);
}

TEST_F(ModMapTest, DocumentedSpotChecks) {
  int s = 0;
  EXPECT_EQ(MapModSource(2, 225, s), 15);
  EXPECT_EQ(MapModSource(5, 225, s), 261);
  EXPECT_EQ(MapModSource(64, 225, s), 320);
  EXPECT_EQ(MapModSource(0, 225, s), 0);
  EXPECT_EQ(MapModSource(-3, 225, s), 1);
  EXPECT_EQ(MapModSource(20, 292, s), 263);
  EXPECT_EQ(MapModSource(7, 292, s), 0);
  // 106 and 108 are two separate codes with one destination, not the ends of a range, so 107
  // between them must give 0.
  EXPECT_EQ(MapModDest(106, 210, 0), 33);
  EXPECT_EQ(MapModDest(108, 210, 0), 33);
  EXPECT_EQ(MapModDest(107, 210, 0), 0);
  EXPECT_EQ(MapModDest(3, 225, 0), 0);
}
