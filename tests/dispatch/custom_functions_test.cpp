// The batch jobs over file lists: the file listing in the data folder, zipping an instrument with the
// samples it refers to (checked with unzip, and with zip missing), and the Kontakt envelope edit on the
// XML text and through a real file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dispatch/bulk.h"
#include "dispatch/custom_functions.h"
#include "dispatch/pcroutes.h"
#include "dispatch/popup_commands.h"
#include "formats/soft/kontakt_text.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "platform/durnix_bind.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
namespace fs = std::filesystem;

// Builds 48 bytes: a 44-byte WAV header and four zero bytes of audio after it. The copy length is
// given as 44 because the array h also holds the closing NUL of the literal.
std::vector<uint8_t> TinyWav() {
  const char h[] = "RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data\x04\0\0\0";
  std::vector<uint8_t> v(48, 0);
  std::memcpy(v.data(), h, 44);
  return v;
}

// PATH set for the life of the object.
class ScopedPath {
 public:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // no longer be valid afterwards. A PATH that was not set is remembered as an empty one.
  explicit ScopedPath(const std::string& value) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", value.c_str(), 1);
  }
  // Restores the old value even when a failed ASSERT leaves the scope early.
  ~ScopedPath() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

// Splits text at sep without adding an empty last item: "a\r\nb\r\n" gives a and b, while two
// separators in a row give an empty line between them. Empty text gives no lines. sep must not be
// empty, or pos would never move on.
std::vector<std::string> Lines(const std::string& text, const std::string& sep) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t at = text.find(sep, pos);
    out.push_back(text.substr(pos, at == std::string::npos ? std::string::npos : at - pos));
    if (at == std::string::npos) break;
    pos = at + sep.size();
  }
  return out;
}

TEST(ListFiles, OneTabSeparatedLinePerFileInTheDataFolder) {
  testsupport::ScopedHome home;
  ScriptedPrompter prompter;
  prompter.ExpectMessage("in your Velunor data folder", kOK);
  // This message belongs to the second call below, which gets an empty list.
  prompter.ExpectMessage("There were no files listed.", kOK);
  PrompterAsker asker(prompter);
  std::vector<std::string> files = {"/music/a/one.wav", "/music/a/two.aif", "/music/b/three.nki"};
  EXPECT_EQ(RunFileListJob(asker, kToolListFiles, files), 2);
  // The job takes the files out of the caller's list once it has dealt with them.
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(FileListPath(), (home.path() / "FileList.txt").string());
  const std::vector<std::string> lines = Lines(testsupport::ReadText(FileListPath()), "\r\n");
  // The name comes first, then a tab and the folder with its closing slash; lines end in CR LF.
  EXPECT_EQ(lines, (std::vector<std::string>{"one.wav\t/music/a/", "two.aif\t/music/a/", "three.nki\t/music/b/"}));
  std::vector<std::string> none;
  ListFilesToFileList(asker, none);
  EXPECT_EQ(prompter.remaining(), 0u);
}

TEST(ListFiles, TranslatePCFileHandsTheJobTheWholeList) {
  testsupport::ScopedHome home;
  ScriptedPrompter prompter;
  prompter.ExpectMessage("Finished listing files", kOK);
  PrompterAsker asker(prompter);
  std::vector<std::string> files = {"/music/a/one.wav", "/music/b/two.wav"};
  std::vector<std::string> catalogue;
  std::unique_ptr<OutputObject> out;
  std::string machFive;
  bool single = false;
  int32_t code = kToolListFiles;
  // The call names files[0] as its current file, yet both files end up in the listing, and the 2
  // that comes back is the same result RunFileListJob gives for this job.
  EXPECT_EQ(TranslatePCFile(asker, files, files[0], "/music/a/", code, "", 1, 0, catalogue, "/music/", out, machFive,
                            true, single),
            2);
  EXPECT_EQ(Lines(testsupport::ReadText(FileListPath()), "\r\n").size(), 2u);
}

class ZipUp : public ::testing::Test {
 protected:
  // Builds an instrument that refers to two samples by paths relative to its own folder. A failed
  // ASSERT in here makes gtest skip the test body, so the tests can rely on nki_ existing.
  void SetUp() override {
    durnix::SetDurnixLibrary(testsupport::BinDir() / "libdurnix.so");
    fs::create_directories(src_ / "samples");
    testsupport::WriteBytes(src_ / "samples/low.wav", TinyWav());
    testsupport::WriteBytes(src_ / "samples/high.wav", TinyWav());
    nki_ = (src_ / "piano.nki").string();
    const std::string xml =
        "<NiSS_Program>\n<Sample>\n<V name=\"file\" value=\"samples/low.wav\"/>\n</Sample>\n"
        "<Sample>\n<V name=\"file\" value=\"samples/high.wav\"/>\n</Sample>\n</NiSS_Program>";
    ASSERT_EQ(SaveKontaktXML(nki_, xml), 0);
    SaveOption("CatalogDisk", "0");
    fs::create_directories(out_.path());
  }
  // The library path is set for the whole process and is cleared here so that later tests do not
  // inherit it.
  void TearDown() override { durnix::SetDurnixLibrary({}); }

  testsupport::ScopedHome home_;
  testsupport::TempDir src_, out_;
  std::string nki_;
};

TEST_F(ZipUp, ArchiveHoldsTheInstrumentAndItsSamples) {
  // The archive is checked with unzip, a tool outside the program, so the test stops early where
  // it is missing.
  ASSERT_TRUE(testsupport::HaveTool("unzip"));
  const std::string archive = (out_ / "piano.zip").string();
  ScriptedPrompter prompter;
  prompter.ExpectFolder("Please select folder", out_.path().string());
  prompter.ExpectFile("", archive);
  prompter.ExpectMessage("Finished zipping up Multi Files.", kOK);
  PrompterAsker asker(prompter);
  std::vector<std::string> files{nki_};
  EXPECT_EQ(RunFileListJob(asker, kToolZipUpMultiFiles, files), 2);
  EXPECT_EQ(prompter.remaining(), 0u);
  const testsupport::RunResult r = testsupport::Run({"unzip", "-l", archive});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // One instrument and two samples make three files; unzip prints this total at the end of its
  // listing.
  EXPECT_NE(r.out.find("3 files"), std::string::npos) << r.out;
  for (const char* name : {"piano.nki", "low.wav", "high.wav"}) EXPECT_NE(r.out.find(name), std::string::npos) << name;
  EXPECT_FALSE(fs::exists(out_ / "piano.nki Contents")) << "the copies go once the archive is complete";
}

TEST_F(ZipUp, WithoutZipTheFailureIsReportedAndTheCopiesStay) {
  const std::string archive = (out_ / "piano.zip").string();
  ScriptedPrompter prompter;
  prompter.ExpectFolder("", out_.path().string());
  prompter.ExpectFile("", archive);
  prompter.ExpectMessage("Zipping failed for:", kOK);
  PrompterAsker asker(prompter);
  std::vector<std::string> files{nki_};
  {
    // PATH points to a folder that does not exist, so zip cannot be found. The inner scope brings
    // the old PATH back before the checks.
    ScopedPath path((out_ / "nothing-here").string());
    ZipUpMultiFiles(asker, files);
  }
  EXPECT_EQ(prompter.remaining(), 0u);
  // Looks through all messages shown, since a success message after the failure would be just as
  // wrong as one in its place.
  for (const std::string& a : prompter.asked()) EXPECT_EQ(a.find("Finished zipping"), std::string::npos) << a;
  EXPECT_FALSE(fs::exists(archive));
  // With no archive written, the collected copies are all the user has from the job, so the folder
  // stays.
  EXPECT_TRUE(fs::exists(out_ / "piano.nki Contents" / "low.wav"));
  EXPECT_TRUE(fs::exists(out_ / "piano.nki Contents" / "piano.nki"));
  // An empty list and a cancelled folder choice.
  std::vector<std::string> none;
  ScriptedPrompter second;
  second.ExpectMessage("There were no multi files.", kOK);
  // std::nullopt stands for a cancelled dialog. The empty list above ends before a folder is asked
  // for, so this answer is left for the second call.
  second.ExpectFolder("", std::nullopt);
  PrompterAsker secondAsker(second);
  EXPECT_EQ(ZipUpMultiFiles(secondAsker, none), 2);
  std::vector<std::string> one{nki_};
  // A cancelled choice returns 0, while an empty list counts as finished and returns 2.
  EXPECT_EQ(ZipUpMultiFiles(secondAsker, one), 0);
  EXPECT_EQ(one.size(), 1u) << "the list is kept when the folder choice is cancelled";
}

// A group with a volume envelope, a group without one, each with an empty modulation list.
std::string KontaktText(const std::string& attack, const std::string& release) {
  // The modulator's index 3 turns up again as targetModIdx in the added modulations, and hold is
  // there as a value the edit must leave alone. Lines end in a bare CR.
  return "<NiSS_Program>\r<Groups>\r"
         "<NiSS_Group index=\"0\" name=\"a\">\r<IntModulators>\r"
         "<NiSS_IntMod index=\"3\" version=\"0.70\">\r<V name=\"target\" value=\"volume\"/>\r"
         "<Envelope type=\"ahdsr\" version=\"0.70\">\r<V name=\"attack\" value=\"" + attack + "\"/>\r"
         "<V name=\"hold\" value=\"0\"/>\r<V name=\"release\" value=\"" + release + "\"/>\r</Envelope>\r"
         "</NiSS_IntMod>\r</IntModulators>\r<ExtModulators>\r</ExtModulators>\r</NiSS_Group>\r"
         "<NiSS_Group index=\"1\" name=\"b\">\r<IntModulators>\r</IntModulators>\r"
         "<ExtModulators>\r</ExtModulators>\r</NiSS_Group>\r"
         "</Groups>\r</NiSS_Program>";
}

TEST(KontaktEnvelopeMods, TimesGrowAndControllerModulationsAreAdded) {
  std::string text = KontaktText("10", "0");
  ASSERT_TRUE(AddKontaktEnvelopeModsToText(text));
  // The edit adds 1000 to the attack and 1500 to the release, so 10 becomes 1010 and 0 becomes
  // 1500.
  EXPECT_EQ(GetXMLValue(text, 0, "attack", true), "1010");
  EXPECT_EQ(GetXMLValue(text, 0, "release", true), "1500");
  EXPECT_EQ(GetXMLValue(text, 0, "hold", true), "0") << "other values stay";
  std::vector<std::string> groups;
  // GetXMLElementList writes to start and length; this test needs them only to make the calls.
  size_t start = 0, length = 0;
  GetXMLElementList(text, "Groups", "NiSS_Group", groups, start, length);
  ASSERT_EQ(groups.size(), 2u);
  for (const std::string& g : groups) {
    // Both groups get the two modulations, with the matched envelope's index and intensities.
    std::vector<std::string> ext;
    GetXMLElementList(g, "ExtModulators", "NiSS_ExtMod", ext, start, length);
    ASSERT_EQ(ext.size(), 2u);
    // The modulation lists were empty, so numbering starts at 0 in both groups.
    EXPECT_EQ(GetXMLValue(ext[0], 0, "index"), "0");
    EXPECT_EQ(GetXMLValue(ext[1], 0, "index"), "1");
    EXPECT_EQ(GetXMLValue(ext[0], 0, "target", true), "ahdsr_attack");
    // The intensity is the added time over the new time, made negative: -1000 / 1010 gives
    // -0.990099 for the attack, and -1500 / 1500 gives -1 for the release.
    EXPECT_EQ(GetXMLValue(ext[0], 0, "intensity", true), "-0.990099");
    EXPECT_EQ(GetXMLValue(ext[1], 0, "target", true), "ahdsr_release");
    EXPECT_EQ(GetXMLValue(ext[1], 0, "intensity", true), "-1");
    EXPECT_EQ(GetXMLValue(ext[1], 0, "targetModIdx", true), "3");
    EXPECT_EQ(GetXMLValue(ext[1], 0, "ccNumber", true), "16");
    EXPECT_NE(ext[1].find("<V name=\"t127\" value=\"0\" />"), std::string::npos);
  }
  // An attack of -1000 would divide by zero: its modulation gets no intensity.
  std::string zero = KontaktText("-1000", "20");
  ASSERT_TRUE(AddKontaktEnvelopeModsToText(zero));
  EXPECT_EQ(GetXMLValue(zero, 0, "attack", true), "0");
  // The search starts at the first "ahdsr_attack", so the intensity found is the one belonging to
  // that modulation and not an earlier value.
  EXPECT_EQ(GetXMLValue(zero, zero.find("ahdsr_attack"), "intensity", true), "0");
  // No volume envelope: nothing matched.
  std::string plain = "<NiSS_Program>\r<Groups>\r</Groups>\r</NiSS_Program>";
  // The result tells the caller whether an envelope was matched, not whether the text could be
  // parsed.
  EXPECT_FALSE(AddKontaktEnvelopeModsToText(plain));
}

TEST(KontaktEnvelopeMods, ThroughAFile) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  durnix::SetDurnixLibrary(testsupport::BinDir() / "libdurnix.so");
  const std::string nki = (dir / "lead.nki").string();
  ASSERT_EQ(SaveKontaktXML(nki, KontaktText("10", "0")), 0);
  ScriptedPrompter prompter;
  prompter.ExpectMessage("Finished converting Kontakt file(s) to Add Dranvel.", kOK);
  PrompterAsker asker(prompter);
  std::vector<std::string> files{nki};
  EXPECT_EQ(RunBulkTranslation(asker, files, kToolAddKontaktEnvelopeMods, "", ""), 2);
  const std::string after = LoadKontaktXML(nki);
  EXPECT_EQ(GetXMLValue(after, 0, "attack", true), "1010");
  // The closing tag has 15 characters, so 16 leaves room for one NUL. As find returns the first
  // match, a second closing tag or other text after it would break the equality.
  EXPECT_EQ(after.find("</NiSS_Program>") + 16, after.size()) << "one closing tag and the NUL";
  durnix::SetDurnixLibrary({});
}

// The Kontakt tools of the bulk menu run through the menu command over the selection: the mod-wheel switch
// turns the cc 1 table round, the template without a chosen file says so and changes nothing.
TEST(KontaktBulkTools, MenuCommandsRunTheTools) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  durnix::SetDurnixLibrary(testsupport::BinDir() / "libdurnix.so");
  const std::string nki = (dir / "lead.nki").string();
  const std::string text =
      "<NiSS_Program>\r<NiSS_ExtMod index=\"0\">\r<V name=\"target\" value=\"volume\"/>\r"
      "<V name=\"source\" value=\"midiCC\"/>\r<V name=\"ccNumber\" value=\"1\"/>\r<ModTable>\r"
      "<V name=\"t0\" value=\"0.25\"/>\r</ModTable>\r</NiSS_ExtMod>\r</NiSS_Program>";
  ASSERT_EQ(SaveKontaktXML(nki, text), 0);
  const MenuCommand* wheel = FindMenuCommand("StartSwitchKontaktModWheel");
  const MenuCommand* tmpl = FindMenuCommand("mnuTemplateKontakt_Click");
  // Both pointers are dereferenced below, so a missing command has to end the test here.
  ASSERT_NE(wheel, nullptr);
  ASSERT_NE(tmpl, nullptr);
  EXPECT_TRUE(CommandHasWriter(*wheel, {nki}));
  EXPECT_TRUE(CommandHasWriter(*tmpl, {nki}));
  ScriptedPrompter prompter;
  prompter.ExpectMessage("Finished converting Kontakt file(s) to converse ModWheel settings.", kOK);
  prompter.ExpectMessage("No Kontakt Template file is chosen.", kOK);
  PrompterAsker asker(prompter);
  // The selection is the folder and not the file, so the command has to find lead.nki inside it.
  EXPECT_EQ(RunMenuCommand(asker, *wheel, {dir.path().string()}), 2);
  // The table value is mirrored around the middle of its range: 1 - 0.25 = 0.75.
  EXPECT_EQ(GetXMLValue(LoadKontaktXML(nki), 0, "t0", true), "0.75");
  const std::string before = LoadKontaktXML(nki);
  // The return value is left open here; what counts is the message and that the file reads the
  // same as before.
  RunMenuCommand(asker, *tmpl, {nki});
  EXPECT_EQ(LoadKontaktXML(nki), before);
  EXPECT_EQ(prompter.remaining(), 0u);
  durnix::SetDurnixLibrary({});
}

TEST(KontaktText, ValueListsReadAndRebuildAnElement) {
  std::string text = "x<Zone index=\"2\">\r<V name=\"a\" value=\"1\"/>\r<Loop>\r<V name=\"b\" value=\"\"/>\r</Zone>\rtail";
  std::vector<std::string> names, values;
  // Position 1 skips the leading x. The two lists run in parallel, and a plain element such as
  // Loop is listed with an empty value.
  GetXMLValueList(text, 1, names, values);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "Loop", "b"}));
  EXPECT_EQ(values, (std::vector<std::string>{"1", "", ""}));
  values[0] = "7";
  SetXMLValueList(text, 1, names, values);
  // Loop and b both have an empty value, so the lists cannot tell them apart and both are written
  // as bare opening tags. The expected text fixes this form, including the second CR before the
  // tail.
  EXPECT_EQ(text, "x<Zone index=\"2\">\r<V name=\"a\" value=\"7\" />\r<Loop>\r<b>\r</Zone>\r\rtail");
  EXPECT_EQ(GetXMLValue("<V name=\"x\" value=\"1,5\"/>", 0, "x", true), "1,5");
  std::string line;
  AddXMLValue(line, "x", "1,5");
  // A decimal comma is turned into a point on writing, while reading returns the text as it
  // stands.
  EXPECT_EQ(line, "<V name=\"x\" value=\"1.5\"/>\r");
  EXPECT_EQ(FormatXMLNumber(-1000.0 / 1010.0), "-0.990099");
  // The product overflows to infinity, which has no usable number form and is written as 0.
  EXPECT_EQ(FormatXMLNumber(1e300 * 1e300), "0");
}

// A preset with its two IDs at 24 and 32, an instrument with its IDs at 10 and 14.
std::vector<uint8_t> WithIds(size_t size, size_t first, size_t second, uint32_t a, uint32_t b) {
  // The 0xEE filling makes a write outside the two IDs show up when whole files are compared. Both
  // IDs are stored low byte first, so 3 becomes 03 00 00 00; first + 4 and second + 4 must not go
  // past size.
  std::vector<uint8_t> v(size, 0xEE);
  for (int i = 0; i < 4; ++i) {
    v[first + i] = static_cast<uint8_t>(a >> (8 * i));
    v[second + i] = static_cast<uint8_t>(b >> (8 * i));
  }
  return v;
}

TEST(SampleTankPresets, IdsAreCopiedUnlessOnePairMatches) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path one = dir / "one.stip", two = dir / "two.stip", inst = dir / "lead.sth", same = dir / "same.sth";
  testsupport::WriteBytes(one, WithIds(40, 24, 32, 1, 2));
  testsupport::WriteBytes(two, WithIds(40, 24, 32, 5, 7));
  testsupport::WriteBytes(inst, WithIds(20, 10, 14, 3, 4));
  // Shares the first ID, 5, with the second preset but not the second one, 9 against 7. One equal
  // ID is enough to leave the preset alone.
  testsupport::WriteBytes(same, WithIds(20, 10, 14, 5, 9));
  ScriptedPrompter prompter;
  // No means one instrument per preset, so the files are asked for one after the other without
  // further questions.
  prompter.ExpectMessage("attach multiple Instruments", kNo);
  prompter.ExpectFile("Find \"one\"", inst.string());
  prompter.ExpectFile("Find \"two\"", same.string());
  prompter.ExpectMessage("Finished modifying SampleTank file(s).", kOK);
  PrompterAsker asker(prompter);
  std::vector<std::string> files{one.string(), two.string()};
  EXPECT_EQ(RunFileListJob(asker, kToolConnectSampleTankPresets, files), 2);
  EXPECT_EQ(prompter.remaining(), 0u);
  // Compares the whole file, so it also shows that nothing beside the two IDs was changed.
  EXPECT_EQ(testsupport::ReadBytes(one), WithIds(40, 24, 32, 3, 4));
  EXPECT_EQ(testsupport::ReadBytes(two), WithIds(40, 24, 32, 5, 7)) << "the first pair is equal: unchanged";
}

TEST(SampleTankPresets, SeveralInstrumentsAskForTheNextPreset) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path one = dir / "one.stip", two = dir / "two.stip", a = dir / "a.sth", b = dir / "b.sth";
  testsupport::WriteBytes(one, WithIds(40, 24, 32, 1, 2));
  testsupport::WriteBytes(two, WithIds(40, 24, 32, 1, 2));
  testsupport::WriteBytes(a, WithIds(20, 10, 14, 3, 4));
  testsupport::WriteBytes(b, WithIds(20, 10, 14, 8, 9));
  ScriptedPrompter prompter;
  // With Yes the same preset is offered again after each choice, until the dialog is cancelled.
  prompter.ExpectMessage("attach multiple Instruments", kYes);
  prompter.ExpectFile("Find \"one\"", a.string());
  prompter.ExpectFile("Find \"one\"", b.string());  // the same preset again; the later choice wins
  prompter.ExpectFile("Find \"one\"", std::nullopt);
  prompter.ExpectMessage("connect the next Preset (two.stip.", kOK);
  prompter.ExpectFile("Find \"two\"", std::nullopt);  // the last preset: no question follows
  prompter.ExpectMessage("Finished modifying SampleTank file(s).", kOK);
  PrompterAsker asker(prompter);
  std::vector<std::string> files{one.string(), two.string()};
  ConnectSampleTankPresets(asker, files);
  EXPECT_EQ(prompter.remaining(), 0u);
  // The IDs 3 and 4 from a.sth were written first and then replaced by those of b.sth.
  EXPECT_EQ(testsupport::ReadBytes(one), WithIds(40, 24, 32, 8, 9));
  // Its one dialog was cancelled, so the preset keeps the IDs it started with.
  EXPECT_EQ(testsupport::ReadBytes(two), WithIds(40, 24, 32, 1, 2));
}

TEST(JobRoutines, KeyedCommaListPaddedTextLayoutAndDuplicateNames) {
  std::vector<std::string> list{"kept"};
  // The section name is matched without regard to case, blank lines after it are passed over, and
  // just the first line with text is read: "d, e" is ignored. Items lose the spaces around them,
  // and the old contents of the list are replaced.
  ReadKeyedCommaList("x\r\n[Targets]\r\n\r\n   a, b ,c\r\nd, e\r\n", "[targets]", list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));
  ReadKeyedCommaList("[default]\nz,y\n", "[missing]", list);  // the default section stands in
  EXPECT_EQ(list, (std::vector<std::string>{"z", "y"}));
  list = {"kept"};
  // With neither the section nor a default one, the list is left as it was.
  ReadKeyedCommaList("nothing here", "[missing]", list);
  EXPECT_EQ(list, std::vector<std::string>{"kept"});

  ByteBuffer b(std::vector<uint8_t>(8, 'x'));
  // Writes a field of four bytes at offset 1: a, b and two NULs. The bytes around it stay x.
  PutNullPaddedText(b, 1, "ab", 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 8), std::string("xab\0\0xxx", 8));
  // "<BLANK>" clears the field instead of being written. Bytes 0 to 2 become NUL here, and bytes 3
  // and 4 are still NUL from the call before.
  PutNullPaddedText(b, 0, "<BLANK>", 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 8), std::string("\0\0\0\0\0xxx", 8));
  // An empty text leaves the field alone, unlike "<BLANK>".
  PutNullPaddedText(b, 5, "", 3);
  EXPECT_EQ(b[5], 'x');

  ByteBuffer st(std::vector<uint8_t>(160, 0));
  std::memcpy(st.data(), "STH", 3);
  st[6] = 2;
  PutLE(st, 136, 7);
  PutLE(st, 140, 8);
  PutLE(st, 144, 9);
  // Byte 6 selects the first three numbers; the last three are the values stored at 144, 140 and
  // 136, in that order. Changing byte 6 to 1 below changes the first three alone.
  EXPECT_EQ(GetSampleTankLayout(st), (std::vector<int64_t>{356, 176, 40, 9, 8, 7}));
  st[6] = 1;
  EXPECT_EQ(GetSampleTankLayout(st), (std::vector<int64_t>{256, 128, 32, 9, 8, 7}));

  ScriptedPrompter prompter;
  PrompterAsker asker(prompter);
  // This list is shared by the whole process, so it is cleared again below before another test can
  // see it.
  DuplicateSampleList() = {{"/s/Kick.wav", 3}};
  prompter.ExpectMessage("GOT ONE", kOK);
  // The entry is found although the case differs. The result keeps the spelling asked for, KICK,
  // and puts the entry's number 3 before the extension; a name not in the list comes back
  // unchanged and without a message.
  EXPECT_EQ(GetDuplicateSampleName(asker, "/s/KICK.wav"), "/s/KICK 3.wav");
  EXPECT_EQ(GetDuplicateSampleName(asker, "/s/snare.wav"), "/s/snare.wav");
  DuplicateSampleList().clear();
  prompter.ExpectMessage("There were no [files to operate on].", kOK);
  std::vector<std::string> none;
  EXPECT_EQ(CustomFunctionTemplate(asker, none), 2);
  EXPECT_EQ(prompter.remaining(), 0u);
}

}  // namespace
