// SampleCell instruments on HFS volumes made with hfsutils and in PC folders: the disk index and the lookup of
// referenced samples, the image the reader builds (checked with the layout reader of make_samplecell.py), the
// version-1 and RIFF conversions, and the .ins/.aif writer (checked with soxi).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "devices/hfs.h"
#include "formats/samplecell/mac_index.h"
#include "formats/samplecell/samplecell.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "roland/recording_asker.h"
#include "samples/fileio.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

std::string Script() { return (testsupport::FixturesDir() / "make_samplecell.py").string(); }

class SampleCellDisk : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::string img;
  ScriptedPrompter prompter;

  void Run(std::vector<std::string> argv) {
    if (argv[0][0] == 'h') argv.insert(argv.begin(), {"env", "HOME=" + dir.path().string()});
    const auto r = testsupport::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << argv.back() << ": " << r.err;
  }
  std::string Out(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"env", "HOME=" + dir.path().string()});
    return testsupport::Run(argv).out;
  }
  std::string File(const std::string& n) const { return (dir / n).string(); }
  void Copy(const std::string& local, const std::string& mac, const std::string& type) {
    Run({"hcopy", "-r", File(local), mac});
    Run({"hattrib", "-t", type, mac});
  }
  void Tone(const std::string& name, const std::string& rate, const std::string& seconds) {
    Run({"sox", "-n", "-r", rate, "-c", "1", "-b", "16", File(name), "synth", seconds, "sine", "440"});
  }
  void Make(std::vector<std::string> args) {
    args.insert(args.begin(), {"python3", Script()});
    Run(args);
  }
  // The volume: Piano (SCin) in the root referencing Tone (in Sub) twice under one identifier and Gone
  // (on no disk); Tone2 in the root; Dual as Sd2f and WAVE; Amb in the root and in Sub.
  void SetUp() override {
    img = File("mac.img");
    testsupport::WriteBytes(img, std::vector<uint8_t>(4 << 20, 0));
    Run({"hformat", "-l", "Cells", img});
    Run({"hmkdir", "Sub"});
    Tone("tone.aiff", "22050", "0.25");
    Tone("tone2.aiff", "32000", "0.1");
    Make({"instrument", File("Piano"), "--samples", "Tone,Tone2,Gone", "--ids", "5,5,7"});
    Copy("tone.aiff", ":Sub:Tone", "AIFF");
    Copy("tone2.aiff", ":Tone2", "AIFF");
    Copy("tone2.aiff", ":Dual", "Sd2f");
    Copy("tone2.aiff", ":Sub:Dual", "WAVE");
    Copy("tone2.aiff", ":Amb", "AIFF");
    Copy("tone2.aiff", ":Sub:Amb", "AIFF");
    Copy("Piano", ":Piano", "SCin");
    Run({"humount"});
  }

  // The catalogue id of an item as hls -i shows it.
  std::string HlsId(const std::string& folder, const std::string& name) {
    Run({"hmount", img});
    std::istringstream in(Out({"hls", "-i", folder}));
    Run({"humount"});
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream l(line);
      std::string id, n;
      l >> id >> n;
      if (n == name) return id;
    }
    return "?";
  }
  // The record of that name (in the root unless a folder id is given).
  HfsRecord Record(const std::string& name, uint32_t parent = 0) {
    PrompterAsker asker(prompter);
    const HfsCatalogue cat = OpenHfsCatalogue(asker, img, FindHFSMasterDirectoryBlock(asker, img));
    HfsRecord out;
    ForEachHfsLeafNode(cat, [&](int64_t n) {
      for (const HfsRecord& r : HfsLeafRecords(cat.nodes, n))
        if (r.kind == 2 && r.name == name && (parent == 0 || r.parent == parent)) out = r;
      return true;
    });
    return out;
  }
  // The name pass over the test disk (or another image).
  std::string NamePass(const std::string& device, MacDisk& disk) {
    PrompterAsker asker(prompter);
    return IndexSampleCellDisk(asker, device, disk);
  }
  // Piano read off the disk by the block its catalogue record gives.
  int32_t ReadPiano(ByteBuffer& image) {
    PrompterAsker asker(prompter);
    SampleCellSource s;
    s.device = img;
    s.treePath = "{" + img + "}\\Piano";
    s.startBlock = Record("Piano").data.FirstBlock(ReadHfsVolume(asker, img, 2));
    std::string name = "Piano";
    return ReadSampleCell(asker, s, image, name);
  }
  std::string Dump(const ByteBuffer& image) {
    const std::string p = File("dump.bin");
    sfio::ReplaceFile(p, image.span());
    const auto r = testsupport::Run({"python3", Script(), "dump", p});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  MacSampleQuery Query(const std::string& type, const std::string& name, int64_t id, const std::string& folderA = "") {
    MacSampleQuery q;
    q.type = type;
    q.sample = name;
    q.instrument = "Piano";
    q.identifier = id;
    q.folderA = folderA;
    return q;
  }
};

TEST_F(SampleCellDisk, NamePassStoresTheFoldersHlsShowsOnceAndKeepsTheStoreOnASecondRun) {
  MacDisk disk;
  ASSERT_EQ(NamePass(img, disk), "Cells");
  EXPECT_EQ(disk.volume.mdbBlock, 2);
  const std::string sub = HlsId(":", "Sub");
  const std::string block = GetSetting(SettingsRoot(), disk.indexKey, "AIFF|\\|" + sub + "|Tone", "");
  ASSERT_FALSE(block.empty()) << disk.indexKey;
  EXPECT_EQ(GetSetting(SettingsRoot(), disk.indexKey, "SCin|\\|2|Piano", "").empty(), false);
  EXPECT_EQ(GetSetting(SettingsRoot(), disk.indexKey, "Initialize", ""), "1");
  // The stored block holds Tone's record, whose data hcopy gives back.
  const HfsRecord tone = Record("Tone");
  EXPECT_EQ(tone.parent, uint32_t(std::stoul(sub)));
  const std::string before = testsupport::Sha256(SettingsFileFor(SettingsRoot()));
  MacDisk again;
  NamePass(img, again);
  EXPECT_EQ(testsupport::Sha256(SettingsFileFor(SettingsRoot())), before);
}

TEST_F(SampleCellDisk, FolderPassNamesValuesByTheirPcFolder) {
  MacDisk disk;
  PrompterAsker asker(prompter);
  ASSERT_TRUE(IndexSampleCellDisk2(asker, img, disk));
  EXPECT_FALSE(GetSetting(SettingsRoot(), disk.indexKey, "AIFF|" + img + "\\Sub\\|0|Tone", "").empty());
  EXPECT_FALSE(GetSetting(SettingsRoot(), disk.indexKey, "AIFF|" + img + "\\|0|Tone2", "").empty());
  // One pass indexes the volume for both.
  MacDisk other;
  NamePass(img, other);
  EXPECT_TRUE(GetSetting(SettingsRoot(), disk.indexKey, "AIFF|\\|2|Tone2", "").empty());
}

TEST_F(SampleCellDisk, MdbBehindAPartitionMapAndVolumesOfOneNameKeepTheirOwnIndex) {
  // 64 blocks in front of the volume: a partition map entry in block 1 whose "Apple_HFS" points there.
  std::vector<uint8_t> bytes(64 * 512, 0);
  bytes[512] = 'P', bytes[513] = 'M';
  bytes[512 + 11] = 64;
  const std::string hfs = "Apple_HFS";
  std::copy(hfs.begin(), hfs.end(), bytes.begin() + 512 + 48);
  const auto volume = testsupport::ReadBytes(img);
  bytes.insert(bytes.end(), volume.begin(), volume.end());
  bytes[64 * 512 + 1024 + 5] ^= 1;  // another creation date
  const std::string mapped = File("mapped.img");
  testsupport::WriteBytes(mapped, bytes);
  PrompterAsker asker(prompter);
  EXPECT_EQ(FindHFSMasterDirectoryBlock(asker, mapped), 66);
  MacDisk a, b;
  ASSERT_EQ(NamePass(img, a), "Cells");
  ASSERT_EQ(NamePass(mapped, b), "Cells");
  EXPECT_NE(a.indexKey, b.indexKey);
  const std::string key = "AIFF|\\|2|Tone2";
  EXPECT_EQ(std::stoll(GetSetting(SettingsRoot(), b.indexKey, key, "0")),
            std::stoll(GetSetting(SettingsRoot(), a.indexKey, key, "0")) + 64);
  int32_t choice = 0;
  MacSampleQuery q = Query("AIFF", "Tone2", 2);
  EXPECT_EQ(FindIndexedMacSample(asker, b, q, choice), Record("Tone2").data.FirstBlock(a.volume) + 64);
}

TEST_F(SampleCellDisk, LookupAsksOtherTypesInOrderAndHandlesMissingAndAmbiguousNames) {
  MacDisk disk;
  ASSERT_EQ(NamePass(img, disk), "Cells");
  {
    // Dual is Sd2f in the root (and WAVE in Sub, another folder): declined for folder A, taken when asked
    // again for folder B.
    prompter.ExpectMessage("(Sd2f instead of SCss)", kNo);
    int32_t choice = 0;
    MacSampleQuery q = Query("SCss", "Dual", 2);
    prompter.ExpectMessage("(Sd2f instead of SCss)", kYes);
    PrompterAsker asker(prompter);
    EXPECT_EQ(FindIndexedMacSample(asker, disk, q, choice), Record("Dual", 2).data.FirstBlock(disk.volume));
    EXPECT_EQ(q.type, "Sd2f");
  }
  {
    int32_t choice = 0;
    MacSampleQuery q = Query("AIFF", "Amb", 999);  // two of the name, neither in folder A
    PrompterAsker asker(prompter);
    EXPECT_EQ(FindIndexedMacSample(asker, disk, q, choice), 0);
  }
  struct Case {
    int answer;
    int64_t result;
  };
  for (const Case c : {Case{6, 1}, Case{7, 1}, Case{2, 0}}) {
    SCOPED_TRACE(c.answer);
    prompter.ExpectVexaBox("Object \"Gone\", included in SampleCell", c.answer);
    int32_t choice = 0;
    MacSampleQuery q = Query("AIFF", "Gone", 7, "Piano");
    PrompterAsker asker(prompter);
    EXPECT_EQ(FindIndexedMacSample(asker, disk, q, choice), c.result);
    EXPECT_EQ(choice, c.answer);
  }
  {
    // Indexed by both passes, Tone2 has two values naming one file: still found by its name alone.
    SaveSetting(SettingsRoot(), disk.indexKey, "Initialize", "-1");
    MacDisk both;
    PrompterAsker asker(prompter);
    ASSERT_TRUE(IndexSampleCellDisk2(asker, img, both));
    int32_t choice = 0;
    MacSampleQuery q = Query("AIFF", "Tone2", 999, "Piano");
    EXPECT_EQ(FindIndexedMacSample(asker, disk, q, choice), Record("Tone2").data.FirstBlock(disk.volume));
    MacSampleQuery amb = Query("AIFF", "Amb", 999);
    EXPECT_EQ(FindIndexedMacSample(asker, disk, amb, choice), 0);
  }
  // Ignore All, or the setting, skips without asking.
  SaveOption("SampleCellMissingSamples", "1");
  int32_t choice = InitialMacSampleChoice();
  MacSampleQuery q = Query("AIFF", "Gone", 7, "Piano");
  const size_t asked = prompter.asked().size();
  PrompterAsker asker(prompter);
  EXPECT_EQ(FindIndexedMacSample(asker, disk, q, choice), 1);
  EXPECT_EQ(prompter.asked().size(), asked);
}

TEST_F(SampleCellDisk, ReindexAnswerRunsTheFolderPassAndFindsTheSampleThen) {
  MacDisk disk;
  ASSERT_EQ(NamePass(img, disk), "Cells");
  // The index lost Tone2: the missing box's Reindex answer rebuilds it.
  DeleteSettingValue(SettingsRoot(), disk.indexKey, "AIFF|\\|2|Tone2");
  prompter.ExpectVexaBox("Object \"Tone2\"", 1);
  int32_t choice = 0;
  MacSampleQuery q = Query("AIFF", "Tone2", 2, "Elsewhere");
  q.folderB = "Nowhere";
  PrompterAsker asker(prompter);
  EXPECT_EQ(FindIndexedMacSample(asker, disk, q, choice), Record("Tone2").data.FirstBlock(disk.volume));
}

TEST_F(SampleCellDisk, InstrumentFromTheDiskBecomesABankOfOneWithItsSamples) {
  SaveOption("SampleCellMissingSamples", "1");
  ByteBuffer image;
  ASSERT_EQ(ReadPiano(image), 2);
  const std::string dump = Dump(image);
  // The bank of one.
  EXPECT_NE(dump.find("\"volume\": \"Mac\",\n    \"id\": -78,\n    \"name\": \"Piano\",\n    \"type\": \"SCin\""),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\"type\": \"SCin\",\n   \"id\": -78,\n   \"name\": \"Piano\""), std::string::npos) << dump;
  // Tone and Tone2 under distinct identifiers (the repeated 5 became the lowest unused, 0), Gone an empty FORM.
  EXPECT_NE(dump.find("\"type\": \"AIFF\",\n   \"id\": 5,\n   \"name\": \"Tone\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"type\": \"AIFF\",\n   \"id\": 0,\n   \"name\": \"Tone2\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"id\": 7,\n   \"name\": \"Gone\",\n   \"size\": 0"), std::string::npos) << dump;
  // The instrument's own entries follow.
  EXPECT_NE(dump.find("\"id\": 0,\n      \"name\": \"Tone2\""), std::string::npos) << dump;
  // The sample bytes are the file's data fork.
  const HfsRecord tone = Record("Tone");
  const int64_t at = FindSampleCellSampleData(image, "AIFF", 5, "Tone");
  ASSERT_GT(at, 0);
  EXPECT_EQ(int64_t(GetDWordBE(image, at + 4)) + 8, tone.data.length);
  EXPECT_EQ(image.Slice(0, 5).ToString(), "Piano");
}

TEST_F(SampleCellDisk, CancelInTheMissingBoxStopsTheRead) {
  prompter.ExpectVexaBox("Object \"Gone\"", 2);
  ByteBuffer image;
  EXPECT_EQ(ReadPiano(image), 1);
}

// A read and a write handed an asker put their questions to it, not to the prompter: the missing-sample box
// (answered Cancel here) and the writer's word on an image without an instrument.
TEST_F(SampleCellDisk, TheQuestionsOfAReadAndAWriteGoToTheirAsker) {
  rolandtest::RecordingAsker asker;
  asker.Answer(2);
  SampleCellSource s;
  s.device = img;
  s.treePath = "{" + img + "}\\Piano";
  s.startBlock = Record("Piano").data.FirstBlock(ReadHfsVolume(asker, img, 2));
  std::string name = "Piano";
  ByteBuffer image;
  EXPECT_EQ(ReadSampleCell(asker, s, image, name), 1);
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].kind, QuestionKind::Vexa);
  EXPECT_EQ(asker.asked[0].vexaKind, 6);
  EXPECT_EQ(asker.asked[0].text.rfind("Object \"Gone\", included in SampleCell Instrument \"Piano\"; was not found", 0),
            0u) << asker.asked[0].text;

  rolandtest::RecordingAsker writer;
  ByteBuffer none(512);
  EXPECT_EQ(WriteSampleCellFiles(writer, (dir / "out").string(), none), 1);
  ASSERT_EQ(writer.asked.size(), 1u);
  EXPECT_EQ(writer.asked[0].text, "There is no SampleCell instrument to write.");
  EXPECT_EQ(writer.asked[0].flags, kOKOnly | kExclamation);
  EXPECT_EQ(prompter.remaining(), 0u);
}

TEST_F(SampleCellDisk, WriterGivesAnInsAndAiffFilesSoxiReads) {
  SaveOption("SampleCellMissingSamples", "1");
  ByteBuffer image;
  ASSERT_EQ(ReadPiano(image), 2);
  const fs::path dest = dir / "out";
  fs::create_directories(dest);
  PrompterAsker asker(prompter);
  ASSERT_EQ(WriteSampleCellFiles(asker, dest.string(), image), 2);
  EXPECT_TRUE(fs::exists(dest / "Piano.ins"));
  // Rate and frames as the fixture's own files have them.
  for (const auto& [written, source] : {std::pair{"Tone.aif", "tone.aiff"}, std::pair{"Tone2.aif", "tone2.aiff"}}) {
    SCOPED_TRACE(written);
    for (const char* what : {"-r", "-s", "-c"})
      EXPECT_EQ(testsupport::Run({"soxi", what, (dest / written).string()}).out,
                testsupport::Run({"soxi", what, File(source)}).out);
  }
  EXPECT_EQ(testsupport::Run({"soxi", "-r", (dest / "Tone2.aif").string()}).out, "32000\n");
  EXPECT_FALSE(fs::exists(dest / "Gone.aif"));
  // The .ins names the files written, and reads back beside them as a PC file.
  const auto r = testsupport::Run({"python3", Script(), "dump", (dest / "Piano.ins").string()});
  EXPECT_NE(r.out.find("\"name\": \"Tone.aif\""), std::string::npos) << r.out;
  SampleCellSource pc;
  pc.pcPath = (dest / "Piano.ins").string();
  ByteBuffer again;
  std::string n;
  prompter.ExpectMessage("Gone is referenced in SampleCell file", kOK);
  EXPECT_EQ(ReadSampleCell(asker, pc, again, n), 1);  // Gone was never written
}

}  // namespace

// ---- without a disk ---------------------------------------------------------------------------------------

class SampleCellFiles : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  ScriptedPrompter prompter;
  std::string File(const std::string& n) const { return (dir / n).string(); }
  void Make(std::vector<std::string> args) {
    args.insert(args.begin(), {"python3", Script()});
    const auto r = testsupport::Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // path + "--no-filp" leaves the file list out.
  std::string Dump(std::string path) {
    std::vector<std::string> argv{"python3", Script(), "dump"};
    if (path.ends_with("--no-filp")) {
      path.resize(path.size() - 9);
      argv.push_back("--no-filp");
    }
    argv.push_back(path);
    const auto r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  void Sox(const std::string& name, const std::string& rate) {
    ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", rate, "-c", "1", "-b", "16", File(name), "synth", "0.1", "sine", "300"})
                  .exitCode,
              0);
  }
};

TEST_F(SampleCellFiles, VersionOneStereoGivesKeySPerSampleAndKeyPWithBothIndexes) {
  Make({"v1", File("old.sc1"), "--samples", "Low,High", "--stereo"});
  const ByteBuffer v2 = ConvertSampleCell1To2(sfio::LoadWhole(File("old.sc1")));
  sfio::ReplaceFile(File("new.ins"), v2.span());
  const std::string d = Dump(File("new.ins"));
  EXPECT_NE(d.find("\"form\": \"SCsi\""), std::string::npos) << d;
  EXPECT_NE(d.find("\"annotation\": \"version one\""), std::string::npos) << d;
  for (const char* n : {"\"name\": \"Low\"", "\"name\": \"High\"", "\"name\": \"Low-R\"", "\"name\": \"High-R\""})
    EXPECT_NE(d.find(n), std::string::npos) << n;
  // Group 1 and 2: left 0 and 1, right 2 and 3; level 90, loop 1, start 0, root 60 carried over.
  EXPECT_NE(d.find("[\n     0,\n     2,\n     0,\n     90,\n     1,\n     0,\n     60\n    ]"), std::string::npos) << d;
  EXPECT_NE(d.find("[\n     1,\n     3,"), std::string::npos) << d;
  // GenP: the pan word 99 cleared, the filter word set to 240.
  EXPECT_NE(d.find("\"GenP\": [\n  1,"), std::string::npos);
  EXPECT_NE(d.find("  240\n ]"), std::string::npos) << d;
}

TEST_F(SampleCellFiles, RiffFormDumpsAsTheMacintoshOneWithItsSamples) {
  Sox("kick.wav", "44100");
  Sox("snare.wav", "22050");
  Make({"riff", File("Kit.ins"), "--paths", "C:\\Samples\\kick.wav,snare.wav"});
  PrompterAsker asker(prompter);
  const ByteBuffer image = ConvertRiffSampleCell(asker, File("Kit.ins"));
  const int64_t at = FindSampleCellSampleData(image, "SCin", kWrappedInstrumentId, "Kit");
  ASSERT_GT(at, 0);
  sfio::ReplaceFile(File("kit.mac"), image.Slice(at, int64_t(GetDWordBE(image, at + 4)) + 8).span());
  EXPECT_EQ(Dump(File("kit.mac") + "--no-filp"), Dump(File("Kit.ins") + "--no-filp"));
  sfio::ReplaceFile(File("kit.img"), image.span());
  const std::string img = Dump(File("kit.img"));
  EXPECT_NE(img.find("\"id\": 1000,\n   \"name\": \"kick\""), std::string::npos) << img;
  EXPECT_NE(img.find("\"id\": 1001,\n   \"name\": \"snare\""), std::string::npos) << img;
}

TEST_F(SampleCellFiles, PcInstrumentFindsItsSamplesInItsFolderAndNamesStayInside) {
  Sox("Bell.aif", "22050");
  Sox("Pad.wav", "22050");
  Make({"instrument", File("Keys.ins"), "--samples", "Bell,Pad.wav,../x", "--ids", "3,3,3",
        "--types", "SCin,WAVE,AIFF"});
  SampleCellSource s;
  s.pcPath = File("Keys.ins");
  ByteBuffer image;
  std::string name;
  // "../x" is not a file of the folder: the read stops with the message.
  prompter.ExpectMessage("../x is referenced", kOK);
  PrompterAsker asker(prompter);
  EXPECT_EQ(ReadSampleCell(asker, s, image, name), 1);
  // Without it: Bell by "Bell.*", Pad.wav by name; the repeated identifier goes up by one.
  Make({"instrument", File("Keys.ins"), "--samples", "Bell,Pad.wav", "--ids", "3,3", "--types", "SCin,WAVE"});
  ASSERT_EQ(ReadSampleCell(asker, s, image, name), 2);
  EXPECT_GT(FindSampleCellSampleData(image, "SCin", 3, "Bell"), 0);
  EXPECT_GT(FindSampleCellSampleData(image, "WAVE", 4, "Pad.wav"), 0);
  EXPECT_GT(FindSampleCellSampleData(image, "SCin", kWrappedInstrumentId, "Keys"), 0);
}

TEST_F(SampleCellFiles, WriterKeepsHostileSampleNamesInsideTheFolder) {
  Sox("a.aif", "22050");
  // An image by hand: the instrument names "../x", whose object is an AIFF file.
  Make({"instrument", File("Evil"), "--samples", "../x", "--ids", "1"});
  ByteBuffer image(512);
  image.Write(0, ByteBuffer::FromString("../Evil").span());
  image.append(sfio::LoadWhole(File("Evil")));
  WrapSampleCellInstrument(image, "../Evil", 512);
  image.append(PrependSampleCellFileID("AIFF", 1, "../x", sfio::LoadWhole(File("a.aif"))));
  const fs::path dest = dir / "dest";
  fs::create_directories(dest);
  PrompterAsker asker(prompter);
  ASSERT_EQ(WriteSampleCellFiles(asker, dest.string(), image), 2);
  std::vector<std::string> inside;
  for (const auto& e : fs::directory_iterator(dest)) inside.push_back(e.path().filename().string());
  std::sort(inside.begin(), inside.end());
  ASSERT_EQ(inside.size(), 2u);
  const std::string aif = inside[0].ends_with(".aif") ? inside[0] : inside[1];
  EXPECT_TRUE(aif.ends_with(".aif")) << aif;
  EXPECT_EQ(testsupport::Run({"soxi", "-r", (dest / aif).string()}).out, "22050\n");
  for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().filename().string(), "x.aif");
}

TEST(HfsForks, ForkFollowsAllThreeExtentsAndRefusesOneLongerThanThem) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::TempDir dir;
  const std::string img = (dir / "forks.img").string();
  std::vector<uint8_t> bytes(64 * 512);
  for (size_t b = 0; b < 64; ++b) std::fill_n(bytes.begin() + std::ptrdiff_t(b * 512), 512, uint8_t(b));
  testsupport::WriteBytes(img, bytes);
  HfsVolume v;
  v.allocationBase = 4;
  v.blocksPerAllocation = 2;
  HfsFork f;
  f.extents = {HfsVolume::Extent{10, 1}, HfsVolume::Extent{3, 1}, HfsVolume::Extent{20, 1}};
  f.length = 2 * 1024 + 100;
  const ByteBuffer data = ReadHfsFork(asker, img, v, f);
  ASSERT_EQ(int64_t(data.size()), f.length);
  EXPECT_EQ(data[0], 24);        // allocation 10 = block 24
  EXPECT_EQ(data[1024], 10);     // allocation 3 = block 10
  EXPECT_EQ(data[2048 + 99], 44);  // allocation 20 = block 44
  f.length = 3 * 1024 + 1;
  EXPECT_THROW(ReadHfsFork(asker, img, v, f), Error);
  f.extents[2] = {40, 1};  // off the image
  f.length = 3 * 1024;
  EXPECT_THROW(ReadHfsFork(asker, img, v, f), Error);
}

// 10,000 files on a small volume: hfsutils grows the catalogue past the three extents of the master
// directory block, so its further nodes lie where the extents-overflow file says.
TEST(HfsForks, CatalogueBeyondItsThreeExtentsIsReadThroughTheOverflowFile) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const std::string img = (dir / "many.img").string();
  testsupport::WriteBytes(img, std::vector<uint8_t>(64 << 20, 0));
  const auto run = [&](std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"env", "HOME=" + dir.path().string()});
    const auto r = testsupport::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  };
  run({"hformat", "-l", "Many", img});
  std::vector<std::string> copy{"hcopy", "-r"};
  fs::create_directories(dir / "src");
  for (int f = 0; f < 500; ++f) {
    const std::string p = (dir / "src" / ("S" + std::to_string(f))).string();
    testsupport::WriteBytes(p, {'F', 'O', 'R', 'M'});
    copy.push_back(p);
  }
  for (int folder = 0; folder < 20; ++folder) {
    const std::string name = ":F" + std::to_string(folder);
    run({"hmkdir", name});
    std::vector<std::string> c = copy, type{"hattrib", "-t", "AIFF"};
    c.push_back(name + ":");
    for (int f = 0; f < 500; ++f) type.push_back(name + ":S" + std::to_string(f));
    run(c);
    run(type);
  }
  run({"humount"});
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const HfsVolume v = ReadHfsVolume(asker, img, 2);
  const HfsCatalogue cat = OpenHfsCatalogue(asker, img, 2);
  ASSERT_GT(cat.nodeCount * 512, [&] {
    int64_t bytes = 0;
    for (const auto& e : v.catalogue) bytes += e.count * v.blocksPerAllocation * 512;
    return bytes;
  }()) << "the catalogue fits its three extents: the volume does not show the case";
  EXPECT_EQ(cat.NodesRead(), cat.nodeCount);
  MacDisk disk;
  ASSERT_EQ(IndexSampleCellDisk(asker, img, disk), "Many");
  EXPECT_EQ(ReadSettingsSection(SettingsRoot(), disk.indexKey).size(), 10001u);
}
