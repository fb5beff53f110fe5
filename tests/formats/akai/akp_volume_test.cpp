// S5000 program files into Akai volume images and the whole road through the probe: an Akai volume out to
// .akp and .wav files (checked with rifftree, soxi and a struct reader written from the layout) and back into
// an image (checked against the source program, and on a disk with akaiextract); missing and hostile zone
// names, keygroups that overflow with stereo samples, long names over two programs and the Giga mode's pool.
#include "formats/akai/akp_volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akp.h"
#include "formats/akai/pulsar.h"
#include "foundation/files.h"
#include "foundation/objectbuffers.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;
using testsupport::Probe;

namespace {

class AkpVolume : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedHome home;
  BatchPrompter prompter;
  void SetUp() override {
    SaveOption("AkaiPreference", "34");
  }

  std::string Fixture(const std::string& kind, const std::string& name, const std::string& file) {
    const std::string out = (dir / file).string();
    const auto r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), kind, name, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  // A sox-made WAV of frames frames.
  std::string Wav(const std::string& name, int channels, int rate = 22050, int frames = 1000) {
    const std::string path = (dir / (name + ".wav")).string();
    const auto r = testsupport::Run({"sox", "-r", std::to_string(rate), "-n", "-r", std::to_string(rate), "-c",
                                     std::to_string(channels), "-b", "16", path, "synth", std::to_string(frames) + "s",
                                     "sine", "440"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
  }
  // An .akp whose keygroups name the given zone samples.
  std::string Akp(const std::string& name, const std::vector<std::vector<std::string>>& keygroups) {
    ByteBuffer b = MakeAkpHead();
    for (size_t k = 0; k < keygroups.size(); ++k) {
      ByteBuffer kg = MakeAkpKeygroup();
      kg[kKgrpKlocAt + 8 + 4] = static_cast<uint8_t>(36 + 2 * k);
      kg[kKgrpKlocAt + 8 + 5] = static_cast<uint8_t>(37 + 2 * k);
      for (size_t z = 0; z < keygroups[k].size(); ++z) {
        const int64_t d = kKgrpZoneAt[z] + 8;
        kg[d + kZoneVersion] = 1;
        PutAkpZoneName(kg, d, keygroups[k][z]);
        kg[d + kZoneLowVel] = static_cast<uint8_t>(10 * z);
        kg[d + kZoneHighVel] = 127;
      }
      b.append(kg);
    }
    b[kAkpPrgAt + 8 + 2] = static_cast<uint8_t>(keygroups.size());
    PutLE(b, 4, static_cast<int64_t>(b.size()) - 8);
    const std::string path = (dir / (name + ".akp")).string();
    testsupport::WriteBytes(path, b.vec());
    return path;
  }
  int32_t Import(const std::string& akp, ByteBuffer& image, int32_t mode = 0, bool shortNames = true) {
    std::string sampleFile;
    std::vector<std::string> files{akp};
    PrompterAsker asker(prompter);
    return S5000ToAkai(asker, akp, image, mode, sampleFile, files, shortNames);
  }
  static std::vector<AkaiImageEntry> Entries(const ByteBuffer& image) {
    return ListAkaiImageEntries(image, GetAkaiDirSize(image));
  }
  static std::string Zone(const ByteBuffer& image, int keygroup, int zone) {
    return GetAkaiName(image, 0x4000 + 192 * keygroup + kKeygroupZone + kZoneSize * zone);
  }
};

}  // namespace

// Out to .akp and .wav files, back into an image, onto a disk.
TEST_F(AkpVolume, VolumeToAkpAndBackKeepsKeysVelocitiesTuningsAndSamples) {
  const std::string source = Fixture("image", "akp-pair", "pair.ak3");
  const std::string out = (dir / "out").string();
  // The fixture's pair is named "AK PAD-L" / "AK PAD-R": short names count as stereo halves.
  SaveOption("Akai12Char", "0");
  const auto e = Probe({"akai-export", source, "--target", "232", "--dest", out});
  ASSERT_EQ(e.exitCode, 0) << e.out << e.err;
  const std::string akp = out + "/PAIR TWO.akp";
  ASSERT_EQ(std::filesystem::file_size(akp), 1882u);
  // rifftree's view of the chunks.
  const auto tree = testsupport::Run({"rifftree", "-s", akp});
  ASSERT_EQ(tree.exitCode, 0) << tree.err;
  for (const char* chunk : {"RIFF\\(APRG\\)", "prg ; \\(6 Bytes\\)", "out ; \\(8 Bytes\\)", "tune; \\(22 Bytes\\)",
                            "mods; \\(38 Bytes\\)"})
    EXPECT_TRUE(std::regex_search(tree.out, std::regex(chunk))) << chunk << tree.out;
  const auto count = [&](const std::string& what) {
    const std::regex re(what);
    return std::distance(std::sregex_iterator(tree.out.begin(), tree.out.end(), re), std::sregex_iterator());
  };
  EXPECT_EQ(count("lfo ; \\(14 Bytes\\)"), 2) << tree.out;
  EXPECT_EQ(count("kgrp; \\(336 Bytes\\)"), 5) << tree.out;

  // The WAVs against the Akai headers (the fixture's sample records: 44100 Hz, frames as made).
  const std::pair<const char*, std::string> wavs[] = {{"AK PAD", "2 300"}, {"AK KICK", "1 200"}};
  for (const auto& [name, want] : wavs) {
    const std::string wav = out + "/" + name + ".wav";
    const auto c = testsupport::Run({"soxi", "-c", wav}), s = testsupport::Run({"soxi", "-s", wav}),
               r = testsupport::Run({"soxi", "-r", wav});
    ASSERT_EQ(c.exitCode, 0) << name << c.err;
    EXPECT_EQ(c.out.substr(0, c.out.size() - 1) + " " + s.out.substr(0, s.out.size() - 1), want) << name;
    EXPECT_EQ(r.out, "44100\n") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(out + "/AK PAD-R.wav"));

  // Back into an image: the program at cluster 2, the samples from 49,152.
  const std::string back = (dir / "back.ak3").string();
  const auto i = Probe({"akai-import", akp, back});
  ASSERT_EQ(i.exitCode, 0) << i.out << i.err;
  ByteBuffer image, src;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), back, image), 0);
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), source, src), 0);
  const auto entries = Entries(image);
  ASSERT_EQ(entries.size(), 4u);  // the program, AK PAD -L/-R, AK KICK
  EXPECT_EQ(entries[0].type, kTypeS3000Program);
  EXPECT_EQ(entries[0].firstCluster, 2);
  EXPECT_EQ(entries[1].firstCluster, 6);
  EXPECT_EQ(entries[1].name, "AK PAD    -L");
  EXPECT_EQ(entries[2].name, "AK PAD    -R");
  EXPECT_EQ(image[0x4000 + kProgramKeygroupCount], 5);
  // Keygroups 1-3 of PAIR ONE, then 1-2 of PAIR TWO.
  const int64_t one = int64_t{GetWordLE(src, 20)} * 8192, two = int64_t{GetWordLE(src, 44)} * 8192;
  const int64_t sources[] = {one + 192, one + 384, one + 576, two + 192, two + 384};
  for (int k = 0; k < 5; ++k) {
    const int64_t s = sources[k], d = 0x4000 + 192 * (k + 1);
    EXPECT_EQ(image[d + 3], src[s + 3]) << k;
    EXPECT_EQ(image[d + 4], src[s + 4]) << k;
    EXPECT_EQ(GetIntLE(image, d + 5), GetIntLE(src, s + 5)) << k;
    for (int z = 0; z < 2; ++z) {
      const int64_t sz = s + kKeygroupZone + kZoneSize * z, dz = d + kKeygroupZone + kZoneSize * z;
      if (GetAkaiName(image, dz).empty()) continue;
      EXPECT_EQ(image[dz + 12], src[sz + 12]) << k << z;
      EXPECT_EQ(image[dz + 13], src[sz + 13]) << k << z;
      EXPECT_EQ(GetIntLE(image, dz + 14), GetIntLE(src, sz + 14)) << k << z;
    }
  }
  // The stereo file fills the left and right zones, panned apart.
  EXPECT_EQ(Zone(image, 1, 0), "AK PAD    -L");
  EXPECT_EQ(Zone(image, 1, 1), "AK PAD    -R");
  EXPECT_EQ(ToSignedByte(image[0x4000 + 192 + kKeygroupZone + 18]), -50);
  EXPECT_EQ(ToSignedByte(image[0x4000 + 192 + kKeygroupZone + kZoneSize + 18]), 50);

  // Under the S1000 preference, onto a formatted disk: akaiextract lists the program and the samples.
  ASSERT_TRUE(testsupport::HaveTool("akaiextract"));
  SaveOption("AkaiPreference", "35");
  const std::string s1000 = (dir / "back.ak1").string();
  ASSERT_EQ(Probe({"akai-import", akp, s1000}).exitCode, 0);
  const std::string img = (dir / "fmt.img").string();
  { std::ofstream(img).close(); }
  std::filesystem::resize_file(img, 8 * 1024 * 1024);
  ASSERT_EQ(Probe({"format", img, "akai"}).exitCode, 0);
  const std::string part = "{" + img + "}\\Partition A";
  ASSERT_EQ(Probe({"akai-mkvol", part, "IMPORTS"}).exitCode, 0);
  const auto w = Probe({"akai-write", part + "\\IMPORTS", s1000});
  ASSERT_EQ(w.exitCode, 0) << w.out << w.err;
  const auto oracle = testsupport::Run({"akaiextract", img, (dir / "never").string()}, "n\n");
  const std::string& o = oracle.out;
  EXPECT_TRUE(std::regex_search(o, std::regex("Program \\d+ \\(\\d+\\) 'PAIR TWO'.*\\n\\s+Number of key groups: 5")))
      << o;
  // akaiextract shows the "-" of a name as a blank.
  for (const char* name : {"AK PAD     L", "AK PAD     R"})
    EXPECT_TRUE(std::regex_search(o, std::regex(std::string("Sample \\d+ \\(\\d+\\) '") + name +
                                                "'.*\\n\\s+Number of samples: 300 \\(44100 Hz\\)")))
        << name << o;
  EXPECT_TRUE(std::regex_search(o, std::regex("Sample \\d+ \\(\\d+\\) 'AK KICK'.*\\n\\s+Number of samples: 200")))
      << o;
}

TEST_F(AkpVolume, MissingAndHostileZoneNamesAreSkippedWithOneMessageEach) {
  Wav("KICK", 1);
  const std::string outside = (dir / "x.wav").string();
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::copy_file(dir / "KICK.wav", outside);
  const std::string akp = (dir / "sub" / "prog.akp").string();
  std::filesystem::rename(Akp("prog", {{"GONE", "SINE", "SAWTOOTH", "PULSE"},
                                       {"GONE", "../x", (dir / "KICK").string()},
                                       {"../KICK"}}),
                          akp);
  std::filesystem::copy_file(dir / "KICK.wav", dir / "sub" / "KICK.wav");
  std::ofstream(dir / "sub" / "x.akp") << "";
  ByteBuffer image;
  ASSERT_EQ(Import(akp, image), 2);
  // GONE once, "../x", the absolute name and "../KICK" once each; the built-in waves never.
  const auto& asked = prompter.asked();
  EXPECT_EQ(asked.size(), 4u);
  EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                          [](const std::string& a) { return a.find("\"GONE\" is not found") != std::string::npos; }),
            1);
  for (const std::string& a : asked) EXPECT_EQ(a.find("SINE"), std::string::npos) << a;
  // No sample came in from outside the folder.
  const auto entries = Entries(image);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(image[0x4000 + kProgramKeygroupCount], 3);
  for (int k = 1; k <= 3; ++k)
    for (int z = 0; z < 4; ++z) EXPECT_EQ(Zone(image, k, z), "") << k << z;
}

TEST_F(AkpVolume, StereoSamplesTakeTwoZonesAndOverflowIntoACopyOfTheKeygroup) {
  Wav("PAD", 2);
  Wav("BELL", 1);
  const std::string akp = Akp("stereo", {{"BELL", "BELL", "PAD"}, {"BELL", "BELL", "BELL", "PAD"}});
  ByteBuffer image;
  ASSERT_EQ(Import(akp, image), 2);
  // Two WAVs, one made once though four zones name it: BELL, PAD -L, PAD -R.
  const auto entries = Entries(image);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].name, "BELL");
  EXPECT_EQ(entries[2].name, "PAD       -L");
  EXPECT_EQ(entries[3].name, "PAD       -R");
  // Keygroup 1: BELL BELL PAD-L PAD-R; keygroup 2: BELL x3, then the pair in a copy behind it.
  ASSERT_EQ(image[0x4000 + kProgramKeygroupCount], 3);
  EXPECT_EQ(Zone(image, 1, 2), "PAD       -L");
  EXPECT_EQ(Zone(image, 1, 3), "PAD       -R");
  EXPECT_EQ(Zone(image, 2, 2), "BELL");
  EXPECT_EQ(Zone(image, 2, 3), "");
  EXPECT_EQ(Zone(image, 3, 0), "PAD       -L");
  EXPECT_EQ(Zone(image, 3, 1), "PAD       -R");
  // The copy keeps the keygroup's keys and the zone's velocities.
  EXPECT_EQ(image[0x4000 + 3 * 192 + 3], image[0x4000 + 2 * 192 + 3]);
  EXPECT_EQ(image[0x4000 + 3 * 192 + kKeygroupZone + 12], 30);
  // The object lengths and places: every sample from 49,152 at whole clusters.
  int64_t expect = 6;
  for (size_t i = 1; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].firstCluster, expect) << i;
    expect += (entries[i].length + 8191) / 8192;
  }
  EXPECT_EQ(static_cast<int64_t>(image.size()), expect * 8192);
}

TEST_F(AkpVolume, S1000PreferenceGivesS1000Objects) {
  Wav("BELL", 1);
  SaveOption("AkaiPreference", "35");
  ByteBuffer image;
  ASSERT_EQ(Import(Akp("small", {{"BELL"}}), image), 2);
  const auto entries = Entries(image);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].type, kTypeS1000Program);
  EXPECT_EQ(entries[1].type, kTypeS1000Sample);
}

TEST_F(AkpVolume, TruncatedFileFailsInOneLineAndWritesNoImage) {
  Wav("BELL", 1);
  const std::string akp = Akp("cut", {{"BELL"}, {"BELL"}});
  std::filesystem::resize_file(akp, 400);
  ByteBuffer image;
  EXPECT_EQ(Import(akp, image), 0);
  EXPECT_TRUE(image.empty());
  const std::string out = (dir / "cut.ak3").string();
  const auto r = Probe({"akai-import", akp, out});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(AkpVolume, LongNamesOfTwoProgramsInOneRunStayApart) {
  Wav("A rather long sample name one", 1);
  Wav("A rather long sample name two", 1);
  ByteBuffer first, second;
  ASSERT_EQ(Import(Akp("First long program name", {{"A rather long sample name one"}}), first, 0, false), 2);
  ASSERT_EQ(Import(Akp("Second long program name", {{"A rather long sample name two"}}), second, 0, false), 2);
  const auto a = Entries(first), b = Entries(second);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_NE(a[1].name, b[1].name);
  EXPECT_NE(a[0].name, b[0].name);
  std::string names[] = {a[0].name, a[1].name, b[0].name, b[1].name};
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  for (std::string& n : names) ResolveAkaiTempName(asker, n);
  EXPECT_EQ(names[0], "First long program name");
  EXPECT_EQ(names[1], "A rather long sample name one");
  EXPECT_EQ(names[2], "Second long program name");
  EXPECT_EQ(names[3], "A rather long sample name two");
  EXPECT_EQ(Zone(second, 1, 0), b[1].name);
}

// Giga mode: one pool entry per WAV in the sample file, read back with a struct reader.
TEST_F(AkpVolume, GigaModeWritesOnePoolEntryPerWav) {
  Wav("PAD", 2, 44100, 500);
  Wav("BELL", 1, 22050, 300);
  const std::string akp = Akp("giga", {{"PAD", "BELL", "PAD"}});
  ByteBuffer image;
  std::string pool;
  std::vector<std::string> files{akp, (dir / "PAD.wav").string(), (dir / "other.wav").string()};
  PrompterAsker asker(prompter);
  ASSERT_EQ(S5000ToAkai(asker, akp, image, kS5000ImportGiga, pool, files, true), 2);
  EXPECT_EQ(files, (std::vector<std::string>{akp, (dir / "other.wav").string()}));
  ASSERT_FALSE(pool.empty());
  EXPECT_EQ(SampleTempFileOf(image), pool);
  // The entries name the pool waves, which lie in the sample file (not in the image).
  ASSERT_EQ(image[16], kTypeS3000Program);
  ASSERT_EQ(image[24 + 16], kTypeS3000Sample);
  ASSERT_EQ(image[48 + 16], kTypeS3000Sample);
  EXPECT_EQ(image[72 + 16], 0);
  EXPECT_EQ(GetLE(image, 24 + 17, 3), 25);
  EXPECT_EQ(Zone(image, 1, 0), GetAkaiName(image, 24));
  EXPECT_EQ(Zone(image, 1, 1), GetAkaiName(image, 48));
  EXPECT_EQ(Zone(image, 1, 2), GetAkaiName(image, 24));
  constexpr const char* kPool = R"PY(
import struct, sys
d = open(sys.argv[1], "rb").read()
pos, out = 0, []
while pos < len(d):
    assert d[pos:pos + 4] == b"LIST" and d[pos + 8:pos + 16] == b"wavefmt " and d[pos + 120:pos + 124] == b"data"
    size = struct.unpack_from("<I", d, pos + 124)[0]
    assert struct.unpack_from("<I", d, pos + 4)[0] == size + 200
    ch, rate = struct.unpack_from("<HI", d, pos + 22)
    name = d[pos + 56:pos + 120].split(b"\0")[0].decode()
    t = pos + 128 + size
    assert d[t:t + 4] == b"smpl" and d[t + 68:t + 72] == b"3gix"
    unity, loop_end = struct.unpack_from("<I", d, t + 20)[0], struct.unpack_from("<I", d, t + 56)[0]
    out.append("%s %d %d %d %d %d" % (name, ch, rate, size, unity, loop_end))
    pos = t + 80
print(";".join(out))
)PY";
  const auto r = testsupport::Run({"python3", "-c", kPool, pool});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "PAD 2 44100 2000 60 499;BELL 1 22050 600 60 299\n");
  DetachSampleTempFile(image);
}

// The clean-up of an S5000 program file sorts its keygroups by low key (equal keys: the later one first)
// and changes nothing else.
TEST_F(AkpVolume, CleanUpSortsTheKeygroupsOfAnAkp) {
  const std::string akp = Akp("sort", {{"A"}, {"B"}, {"C"}});
  ByteBuffer b;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), akp, b), 0);
  const AkpLayout before = ReadAkpLayout(b);
  const int lows[] = {50, 36, 50};
  for (int k = 0; k < 3; ++k) b[before.keygroups[k].kloc + 4] = static_cast<uint8_t>(lows[k]);
  testsupport::WriteBytes(akp, b.vec());
  const std::string out = (dir / "sorted.akp").string();
  const auto r = Probe({"akai-clean", akp, out});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  ByteBuffer s;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), out, s), 0);
  ASSERT_EQ(s.size(), b.size());
  const AkpLayout after = ReadAkpLayout(s);
  std::string order;
  for (const AkpKeygroupLayout& k : after.keygroups) order += GetAkpZoneName(s, k.zone[0]);
  EXPECT_EQ(order, "BCA");
  EXPECT_EQ(s.Slice(0, kAkpFirstKgrpAt), b.Slice(0, kAkpFirstKgrpAt));
}

// Long names through Pulsar files: the halves of a stereo sample under placeholders keep their sides.
TEST_F(AkpVolume, LongNamedStereoHalvesKeepTheirSidesInPulsarFiles) {
  Wav("Long stereo piano", 2);
  ByteBuffer image;
  ASSERT_EQ(Import(Akp("Long program", {{"Long stereo piano"}}), image, 0, false), 2);
  const std::string out = (dir / "pulsar").string();
  std::filesystem::create_directory(out);
  PrompterAsker targets(prompter);
  ASSERT_EQ(WritePulsarFiles(targets, out, image), 2);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(out)) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"LONG PROGRAM.p", "LONG STERE-L.s", "LONG STERE-R.s"}));
}

// A program file written by the fixture (from the chunk layout alone) comes in with its keys, velocities and
// tunings.
TEST_F(AkpVolume, FixtureProgramFileImportsWithItsKeysVelocitiesAndTunings) {
  const std::string akp = Fixture("akp", "splits", "splits.akp");
  Wav("AKP LOW", 1);
  Wav("AKP HIGH", 1);
  const std::string out = (dir / "splits.ak3").string();
  const auto r = Probe({"akai-import", akp, out});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  ByteBuffer image;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), out, image), 0);
  ASSERT_EQ(image[0x4000 + kProgramKeygroupCount], 3);
  struct Zone {
    int keygroup, zone;
    const char* name;
    int lowVel, highVel, tune;
  };
  const Zone zones[] = {{1, 0, "AKP LOW", 0, 127, -448},
                        {2, 0, "AKP LOW", 0, 63, 0},
                        {2, 1, "AKP HIGH", 64, 127, 179},
                        {3, 0, "AKP HIGH", 10, 120, 0}};
  const int keys[][2] = {{24, 47}, {48, 71}, {72, 96}};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(image[0x4000 + 192 * k + 3], keys[k - 1][0]) << k;
    EXPECT_EQ(image[0x4000 + 192 * k + 4], keys[k - 1][1]) << k;
  }
  for (const Zone& z : zones) {
    const int64_t at = 0x4000 + 192 * z.keygroup + kKeygroupZone + kZoneSize * z.zone;
    EXPECT_EQ(GetAkaiName(image, at), z.name) << z.keygroup << z.zone;
    EXPECT_EQ(image[at + 12], z.lowVel) << z.keygroup << z.zone;
    EXPECT_EQ(image[at + 13], z.highVel) << z.keygroup << z.zone;
    EXPECT_EQ(GetIntLE(image, at + 14), z.tune) << z.keygroup << z.zone;
  }
  EXPECT_EQ(Entries(image).size(), 3u);
}

// A WAV whose sampler chunk carries the extra sampler bytes: its pool entry takes the unity note less the
// offset, the fine tune folded into unity note and pitch fraction, and the loop mode.
TEST_F(AkpVolume, GigaModeFoldsTheExtraSamplerBytes) {
  const std::string wav = Wav("TUNED", 1, 22050, 200);
  constexpr const char* kAddSmpl = R"PY(
import struct, sys
p = sys.argv[1]
d = bytearray(open(p, "rb").read())
body = bytearray(68)
struct.pack_into("<IIIII", body, 0, 0, 0, 45351, 60, 0)
body[62], body[63], body[64], body[66] = 64, 2, (-30) & 0xFF, 3
d += b"smpl" + struct.pack("<I", len(body)) + body
struct.pack_into("<I", d, 4, len(d) - 8)
open(p, "wb").write(d)
)PY";
  ASSERT_EQ(testsupport::Run({"python3", "-c", kAddSmpl, wav}).exitCode, 0);
  ByteBuffer image;
  std::string pool;
  std::vector<std::string> files;
  PrompterAsker asker(prompter);
  ASSERT_EQ(S5000ToAkai(asker, Akp("tuned", {{"TUNED"}}), image, kS5000ImportGiga, pool, files, true), 2);
  ByteBuffer entry;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), pool, entry), 0);
  const int64_t tail = 128 + GetDWordLE(entry, 124);
  ASSERT_EQ(entry.Slice(tail, 4).ToString(), "smpl");
  EXPECT_EQ(GetDWordLE(entry, tail + 16), 45351u);        // the period, copied
  EXPECT_EQ(GetDWordLE(entry, tail + 20), 61u);           // 64 - 2 = 62, less 30 cents
  EXPECT_EQ(GetDWordLE(entry, tail + 24), 3006477107u);   // 70 cents
  EXPECT_EQ(GetDWordLE(entry, tail + 36), 1u);            // loop mode 3 loops
  DetachSampleTempFile(image);
}
