// The file-type code space: the extension table, display names and tree pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cctype>
#include <set>

#include "foundation/error.h"
#include "foundation/filetype_sets.h"
#include "foundation/format_table.h"
#include "foundation/filetypes.h"
#include "foundation/typenames.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

// The codes whose extension entry is empty, as ranges.
const std::vector<std::pair<int, int>> kEmptyRanges = {
    {226, 226}, {241, 249}, {254, 255}, {260, 262}, {283, 283}, {289, 290}, {293, 298}, {301, 302},
    {304, 304}, {307, 308}, {310, 330}, {334, 342}, {347, 347}, {351, 355}, {358, 363}, {367, 371}};

// Both ends of a range are included, so {226, 226} is a single code. Codes outside 192..376 also
// give false, so the answer means something only for codes inside the table.
bool IsEmptyCode(int code) {
  return std::any_of(kEmptyRanges.begin(), kEmptyRanges.end(),
                     [&](auto r) { return code >= r.first && code <= r.second; });
}

}  // namespace

// The table has one slot per code from 192 to 376, which makes 185. The ranges above cover 76 of
// them, which leaves the 109 non-empty entries counted at the end; giving an empty code an
// extension means changing both the ranges and that count.
TEST(FileTypeTable, ShapeAndEmptyEntries) {
  const auto& t = GetFileTypeTable();
  ASSERT_EQ(t.size(), 185u);
  // Comparing addresses shows that a second call hands back the same table and not an equal copy.
  EXPECT_EQ(&t, &GetFileTypeTable());  // built once
  int nonEmpty = 0;
  for (int code = 192; code <= 376; ++code) {
    // The slot is the code minus 192: code 192 is slot 0 and code 376 is slot 184.
    const std::string& e = t[static_cast<size_t>(code - 192)];
    // The check works both ways: an entry missing outside the ranges fails, and so does one that
    // turns up inside them.
    EXPECT_EQ(e.empty(), IsEmptyCode(code)) << code;
    if (e.empty()) continue;
    ++nonEmpty;
    EXPECT_EQ(e[0], '.') << code;
    if (code != ft::kTritonInstrument) {  // ".ksQ"
      // The lambda builds a lower-case copy, so an entry passes only if it has no capitals. The
      // Triton entry is exempt because its capital Q is part of the expected table.
      EXPECT_EQ(e, [&] { std::string l = e; for (char& c : l) c = static_cast<char>(std::tolower(c)); return l; }())
          << code;
    }
  }
  EXPECT_EQ(nonEmpty, 109);
}

TEST(FileTypeTable, ExtensionOfCode) {
  // 191 and 377 lie just outside the table and -5 far below it, while 226 is inside but has an
  // empty entry. All four give an empty string and no error.
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {191, ""}, {377, ""}, {226, ""}, {-5, ""}, {215, ".ksQ"}, {366, ".aiff"}, {305, ".svd"},
      {192, ".efe"}, {198, ".wav"}, {204, ".seermusic"}, {350, ".mp3"}, {376, ".w7v"}, {356, ".wusiksnd"}};
  for (const auto& [code, ext] : cases) EXPECT_EQ(FileTypeExtension(code), ext) << code;
}

// Extensions do not map back to a single code: 305 also has ".svd", yet the lookup answers 237,
// the lower one. The result 0 means not found, which covers the empty string, although many table
// entries are empty, and "wav" without its dot.
TEST(FileTypeTable, LookupTakesFirstOfDuplicatesAndIgnoresCase) {
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {".fxp", 251}, {".svd", 237}, {".ins", 196}, {".sd", 218}, {".ksq", 215}, {".KSQ", 215},
      {".WAV", 198}, {".aiff", 366}, {".SeerMusic", 204}, {"", 0}, {".xyz", 0}, {"wav", 0}};
  for (const auto& [ext, code] : cases) EXPECT_EQ(FileTypeForExtension(ext), code) << ext;
}

TEST(FileTypeTable, GeneratedTablesAndPicturesMatchTheirSources) {
  const fs::path root = VELUNOR_SOURCE_DIR;
  // The README's table and the pictures are kept in the repository, the tables in the build.
  const std::string tables = (fs::path(VELUNOR_GENERATED_DIR) / "foundation").string();
  // The first two runs use the same script: without --out it checks what the repository keeps,
  // with --out the tables in the build folder.
  const std::vector<std::vector<std::string>> checks = {{"tools/gen/gen_filetypes.py", "--check"},
                                                        {"tools/gen/gen_filetypes.py", "--check", "--out", tables},
                                                        {"tools/gen/gen_icons.py", "--check"}};
  // The arguments are taken by value because the loop rewrites them: the script path is made
  // absolute, then "python3" goes in front. After that args[1] is the script, which the failure
  // message relies on.
  for (std::vector<std::string> args : checks) {
    args[0] = (root / args[0]).string();
    args.insert(args.begin(), "python3");
    auto r = testsupport::Run(args);
    EXPECT_EQ(r.exitCode, 0) << args[1] << " " << args.back() << ": " << r.out << r.err;
  }
}

TEST(FileTypeNames, SpotRowsAndEmptyNames) {
  // Names need not be unique: 264 and 265 share one, as do 192 and 197. A code may have a name
  // without an extension, as 241 does, and codes without a name give an empty string, inside the
  // table (226) or outside it (377, -1).
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {2, "Ensoniq EPS/ASR Directory"}, {10, "Akai S-1000/3000 Device"}, {198, ".WAV File"},
      {199, "AIFF File"}, {241, "Kurweil Program"}, {245, "Kurweil Sample"}, {305, "Roland Fantom"},
      {355, "WusikStation Bank"}, {376, "Yamaha Motif ES All Voices"}, {264, "Roland S-50/550 Image"},
      {265, "Roland S-50/550 Image"}, {192, "Ensoniq EPS/ASR (.efe, .efa)"},
      {197, "Ensoniq EPS/ASR (.efe, .efa)"}, {226, ""}, {254, ""}, {347, ""}, {0, ""}, {38, ""}, {39, ""},
      {377, ""}, {-1, ""}};
  for (const auto& [code, name] : cases) EXPECT_EQ(FileTypeName(code), name) << code;
}

TEST(FileTypeIcons, SharedAndDefaultPictures) {
  // Codes far outside the table, such as -7 and 100000, fall back to picture 19, but 0 and 254
  // give 1. Neighbours can differ too: 322 has picture 142 while 321 has 1.
  const std::vector<std::pair<int32_t, int16_t>> cases = {
      {215, 23}, {331, 23}, {305, 142}, {322, 142}, {325, 142}, {318, 1}, {321, 1}, {254, 1}, {0, 1},
      {335, 19}, {354, 19}, {-7, 19}, {100000, 19}, {377, 19}, {201, 107}, {259, 107}, {223, 106},
      {274, 106}, {279, 138}, {376, 138}, {300, 143}, {343, 143}, {344, 143}, {271, 132}, {334, 132},
      {375, 132}, {203, 20}, {204, 20}, {192, 21}, {194, 21}, {297, 165}, {36, 31}, {200, 31}};
  for (const auto& [code, pos] : cases) EXPECT_EQ(GetFileTypeIconIndex(code), pos) << code;
}

// The list keeps pictures of its own, apart from the tree's: drive kinds, the objects of sampler media.
TEST(FileTypeIcons, ListPicturesDifferFromTheTreeWhereTheListSaysSo) {
  // Here 0 is the answer for codes such as -1 and 377, unlike the tree, which gives 19 for both.
  // Code 325 shows a split as well: 144 in the list, 142 in the tree.
  const std::vector<std::pair<int32_t, int16_t>> cases = {
      {2, 7},    {3, 4},    {4, 141},  {5, 6},     {16, 88},   {33, 28}, {42, 38},  {52, 38},
      {202, 18}, {264, 42}, {325, 144}, {340, 1},  {352, 154}, {360, 157}, {211, 0}, {0, 0},
      {328, 0},  {-1, 0},   {377, 0},   {165, 0}};
  for (const auto& [code, pos] : cases) EXPECT_EQ(GetFileTypeListIconIndex(code), pos) << code;
  EXPECT_EQ(GetFileTypeIconIndex(264), 92);  // the tree's picture of the same code
}

// Every named code has a picture, and every picture position has a readable 16 x 16 PNG in data/icons.
TEST(FileTypeIcons, EveryNamedCodeHasNameAndPicture) {
  const auto positions = FileTypeIconPositions();
  const std::set<int16_t> known(positions.begin(), positions.end());
  int named = 0;
  // The scan runs past both ends of the named codes, so a stray name just outside them would raise
  // the count. Adding or removing a named type changes the 177 expected below.
  for (int32_t code = -10; code <= 400; ++code) {
    if (FileTypeName(code).empty()) continue;
    ++named;
    const int16_t pos = GetFileTypeIconIndex(code);
    // Positions start at 1 here, and the position must also be among those listed, because the
    // loop below looks for picture files for the listed ones only.
    EXPECT_GE(pos, 1) << code;
    EXPECT_TRUE(known.count(pos)) << code;
  }
  EXPECT_EQ(named, 177);

  const fs::path icons = fs::path(VELUNOR_SOURCE_DIR) / "data" / "icons";
  for (int16_t pos : positions) {
    const fs::path file = icons / IconFileName(pos);
    ASSERT_TRUE(fs::exists(file)) << file;
    const auto bytes = testsupport::ReadBytes(file);
    // A PNG starts with an 8-byte signature and a 25-byte IHDR chunk: length, type, 13 bytes of
    // data and a checksum. The size is asserted first because the checks below index into those 33
    // bytes.
    ASSERT_GE(bytes.size(), 33u) << file;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "\x89PNG\r\n\x1a\n") << file;
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR") << file;
    // IHDR data begins at byte 16 with a four-byte width, so its low byte is 19; the height
    // follows and ends at byte 23.
    EXPECT_EQ(bytes[19], 16) << file;  // width (big-endian, low byte)
    EXPECT_EQ(bytes[23], 16) << file;  // height
  }
  // The number is padded to three digits, so 19 becomes 019.
  EXPECT_EQ(IconFileName(19), "icon_019.png");
}

// The reverse lookup works over the older list: its own spellings give their codes, today's spellings of
// those codes are not in it, and names shared by several codes give the lowest.
TEST(FileTypeNames, ReverseLookupOverTheOlderList) {
  EXPECT_EQ(OldFileTypeNameCount(), 112u);
  // Matching is exact: "soundfont" and "SoundFont " with a trailing space both give 0, the value
  // for an unknown name. The name shared by 192 and 197 gives 192.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"E-mu ESi Bank", 40}, {"E-mu ESi Preset", 41}, {"E-mu ESi Sample", 42}, {"AKAI .AK1 File", 208},
      {"AKAI .AK3 File", 207}, {"MESA Program (.s3p)", 223}, {"DS-404 Program", 284},
      {"Terratec Program", 286}, {"MOTU MachFive Program", 292}, {"NI Kontakt Group", 301},
      {"Korg Triton Bank", 331}, {"SoundFont", 206}, {"Emagic EXS-24 Instrument", 225},
      {"Akai MESA Program", 224}, {"Ensoniq EPS/ASR (.efe, .efa)", 192}, {"Ensoniq EPS/ASR Directory", 2},
      {"Akai S3000 Program", 34}, {"Kontakt Instrument", 271},
      // Today's names of the renamed codes, a newer code, a near miss and the empty name.
      {"E-mu E3/ESi Bank", 0}, {"Akai Image (.ak1, .ak3)", 0}, {"MOTU MachFive", 0}, {"Roland Fantom", 0},
      {"soundfont", 0}, {"SoundFont ", 0}, {"", 0}};
  for (const auto& [name, code] : cases) EXPECT_EQ(FileTypeCodeFromName(name), code) << name;
}

// The names of the codes: the generated constants carry the codes the tables use.
TEST(FileTypeNames, ConstantsNameTheirCodes) {
  // These two lines are checked when the test is compiled, so a changed code stops the build
  // before any test runs. The second shows that two names may stand for one code.
  static_assert(ft::kWav == 198 && ft::kGig == 202 && ft::kFantom == 305 && ft::kAiffLong == 366);
  static_assert(ft::kRemovableDrive == ft::kAkaiFamily && ft::kFantomCardNode == ft::kKurzweilFolder);
  EXPECT_EQ(FileTypeExtension(ft::kKurzweilK25), ".k25");
  EXPECT_EQ(FileTypeExtension(ft::kFusionSample), ".afs");
  EXPECT_EQ(FileTypeName(ft::kEnsoniqEpsFile), "Ensoniq EPS/ASR File");
  EXPECT_EQ(FileTypeName(ft::kAkaiMpcPartition), "Akai MPC Partition");
}

// Sets keep the order of their file, spell ranges out, and compare extensions without regard to case.
TEST(FileTypeSets, MembersInFileOrderAndLookups) {
  const auto kurzweil = SetMembers(TypeSet::kKurzweil);
  EXPECT_EQ(std::vector<int32_t>(kurzweil.begin(), kurzweil.end()), (std::vector<int32_t>{212, 213, 214}));
  // 347 stands between 305 and 318, which shows that members are not sorted by code. Callers that
  // walk a set get this order.
  const auto fantom = SetMembers(TypeSet::kFantom);
  EXPECT_EQ(std::vector<int32_t>(fantom.begin(), fantom.end()),
            (std::vector<int32_t>{305, 347, 318, 319, 320, 321, 322, 323, 324, 325}));
  const auto samples = SetExtensions(TypeSet::kListingSamples);
  ASSERT_EQ(samples.size(), 9u);
  EXPECT_EQ(samples.front(), ".wav");
  EXPECT_EQ(samples.back(), ".afs");
  // Codes and extensions are separate lists of a set, and either may be empty: the Kurzweil set
  // has codes but no extensions, and the listing set has no codes.
  EXPECT_TRUE(SetExtensions(TypeSet::kKurzweil).empty());
  EXPECT_TRUE(SetMembers(TypeSet::kListing).empty());

  EXPECT_TRUE(InSet(ft::kKurzweilK26, TypeSet::kKurzweil));
  // The Kurzweil set ends at 214, so this tries 215, the first code past it.
  EXPECT_FALSE(InSet(ft::kKurzweilK26 + 1, TypeSet::kKurzweil));
  // The extension lookup gives 0 for an unknown extension, and that value must not count as a
  // member.
  EXPECT_FALSE(InSet(0, TypeSet::kListing));
  EXPECT_TRUE(InSet(".AIFC", TypeSet::kSample));
  EXPECT_TRUE(InSet(".Ebl", TypeSet::kSample));
  // Extensions are compared whole: ".ai" is the start of ".aifc", which is in the set, but is not
  // a member itself.
  EXPECT_FALSE(InSet(".ai", TypeSet::kSample));
  EXPECT_FALSE(InSet("", TypeSet::kSample));
  EXPECT_FALSE(InSet(".wav", TypeSet::kTreeExcluded));
}

// The generator refuses sources that would give a wrong table, naming the line.
TEST(FileTypeTable, GeneratorRefusesBadSources) {
  const fs::path root = VELUNOR_SOURCE_DIR;
  const fs::path real = root / "tools" / "gen" / "filetypes";
  struct Case {
    const char* what;
    const char* file;   // relative to the sources folder
    const char* text;   // appended to a copy of the real file
    const char* error;  // part of the message
  };
  // A row in types.tsv has 11 tab-separated fields, with "-" for an empty one. Apart from the row
  // that tests the field count, the rows for that file keep all 11, so that the intended rule
  // refuses them and not the count.
  const Case cases[] = {
      {"a name used twice", "types.tsv", "999\tkWav\t-\t-\t-\tother\t-\t-\t-\t-\t-\n", "kWav given twice"},
      {"a code named twice", "types.tsv", "198\tkWave\t-\t-\t-\tother\t-\t-\t-\t-\t-\n",
       "code 198 given twice"},
      {"not a k-name", "types.tsv", "998\twave\t-\t-\t-\tother\t-\t-\t-\t-\t-\n", "is not a k-name"},
      {"an unknown member", "sets/identify.tsv", "odd\tkNoSuchType\n", "kNoSuchType is not a name"},
      {"an empty range", "sets/identify.tsv", "odd\t313..310\n", "empty range"},
      {"an extension without its dot", "sets/identify.tsv", "odd\t\"wav\"\n", "lacks its dot"},
      {"a token of another file", "sets/dispatch.tsv", "kurzweil\tkWav\n", "set kurzweil is defined in sets/"},
      {"an unreadable member", "sets/identify.tsv", "odd\tkWav; kGig\n", "cannot read"},
      {"a code without facts", "types.tsv", "998\tkTrialType\t-\t-\t-\t-\t-\t-\t-\t-\t-\n",
       "code 998 has names but no kind"},
      {"an unknown kind", "types.tsv", "999\tkTrialType\t-\t-\tpc\tthing\t-\t-\t-\t-\t-\n", "kind 'thing'"},
      {"an unknown capability", "types.tsv", "999\tkTrialType\t-\t-\tpc\tother\trq\t-\t-\t-\t-\n",
       "capabilities 'rq'"},
      {"a row short of its fields", "types.tsv", "999\tkTrialType\t-\t-\tpc\tother\t-\t-\n",
       "expected 11 tab-separated fields"},
      {"a row's extension without its dot", "types.tsv", "371\tkTrialType\t-\twav\tpc\tother\t-\t-\t-\t-\t-\n",
       "extension 'wav' lacks its dot"},
      {"an extension outside the extension table", "types.tsv",
       "999\tkTrialType\t-\t.trl\tpc\tother\t-\t-\t-\t-\t-\n", "outside 192..376"},
      {"a picture that is not a number", "types.tsv",
       "999\tkTrialType\t-\t-\tpc\tother\t-\tx1\t-\t-\t-\n", "tree picture 'x1' is not a number"},
      {"facts for a code without a name", "types.tsv", "999\t-\t-\t-\tpc\tother\t-\t5\t-\t-\t-\n",
       "code 999 has facts but no name"},
  };
  // Each case works on a fresh copy of the real sources, so one bad line cannot cause the failure
  // of the next case.
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    fs::copy(real, dir.path() / "src", fs::copy_options::recursive);
    fs::create_directories(dir.path() / "out");
    // The stream is a temporary that closes at the end of this statement, so the appended text is
    // on disk before the generator starts.
    std::ofstream(dir.path() / "src" / c.file, std::ios::app) << c.text;
    auto r = testsupport::Run({"python3", (root / "tools/gen/gen_filetypes.py").string(), "--src",
                               (dir.path() / "src").string(), "--out", (dir.path() / "out").string()});
    EXPECT_NE(r.exitCode, 0) << c.what;
    // The message may arrive on either output stream, so both are searched together.
    EXPECT_NE((r.out + r.err).find(c.error), std::string::npos) << c.what << ": " << r.out << r.err;
    // A refused source must leave no header behind, or a build could pick up a table from bad
    // input.
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "filetype_codes.h")) << c.what;
  }

  // A code with a display name but no ft:: name is refused too.
  testsupport::TempDir dir;
  fs::copy(real, dir.path() / "src", fs::copy_options::recursive);
  std::ofstream(dir.path() / "src" / "types.tsv", std::ios::app)
      << "377\t-\tNew Kind\t-\t-\t-\t-\t-\t-\t-\t-\n";
  // This run uses --check and no output folder, so the refusal has to come without writing tables.
  // The message must mention 377.
  auto r = testsupport::Run({"python3", (root / "tools/gen/gen_filetypes.py").string(), "--check", "--src",
                             (dir.path() / "src").string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE((r.out + r.err).find("377"), std::string::npos) << r.out << r.err;
}

// One row of the types file reaches every generated table: rows are put in code order wherever they stand,
// a second name is the same code, and neighbouring codes that share a picture make one range even when one
// of them has no name.
TEST(FileTypeTable, GeneratorTakesANewTypeFromOneRow) {
  const fs::path root = VELUNOR_SOURCE_DIR;
  testsupport::TempDir dir;
  fs::copy(root / "tools" / "gen" / "filetypes", dir.path() / "src", fs::copy_options::recursive);
  fs::create_directories(dir.path() / "out");
  // The rows are appended at the end of the file with 371 before 370, though 372 already stands
  // further up. The output must still be in code order. Row 370 has only a tree picture, the same
  // 23 that 371 uses.
  std::ofstream(dir.path() / "src" / "types.tsv", std::ios::app)
      << "371\tkTrialType,kTrialRole\tTrial File\t.trl\tpc\tsample\trs\t23\t4\tExtractTrial\ta trial kind\n"
      << "370\t-\t-\t-\t-\t-\t-\t23\t-\t-\t-\n";
  auto r = testsupport::Run({"python3", (root / "tools/gen/gen_filetypes.py").string(), "--src",
                             (dir.path() / "src").string(), "--out", (dir.path() / "out").string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The files are read when the lambda is called, so it may be used only after the generator has
  // succeeded.
  auto text = [&](const char* name) {
    const auto bytes = testsupport::ReadBytes(dir.path() / "out" / name);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string codes = text("filetype_codes.h");
  const std::string info = text("filetype_info.inc");
  // Several fragments run on into the entry for 372, which proves the place of the new row as well
  // as its text. The capabilities "rs" must come out as kCapRead|kCapSource. The tree pictures
  // merge into {370, 371, 23}, but the list range starts at 371 because 370 has no list picture.
  const std::pair<const std::string*, std::string> expected[] = {
      {&codes, "inline constexpr int32_t kTrialType = 371;  // a trial kind\n"
               "inline constexpr int32_t kTrialRole = 371;\n"
               "inline constexpr int32_t kFusionProgram = 372;"},
      {&info, "{371, \"kTrialType\", \"Trial File\", \".trl\", \"pc\", TypeKind::kSample, 23, "
              "kCapRead|kCapSource, \"ExtractTrial\"},\n{372, \"kFusionProgram\""},
      {&info, "/* 370 */ \"\",\n/* 371 */ \".trl\",\n/* 372 */ \".afi\",\n"},
      {&info, "{371, \"Trial File\"},\n{372, \"Alesis Fusion Program\"},\n"},
      {&info, "{370, 371, 23},\n"},  // the tree's pictures
      {&info, "{371, 371, 4},\n"},   // the list's
  };
  for (const auto& [file, part] : expected) EXPECT_NE(file->find(part), std::string::npos) << part;
  EXPECT_EQ(info.find("{370, \""), std::string::npos);  // a code without a name has no description
}

// The format table agrees with the older lookups for every code and every extension, case ignored.
TEST(FormatTable, AgreesWithTheExtensionNameAndPictureLookups) {
  for (int32_t code = -10; code <= 400; ++code) {
    const FileTypeInfo* info = FindFileType(code);
    // A code without a row must have neither name nor extension in the older lookups. Its picture
    // is not compared, because the picture lookup answers with a default even for unknown codes.
    if (!info) {
      EXPECT_EQ(FileTypeName(code), "") << code;
      EXPECT_EQ(FileTypeExtension(code), "") << code;
      continue;
    }
    EXPECT_EQ(info->code, code);
    EXPECT_EQ(info->name, FileTypeName(code)) << code;
    EXPECT_EQ(info->extension, FileTypeExtension(code)) << code;
    EXPECT_EQ(info->icon, GetFileTypeIconIndex(code)) << code;
  }
  for (const std::string& ext : GetFileTypeTable()) {
    if (ext.empty()) continue;
    std::string upper = ext;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& e : {ext, upper}) {
      const FileTypeInfo* info = FindFileTypeByExtension(e);
      ASSERT_NE(info, nullptr) << e;
      // Where codes share an extension, both lookups must settle on the same one, and the
      // upper-case spelling must not change the choice.
      EXPECT_EQ(info->code, FileTypeForExtension(e)) << e;
    }
  }
  EXPECT_EQ(FindFileTypeByExtension(".svd")->code, ft::kXv5080);  // not the Fantom's 305
  // Many codes have an empty extension, yet an empty search must match none of them.
  EXPECT_EQ(FindFileTypeByExtension(""), nullptr);
  EXPECT_EQ(FindFileTypeByExtension(".xyz"), nullptr);
  EXPECT_EQ(FindFileType(ft::kGig)->constName, "kGig");
  EXPECT_EQ(FindFileType(ft::kGig)->family, "giga");
  EXPECT_EQ(FindFileType(ft::kWav)->kind, TypeKind::kSample);
  EXPECT_EQ(FindFileType(ft::kGig)->extractRoutine, "ExtractGigaSamples");
  EXPECT_TRUE(Has(ft::kGig, kCapExtract));
  EXPECT_TRUE(Has(ft::kFantom, kCapTarget));
  EXPECT_FALSE(Has(ft::kXv5080Partials, kCapExtract));
  // Asking for a capability of an unknown code gives false, so callers need not look the code up
  // first.
  EXPECT_FALSE(Has(-1, kCapRead));
  // AllFileTypes is expected in ascending code order, and a new row must not break that.
  EXPECT_TRUE(std::is_sorted(AllFileTypes().begin(), AllFileTypes().end(),
                             [](const FileTypeInfo& a, const FileTypeInfo& b) { return a.code < b.code; }));
}

// A type a test adds is found by every lookup for the life of its guard, and only then.
TEST(FormatTable, TestTypeIsFoundWhileRegistered) {
  // 900 lies outside the generated codes, so the trial row cannot hide a real type.
  constexpr int32_t kTrial = 900;
  {
    std::string ext = ".vzt";  // the table keeps its own copy
    FileTypeInfo row;
    row.code = kTrial;
    row.name = "Trial Zones";
    row.extension = ext;
    row.family = "trial";
    row.kind = TypeKind::kInstrument;
    row.caps = kCapRead | kCapSource;
    // The row is registered for as long as this guard lives, so it must be held in a named
    // variable; a discarded result would end the registration at once.
    ScopedFileType guard = RegisterFileTypeForTest(row);
    // Changing the source string after registering would spoil the lookups below if the table
    // still referred to it.
    ext = "changed";
    EXPECT_EQ(FileTypeForExtension(".VZT"), kTrial);
    EXPECT_EQ(FileTypeExtension(kTrial), ".vzt");
    EXPECT_EQ(FileTypeName(kTrial), "Trial Zones");
    EXPECT_EQ(FindFileTypeByExtension(".vzt")->family, "trial");
    EXPECT_TRUE(Has(kTrial, kCapSource));
    // Registering the same row again is refused, and so is the row once it carries the code of a
    // built-in type. The lookups after the block show that neither attempt left anything behind.
    EXPECT_THROW((void)RegisterFileTypeForTest(row), Error);
    row.code = ft::kGig;
    EXPECT_THROW((void)RegisterFileTypeForTest(row), Error);
  }
  // The guard is gone here, so the lookups return to their not-found answers: null, 0 and an empty
  // name.
  EXPECT_EQ(FindFileType(kTrial), nullptr);
  EXPECT_EQ(FileTypeForExtension(".vzt"), 0);
  EXPECT_EQ(FileTypeName(kTrial), "");
}

// Entry points keyed by code: one per code, removed with their scope.
TEST(FormatTable, RegistriesRefuseASecondEntryAndForgetScopedOnes) {
  TypeRegistry<int> r("trial entry");
  r.Add(7, 1);
  // The refused second entry must not replace the first, so code 7 still holds 1 afterwards.
  EXPECT_THROW(r.Add(7, 2), Error);
  EXPECT_EQ(*r.Find(7), 1);
  {
    TypeRegistry<int>::Scoped s(r, 3, 30);
    // Codes come back in ascending order and not in the order of adding: 7 went in before 3.
    EXPECT_EQ(r.Codes(), (std::vector<int32_t>{3, 7}));
    // A scoped entry whose code is taken throws, and it must not remove the entry of the scope
    // that holds the code. The value 30 is still there on the next line.
    EXPECT_THROW(TypeRegistry<int>::Scoped(r, 3, 31), Error);
    EXPECT_EQ(*r.Find(3), 30);
  }
  EXPECT_EQ(r.Find(3), nullptr);
  EXPECT_EQ(r.Codes(), (std::vector<int32_t>{7}));

  // This registry is shared by the whole program, so the test compares its size before and after
  // and does not expect a fixed number.
  const size_t before = ItemListers().Codes().size();
  {
    TypeRegistry<ItemLister>::Scoped s(ItemListers(), 901, [](const std::string&) {
      return std::vector<ItemRow>{{"ONE", ft::kWav, 10, 0}};
    });
    // The null check has to stop the test, because the next line calls through the pointer.
    ASSERT_NE(FindItemLister(901), nullptr);
    EXPECT_EQ((*FindItemLister(901))("x").at(0).name, "ONE");
  }
  EXPECT_EQ(FindItemLister(901), nullptr);
  EXPECT_EQ(ItemListers().Codes().size(), before);
}

// No file type is spelled as a bare number outside the generated tables, in the program, its tools, tests,
// fuzz targets and benchmarks.
TEST(FileTypeTable, NoFileTypeLiteralsOutsideTheTable) {
  const fs::path root = VELUNOR_SOURCE_DIR;
  // The script gets each folder by name, so a new top-level source folder is covered only once it
  // is added here.
  auto r = testsupport::Run({"python3", (root / "tools/check/ft_literals.py").string(), (root / "app").string(),
                             (root / "tools/probe").string(), (root / "tests").string(), (root / "fuzz").string(),
                             (root / "bench").string()});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// The checker finds the sites that name types by number, and leaves comments, strings, other numbers and
// generated files alone.
TEST(FileTypeTable, LiteralCheckerFindsTypeNumbers) {
  testsupport::TempDir dir;
  const fs::path root = VELUNOR_SOURCE_DIR;
  testsupport::WriteText(dir / "a.cpp",
                         "bool F(int type, int target) {\n"
                         "  if (type == 202) return true;          // cmp\n"
                         "  switch (target) { case 237: return 1; }  // case\n"
                         "  return In(type, {198, 199});            // set, two sites\n"
                         "}\n"
                         "// type == 202 in a comment\n"
                         "const char* s = \"type == 202\";\n"
                         "int size = 300; int n = type == 12 ? 1 : 0;\n");
  // The opening comment marks this file as generated, so its comparison with 205, which would
  // count in a.cpp, must go unreported.
  testsupport::WriteText(dir / "b.h", "// Generated by hand for this test\nbool G(int type) { return type == 205; }\n");
  const std::string script = (root / "tools/check/ft_literals.py").string();
  auto r = testsupport::Run({"python3", script, dir.path().string()});
  // The exit code must be exactly 1, so a script that fails to start with another code is not
  // taken for one that found sites.
  EXPECT_EQ(r.exitCode, 1);
  for (const char* site : {"a.cpp:2: cmp 202", "a.cpp:3: case 237", "a.cpp:4: set 198", "a.cpp:4: set 199"})
    EXPECT_NE(r.out.find(site), std::string::npos) << site << "\n" << r.out;
  EXPECT_EQ(r.out.find("a.cpp:6"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("a.cpp:7"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("a.cpp:8"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("b.h"), std::string::npos) << r.out;
}
