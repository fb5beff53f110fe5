// The file dialog's filter in the dialog's own form.
#include <gtest/gtest.h>

#include "foundation/dialogs.h"
#include "foundation/filedlg.h"

namespace {

using namespace velunor;

struct FilterCase {
  const char* filter;
  std::vector<std::pair<std::string, std::string>> entries;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FilterCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << "filter [" << c.filter << "]"; }

class DialogFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DialogFilter, GivesItsWellFormedLeadingPairs) {
  const auto& c = GetParam();
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& e : ParseDialogFilter(c.filter)) got.emplace_back(e.description, e.pattern);
  EXPECT_EQ(got, c.entries);
}

// The ! separates description from pattern and the | separates entries; spaces around both texts
// are dropped. Parsing stops at the first part that does not have exactly two pieces and keeps
// what came before, so A!*.a|broken|B!*.b yields just A.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogFilter,
    ::testing::Values(
        FilterCase{"WAV Files (.wav)!*.wav|All Files (*.*)!*.*",
                   {{"WAV Files (.wav)", "*.wav"}, {"All Files (*.*)", "*.*"}}},
        FilterCase{"Wave Files*.wav|All!*.*", {}},                     // first part without "!"
        FilterCase{"A!*.a|broken|B!*.b", {{"A", "*.a"}}},              // the list ends at the first bad part
        FilterCase{" Ensoniq Images ! *.efe;*.efa ", {{"Ensoniq Images", "*.efe;*.efa"}}},
        FilterCase{"A!b!c", {}},                                       // three pieces
        FilterCase{"A!*.a|", {{"A", "*.a"}}},                          // a trailing empty part ends it
        FilterCase{"", {}}));

TEST(DialogFilter, CallersFormBecomesTheDialogsForm) {
  // In the callers' form | stands both inside a pair and between pairs, so pairs are formed by
  // counting: four pieces give two entries.
  const auto entries = ParseDialogFilter(ToDialogFilter("Virtual Drives|*.img|ISO Extension (*.iso)|*.iso"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].description, "ISO Extension (*.iso)");
  EXPECT_EQ(entries[1].pattern, "*.iso");
}

TEST(ParseString, PiecesBetweenDelimiters) {
  // Empty pieces are kept and n delimiters give n + 1 pieces, so a trailing | adds an empty last
  // one.
  EXPECT_EQ(ParseString("a|b|", '|'), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(ParseString("abc", '|'), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(ParseString("|", '|'), (std::vector<std::string>{"", ""}));
}

}  // namespace
