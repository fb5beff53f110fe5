// Reference fixing on small instruments built from their layouts: EXS24 fields zero-filled, a HALion chunk
// list with an unknown chunk keeps its tail, a Battery kit found through another letter case, image mode
// and the rename-rule guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "directory/fixrefs.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/bytebuffer.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "platform/durnix_bind.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

// A 16-bit mono WAV with two frames.
std::vector<uint8_t> TinyWav() {
  // The RIFF size 0x28 is 40, which is 48 bytes in all less the first 8. The rate bytes 44 AC are
  // 44100 and the byte rate 0x15888 is 88200, two bytes per frame.
  const char h[] = "RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data\x04\0\0\0";
  std::vector<uint8_t> v(48, 0);
  // Copies the 44 header bytes only; the literal's own closing NUL is a 45th byte and stays out.
  std::memcpy(v.data(), h, 44);
  v[44] = 1;
  v[46] = 2;
  return v;
}

// Writes neither a terminator nor a bounds check, so the buffer must already reach past the text,
// and its zero fill ends the string.
void PutText(std::vector<uint8_t>& v, size_t at, const std::string& s) { std::memcpy(v.data() + at, s.data(), s.size()); }
void PutLe32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
void PutBe32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (24 - 8 * i));
}
uint32_t Be32(const std::vector<uint8_t>& v, size_t at) {
  // Each of the upper bytes is widened before its shift, so a byte of 0x80 or more does not land
  // in the sign bit of an int.
  return uint32_t{v[at]} << 24 | uint32_t{v[at + 1]} << 16 | uint32_t{v[at + 2]} << 8 | v[at + 3];
}
// Returns exactly n bytes, NULs included, so a comparison also sees the padding behind a string.
std::string Field(const std::vector<uint8_t>& v, size_t at, size_t n) {
  return std::string(reinterpret_cast<const char*>(v.data() + at), n);
}

// Header chunk (104 bytes), one sample chunk (420 bytes) naming folder\name, and an unknown chunk behind.
std::vector<uint8_t> Exs(const std::string& folder, const std::string& name, const std::string& tail,
                         bool little = true) {
  // One byte order serves the whole file: byte 0 of the header and of each chunk is 1 for
  // little-endian and 0 for big-endian, and the numbers are written to match.
  auto put = little ? PutLe32 : PutBe32;
  std::vector<uint8_t> v(104 + 420);
  v[0] = little ? 1 : 0;
  put(v, 4, 20);
  put(v, 96, 1);
  v[104] = v[0];
  v[104 + 3] = 3;
  // The length field leaves out the chunk's own 84-byte head: 420 - 84 = 336. The file header
  // follows the same rule with 104 - 84 = 20.
  put(v, 104 + 4, 420 - 84);
  PutText(v, 104 + 20, name);
  // The folder field starts 164 bytes into the chunk and is 256 bytes wide, so it ends exactly at
  // the chunk's end (164 + 256 = 420). A longer folder would run into whatever follows.
  PutText(v, 104 + 164, folder);
  std::vector<uint8_t> t(84, 0);
  t[0] = v[0];
  t[3] = 9;
  // The tail chunk declares its true length, which is 0 when the tail is empty; its 84-byte head
  // is written even then.
  put(t, 4, static_cast<uint32_t>(tail.size()));
  t.insert(t.end(), tail.begin(), tail.end());
  v.insert(v.end(), t.begin(), t.end());
  return v;
}

}  // namespace

TEST(FixReferences, ExsFieldsAreZeroFilledAndTheTailKept) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "lib/drums");
  testsupport::WriteBytes(dir / "lib/drums/kick.wav", TinyWav());
  // A long old folder fills much of the field, so bytes that the fix fails to clear would show up
  // behind the new path.
  const std::string oldFolder = "C:\\A rather long folder that no longer exists\\Drum Samples\\";
  const std::vector<uint8_t> original = Exs(oldFolder, "kick.wav", "TRAILING-CHUNK");
  testsupport::WriteBytes(dir / "kit.exs", original);

  std::vector<std::string> files{(dir / "kit.exs").string()};
  std::vector<std::string> catalog{(dir / "lib/drums/").string()};
  std::vector<ReferenceChange> changes;
  std::string rules;
  SaveOption("CatalogDisk", "0");
  ByteBuffer image;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The results are 2, an emptied file list and one recorded change for the one sample.
  EXPECT_EQ(FixReferences(asker, files, image, catalog, rules, false, &changes), 2);
  EXPECT_TRUE(files.empty());
  ASSERT_EQ(changes.size(), 1u);
  const auto v = testsupport::ReadBytes(dir / "kit.exs");
  ASSERT_EQ(v.size(), original.size());
  const std::string folder = (dir / "lib/drums/").string();
  // The whole 256-byte field is compared, so the new folder must be followed by zeros up to the
  // end and not just by one terminator.
  EXPECT_EQ(Field(v, 104 + 164, 256), folder + std::string(256 - folder.size(), '\0'));
  EXPECT_EQ(Field(v, 104 + 20, 64), "kick.wav" + std::string(56, '\0'));
  // Two frames of one 16-bit channel make 4 bytes of data.
  EXPECT_EQ(v[104 + 88], 4);   // data length from the sample file
  EXPECT_EQ(v[104 + 92], 0x44);  // 44100 Hz, little-endian
  // The four letters are stored like a little-endian number and so read backwards; the big-endian
  // test below expects "WAVE" in the same place.
  EXPECT_EQ(Field(v, 104 + 112, 4), "EVAW");
  EXPECT_EQ(Field(v, v.size() - 14, 14), "TRAILING-CHUNK");
  // Offset 524 is 104 + 420, the first byte behind the sample chunk. From there on the file must
  // be byte for byte what it was.
  EXPECT_EQ(std::vector<uint8_t>(v.begin() + 524, v.end()), std::vector<uint8_t>(original.begin() + 524, original.end()));
}

TEST(FixReferences, ExsBigEndianFile) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "lib");
  testsupport::WriteBytes(dir / "lib/kick.wav", TinyWav());
  // Here the old folder is written with colons as separators, and the unknown chunk has no data.
  testsupport::WriteBytes(dir / "kit.exs", Exs("Disk:Old:", "kick.wav", "", false));
  std::vector<std::string> files{(dir / "kit.exs").string()};
  std::vector<std::string> catalog;
  std::string rules;
  ByteBuffer image;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  FixReferences(asker, files, image, catalog, rules);  // found beside the instrument, in its subfolder "lib"
  const auto v = testsupport::ReadBytes(dir / "kit.exs");
  const std::string folder = (dir / "lib/").string();
  // Takes one byte more than the folder's length, to check that the new path is terminated.
  EXPECT_EQ(Field(v, 104 + 164, folder.size() + 1), folder + std::string(1, '\0'));
  EXPECT_EQ(Be32(v, 104 + 88), 4u);     // data length, big-endian
  EXPECT_EQ(Be32(v, 104 + 92), 44100u);
  EXPECT_EQ(Field(v, 104 + 112, 4), "WAVE");
}

TEST(FixReferences, HalionUnknownChunkEndsTheWalkButStays) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "lib");
  testsupport::WriteBytes(dir / "lib/pad.wav", TinyWav());
  // The layout is a 60-byte file header, a 16-byte chunk head and 300 bytes of data that hold the
  // path and the name.
  std::vector<uint8_t> v(60 + 16 + 300, 0);
  PutText(v, 60, "HaSm");
  // The size at 64 counts everything after itself: 8 more head bytes and the 300 of data, so the
  // chunk ends at 68 + 308 = 376, the end of the buffer.
  PutBe32(v, 64, 8 + 300);
  PutBe32(v, 68, 4111);
  PutText(v, 76, "C:\\Old\\pad.wav");
  // The old path is 14 characters, so its NUL sits at 76 + 14 and the next string starts at 76 +
  // 15.
  PutText(v, 76 + 15, "pad");
  // The unknown chunk claims a size of 0xFFFFFFFF, so stepping over it by its size would lead far
  // past the end of the file. Its bytes have to survive without being understood.
  const std::string tail = "ZZZZ\xff\xff\xff\xfftail bytes of something else";
  v.insert(v.end(), tail.begin(), tail.end());
  // Set after the tail is appended, because this field holds the size of the whole file.
  PutBe32(v, 4, static_cast<uint32_t>(v.size()));
  testsupport::WriteBytes(dir / "prog.fxp", v);

  std::vector<std::string> files{(dir / "prog.fxp").string()};
  std::vector<std::string> catalog{(dir / "lib/").string()};
  std::string rules;
  ByteBuffer image;
  SaveOption("CatalogDisk", "0");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  FixReferences(asker, files, image, catalog, rules);
  const auto w = testsupport::ReadBytes(dir / "prog.fxp");
  const std::string text(w.begin(), w.end());
  const std::string found = (dir / "lib/pad.wav").string();
  // The path sits in a stretch that can grow: the new one starts where the old one did and pushes
  // what follows back, unlike the fixed fields of the EXS file.
  EXPECT_EQ(text.substr(76, found.size() + 1), found + std::string(1, '\0'));
  EXPECT_NE(text.find(tail), std::string::npos);
  // The rewritten path changes the file's length, so the nested sizes must all follow: the whole
  // file at 4, everything behind the 60-byte header at 56, and the chunk at 64.
  EXPECT_EQ(Be32(w, 4), w.size());
  EXPECT_EQ(Be32(w, 56), w.size() - 60);
  // The chunk changes by the difference between the paths, 14 being the length of the old one. A
  // new path of 40 characters would give 308 + 26 = 334.
  EXPECT_EQ(Be32(w, 64), 8 + 300 + found.size() - 14);
  // The file built above contains no "Harp"; the fix adds it.
  EXPECT_NE(text.find("Harp"), std::string::npos);
}

TEST(FixReferences, BatteryKitAndImageMode) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "samples");
  testsupport::WriteBytes(dir / "samples/kick.wav", TinyWav());
  // The first reference differs from the file on disk only in letter case, and the second names a
  // sample that exists nowhere.
  const std::string kit = "<Kit>\n<Sample file=\"Samples/KICK.WAV\" />\n<Sample file=\"gone.wav\" />\n</Kit>\n";
  testsupport::WriteText(dir / "rock.kit", kit);
  std::vector<std::string> files{(dir / "rock.kit").string()};
  std::vector<std::string> catalog;
  std::string rules;
  ByteBuffer image;
  ScriptedPrompter p;
  // Only the missing sample may raise a message. Its reference must then stay in the kit as it was
  // written.
  p.ExpectMessage("Could not find sample \"gone.wav\"", kCancel);
  SaveOption("CatalogDisk", "0");
  PrompterAsker asker(p);
  FixReferences(asker, files, image, catalog, rules);
  // The found sample is written with its full path and in the letter case used on disk.
  // BatteryWriteRelativePaths is not set here, and its default is off.
  EXPECT_EQ(testsupport::ReadText(dir / "rock.kit"),
            "<Kit>\n<Sample file=\"" + (dir / "samples/kick.wav").string() +
                "\" />\n<Sample file=\"gone.wav\" />\n</Kit>\n");

  // Image mode: the first path only, from the buffer, nothing written.
  fs::create_directories(dir / "lib");
  testsupport::WriteBytes(dir / "lib/kick.wav", TinyWav());
  const auto exs = Exs("C:\\Old\\", "kick.wav", "");
  testsupport::WriteBytes(dir / "a.exs", exs);
  // A filled buffer takes the place of the empty one passed in the other tests, and the fix is
  // made inside it.
  ByteBuffer img(exs.data(), exs.size());
  // The second and third paths name files that do not exist, and the call must not create them.
  std::vector<std::string> three{(dir / "a.exs").string(), (dir / "b.exs").string(), (dir / "c.exs").string()};
  catalog = {(dir / "lib/").string()};
  FixReferences(asker, three, img, catalog, rules);
  // The file on disk keeps its old reference; only the buffer has the new one.
  EXPECT_EQ(testsupport::ReadBytes(dir / "a.exs"), exs);
  EXPECT_FALSE(fs::exists(dir / "b.exs"));
  // Five characters are enough to tell the new folder from the old one, which began with "C:\Ol".
  EXPECT_EQ(Field(img.vec(), 104 + 164, 5), (dir / "lib/").string().substr(0, 5));
}

TEST(FixReferences, RenameWithoutRulesTouchesNothing) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const auto exs = Exs("C:\\Old\\", "kick.wav", "");
  testsupport::WriteBytes(dir / "a.exs", exs);
  // Turns renaming on while the rules below stay empty, the combination under test.
  SaveOption("FixReferencesChangeFileName", "1");
  std::vector<std::string> files{(dir / "a.exs").string()};
  std::vector<std::string> catalog;
  std::string rules;
  ByteBuffer image;
  ScriptedPrompter p;  // any question fails the test
  PrompterAsker asker(p);
  // The result and the emptied list are the same as after a real fix, so only the byte comparison
  // below shows that the instrument was left alone.
  EXPECT_EQ(FixReferences(asker, files, image, catalog, rules), 2);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(testsupport::ReadBytes(dir / "a.exs"), exs);
}

TEST(FixReferences, KontaktFileExBecomesARelativeFile) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  durnix::SetDurnixLibrary(testsupport::BinDir() / "libdurnix.so");
  fs::create_directories(dir / "lib");
  testsupport::WriteBytes(dir / "lib/pad.wav", TinyWav());
  const std::string nki = (dir / "pad.nki").string();
  // The sample has both a file_ex entry and a file entry of its own, which shows that only the
  // reference that was fixed gets rewritten.
  const std::string xml =
      "<NiSS_Program>\n<Sample>\n<V name=\"file_ex\" value=\"C:\\Old\\pad.wav\"/>\n<V name=\"file\" "
      "value=\"second.wav\"/>\n<V name=\"keep\" value=\"1\"/>\n</Sample>\n<Samples/>\n</NiSS_Program>";
  ASSERT_EQ(SaveKontaktXML(nki, xml), 0);
  std::vector<std::string> files{nki};
  std::vector<std::string> catalog{(dir / "lib/").string()};
  std::string rules;
  ByteBuffer image;
  SaveOption("CatalogDisk", "0");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  FixReferences(asker, files, image, catalog, rules);
  const std::string after = LoadKontaktXML(nki);
  // The file_ex entry turns into a file entry with a path relative to the instrument, as
  // KontaktWriteRelativePaths is on by default. Only that line changes, down to the space before
  // its closing slash. The loaded text ends with a NUL, so the expected text needs one too.
  EXPECT_EQ(after,
            "<NiSS_Program>\n<Sample>\n<V name=\"file\" value=\"lib/pad.wav\" />\n<V name=\"file\" "
            "value=\"second.wav\"/>\n<V name=\"keep\" value=\"1\"/>\n</Sample>\n<Samples/>\n</NiSS_Program>" +
                std::string(1, '\0'));
  // Each part carries a three-digit length: v001 takes "C" as the drive, d007 takes "Samples" as a
  // folder and f008 takes "kick.wav" as the file, with three more digits standing before the name.
  EXPECT_EQ(DecodeKontaktPath("@v001Cd007Samplesf008000kick.wav"), "C:\\Samples\\kick.wav");
  // Each b goes up one folder. f007 takes just the seven characters of "pad.wav", so the "xyz"
  // behind it is dropped.
  EXPECT_EQ(DecodeKontaktPath("@bbd005Drumsf007003pad.wavxyz"), "..\\..\\Drums\\pad.wav");
  // Clears the library path set at the start, so that it does not carry over into later tests.
  durnix::SetDurnixLibrary({});
}

TEST(FixReferences, ThroughTheProbe) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "lib/Strings");
  testsupport::WriteBytes(dir / "lib/Strings/c3.aif", TinyWav());  // the name decides the search
  fs::create_directories(dir / "inst");
  // The instrument asks for c3.wav while the library has only c3.aif, so the search has to accept
  // another extension.
  testsupport::WriteBytes(dir / "inst/s.exs", Exs("C:\\Old\\Strings\\", "c3.wav", ""));
  // The catalogue is given as the library's top folder, one level above the sample, and without a
  // closing slash.
  auto r = testsupport::Probe({"fix-references", (dir / "inst/s.exs").string(), "--catalogue", (dir / "lib").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"new\":\"" + (dir / "lib/Strings/c3.aif").string() + "\""), std::string::npos) << r.out;
  const auto v = testsupport::ReadBytes(dir / "inst/s.exs");
  // The length is passed explicitly so that the NUL is part of the expected text.
  EXPECT_EQ(Field(v, 104 + 20, 7), std::string("c3.aif\0", 7));
  // Without an instrument to work on, the command must report failure.
  r = testsupport::Probe({"fix-references"});
  EXPECT_NE(r.exitCode, 0);
}

TEST(FixReferences, RenameRules) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "lib");
  testsupport::WriteBytes(dir / "lib/kick_old.wav", TinyWav());
  testsupport::WriteBytes(dir / "lib/snare_new.wav", TinyWav());
  SaveOption("FixReferencesChangeFileName", "1");
  SaveOption("CatalogDisk", "0");
  struct Case {
    std::string rules;
    std::string name;
    std::string wantName;
    bool movedOnDisk;
  };
  // A rule string is a mode word followed by a text to replace and its replacement, each closed by
  // a NUL. The lengths 16 and 18 are given because a plain literal would stop at the first NUL.
  // With the first rule, kick_old.wav becomes kick_v2.wav.
  const Case cases[] = {
      // Any mode word but "findnew": the found sample gets its new name by the rules, on disk too.
      {std::string("rename\0_old\0_v2\0", 16), "kick_old.wav", "kick_v2.wav", true},
      // "findnew": the search looks for the name the rules make; the sample keeps its name.
      {std::string("findnew\0_old\0_new\0", 18), "snare_old.wav", "snare_new.wav", false},
  };
  for (const auto& c : cases) {
    // Written anew for each case, because the call before has rewritten the same file.
    testsupport::WriteBytes(dir / "a.exs", Exs("C:\\Old\\", c.name, ""));
    std::vector<std::string> files{(dir / "a.exs").string()};
    std::vector<std::string> catalog{(dir / "lib/").string()};
    std::string rules = c.rules;
    ByteBuffer image;
    BatchPrompter batch;
    PrompterAsker asker(batch);
    FixReferences(asker, files, image, catalog, rules);
    const auto v = testsupport::ReadBytes(dir / "a.exs");
    // kick_v2.wav is one character shorter than the old name, so the NUL checked here also proves
    // that no old letter is left at the end.
    EXPECT_EQ(Field(v, 104 + 20, c.wantName.size() + 1), c.wantName + std::string(1, '\0')) << c.rules;
    EXPECT_TRUE(fs::exists(dir / "lib" / c.wantName)) << c.wantName;
    // Checked for the first case only: snare_old.wav was never on disk, so its absence would prove
    // nothing.
    if (c.movedOnDisk) {
      EXPECT_FALSE(fs::exists(dir / "lib" / c.name));
    }
  }
}

namespace {

// A Reason NN-XT patch: the sample found elsewhere is written back into its REFE chunk (read back by the
// fixture's own reader), the zones follow the sample's data on request, and a sample found nowhere asks
// whether to go on; No ends the call with 1 and leaves the patch as it was.
TEST(FixReferences, ReasonPatchReferencesAndZones) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "lib/Audio");
  fs::create_directories(dir / "patch");
  testsupport::WriteBytes(dir / "lib/Audio/Kick.wav", TinyWav());
  const std::string patch = (dir / "patch/kit.sxt").string();
  // The zone's values contradict the two-frame sample on purpose. The offsets 15, 19, 23 and 31
  // are the ones read back at the end of the test, where 999, 5, 7 and 1 must have been replaced.
  const std::string spec =
      R"json({"refs": [{"abs": ["Label (D_)", "Audio", "Kick.wav"], "kind": 20, "name": "Kick.wav"},
                   {"abs": ["Label (D_)", "Audio", "Gone.wav"], "kind": 20, "name": "Gone.wav"}],
          "items": [{"sample": 0, "fields": [[15, 4, 999], [19, 4, 5], [23, 4, 7], [31, 1, 1]]}]})json";
  // An ASSERT inside the lambda leaves only the lambda, so the test itself carries on after a
  // failure here.
  auto make = [&] {
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sxt.py").string(), "make", patch, spec});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  };
  SaveOption("CatalogDisk", "0");
  struct Case {
    int goOn;  // the answer to "Continue fixing references?"
    int32_t result;
  };
  for (const Case& c : {Case{kYes, 2}, Case{kNo, 1}}) {
    SCOPED_TRACE(c.goOn == kYes ? "go on" : "stop");
    // The patch is built again for each answer, because the run answered with Yes rewrites it.
    make();
    const std::vector<uint8_t> before = testsupport::ReadBytes(patch);
    std::vector<std::string> files{patch}, catalog{(dir / "lib/Audio/").string()};
    std::string rules;
    ByteBuffer image;
    ScriptedPrompter script;
    script.ExpectMessage("synch up with the Data and Loop info", kYes)
        .ExpectMessage("Still could not find sample \"Gone.wav\"", kCancel)
        .ExpectMessage("Continue fixing references?", c.goOn);
    PrompterAsker asker(script);
    EXPECT_EQ(FixReferences(asker, files, image, catalog, rules), c.result);
    // Nothing left in the script means that all three messages came up, whichever way the last one
    // was answered.
    EXPECT_EQ(script.remaining(), 0u);
    if (c.result == 1) {
      // Kick.wav could be found in this run too, so this also shows that no part of the fix is
      // written once the answer is No.
      EXPECT_EQ(testsupport::ReadBytes(patch), before);
      continue;
    }
    const auto refe = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sxt.py").string(), "refe", patch});
    ASSERT_EQ(refe.exitCode, 0) << refe.err;
    // The first chunk now leads to the sample that was found: its relative path from the patch.
    EXPECT_NE(refe.out.find("\"rel\": [\"lib\", \"Audio\", \"Kick.wav\"]"), std::string::npos) << refe.out;
    // The patch lies in its own folder beside lib, so the relative path first goes up one step.
    EXPECT_NE(refe.out.find("\"steps\": 1"), std::string::npos) << refe.out;
    // The reference that could not be found stays in the patch.
    EXPECT_NE(refe.out.find("Gone.wav"), std::string::npos);
    // The zone follows the sample: two frames, no loop (its loop end at the last frame).
    const std::vector<uint8_t> v = testsupport::ReadBytes(patch);
    const size_t body = std::search(v.begin(), v.end(), std::begin("BODY"), std::end("BODY") - 1) - v.begin();
    // The zone starts 38 bytes after the start of the BODY tag, and the offsets below count from
    // there.
    const size_t zone = body + 8 + 10 + 4 + 7 + 5 + 4;
    EXPECT_EQ(Be32(v, zone + 19), 0u);
    EXPECT_EQ(Be32(v, zone + 23), 2u);  // the loop end, one further for a WAV
    EXPECT_EQ(v[zone + 31], 0);
    EXPECT_EQ(Be32(v, zone + 15), 2u);  // the sample end: its frame count
  }
}

}  // namespace
