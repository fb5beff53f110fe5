// File-type identification: outside-made sample files, byte fixtures written from the content layouts,
// the listing filter and the probe.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"
#include "foundation/format_table.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;
using testsupport::ReadBytes;
using testsupport::Run;
using testsupport::TempDir;
using testsupport::WriteBytes;
namespace fs = std::filesystem;
using namespace std::string_view_literals;

namespace {

// A system file rather than a fixture, so the typing test first asserts that it exists and names
// the package to install.
const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Bytes of a text, padded with zeros to at least n.
std::vector<uint8_t> Bytes(std::string_view text, size_t n = 0) {
  // A plain literal converts to a view that ends at its first zero byte, so callers with zeros
  // inside the text pass an sv literal or a std::string with an explicit length.
  std::vector<uint8_t> b(text.begin(), text.end());
  if (b.size() < n) b.resize(n, 0);
  return b;
}

std::vector<uint8_t> Riff(std::string_view form, size_t n = 64) {
  // 0x38 is 56, the default 64 bytes less the 8 before the form type, which lands at offset 8.
  // Without the explicit length 8 the string would end at its first zero and the form type would
  // move forward.
  return Bytes(std::string("RIFF\x38\0\0\0", 8) + std::string(form), n);
}

// GoogleTest builds a new fixture object for each test, so home and dir are made anew and tests
// can use the same file names again.
class IdentifyTest : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  TempDir dir;

  // The name may hold folders, as "disk/sounds/piano.sou" does; they are made first because
  // writing a file does not create its parents.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    WriteBytes(p, bytes);
    return p.string();
  }
  // A log not yet written reads as empty text, so a search in it fails as an ordinary expectation.
  std::string LogText() { return fs::exists(LogPath()) ? testsupport::ReadText(LogPath()) : std::string(); }
};

// Outside-made files, built once for the suite.
class SampleFiles : public ::testing::Test {
 protected:
  // Needs sox and lame to be installed. The folder is held by a static pointer because suite
  // set-up and tear-down are static and run outside the life of any one fixture object.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const fs::path d = dir_->path();
    // ASSERT_EQ returns without a value on failure, so it has to stand in a function returning
    // void, as this lambda does.
    auto run = [](std::vector<std::string> argv) {
      auto r = testsupport::Run(argv);
      ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
    };
    run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", (d / "t.wav").string(), "synth", "0.2", "sine", "440"});
    run({"sox", (d / "t.wav").string(), (d / "t.aiff").string()});
    run({"sox", (d / "t.wav").string(), (d / "t.aif").string()});
    run({"lame", "--quiet", (d / "t.wav").string(), (d / "t.mp3").string()});
    // Without an extension only the content can give the type; the upper-case copy on the next
    // line checks that the case of an extension does not matter.
    fs::copy_file(d / "t.wav", d / "wavenoext");
    fs::copy_file(d / "t.aiff", d / "LOUD.AIFF");
    auto wav = ReadBytes(d / "t.wav");
    // 21 and 22 bytes lie on either side of the shortest WAVE header that content typing accepts:
    // short21 is typed 0 and short22 is typed 198.
    wav.resize(21);
    WriteBytes(d / "short21", wav);
    auto twelve = ReadBytes(d / "t.wav");
    twelve.resize(22);
    WriteBytes(d / "short22", twelve);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string P(const std::string& name) { return (dir_->path() / name).string(); }
  testsupport::ScopedHome home;
  static TempDir* dir_;
};
TempDir* SampleFiles::dir_ = nullptr;

}  // namespace

TEST_F(SampleFiles, TypesOfOutsideMadeFiles) {
  ASSERT_TRUE(fs::exists(kSoundFont)) << "package timgm6mb-soundfont";
  // A missing file is typed by its extension, so "missing.wav" gives 198, while "missing" and the
  // empty path have nothing to go by and give 0.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {P("t.wav"), 198},     {P("t.aiff"), 199},   {P("t.aif"), 199},  {P("LOUD.AIFF"), 199},
      {P("wavenoext"), 198}, {P("short21"), 0},    {P("short22"), 198}, {kSoundFont, 206},
      {P("t.mp3"), 350},     {P("missing"), 0},    {P("missing.wav"), 198}, {"", 0}};
  for (const auto& [path, code] : cases) EXPECT_EQ(GetFileType(path), code) << path;
  // The extension alone gives 366 here, yet GetFileType gave 199 for the same file above, so the
  // content has the last word when the file can be read.
  EXPECT_EQ(FileTypeFromExtension(P("LOUD.AIFF")), 366);
  EXPECT_EQ(FileTypeFromExtension(P("wavenoext")), 0);
  EXPECT_EQ(FileTypeFromContent(kSoundFont), 206);
  EXPECT_EQ(FileTypeFromContent(P("t.aiff")), 199);
}

TEST_F(SampleFiles, ListingModesKeepAndRejectSampleFiles) {
  struct Row {
    std::string file;
    bool mode1, mode2, mode3;
  };
  const std::vector<Row> rows = {
      {"t.mp3", false, true, true},      {"t.wav", false, true, false},     {"t.aiff", false, true, true},
      {"wavenoext", false, true, false}, {"short21", false, true, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(FilterFiles(P(r.file), 1), r.mode1) << r.file;
    EXPECT_EQ(FilterFiles(P(r.file), 2), r.mode2) << r.file;
    EXPECT_EQ(FilterFiles(P(r.file), 3), r.mode3) << r.file;
  }
  // The sound font is the reverse case: mode 1 keeps it and mode 2, which is for sample files,
  // does not.
  EXPECT_TRUE(FilterFiles(kSoundFont, 1));
  EXPECT_FALSE(FilterFiles(kSoundFont, 2));
}

TEST_F(SampleFiles, ProbePrintsPathCodeAndName) {
  auto r = testsupport::Probe({"filetype", P("t.wav"), P("t.aiff"), P("wavenoext"), P("short21"), kSoundFont,
                               P("t.mp3")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // One line per path, in the order given, with path, code and name parted by tabs. Type 0 has an
  // empty name but keeps its tab, so the short21 line ends in "0", a tab and the line feed.
  const std::string expected = P("t.wav") + "\t198\t.WAV File\n" + P("t.aiff") + "\t199\tAIFF File\n" +
                               P("wavenoext") + "\t198\t.WAV File\n" + P("short21") + "\t0\t\n" +
                               std::string(kSoundFont) + "\t206\tSoundFont\n" + P("t.mp3") + "\t350\tMP3 File\n";
  EXPECT_EQ(r.out, expected);
  // Without a path the command must report failure through its exit code.
  EXPECT_NE(testsupport::Probe({"filetype"}).exitCode, 0);
}

// Files written from the layouts of the content tests, typed by GetFileType.
TEST_F(IdentifyTest, ContentLayouts) {
  // The good headers hold 0x28 as a 32-bit number at offset 4, low byte first in exsLE and high
  // byte first in exsBE. exsWrong differs from exsLE only in having 0x29 there, which is enough to
  // give 0.
  std::vector<uint8_t> exsLE = Bytes("\x01\x01\0\0\x28\0\0\0"sv, 64);
  std::vector<uint8_t> exsBE = Bytes(std::string("\x00\x01\0\0\0\0\0\x28", 8), 64);
  std::vector<uint8_t> exsWrong = Bytes(std::string("\x01\x01\0\0\x29\0\0\0", 8), 64);
  // "CcnK" and 12 zeros put "VsSr" at offset 16. Both marks count when there is no extension:
  // ccnkbare has only the first and gives 0.
  std::vector<uint8_t> fxp = Bytes(std::string("CcnK\0\0\0\0\0\0\0\0\0\0\0\0VsSr", 20), 64);
  // The mark stands at offset 24. With it a .bnk file is 355; without it, or when the file is too
  // short to hold it, 203.
  std::vector<uint8_t> bnk = Bytes(std::string(24, 'x') + "O1Fine", 64);
  struct Row {
    std::string name;
    std::vector<uint8_t> bytes;
    int32_t code;
  };
  // Names without a dot are typed by content alone; the others show how extension and content
  // combine. An .ins file goes by its first bytes: FORM with SCsi, or RIFF, gives 227, a leading
  // CR LF gives 192, and plain text such as "hello" gives 196. plain.fxp gets 251 from its
  // extension although its bytes match nothing. In the form8svx row "\08" is a zero byte followed
  // by the character 8, because 8 is not an octal digit.
  const std::vector<Row> rows = {
      {"sc.ins", Bytes("FORM\0\0\0\0SCsi"sv, 64), 227},
      {"riff.ins", Riff("WAVE"), 227},
      {"eps.ins", Bytes("\r\nanything", 64), 192},
      {"other.ins", Bytes("hello", 64), 196},
      {"wusik.bnk", bnk, 355},
      {"reality.bnk", Bytes("no magic", 64), 203},
      {"short.bnk", Bytes("x"), 203},
      {"halion.fxp", fxp, 251},
      {"plain.fxp", Bytes("plain", 64), 251},
      {"aiff", Bytes("FORM\0\0\0\0AIFF"sv, 64), 199},
      {"scin", Bytes("FORM\0\0\0\0SCin"sv, 64), 227},
      {"form8svx", Bytes("FORM\0\0\0\08SVX"sv, 64), 0},
      {"smp1", Bytes("SMP1", 64), 217},
      {"plug", Bytes("PluG", 64), 291},
      {"ccnk", fxp, 251},
      {"ccnkbare", Bytes("CcnK", 64), 0},
      {"exsle", exsLE, 225},
      {"exsbe", exsBE, 225},
      {"exswrong", exsWrong, 0},
      {"epsfile", Bytes("\r\nFILE: PIANO", 64), 192},
      {"epsdisk", Bytes("\r\nDisk: 1", 64), 194},
      {"epsnone", Bytes("\r\nnothing here", 64), 0},
      {"wave", Riff("WAVE"), 198},
      {"sfbk", Riff("sfbk"), 206},
      {"dls", Riff("DLS "), 202},
      {"art", Riff("ART "), 299},
      {"avi", Riff("AVI "), 0},
      {"folder.d/wavfile", Riff("WAVE"), 198},  // the extension ".d/wavfile" matches nothing
      {"up.KSQ", Bytes("x", 64), 215},
      {"seer.SeerMusic", Bytes("x", 64), 204},
      {"noise.bin", Bytes("RIFF", 64), 0},
  };
  for (const auto& r : rows) EXPECT_EQ(GetFileType(Write(r.name, r.bytes)), r.code) << r.name;
}

TEST_F(IdentifyTest, ContentFilters) {
  std::vector<uint8_t> efeGood(512, 0);
  // Offset 50 decides for .efe and .efa: 3 is kept, 1 is rejected. forty.efe holds only 3s but
  // ends before that offset and is rejected, while the empty file is kept.
  efeGood[50] = 3;
  std::vector<uint8_t> efeBad = efeGood;
  efeBad[50] = 1;
  std::vector<uint8_t> krzOne = Bytes("PRAM", 32);
  // Offset 15 decides for the Kurzweil extensions: 1 is kept and 5 rejected. c.k25 has only the
  // four bytes of "PRAM", so it ends before that offset and is rejected.
  krzOne[15] = 1;
  std::vector<uint8_t> krzFive = krzOne;
  krzFive[15] = 5;
  struct Row {
    std::string name;
    std::vector<uint8_t> bytes;
    bool keep;
    int32_t code;
  };
  // A file can be kept and still have code 0, which leaves its type to GetFileType. The mark in
  // lm4.txt is matched by case, so the capitals in notes.txt do not count. In the .svd rows 6
  // header bytes and 10 zeros put "PRFa" at offset 16, and the four letters after it decide
  // between 305 and 0.
  const std::vector<Row> rows = {
      {"good.efe", efeGood, true, 0},
      {"bad.efa", efeBad, false, 0},
      {"forty.efe", std::vector<uint8_t>(40, 3), false, 0},
      {"empty.efe", {}, true, 0},
      {"a.krz", krzOne, true, 0},
      {"b.k26", krzFive, false, 0},
      {"c.k25", Bytes("PRAM"), false, 0},
      {"s5.out", Bytes("xxxxS5", 64), true, 0},
      {"w.sdk", Bytes("xxxxW-", 64), true, 0},
      {"no.out", Bytes("xxxxQQ", 64), false, 0},
      {"uvi.dat", Bytes("PluG", 64), true, 0},
      {"other.dat", Bytes("DATA", 64), false, 0},
      {"lm4.txt", Bytes("a list of vst samples, one per line"), true, 281},
      {"notes.txt", Bytes("VST Samples, in capitals"), false, 0},
      {"x.ins", Bytes("zz", 64), false, 0},
      {"y.wav", Bytes("anything"), true, 0},
      // Fantom and XV-5080 sets share ".svd": the chunk tags tell them apart.
      {"fans0001.svd", Bytes(std::string("\0\x1eSVD1", 6) + std::string(10, '\0') + "PRFaFANS", 64), true, 305},
      {"xv.svd", Bytes(std::string("\0\x1eSVD1", 6) + std::string(10, '\0') + "PRFaXV88", 64), true, 0},
  };
  for (const auto& r : rows) {
    // Set to 0 for each row, so that a code given to one file cannot pass for the result of the
    // next.
    int32_t code = 0;
    const std::string path = Write(r.name, r.bytes);
    EXPECT_EQ(FilterFileByContent(path, GetExtension(path), code), r.keep) << r.name;
    EXPECT_EQ(code, r.code) << r.name;
  }
  // The filter logs the files it looks into, with a wording of its own for the Kurzweil
  // extensions.
  EXPECT_NE(LogText().find("Filter Files FileName: " + (dir / "good.efe").string()), std::string::npos);
  EXPECT_NE(LogText().find("Filter Files Kurzweil FileName: " + (dir / "a.krz").string()), std::string::npos);

  SaveOption("KurzweilIgnoreSplitFileCheck", "1");
  int32_t code = 0;
  // b.k26 was rejected in the loop for the 5 at offset 15. The same file is now kept, so the
  // setting takes effect at the next call.
  EXPECT_TRUE(FilterFileByContent((dir / "b.k26").string(), ".k26", code));
  EXPECT_EQ(GetFileType((dir / "lm4.txt").string()), 281);
  EXPECT_EQ(GetFileType((dir / "fans0001.svd").string()), 305);
  // The filter left this file at 0; GetFileType gives it its full type.
  EXPECT_EQ(GetFileType((dir / "xv.svd").string()), 237);
}

TEST_F(IdentifyTest, AsrxSoundNeedsSoundsFolderWithWavesBeside) {
  // The three files hold the same bytes, so only their place can decide. "alone" is in a sounds
  // folder with no waves folder beside it; "elsewhere" has waves beside it but is not in sounds.
  const std::string inside = Write("disk/sounds/piano.sou", Bytes("x", 16));
  const std::string alone = Write("other/sounds/piano.sou", Bytes("x", 16));
  const std::string elsewhere = Write("disk/misc/piano.sou", Bytes("x", 16));
  fs::create_directories(dir / "disk" / "waves");
  int32_t code = 0;
  EXPECT_TRUE(FilterFileByContent(inside, ".sou", code));
  EXPECT_FALSE(FilterFileByContent(alone, ".sou", code));
  EXPECT_FALSE(FilterFileByContent(elsewhere, ".sou", code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(FilterFiles(inside, 1));
  EXPECT_FALSE(FilterFiles(alone, 1));
  // The folder rule limits the listing only: a rejected file still gets its type.
  EXPECT_EQ(GetFileType(alone), 220);
}

TEST_F(IdentifyTest, VbpProgramsAreListedUnderBothSpellings) {
  // Type 269's extension is ".vbp"; the listing table also keeps the ".vpb" spelling.
  for (const char* name : {"kit.vbp", "kit.vpb", "KIT.VBP"}) {
    const std::string path = Write(name, Bytes("x", 64));
    EXPECT_TRUE(FilterFiles(path, 1)) << name;
    EXPECT_TRUE(FilterFiles(path, 3)) << name;
  }
  // FileTypeFromExtension works on the text of the name; this test writes no file at that relative
  // path.
  EXPECT_EQ(FileTypeFromExtension("kit.vbp"), 269);
}

TEST_F(IdentifyTest, ListingWithoutExtension) {
  // These are the good little-endian header bytes of the content test, here under a name that
  // gives no hint.
  const std::string exs = Write("exsnoext", Bytes("\x01\x01\0\0\x28\0\0\0"sv, 64));
  const std::string ccnk = Write("ccnknoext", Bytes("CcnK", 64));
  const std::string wave = Write("wavenoext", Riff("WAVE"));
  const std::string aiff = Write("aiffnoext", Bytes("FORM\0\0\0\0AIFF"sv, 64));
  const std::string zeros = Write("0000", Bytes("", 64));
  const std::string one = Write("onebyte", Bytes("C"));
  // Modes 1 and 3 agree on names without an extension. "CcnK" alone is enough to be listed, though
  // GetFileType gives 0 for the same bytes, and a file of one byte is rejected.
  for (int mode : {1, 3}) {
    EXPECT_TRUE(FilterFiles(exs, mode)) << mode;
    EXPECT_TRUE(FilterFiles(ccnk, mode)) << mode;
    EXPECT_FALSE(FilterFiles(wave, mode)) << mode;
    EXPECT_TRUE(FilterFiles(zeros, mode)) << mode;
    EXPECT_FALSE(FilterFiles(one, mode)) << mode;
  }
  EXPECT_TRUE(FilterFiles(wave, 2));
  EXPECT_TRUE(FilterFiles(aiff, 2));
  EXPECT_FALSE(FilterFiles(exs, 2));
  // Mode 2 keeps this file, so the refusal comes from the mode: 4 is not one of the known three
  // and lists nothing.
  EXPECT_FALSE(FilterFiles(wave, 4));
}

TEST_F(IdentifyTest, ListingWithExtensionsAndTheFilterSetting) {
  const std::string gig = Write("a.gig", Riff("DLS "));
  const std::string sf2 = Write("b.SF2", Riff("sfbk"));
  // 512 bytes of 3 put a 3 at offset 50, so the file also passes the content check for .efe.
  const std::string efe = Write("c.efe", std::vector<uint8_t>(512, 3));
  const std::string ksq = Write("d.ksq", Bytes("x", 8));
  const std::string syi = Write("e.syi", Bytes("x", 8));
  const std::string seer = Write("f.SeerMusic", Bytes("x", 8));
  const std::string aif = Write("g.aif", Bytes("FORM\0\0\0\0AIFF"sv, 64));
  for (const auto& p : {gig, sf2, efe, ksq, syi, seer}) EXPECT_TRUE(FilterFiles(p, 1)) << p;
  EXPECT_FALSE(FilterFiles(aif, 1));
  EXPECT_TRUE(FilterFiles(aif, 2));
  EXPECT_FALSE(FilterFiles(aif, 3));  // ".aif" is not in the listing table

  // The list is written with a space after the semicolon and in mixed case on purpose: it must
  // still match b.SF2 and c.efe.
  SaveOption("FilterFileExts", ".sf2; .EFE");
  EXPECT_TRUE(FilterFiles(gig, 1));  // the setting needs the flag
  EXPECT_FALSE(FilterFiles(gig, 1, true));
  EXPECT_TRUE(FilterFiles(sf2, 1, true));
  EXPECT_TRUE(FilterFiles(efe, 3, true));
  EXPECT_TRUE(FilterFiles(aif, 2, true));  // mode 2 ignores it
  // "All" is also the default of this setting and lifts the restriction, so the .gig file is back
  // even with the flag set.
  SaveOption("FilterFileExts", "All");
  EXPECT_TRUE(FilterFiles(gig, 1, true));
}

// A type a test adds is typed by its extension and listed in the tree when it says it is read; only while
// it is registered.
TEST_F(IdentifyTest, TestTypesAreTypedAndListedWhileRegistered) {
  // The name is in capitals and the registered extension in small letters, so this also checks
  // that added types match in either case.
  const std::string listed = Write("zones.VZT", Bytes("x", 16));
  const std::string unread = Write("zones.vzu", Bytes("x", 16));
  {
    FileTypeInfo row;
    row.code = 900;
    row.extension = ".vzt";
    row.caps = kCapRead | kCapSource;
    // The returned object holds the registration until the block ends, so it needs a name: a
    // discarded temporary would be destroyed at once.
    ScopedFileType readable = RegisterFileTypeForTest(row);
    // The same row is changed and registered again. The first type still answers with 900 below,
    // so registering takes the values as they are at the call.
    row.code = 901;
    row.extension = ".vzu";
    // Without kCapRead the type is still recognised, as 901, but stays out of the listing.
    row.caps = kCapSource;
    ScopedFileType notRead = RegisterFileTypeForTest(row);
    EXPECT_EQ(GetFileType(listed), 900);
    EXPECT_EQ(GetFileType(unread), 901);
    for (int mode : {1, 3}) {
      EXPECT_TRUE(FilterFiles(listed, mode)) << mode;
      EXPECT_FALSE(FilterFiles(unread, mode)) << mode;
    }
    EXPECT_FALSE(FilterFiles(listed, 2));  // not a sample file
  }
  EXPECT_EQ(GetFileType(listed), 0);
  EXPECT_FALSE(FilterFiles(listed, 1));
}

TEST_F(IdentifyTest, FilterFilesLogsErrorsAndRejects) {
  // A link to itself without extension: reading its first bytes fails.
  fs::create_symlink(dir / "loop", dir / "loop");
  EXPECT_FALSE(FilterFiles((dir / "loop").string(), 1));
  EXPECT_EQ(GetFileType((dir / "loop").string()), 0);  // unreadable length: typed as a missing file
  fs::create_directories(dir / "afolder");
  // FilterFiles does not pass the read failure on: it returns false and leaves an error entry in
  // the log with its own name as the source.
  const std::string log = LogText();
  EXPECT_NE(log.find("Error #"), std::string::npos) << log;
  EXPECT_NE(log.find("Source: FilterFiles"), std::string::npos) << log;
  EXPECT_EQ(FileTypeFromContent((dir / "afolder").string()), 0);
}

TEST(Identify, AkaiEntryTypes) {
  // 0x70 and 0x73 are 0xF0 and 0xF3 without the top bit, yet have codes of their own, 35 and 37,
  // so that bit must not be masked off.
  const std::vector<std::pair<uint8_t, int32_t>> cases = {{0xF0, 34}, {0xF3, 36}, {0xF4, 39}, {0xED, 38},
                                                          {0x70, 35}, {0x73, 37}, {0x00, 0}, {0xFF, 0}};
  for (const auto& [b, code] : cases) {
    // The byte is printed as a number, since a uint8_t would go to the stream as a character.
    EXPECT_EQ(AkaiEntryFileType(b, 1), code) << int(b);
    // With 0 as the second argument even the known bytes give 0.
    EXPECT_EQ(AkaiEntryFileType(b, 0), 0) << int(b);
  }
}

TEST(Identify, SetAndTargetTests) {
  EXPECT_TRUE(IsAkaiFamilyFile(2));
  EXPECT_TRUE(IsEmuFile(4));
  EXPECT_FALSE(IsEmuFile(2));
  // The codes do not form one unbroken range: 325 and 347 belong, 326 between them does not.
  EXPECT_TRUE(IsFantomFile(318) && IsFantomFile(325) && IsFantomFile(347) && !IsFantomFile(326));
  EXPECT_TRUE(IsSampleFile("/no/such/file.WAV"));  // by extension, the file is not read
  EXPECT_TRUE(IsSampleFile("/no/such/file.stw"));
  EXPECT_FALSE(IsSampleFile("/no/such/file.gig"));
  // 366 is what the extension .aiff gives by itself, so it must count as a sample file just as 199
  // from the content does.
  EXPECT_TRUE(IsSampleFile(366));
  EXPECT_FALSE(IsSampleFile(202));
  EXPECT_TRUE(IsKurzweilFile("/no/such/x.k25"));  // missing file: typed by extension
  EXPECT_TRUE(IsSampleContainerTarget(275) && IsSampleContainerTarget(213) && !IsSampleContainerTarget(202));

  // The flags matter for some codes only. 271 embeds with the first flag but not with just the
  // second, 279 embeds with just the second, and 219 embeds with neither.
  EXPECT_TRUE(WritesEmbeddedSamples(271, true, false));
  EXPECT_FALSE(WritesEmbeddedSamples(271, false, true));
  EXPECT_TRUE(WritesEmbeddedSamples(279, false, true));
  EXPECT_TRUE(WritesEmbeddedSamples(219, false, false));
  EXPECT_TRUE(WritesEmbeddedSamples(223, false, false));  // MESA set
  EXPECT_FALSE(WritesEmbeddedSamples(225, false, false));
  // 272 writes separate samples until the first flag is set. 225 does so without flags, matching
  // its refusal in the embedded test above.
  EXPECT_TRUE(WritesSeparateSamples(272, false, false));
  EXPECT_FALSE(WritesSeparateSamples(272, true, false));
  EXPECT_TRUE(WritesSeparateSamples(225, false, false));
  EXPECT_FALSE(WritesSeparateSamples(202, false, false));
  EXPECT_TRUE(IsWaveListTarget(320) && IsWaveListTarget(333) && IsWaveListTarget(34) && !IsWaveListTarget(198));
  EXPECT_TRUE(IsInstrumentTargetType(322) && IsInstrumentTargetType(276) && !IsInstrumentTargetType(347));
  EXPECT_TRUE(AddsZonesAsObjects(345) && !AddsZonesAsObjects(206));
}

TEST(Identify, FurtherSetTestsAndTheEmptyValue) {
  struct Set {
    bool (*test)(int32_t);
    std::vector<int32_t> members;
  };
  // IsCommonExchangeFile also takes a path, as used below. The lambda calls it with a code and, as
  // it captures nothing, converts to the plain function pointer in Set.
  const Set sets[] = {
      {IsSoftwareInstrumentFile, {215, 225, 227, 237, 251, 263, 271, 272, 278}},
      {IsAkaiCompatibleFile, {232, 34, 35, 207, 208, 201, 259, 223, 224, 274}},
      {[](int32_t c) { return IsCommonExchangeFile(c); }, {192, 200, 206, 207, 208, 211, 215, 217, 237}},
  };
  for (const Set& s : sets)
    for (int32_t c = -2; c <= 400; ++c)
      EXPECT_EQ(s.test(c), std::find(s.members.begin(), s.members.end(), c) != s.members.end()) << c;
  // By name the file is typed first: a missing file by its extension.
  EXPECT_TRUE(IsCommonExchangeFile("/no/such/bank.sf2"));
  EXPECT_FALSE(IsCommonExchangeFile("/no/such/bank.gig"));
  EXPECT_EQ(EmptyFileTypeValue(), "");
}
