/*
 * Translates the modulation source and destination codes of several sampler formats into one
 * shared code set by means of constant tables. A call arrives with a number or a name; outside
 * Kontakt a name is parsed as a number and handed to the numeric overload, whose switch picks the
 * table for the format. Codes that follow a rule or a setting instead of a table are settled in
 * that switch before the lookup. The `second` argument is an output for the Ensoniq family but an
 * input for Kontakt, so callers must set it before the call.
 */
#include "model/modmaps.h"

#include <cctype>
#include <string>
#include <utility>

#include "foundation/filetypes.h"
#include "model/model_options.h"
#include "model/textnum.h"

namespace velunor {

namespace {

// One table entry: the format's own code and the internal code it becomes. Values of `to` from 256
// up are MIDI controllers as 256 + n, so 320 is controller 64.
struct Row {
  int32_t from, to;
};

// Scans from the top and returns the first match, so a repeated `from` would hide the later row. N
// is deduced from the array, so rows can be added without a count to keep in step.
template <size_t N>
int32_t Lookup(const Row (&rows)[N], int32_t code) {
  for (const Row& r : rows)
    if (r.from == code) return r.to;
  return 0;
}

constexpr Row kGigaSrc[] = {{1, 320},  {3, 2},    {5, 15},   {7, 260},  {9, 323},  {11, 261}, {13, 268},
                            {15, 269}, {17, 272}, {19, 273}, {21, 274}, {23, 275}, {25, 321}, {27, 322},
                            {29, 336}, {31, 337}, {33, 338}, {35, 339}, {37, 347}, {39, 348}, {41, 349},
                            {43, 350}, {45, 351}, {47, 3},   {255, 1}};
// Numbered differently from kGigaSrc, so the two tables are not interchangeable: the mod wheel (2)
// is code 1 here and code 3 there, velocity (1) is 17 here and 255 there.
constexpr Row kGigaCutoffSrc[] = {{1, 2},    {2, 15},   {3, 260},  {4, 261},  {5, 268},  {6, 269},
                                  {7, 320},  {8, 323},  {9, 338},  {10, 339}, {11, 3},   {12, 348},
                                  {13, 349}, {14, 350}, {15, 351}, {16, 3},   {17, 1}};
constexpr Row k1203Src[] = {{1, 274}, {2, 275}, {3, 276}, {4, 277}};
constexpr Row kSampleCellSrc[] = {{0, 6}, {1, 1}, {2, 17}, {3, 3},  {4, 2},  {5, 4},
                                  {6, 320}, {7, 9}, {8, 10}, {9, 11}, {10, 7}, {11, 8}};
// Code 4 has no row because MapModSource answers it from the setting before it looks here.
constexpr Row kAkaiSrc[] = {{1, 2}, {2, 4},   {3, 3},   {5, 1},  {6, 6},   {7, 7},
                            {8, 8}, {9, 9},   {10, 10}, {11, 11}, {12, 257}, {13, 323}, {14, 336}};
// Several codes share one result, for example 72, 73 and 74 all become 9, so the original code
// cannot be recovered from the internal one.
constexpr Row kEosSrc[] = {{8, 6},   {9, 6},   {10, 1},  {11, 1},  {12, 1},  {13, 17},  {16, 4},  {17, 2},
                           {18, 3},  {19, 320}, {22, 18}, {23, 19}, {26, 263}, {27, 266}, {72, 9},  {73, 9},
                           {74, 9},  {80, 10}, {81, 10}, {82, 10}, {88, 11}, {89, 11},  {90, 11}, {96, 7},
                           {97, 7},  {98, 20}, {99, 20}, {100, 20}, {101, 20}, {104, 8}, {105, 8}, {106, 21},
                           {107, 21}, {108, 21}, {109, 21}};
// Ensoniq: internal source and the second source that drives the same destination (0 none).
struct EnsoniqRow {
  int32_t from, to, second;
};
// Code 4 returns 3 (pressure) and reports 1 (velocity) as its second source; code 14 returns 2
// with 3. Code 9 is listed but gives 0, the same answer as a code without a row.
constexpr EnsoniqRow kEnsoniqSrc[] = {{0, 7, 0},  {1, 20, 0}, {2, 11, 0},  {3, 10, 0}, {4, 3, 1},
                                      {5, 1, 0},  {6, 1, 0},  {7, 1, 0},   {8, 6, 0},  {9, 0, 0},
                                      {10, 2, 0}, {11, 320, 0}, {12, 5, 0}, {13, 3, 0}, {14, 2, 3}};
// Negative codes are ordinary keys here. The rows end at 2 because MapModSource computes codes
// from 3 up as controllers.
constexpr Row kExsSrc[] = {{-14, 10}, {-13, 9}, {-12, 7}, {-11, 8}, {-10, 8}, {-8, 17},
                           {-7, 3},   {-5, 4},  {-4, 6},  {-3, 1},  {1, 2},   {2, 15}};
constexpr Row kMachFiveSrc[] = {{1, 9}, {2, 10}, {3, 11}, {4, 7}, {5, 8}, {6, 6}, {15, 15}};

// Code 0 is a real destination in this format (pitch, 4), although 0 means none among the internal
// codes.
constexpr Row kSampleCellDest[] = {{0, 4},   {1, 3},   {2, 2},   {3, 26},  {4, 23},  {5, 26},  {6, 12},
                                   {7, 12},  {8, 13},  {9, 22},  {10, 1},  {11, 24}, {12, 8},  {13, 9},
                                   {14, 9},  {15, 10}, {16, 21}, {17, 5},  {18, 6},  {19, 6},  {20, 7},
                                   {21, 20}, {22, 14}, {23, 15}, {24, 17}, {25, 18}, {26, 1},  {27, 24}};
constexpr Row kEosDest[] = {{47, 4},  {48, 4},  {49, 27}, {50, 28}, {52, 23},  {53, 29},  {54, 32}, {56, 1},
                            {57, 24}, {64, 2},  {65, 3},  {73, 5},  {74, 6},   {75, 7},   {81, 8},  {82, 9},
                            {83, 10}, {89, 11}, {90, 12}, {91, 13}, {96, 14},  {104, 17}, {106, 33}, {108, 33}};
constexpr Row kExsDest[] = {{2, 26},  {4, 23},  {5, 27},  {6, 4},   {8, 1},   {9, 24},
                            {10, 2},  {11, 3},  {12, 2},  {13, 2},  {16, 14}, {17, 17},
                            {20, 8},  {21, 9},  {22, 10}, {24, 5},  {25, 6},  {26, 7}};

// Kontakt source names.
constexpr std::pair<std::string_view, int32_t> kKontaktSrc[] = {
    {"velocity", 1}, {"pitchBend", 4}, {"polyAfterTouch", 16}, {"monoAfterTouch", 3},
    {"releaseVelocity", 17}, {"keyPos", 6}};

// Kontakt destination names: code = base + step * index.
struct KontaktDest {
  std::string_view name;
  int32_t base, step;
};
// The step keeps the envelopes apart: ahdsr_attack gives 5, 8 and 11 for indexes 0, 1 and 2, which
// are the attack codes of the three envelopes. Hold and sustain interleave in steps of 2, as 36,
// 38 and 37, 39. A step of 0 makes the index irrelevant.
constexpr KontaktDest kKontaktDest[] = {
    {"filterCutoff", 1, 0},  {"filterQ", 24, 0},      {"volume", 2, 0},        {"pan", 3, 0},
    {"pitch", 4, 0},         {"loopStart", 30, 0},    {"loopLength", 35, 0},   {"playPos", 23, 0},
    {"frequency", 14, 0},    {"ahdsr_attack", 5, 3},  {"ahdsr_decay", 6, 3},   {"ahdsr_release", 7, 3},
    {"ahdsr_hold", 36, 2},   {"ahdsr_sustain", 37, 2}};
// Prefixed names: code = base + 64 * index + k, k the number after the prefix.
constexpr std::pair<std::string_view, int32_t> kKontaktDestPrefix[] = {
    {"fm7_time", 1024}, {"fm7_level", 1056}, {"arp32step_v", 1056}};

// The Akai external-controller source: controller 2, 4 or 7 by the AkaiExtMod setting.
int32_t AkaiExternalController() {
  const std::string text = CurrentOptions<ModelOptions>().akaiExtMod;
  // ToNumber also accepts truth words: "True" reads as -1, which falls into the default branch and
  // gives no source.
  const double v = model::ToNumber(text, "AkaiExtMod");
  switch (model::RoundToInt(v)) {
    case 0: return 258;
    case 1: return 260;
    case 2: return 263;
    default: return 0;
  }
}

// Reads digits up to the first other character, so "12ab" gives 12; a text without a leading digit
// gives 0.
int32_t LeadingDigits(std::string_view s) {
  int64_t k = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    k = k * 10 + (c - '0');
    // Tested after each digit, so k is at most 10,000,009 when the loop ends and the cast below
    // cannot overflow.
    if (k > 1'000'000) break;  // far beyond any stage or step number
  }
  return static_cast<int32_t>(k);
}

}  // namespace

int32_t MapModSource(int32_t code, int32_t format, int32_t& second) {
  switch (format) {
    case ft::kGig: return Lookup(kGigaSrc, code);
    case 1202: return Lookup(kGigaCutoffSrc, code);
    case 1203: return Lookup(k1203Src, code);
    case ft::kSampleCell: return Lookup(kSampleCellSrc, code);
    case 2:
    case ft::kAkaiS3000Image:
    case ft::kAkaiS5000Program:
    case ft::kAkaiMpcSample:
      if (code == 4) return AkaiExternalController();
      return Lookup(kAkaiSrc, code);
    case ft::kEosFile: return Lookup(kEosSrc, code);
    case 1:
      for (const auto& r : kEnsoniqSrc)
        if (r.from == code) {
          // Written only when there is a second source; a caller that wants to detect one has to
          // preset the variable.
          if (r.second != 0) second = r.second;
          return r.to;
        }
      return 0;
    case ft::kExs24:
      // Codes 1 and 2 must still reach the table, which turns them into the mod wheel (2) and
      // breath (15) instead of 257 and 258.
      if (code >= 3) return 256 + code;
      return Lookup(kExsSrc, code);
    case ft::kMachFive:
      // Every code from 16 up becomes controller 7 (263), whatever its number.
      if (code >= 16) return 263;
      return Lookup(kMachFiveSrc, code);
    default: return 0;
  }
}

int32_t MapModSource(std::string_view name, int32_t format, int32_t& second) {
  if (format != ft::kKontaktInstrument) {
    // ParseNumber rather than ToNumber, so a text that is no number, truth words included, gives 0
    // instead of an error. Fractions round half to even: "2.5" looks up code 2.
    if (auto v = model::ParseNumber(name)) return MapModSource(model::RoundToInt(*v), format, second);
    return 0;
  }
  for (const auto& [n, code] : kKontaktSrc)
    if (n == name) return code;
  if (name == "midiCC") {
    // The controller number comes in `second`; the controllers follow the convention of the other maps.
    if (second == 1) return 2;
    // Controllers 1 and 2 have internal codes of their own and are taken out before the general
    // rule; controller 7 becomes 263. Numbers outside 1..127 give no source.
    if (second == 2) return 15;
    if (second >= 3 && second <= 127) return 256 + second;
    return 0;
  }
  return 0;
}

int32_t MapModDest(int32_t code, int32_t format, int32_t) {
  switch (format) {
    case ft::kSampleCell: return Lookup(kSampleCellDest, code);
    case ft::kEosFile: return Lookup(kEosDest, code);
    case ft::kExs24: return Lookup(kExsDest, code);
    default: return 0;
  }
}

int32_t MapModDest(std::string_view name, int32_t format, int32_t index) {
  if (format != ft::kKontaktInstrument) {
    if (auto v = model::ParseNumber(name)) return MapModDest(model::RoundToInt(*v), format, index);
    return 0;
  }
  for (const auto& d : kKontaktDest)
    if (d.name == name) return d.base + d.step * index;
  // "fm7_time3" with index 1 gives 1024 + 64 + 3 = 1091. A bare prefix counts as k = 0.
  for (const auto& [prefix, base] : kKontaktDestPrefix)
    if (name.starts_with(prefix)) return base + 64 * index + LeadingDigits(name.substr(prefix.size()));
  return 0;
}

}  // namespace velunor
