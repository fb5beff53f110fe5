/*
 * Checks the text and list helpers: splitting, replacing, escaping, editing by position, and
 * filling, thinning out and sorting lists. Each test builds its own values, so the tests share no
 * state and can run in any order. Positions in a text count from 1, with 0 for not found, while
 * list positions count from 0 and an empty list has the upper bound -1.
 */
#include "foundation/text.h"

#include <gtest/gtest.h>

#include "foundation/error.h"

using namespace velunor;
using List = std::vector<std::string>;

namespace {

TEST(Text, SplitText) {
  struct Case {
    std::string text, delim;
    List parts;
  };
  // The number of parts is the number of delimiters plus one, so an empty text gives one empty
  // part and a delimiter at the end gives an empty last part.
  const Case cases[] = {
      {"", ";", {""}},     {"a;b", ";", {"a", "b"}},          {"a;", ";", {"a", ""}},
      {"a;;b", ";", {"a", "", "b"}}, {"a\r\nb", "\r\n", {"a", "b"}}, {"abc", ";", {"abc"}},
  };
  for (const auto& c : cases) {
    // The old entry shows that SplitText replaces the list and does not add to it.
    List out{"old"};
    EXPECT_EQ(SplitText(c.text, c.delim, out), c.parts.size()) << c.text;
    EXPECT_EQ(out, c.parts) << c.text;
  }
}

TEST(Text, Replace) {
  EXPECT_EQ(ReplaceText("Aa-aA", "a", "x"), "xx-xx");
  EXPECT_EQ(ReplaceText("Aa-aA", "a", "x", true), "Ax-xA");
  // The search goes on behind the inserted text: three letters become six, where a search through
  // the result again would never end.
  EXPECT_EQ(ReplaceText("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceText("aaa", "A", "aA"), "aAaAaA");
  EXPECT_EQ(ReplaceText("abcabc", "abc", ""), "");
  std::string s = "one two two";
  ReplaceInPlace(s, "two", "2");
  EXPECT_EQ(s, "one 2 2");
  ReplaceInPlace(s, "2", "x");  // one character each: ReplaceChar
  EXPECT_EQ(s, "one x x");
  ReplaceInPlace(s, "x", "xx");
  EXPECT_EQ(s, "one xx xx");
  std::string p = "a\\b\\c";
  ReplaceChar(p, "\\", "/");
  EXPECT_EQ(p, "a/b/c");
}

// The escape table is applied to every character, appended after what out holds; the first row naming a
// character wins, and a character no row names goes to the fallback (or stays as it is), high bytes included.
TEST(Text, AppendEscaped) {
  static constexpr CharEscape kTable[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'&', "unused"}};
  std::string out = "[";
  AppendEscaped(out, "a&<b\xe9", kTable);
  EXPECT_EQ(out, "[a&amp;&lt;b\xe9");
  out.clear();
  // The length 4 is needed because the text holds a zero byte, at which a plain literal would end.
  // The cast in the fallback makes 0xFF 255 where a signed char would give -1.
  AppendEscaped(out, std::string("x\0&\xff", 4), kTable,
                [](std::string& o, char c) { o += "#" + std::to_string(static_cast<unsigned char>(c)); });
  EXPECT_EQ(out, "#120#0&amp;#255");
  out = "keep";
  AppendEscaped(out, "", kTable);
  EXPECT_EQ(out, "keep");
}

TEST(Text, AppendHexByte) {
  std::string out = "x";
  for (const uint8_t b : {0x00, 0x0F, 0xA5, 0xFF}) AppendHexByte(out, b);
  EXPECT_EQ(out, "x000FA5FF");
}

TEST(Text, EditAndSearch) {
  std::string s = "abcdef";
  InsertText(s, 3, "XY");
  EXPECT_EQ(s, "abXYcdef");
  InsertText(s, 100, "!");
  EXPECT_EQ(s, "abXYcdef!");
  DeleteText(s, 3, 2);
  EXPECT_EQ(s, "abcdef!");
  // The count is limited to what is left: from position 6 only the last two of the seven
  // characters go.
  DeleteText(s, 6, 100);
  EXPECT_EQ(s, "abcde");
  EXPECT_EQ(InStrLast("a.b.c", "."), 4u);
  EXPECT_EQ(InStrLast("abc", "."), 0u);
  std::string longText(40000, 'x');
  longText += ".";
  EXPECT_EQ(InStrLast(longText, "."), 40001u);  // beyond 32,767
  EXPECT_EQ(DropLastChar(""), "");
  EXPECT_EQ(DropLastChar("ab"), "a");
  EXPECT_EQ(TrimUnderscores("name__"), "name");
  EXPECT_EQ(TrimUnderscores("__"), "");
  EXPECT_EQ(StripSpaces("  a b  "), "a b");
  EXPECT_EQ(StripSpaces("   "), "");
  EXPECT_EQ(StripSpaces("\ta\t "), "\ta\t");  // blanks only: tabs stay
  EXPECT_EQ(Quote("name  "), "\"name\"");
  // The given character opens and its partner closes, so a closing bracket gives the pair turned
  // round, and a character without a partner stands on both sides.
  EXPECT_EQ(Enclose("abc", "("), "(abc)");
  EXPECT_EQ(Enclose("abc", ")"), ")abc(");
  EXPECT_EQ(Enclose("abc", "|"), "|abc|");
  EXPECT_EQ(Enclose("abc", "<"), "<abc>");
  EXPECT_EQ(StripOuterChars("[ab]", true), "ab");
  EXPECT_EQ(StripOuterChars("ab", true), "ab");
  EXPECT_EQ(StripOuterChars("[ab]", false), "[ab]");
  EXPECT_EQ(CutAtNull(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(CutAtNull("abc"), "abc");
  EXPECT_EQ(AscOrZero(""), 0);
  EXPECT_EQ(AscOrZero("\xE9t"), 0xE9);
}

TEST(Text, AddToArray) {
  List l{"a", "b"};
  EXPECT_TRUE(AddToArray(l, std::string("x"), 0));
  EXPECT_EQ(l, (List{"a", "b", "x"}));
  int64_t index = -1;
  // A duplicate is refused and index tells where the first one stands; the true in the next call
  // lets it in.
  EXPECT_FALSE(AddToArray(l, std::string("a"), 0, false, &index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(AddToArray(l, std::string("a"), 0, true));
  EXPECT_EQ(l.size(), 4u);

  List front{"a", "b"};
  EXPECT_TRUE(AddToArray(front, std::string("c"), 10));
  EXPECT_EQ(front, (List{"c", "a", "b"}));
  List limited;
  // The limit is the highest index and not the count, so 10 leaves 11 entries, with the newest in
  // front.
  for (int i = 0; i < 20; ++i) AddToArray(limited, std::to_string(i), 10);
  EXPECT_EQ(limited.size(), 11u);
  EXPECT_EQ(limited.front(), "19");

  std::vector<int32_t> nums;
  EXPECT_TRUE(AddToArray(nums, 5, 0));
  EXPECT_FALSE(AddToArray(nums, 5, 0));
  std::vector<double> d{1.5};
  EXPECT_TRUE(AddToArray(d, 2.5, 0));
}

TEST(Text, RemoveFromList) {
  List l{"a", "b", "c"};
  // With a text given the entry is looked up, ignoring case: the position says 0, but b at index 1
  // goes.
  RemoveFromList(l, 0, "B");
  EXPECT_EQ(l, (List{"a", "c"}));
  RemoveFromList(l, 0, "zz");
  EXPECT_EQ(l, (List{"a", "c"}));
  // The last argument empties the entry but keeps its place in the list.
  RemoveFromList(l, 1, {}, true);
  EXPECT_EQ(l, (List{"a", ""}));
  RemoveFromList(l, 5, {}, true);  // blank-only above the bound: left alone
  EXPECT_EQ(l, (List{"a", ""}));
  RemoveFromList(l, 0);
  EXPECT_EQ(l, (List{""}));
  List one{"b"};
  RemoveFromList(one, 0, "B");
  EXPECT_TRUE(one.empty());
  EXPECT_EQ(SafeUBound(one), -1);
  RemoveFromList(one, 0);  // undimensioned: left alone
  List keep{"b"};
  RemoveFromList(keep, 0, "c");
  EXPECT_EQ(keep, (List{"b"}));
  List two{"a", "b"};
  // The upper bound is 1, so index 2 is an error here, unlike the blank-only call and the empty
  // list above.
  EXPECT_THROW(RemoveFromList(two, 2), Error);
  AppendToList(two, "c");
  EXPECT_EQ(SafeUBound(two), 2);
}

TEST(Text, SizeFlatArrayAndQuickSort) {
  std::vector<int32_t> out;
  // The dimensions are upper bounds counted from 0, so 2 and 3 make 3 * 4 = 12 elements. No
  // dimensions at all make one element.
  const int64_t dims[] = {2, 3};
  SizeFlatArray(dims, out, 7);
  EXPECT_EQ(out.size(), 12u);
  EXPECT_EQ(out[11], 7);
  SizeFlatArray({}, out, 0);
  EXPECT_EQ(out, (std::vector<int32_t>{0}));

  std::vector<int32_t> v{5, 3, 9, 1, 5, -2, 8};
  QuickSort(v, 0, static_cast<int64_t>(v.size()) - 1);
  EXPECT_EQ(v, (std::vector<int32_t>{-2, 1, 3, 5, 5, 8, 9}));
  std::vector<int32_t> part{9, 8, 7, 6, 5};
  // Both bounds are included: indexes 1 to 3 are sorted, and the 9 and the 5 outside them stay.
  QuickSort(part, 1, 3);
  EXPECT_EQ(part, (std::vector<int32_t>{9, 6, 7, 8, 5}));
  List t{"b", "B", "a", "A"};
  QuickSort(t, 0, 3);
  EXPECT_EQ(t, (List{"A", "B", "a", "b"}));
  std::vector<int32_t> big(40000);
  // 7919 and 40000 have no common factor, so each value from 0 to 39999 comes up once, in
  // scattered order.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<int32_t>((i * 7919) % 40000);
  QuickSort(big, 0, 39999);
  EXPECT_TRUE(std::is_sorted(big.begin(), big.end()));
}

}  // namespace
