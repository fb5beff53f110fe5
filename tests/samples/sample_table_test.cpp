// The typed sample table against a plain grid of texts (the table's text view must read back exactly what
// was written, whatever the width), the typed fields, and the row shapes the extractors write.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "samples/sample_table.h"

using namespace velunor;

namespace {

// A grid of texts that grows to fit what is written into it: the reference the text view is held to.
struct TextGrid {
  size_t cols = 3;
  std::vector<std::vector<std::string>> cells;
  TextGrid(size_t r, size_t c) : cols(c), cells(r, std::vector<std::string>(c)) {}
  std::string Get(size_t r, size_t c) const { return r < cells.size() && c < cells[r].size() ? cells[r][c] : ""; }
  void Set(size_t r, size_t c, std::string v) {
    if (c >= cols) {
      cols = c + 1;
      for (auto& row : cells) row.resize(cols);
    }
    while (cells.size() <= r) cells.emplace_back(cols);
    cells[r][c] = std::move(v);
  }
  void Clear() {
    for (size_t r = 0; r < cells.size(); ++r) {
      Set(r, 0, "");
      Set(r, 1, "");
      if (cols > 2) Set(r, 2, "-1");
    }
  }
};

void ExpectSame(const TextGrid& g, const SampleTable& t, const std::string& where) {
  ASSERT_EQ(g.cells.size(), t.rows()) << where;
  ASSERT_EQ(g.cols, t.cols()) << where;
  std::vector<size_t> filled;
  for (size_t r = 0; r < g.cells.size() + 2; ++r) {
    for (size_t c = 0; c < g.cols + 2; ++c) ASSERT_EQ(g.Get(r, c), t.Get(r, c)) << where << " at " << r << "," << c;
    if (r < g.cells.size() && !g.cells[r].empty() && !g.cells[r][0].empty()) filled.push_back(r);
  }
  EXPECT_EQ(filled, t.FilledRows()) << where;
}

}  // namespace

TEST(SampleTable, TextViewReadsBackLikeAGridOfTexts) {
  // The widths the tree builds tables with (including the 3 x 1000 tables of the bulk routes) and a
  // random run of writes, clears and widenings over each.
  const std::vector<std::string> texts = {"", "-1", "0", "17", "2", "/x/a.wav", "Refers to 3", " 5", "5x", "+4",
                                          "99999999999"};
  for (auto [rows, cols] : std::vector<std::pair<size_t, size_t>>{{0, 3}, {1, 3}, {0, 4}, {1, 4}, {3, 1000},
                                                                   {128, 4}, {0, 2}, {2, 1}}) {
    TextGrid g(rows, cols);
    SampleTable t(rows, cols);
    std::mt19937 rng(static_cast<unsigned>(rows * 31 + cols));
    const std::string where = std::to_string(rows) + "x" + std::to_string(cols);
    ExpectSame(g, t, where + " new");
    for (int step = 0; step < 400; ++step) {
      const size_t r = rng() % 8, c = rng() % 6;
      const std::string& v = texts[rng() % texts.size()];
      if (rng() % 25 == 0) {
        g.Clear();
        t.Clear();
      } else {
        g.Set(r, c, v);
        t.Set(r, c, v);
      }
    }
    ExpectSame(g, t, where + " after writes");
  }
}

TEST(SampleTable, TypedFieldsAndTheirText) {
  SampleTable t(0, 4);
  t.SetPath(1, "/out/Piano.wav");
  t.SetName(1, "Piano");
  t.SetNumber(1, 44);
  t.SetChannels(1, 2);
  EXPECT_EQ(t.TextRow(1), (std::array<std::string, 4>{"/out/Piano.wav", "Piano", "44", "2"}));
  EXPECT_EQ(t.Entry(1).number(), 44);
  EXPECT_EQ(t.Entry(1).channels(), 2);
  EXPECT_TRUE(t.Entry(1).stereoNext());
  EXPECT_EQ(t.rows(), 2u);
  EXPECT_EQ(t.FilledRows(), std::vector<size_t>{1});

  // A cleared number reads -1; text that is no whole number is kept, and has no number.
  t.Clear();
  EXPECT_EQ(t.Get(1, 2), "-1");
  EXPECT_EQ(t.NumberOr(1, 0), -1);
  struct Case {
    std::string text;
    std::optional<int64_t> number;
  };
  for (const Case& k : std::vector<Case>{{"", std::nullopt},
                                         {"0", 0},
                                         {"-12", -12},
                                         {"+7", 7},
                                         {"5000000000", 5000000000},
                                         {" 5", std::nullopt},
                                         {"5 ", std::nullopt},
                                         {"12ab", std::nullopt},
                                         {"-", std::nullopt},
                                         {"99999999999999999999", std::nullopt}}) {
    t.Set(2, 2, k.text);
    EXPECT_EQ(t.Get(2, 2), k.text);
    EXPECT_EQ(t.Entry(2).number(), k.number) << "\"" << k.text << "\"";
    EXPECT_EQ(t.NumberOr(2, 99), k.number.value_or(99)) << "\"" << k.text << "\"";
  }
  // A converted file's path in the extra field is no channel count.
  t.SetExtra(3, "/tmp/run/Piano.wav");
  EXPECT_EQ(t.Entry(3).channels(), 0);
  EXPECT_FALSE(t.Entry(3).stereoNext());
  // Outside the table: empty texts and an empty entry; reading does not grow it.
  EXPECT_EQ(t.Get(40, 0), "");
  EXPECT_EQ(t.Entry(40).path, "");
  EXPECT_EQ(t.NumberOr(40, 5), 5);
  EXPECT_EQ(t.rows(), 4u);
}

TEST(SampleTable, TypedWritesWidenANarrowTableLikeTextWrites) {
  // A three-column table written with a channel count (the Giga column) reports four columns, as the text
  // write of column 3 did; a clear of it then sets the number of every row.
  SampleTable typed(2, 3), text(2, 3);
  typed.SetChannels(0, 1);
  text.Set(0, 3, "1");
  EXPECT_EQ(typed.cols(), 4u);
  EXPECT_EQ(typed.cols(), text.cols());
  SampleTable two(1, 2);
  two.SetNumber(0, 3);
  EXPECT_EQ(two.cols(), 3u);
  EXPECT_EQ(two.Get(0, 2), "3");
}

TEST(SampleTable, RowShapesTheExtractorsWrite) {
  // Each shape as written by the extractors (a file with its number; a bank file with the data offset;
  // the second half of a pair referring to the first; a Giga row with its channel count), written typed
  // and read back as the four texts the trace and the probe print.
  SampleTable t(1, 4);
  t.Set(0, 0, "Bank");
  t.Set(0, 1, "Source");
  t.Clear();
  EXPECT_EQ(t.TextRow(0), (std::array<std::string, 4>{"", "", "-1", ""}));
  t.SetPath(1, "/out/Str-L.wav");
  t.SetName(1, "Str-L");
  t.SetNumber(1, 0);
  t.SetPath(2, "Refers to 1");
  t.SetName(2, "Str-R");
  t.SetNumber(2, 0);
  t.SetPath(3, "/out/Bank.sf2");
  t.SetName(3, "Pad");
  t.SetNumber(3, 1048576);
  t.SetPath(4, "/out/Gig.wav");
  t.SetName(4, "Gig");
  t.SetNumber(4, 3);
  t.SetChannels(4, 2);
  EXPECT_EQ(t.TextRow(1), (std::array<std::string, 4>{"/out/Str-L.wav", "Str-L", "0", ""}));
  EXPECT_EQ(t.TextRow(2), (std::array<std::string, 4>{"Refers to 1", "Str-R", "0", ""}));
  EXPECT_EQ(t.TextRow(3), (std::array<std::string, 4>{"/out/Bank.sf2", "Pad", "1048576", ""}));
  EXPECT_EQ(t.TextRow(4), (std::array<std::string, 4>{"/out/Gig.wav", "Gig", "3", "2"}));
  EXPECT_EQ(t.FilledRows(), (std::vector<size_t>{1, 2, 3, 4}));
}

// ---- The options word as flags ----------------------------------------------------------------------------

#include "samples/extract.h"

TEST(ExtractFlags, EveryWordInUseReadsAndWritesBack) {
  struct Case {
    int32_t word;
    int32_t code;
    bool separate, temps, backForth, gigaSplit, namesOnly;
  };
  // The words the callers pass (option codes alone, with the temporary-file bit of the Giga converters, the
  // back-and-forth bit of the Roland targets, the stereo bits, the SoundFont's Akai word) and 271.
  const std::vector<Case> cases = {
      {0, 0, false, false, false, false, false},          {2, 2, false, false, false, false, false},
      {3, 3, false, false, false, false, false},          {4, 4, false, false, false, false, false},
      {5, 5, false, false, false, false, false},          {6, 6, false, false, false, false, false},
      {7, 7, false, false, false, false, false},          {8, 8, false, false, false, false, false},
      {10, 10, false, false, false, false, false},        {11, 11, false, false, false, false, false},
      {12, 12, false, false, false, false, false},        {0x100 | 3, 3, true, false, false, false, false},
      {0x100 + 11, 11, true, false, false, false, false}, {0x200, 0, false, true, false, false, false},
      {0x200 | 5, 5, false, true, false, false, false},   {0x800 | 10, 10, false, false, true, false, false},
      {0x800 | 6, 6, false, false, true, false, false},   {0x1000 | 3, 3, false, false, false, true, false},
      {271, 15, true, false, false, false, true},         {0x4000 | 3, 3, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    const ExtractFlags f = ExtractFlags::FromWord(c.word);
    EXPECT_EQ(f.code, c.code) << c.word;
    EXPECT_EQ(f.separateStereo, c.separate) << c.word;
    EXPECT_EQ(f.tempFiles, c.temps) << c.word;
    EXPECT_EQ(f.keepBackForth, c.backForth) << c.word;
    EXPECT_EQ(f.gigaSplitStereo, c.gigaSplit) << c.word;
    EXPECT_EQ(f.namesOnly, c.namesOnly) << c.word;
    EXPECT_EQ(f.Word(), c.word) << c.word;
    // The bit tests the extractors make on the word keep their answers.
    EXPECT_EQ(f.separateStereo, (c.word & xopt::kSeparateStereo) != 0) << c.word;
    EXPECT_EQ(f.tempFiles, (c.word & xopt::kTempFiles) != 0) << c.word;
    EXPECT_EQ(f.code, ExtractOptions::Number(c.word).code()) << c.word;
  }
  // Names only is the whole word; a text option (a bank name) has no flags.
  ExtractFlags listing;
  listing.namesOnly = true;
  EXPECT_EQ(listing.Word(), 271);
  EXPECT_TRUE(ExtractOptions::Flags(listing).flags().namesOnly);
  EXPECT_FALSE(ExtractFlags::FromWord(0x100 | 14).namesOnly);
  EXPECT_FALSE(ExtractOptions::Bank("Piano").flags().namesOnly);
  EXPECT_EQ(ExtractOptions::Bank("Piano").flags().Word(), 0);
  EXPECT_TRUE(ExtractFlags::FromWord(10).Is(SampleOption::Fantom));
  EXPECT_EQ(ExtractFlags::FromWord(0x800 | 6).option(), SampleOption::XV5080);
}
