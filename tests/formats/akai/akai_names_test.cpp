// Akai names: the character set, foreign names made into Akai names, stereo naming, long-name placeholders
// and the zone tests of the program clean-up.
#include "formats/akai/akai_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_records.h"
#include "foundation/folders.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;

namespace {

TEST(AkaiNames, FieldsDecodeAndEncode) {
  ByteBuffer b(12);
  PutAkaiName(b, 0, "a.b_c\xe9");  // lower case folds; "_" and an accented letter become spaces
  EXPECT_EQ(b[0], 11);
  EXPECT_EQ(b[1], 40);
  EXPECT_EQ(b[3], 10);
  EXPECT_EQ(b[5], 10);
  EXPECT_EQ(b[11], 10);
  EXPECT_EQ(GetAkaiName(b, 0), "A.B C");
  // Codes above 40 give no character (the rest moves left); leading spaces stay, trailing ones go.
  ByteBuffer c{10, 11, 41, 12, 200, 13, 10, 10, 10, 10, 10, 10};
  EXPECT_EQ(GetAkaiName(c, 0), " ABC");
  EXPECT_THROW(GetAkaiName(c, 1), Error);
}

struct FilterCase {
  std::string text;
  int64_t length;
  std::string want;
};

TEST(AkaiNames, FilterAkaiNameCases) {
  const FilterCase cases[] = {
      {"piano (l)", 12, "PIANO     -L"},  // stem padded to 10, the suffix at 11-12
      {"ABC*DEF", 5, "ABCD"},             // only the first 5 looked at; the invalid one dropped
      {"ABC*DEF", 10, "ABC DEF"},         // not cut: the invalid one becomes a space
      {"Bass R", 12, "BASS       R"},     // " R" kept as it is, space included
      {"Strings(R)", 12, "STRINGS   -R"},
      {"abcdefghijklmnop", 12, "ABCDEFGHIJKL"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(FilterAkaiName(text, c.length), c.want) << c.text;
    for (char ch : text) EXPECT_FALSE(ch >= 'a' && ch <= 'z') << "caller's text upper-cased: " << text;
  }
}

TEST(AkaiNames, MakeAkaiNameCases) {
  const std::pair<std::string, std::string> cases[] = {
      {"Grand Piano Soft Layer C#3", "GRANDPIANC#3"},  // spaces go, the note name stays
      {"String Section Long-L", "STRING SEC-L"},       // the suffix placed before any space removal
      {"Orchestral Strings Ensemble", "ORCHESTRALST"},
      {"Very Long Bass Sample A-2", "VERYLONGBA-2"},  // "A-2" is a note name, "-2" no stereo suffix
      {"Kick_01.wav", "KICK 01.WAV"},
      {"Cello Pizz (R)", "CELLO PIZZ-R"},
      {"Drum\x7fL", "DRUM      -L"},  // code 127 before the last character
      {"x", "X"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(MakeAkaiName(in), want) << in;
}

TEST(AkaiNames, StereoSuffixesAndPartners) {
  std::string v = "VIOLIN-R";
  PadAkaiStereoName(v);
  EXPECT_EQ(v, "VIOLIN    -R");
  std::string full = "ABCDEFGHIJ-L";
  PadAkaiStereoName(full);
  EXPECT_EQ(full, "ABCDEFGHIJ-L");
  std::string mono = "VIOLIN";
  PadAkaiStereoName(mono);
  EXPECT_EQ(mono, "VIOLIN");

  EXPECT_TRUE(HasAkaiStereoSuffix("PAD L"));
  EXPECT_FALSE(HasAkaiStereoSuffix("PAD-X"));
  EXPECT_EQ(GetAkaiPartnerSuffix("PAD       -L", "PAD       -R"), "-R");
  EXPECT_EQ(GetAkaiPartnerSuffix("PAD        R", "PAD        L"), " L");
  EXPECT_EQ(GetAkaiPartnerSuffix("PAD       -L", "PAD        R"), "");
  EXPECT_TRUE(IsAkaiStereoPartner("PAD       -L", "PAD       -R"));
  EXPECT_FALSE(IsAkaiStereoPartner("PAD       -L", "PAX       -R"));

  EXPECT_EQ(GetNoteNameSuffixLength("PIANOC#3"), 3);
  EXPECT_EQ(GetNoteNameSuffixLength("BASSA-2"), 3);
  EXPECT_EQ(GetNoteNameSuffixLength("G9"), 2);
  EXPECT_EQ(GetNoteNameSuffixLength("PIANO"), 0);

  int64_t at = -1;
  EXPECT_TRUE(FindStringInArray({"a", "B", "B"}, "B", at));
  EXPECT_EQ(at, 1);
  EXPECT_FALSE(FindStringInArray({"a", ""}, "", at));
  EXPECT_FALSE(FindStringInArray({"a"}, "A", at));
}

TEST(AkaiNames, NamesFromBytesAreNumberedUntilUnique) {
  UsedNames used;
  const ByteBuffer raw = ByteBuffer::FromString(std::string("strings_1\0zz", 12));
  EXPECT_EQ(MakeAkaiNameFromBytes(raw, 0, 0, used), "STRINGS 1");
  EXPECT_EQ(MakeAkaiNameFromBytes(raw, 0, 0, used), "STRINGS 1  1");
  EXPECT_EQ(MakeAkaiNameFromBytes(raw, 0, 'L', used), "STRINGS 1 -L");
  EXPECT_EQ(used.size(), 3u);
}

TEST(AkaiNames, NameTablesAreSearchedUpToTheirEndMark) {
  SampleNameTable a(3, 2), b(2, 2);
  a.Set(0, 1, "KICK");
  a.Set(1, 1, std::string(kAkaiNameTableEnd));
  a.Set(2, 1, "HIDDEN");
  b.Set(1, 1, "PAD");
  size_t t = 9, r = 9;
  EXPECT_TRUE(FindAkaiNameInTables({&a, &b}, "PAD       -L", t, r));  // found without its suffix
  EXPECT_EQ(t, 1u);
  EXPECT_EQ(r, 1u);
  EXPECT_FALSE(FindAkaiNameInTables({&a, &b}, "HIDDEN", t, r));
}

TEST(AkaiNames, LongNamePlaceholdersAreUniqueAndResolve) {
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  testsupport::ScopedHome home;
  UsedNames used;
  const std::string a = MakeAkaiTempName("A very long sample name of the first program", 232, 0, used);
  const std::string b = MakeAkaiTempName("A very long sample name of the second program", 232, 'L', used);
  EXPECT_TRUE(IsAkaiTempName(a));
  EXPECT_NE(a, b);  // never the same placeholder twice in a run
  EXPECT_TRUE(b.ends_with("-L"));
  EXPECT_LE(b.size(), 12u);
  std::string ra = a, rb = b;
  ResolveAkaiTempName(asker, ra);
  ResolveAkaiTempName(asker, rb);
  EXPECT_EQ(ra, "A very long sample name of the first program");
  EXPECT_EQ(rb, "A very long sample name of the second program");
  // The files live in the private temporary folder.
  EXPECT_TRUE(std::filesystem::exists(GetTempFolder() + a + ".tmp"));

  // Missing file, or a name that only looks like a placeholder: unchanged.
  std::string missing = "#V#X#Q#999";
  ResolveAkaiTempName(asker, missing);
  EXPECT_EQ(missing, "#V#X#Q#999");
  std::string escape = "+V+X+Q+/../x";
  ResolveAkaiTempName(asker, escape);
  EXPECT_EQ(escape, "+V+X+Q+/../x");

  // Other targets get a plain Akai name, numbered in the used list.
  EXPECT_EQ(MakeAkaiTempName("Soft Pad", 207, 'R', used), "SOFT PAD  -R");
  EXPECT_EQ(MakeAkaiTempName("Soft Pad", 207, 'R', used), "SOFT PAD 1-R");
}

// An S3000 volume image with one program whose keygroups name the given zone samples.
ByteBuffer ProgramImage(const std::vector<std::vector<std::string>>& keygroups) {
  ByteBuffer img(16384 + 192 * (keygroups.size() + 1));
  int32_t mark = 0;
  PutAkaiDirEntry(img, 0, "PROG", kTypeS3000Program, 192 * (keygroups.size() + 1), 16384, mark);
  const int64_t p = 16384;
  img[p] = 1;
  PutAkaiName(img, p + 3, "PROG");
  img[p + 42] = static_cast<uint8_t>(keygroups.size());
  for (size_t k = 0; k < keygroups.size(); ++k) {
    const int64_t kg = p + 192 * static_cast<int64_t>(k + 1);
    img[kg] = 2;
    for (int z = 0; z < 4; ++z)
      PutAkaiName(img, kg + 34 + 24 * z, z < static_cast<int>(keygroups[k].size()) ? keygroups[k][z] : "");
  }
  return img;
}

TEST(AkaiNames, StereoPairTogether) {
  const std::string left = "PAD       -L", right = "PAD       -R";
  EXPECT_FALSE(AkaiStereoPairTogether(ProgramImage({{left, right}}), "PAD-L", 12240));  // not 12 characters
  EXPECT_TRUE(AkaiStereoPairTogether(ProgramImage({{left, right}}), left, 12240));
  EXPECT_TRUE(AkaiStereoPairTogether(ProgramImage({{"KICK"}, {right, left}, {left}}), left, 12240));
  EXPECT_FALSE(AkaiStereoPairTogether(ProgramImage({{"KICK"}, {left}, {right}}), left, 12240));
  EXPECT_TRUE(AkaiStereoPairTogether(ProgramImage({{"KICK"}}), left, 12240));  // neither side used
}

TEST(AkaiNames, KeygroupZonesPair) {
  // Keygroups 1 and 2 with the same two used zones and two empty ones pair (an empty zone takes an
  // untaken empty zone); keygroup 3 differs in a zone sample.
  ByteBuffer img = ProgramImage({{"A", "B"}, {"B", "A"}, {"A", "C"}});
  const int64_t k1 = 16384 + 192, k2 = 16384 + 384, k3 = 16384 + 576;
  EXPECT_TRUE(AkaiZoneHasSample(img, k1, 34, 1, 24, 0));
  EXPECT_FALSE(AkaiZoneHasSample(img, k1, 34, 2, 24, 0));
  EXPECT_TRUE(PairAkaiKeygroupZones(img, k1, k2, 0, 34, 24));
  EXPECT_FALSE(PairAkaiKeygroupZones(img, k1, k3, 0, 34, 24));
  // A difference in the per-zone bytes outside the zone record breaks the match.
  img[k2 + 140 + 2 * 1] = 5;  // velocity to start of k2's zone 1 ("A")
  EXPECT_FALSE(AkaiZonesMatch(img, k1, k2, 0, 1, 0, 34, 24));
  EXPECT_FALSE(PairAkaiKeygroupZones(img, k1, k2, 0, 34, 24));
  // Format 232 compares whole zone chunks and tests byte 9 for a sample.
  ByteBuffer akp(64);
  akp[9] = 1;
  akp[32 + 9] = 1;
  EXPECT_TRUE(AkaiZonesMatch(akp, 0, 32, 0, 0, 232, 0, 16));
  akp[32 + 3] = 7;
  EXPECT_FALSE(AkaiZonesMatch(akp, 0, 32, 0, 0, 232, 0, 16));
}

}  // namespace
