// Whole files between Ensoniq volumes and EFE images, on the volumes of tests/fixtures/make_ensoniq.py
// (readset), checked with the fixture's own reader: reads in every image form, wavesample extraction,
// writes into sub-directories and the refusals that must leave the image byte for byte unchanged.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <set>

#include "devices/detect.h"
#include "devices/format.h"
#include "devices/formatservices.h"
#include "formats/ensoniq/ensoniq_builder.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/files.h"
#include "foundation/names.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "foundation/textfields.h"
#include "key_values.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::ensoniq;

namespace {

class EnsoniqFiles : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;

  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    const auto r = testsupport::Run(
        {"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "readset", dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    SetEnsoniqReplaceAnswer("");
  }
  void TearDown() override {
    SetTemplateFilePath({});
    SetEnsoniqReplaceAnswer("");
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }
  std::string Device(const std::string& name) const { return "{" + File(name) + "}\\"; }
  std::string Sha(const std::string& name) { return testsupport::Run({"sha256sum", File(name)}).out.substr(0, 64); }
  // The fixture reader's view of the image: "free", "free_fat", "dir:SUB:count", "entry:chain_ok", ...
  std::map<std::string, std::string> Check(const std::string& image, const std::string& path = "") {
    std::vector<std::string> argv = {"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(),
                                     "checkflat", File(image)};
    if (!path.empty()) argv.push_back(path);
    const auto r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ensoniq_test::KeyValues(r.out);
  }
  static int Int(const std::map<std::string, std::string>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? -1 : std::stoi(it->second);
  }
  ByteBuffer Load(const std::string& name) {
    ByteBuffer b;
    EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), File(name), b), 0);
    return b;
  }
  // A small instrument from the builder: three blocks.
  static ByteBuffer Built(const std::string& name) {
    ByteBuffer image, data(400);
    for (size_t i = 0; i < data.size(); ++i) data[static_cast<int64_t>(i)] = static_cast<uint8_t>(i * 7);
    SampleInfo info;
    info.InstName = name;
    info.Name = "WAVE";
    info.Channels = 1;
    info.SampleRate = 44100;
    info.LoKey = 21;
    info.HiKey = 108;
    info.LoVel = 0;
    info.HiVel = 127;
    info.RootKey = 60;
    WavesampleOverrides o;
    EXPECT_EQ(AddEnsoniqWavesample(image, data, info, o), 1);
    return image;
  }
  int32_t Write(Prompter& prompter, const std::string& image, ByteBuffer file, const std::string& folder,
                int32_t* first = nullptr) {
    PrompterAsker asker(prompter);
    int32_t dirBlock = 0, firstBlock = 0;
    const int32_t r = WriteEnsoniqFile(asker, Device(image), "", file, folder, 0, dirBlock, firstBlock);
    if (first) *first = firstBlock;
    return r;
  }
};

}  // namespace

// ensoniq-write onto an image replaces the whole image in one rename, so an edit ended at any point leaves
// the old image or the new one. The probe stops as a kill would before its Nth write, for every N until the
// edit gets through: the image is then byte for byte the one before, or the new one in which the fixture
// reader finds the new file, its chain and the free counts in agreement. The temporary image that a stopped
// write leaves is removed by the next write onto the image.
TEST_F(EnsoniqFiles, AWriteOntoAnImageEndedAtAnyWriteLeavesTheOldImageOrTheNewOne) {
  const std::string before = Sha("rs.img");
  const auto start = Check("rs.img");
  ASSERT_EQ(Int(start, "free"), Int(start, "free_fat"));
  std::filesystem::copy_file(File("rs.img"), File("orig.img"));
  const auto names = [&] {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.insert(e.path().filename().string());
    return out;
  };
  const std::set<std::string> files = names();
  int stops = 0;
  size_t mostLeft = 0;
  bool leftOne = false;
  for (int n = 1; n < 64; ++n) {
    SCOPED_TRACE("stopped before write " + std::to_string(n));
    std::filesystem::copy_file(File("orig.img"), File("rs.img"), std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> argv{(testsupport::BinDir() / "velunor-probe").string(), "ensoniq-write",
                                  File("rs.img"), "SUB", File("big.efe")};
    const pid_t pid = testsupport::StartInBackground(argv, {"VELUNOR_PROBE_STOP_AT_WRITE=" + std::to_string(n)});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) != 137) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "the edit without a stop fails";
      break;
    }
    ++stops;
    // A stopped write may leave its temporary image; the next write clears it, so one at most is there.
    const size_t left = names().size() - files.size();
    leftOne = leftOne || left > 0;
    mostLeft = std::max(mostLeft, left);
    if (Sha("rs.img") == before) continue;
    // Stopped after the new image was put in place: it is the whole new one.
    const auto c = Check("rs.img", "SUB/BIG");
    EXPECT_EQ(c.at("entry:chain_ok"), "True");
    EXPECT_EQ(Int(c, "free"), Int(c, "free_fat"));
  }
  // The new image is written and then put in place: at least those two.
  EXPECT_GE(stops, 2);
  EXPECT_TRUE(leftOne);
  EXPECT_LE(mostLeft, 1u);
  // The write that got through removed what the last stopped one left.
  EXPECT_EQ(names(), files);
  EXPECT_NE(Sha("rs.img"), before);
  const auto c = Check("rs.img", "SUB/BIG");
  EXPECT_EQ(c.at("entry:chain_ok"), "True");
  EXPECT_EQ(Int(c, "free"), Int(c, "free_fat"));
  EXPECT_EQ(Int(c, "dir:SUB:count"), Int(c, "dir:SUB:slots"));
}

TEST_F(EnsoniqFiles, ContiguousFragmentedAndWrappedCopiesReadAlike) {
  ByteBuffer expected = Load("big.efe");
  ASSERT_TRUE(FixEFE(expected));  // the reader writes each wavesample's key run from the key map
  for (const char* form : {"rs.img", "rs.gkh", "rs.ede"})
    for (const char* name : {"BIG", "BIGFRAG"}) {
      SCOPED_TRACE(std::string(form) + " " + name);
      SilentStatusSink sink;
      BatchPrompter batch;
      batch.SetStatusSink(&sink);
      PrompterAsker asker(batch);
      ByteBuffer image;
      int32_t block = 0, size = 0, contiguous = 0;
      ASSERT_EQ(ReadEnsoniq(asker, Device(form), "", image, name, block, kTypeInstrument, kLoopsKeep, size, contiguous,
                            name),
                2);
      EXPECT_EQ(size, 20);
      EXPECT_EQ(contiguous, std::string(name) == "BIG" ? 20 : 1);
      EXPECT_EQ(image.size(), 10752u);
      EXPECT_EQ(GetWordBE(image, 52), 20);
      EXPECT_EQ(image, expected);
      EXPECT_EQ(sink.shown, 1);
      EXPECT_FALSE(sink.visible);
    }
}

TEST_F(EnsoniqFiles, MultiFilePartsAndMissingFilesAreRefused) {
  auto bytes = testsupport::ReadBytes(dir / "rs.img");
  bytes[3 * 512 + 26 * 1 + 22] = 1;  // BIG becomes one part of a multi-disk file
  testsupport::WriteBytes(dir / "rs.img", bytes);
  SilentStatusSink sink;
  ScriptedPrompter script;
  script.ExpectMessage("Cannot support multiple files at this time.", kOK);
  script.SetStatusSink(&sink);
  PrompterAsker asker(script);
  ByteBuffer image;
  int32_t block = 0, size = 0, contiguous = 0;
  EXPECT_EQ(ReadEnsoniq(asker, Device("rs.img"), "", image, "BIG", block, 3, kLoopsKeep, size, contiguous, "BIG"), 1);
  EXPECT_EQ(sink.shown, 0);
  EXPECT_EQ(ReadEnsoniq(asker, Device("rs.img"), "", image, "NOPE", block, 3, kLoopsKeep, size, contiguous, "NOPE"), 1);
  EXPECT_EQ(script.remaining(), 0u);
  // From a PC file: no status window.
  EXPECT_EQ(ReadEnsoniq(asker, "", File("big.efe"), image, "", block, 3, kLoopsKeep, size, contiguous, "BIG"), 2);
  EXPECT_EQ(sink.shown, 0);
}

TEST_F(EnsoniqFiles, WavesampleItemsNameTheirSource) {
  BatchPrompter batch;
  const ByteBuffer multi = Load("multi.efe");
  const int64_t w3 = WavesampleOffset(multi, 3);
  ByteBuffer three = multi.Slice(w3, GetEnsoniqLength(multi, w3));
  three.push_back(0);
  three.push_back(0);
  for (const char* item : {"MULTI\\W5 (5, Copy of 3)", "MULTI\\W5 (5)", "MULTI\\W3 (3)"}) {
    SCOPED_TRACE(item);
    PrompterAsker asker(batch);
    EXPECT_EQ(ExtractEnsoniqWavesample(asker, Device("rs.img"), "", item), three);
    EXPECT_EQ(ExtractEnsoniqWavesample(asker, Device("rs.img"), File("multi.efe"), item), three);
  }
  const struct {
    const char* item;
    int32_t n;
  } kItems[] = {{"PIANO (12)", 12}, {"A (5, Copy of 3)", 3}, {"NO NUMBER", 0}, {"X (7, Copy of 110)", 110}};
  for (const auto& c : kItems) EXPECT_EQ(EnsoniqWavesampleNumberOfItem(c.item), c.n) << c.item;
  PrompterAsker asker(batch);
  EXPECT_THROW(ExtractEnsoniqWavesample(asker, Device("rs.img"), "", "MULTI\\NONE (9)"), Error);
  EXPECT_THROW(ExtractEnsoniqWavesample(asker, Device("rs.img"), "", "NOPE\\W1 (1)"), Error);
}

TEST_F(EnsoniqFiles, WrittenIntoASubDirectoryReadsBackIdentical) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const ByteBuffer inst = Built("NEW ONE");
  int32_t first = 0;
  ASSERT_EQ(Write(batch, "rs.img", inst, "SUB", &first), 2) << (batch.asked().empty() ? "" : batch.asked().back());
  ByteBuffer back;
  int32_t block = 0, size = 0, contiguous = 0;
  ASSERT_EQ(ReadEnsoniq(asker, Device("rs.img"), "", back, "SUB\\NEW ONE", block, 3, kLoopsKeep, size, contiguous, ""),
            2);
  EXPECT_EQ(back, inst);
  EXPECT_EQ(block, first);
  const auto v = Check("rs.img", "SUB\\NEW ONE");
  const int64_t blocks = static_cast<int64_t>(inst.size() / 512 - 1);
  EXPECT_EQ(Int(v, "entry:size"), blocks);
  EXPECT_EQ(Int(v, "entry:contiguous"), blocks);
  EXPECT_EQ(v.at("entry:chain_ok"), "True");
  EXPECT_EQ(Int(v, "free"), Int(v, "free_fat"));
  EXPECT_EQ(Int(v, "free"), 1456 - blocks);
  EXPECT_EQ(Int(v, "dir:SUB:count"), 1);
  EXPECT_EQ(Int(v, "dir:SUB:slots"), 1);
  // Into the root: no count changes; a missing path is made with the file.
  ASSERT_EQ(Write(batch, "rs.img", Built("ROOTED"), ""), 2);
  ASSERT_EQ(Write(batch, "rs.img", Built("DEEP"), "NEW\\LEVEL"), 2);
  const auto w = Check("rs.img", "NEW\\LEVEL\\DEEP");
  EXPECT_EQ(w.at("entry:chain_ok"), "True");
  EXPECT_EQ(Int(w, "dir:SUB:count"), 1);
  EXPECT_EQ(Int(w, "dir:NEW:count"), 1);
  EXPECT_EQ(Int(w, "dir:NEW\\LEVEL:count"), 1);
  EXPECT_EQ(Int(w, "free"), Int(w, "free_fat"));
}

TEST_F(EnsoniqFiles, RefusalsLeaveTheImageUnchanged) {
  ByteBuffer huge(512 + 1500 * 512);
  {
    const ByteBuffer small = Built("BIG");
    huge.Write(0, small.View(0, 1168));
    PutEnsoniqLength(huge, 512, 1500 * 512);
  }
  const struct {
    const char* name;
    const char* image;
    const char* folder;
    bool replace;
    bool useHuge;
    const char* message;
  } kCases[] = {
      {"too big", "rs.img", "SUB", false, true, "Not enough space"},
      {"full directory", "rs.img", "FULL", false, false, "directory is full"},
      {"same name", "rs.img", "", false, false, "already holds a file named BIG"},
      {"replacement too big", "rs.img", "", true, true, "Not enough space"},
      {"wrapped image", "rs.ede", "SUB", false, false, "not supported"},
      {"wrapped image, new folder", "rs.gkh", "NEWDIR", false, false, "not supported"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string before = Sha(c.image);
    SetEnsoniqReplaceAnswer(c.replace ? "BIG" : "");
    BatchPrompter batch;
    EXPECT_EQ(Write(batch, c.image, c.useHuge ? huge : Built("BIG"), c.folder), 1);
    ASSERT_FALSE(batch.asked().empty());
    EXPECT_NE(batch.asked().back().find(c.message), std::string::npos) << batch.asked().back();
    EXPECT_EQ(Sha(c.image), before);
  }
}

TEST_F(EnsoniqFiles, ReplaceAnswerReplacesOrRenames) {
  BatchPrompter batch;
  SetEnsoniqReplaceAnswer("big");
  const ByteBuffer inst = Built("BIG");
  const int blocks = static_cast<int>(inst.size() / 512) - 1;
  ASSERT_EQ(Write(batch, "rs.img", inst, ""), 2);
  auto v = Check("rs.img", "BIG");
  EXPECT_EQ(Int(v, "entry:size"), blocks);  // the 20-block file was replaced
  EXPECT_EQ(Int(v, "free"), 1456 + 20 - blocks);
  EXPECT_EQ(Int(v, "free"), Int(v, "free_fat"));
  SetEnsoniqReplaceAnswer("OTHER");
  ASSERT_EQ(Write(batch, "rs.img", Built("BIG"), ""), 2);
  v = Check("rs.img", "OTHER");
  EXPECT_EQ(v.at("entry:chain_ok"), "True");
  EXPECT_EQ(Int(v, "dir::slots"), 6);
}

TEST_F(EnsoniqFiles, DirectoriesAndOperatingSystemFiles) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EnsoniqVolume before(asker, Device("rs.img"));
  const int32_t sub = before.Find(kRootBlock, "SUB", kTypeDirectory)->first;
  int32_t first = 0;
  ASSERT_EQ(MakeEnsoniqSubDirectory(asker, Device("rs.img"), sub, "inner", first), 2);
  {
    EnsoniqVolume v(asker, Device("rs.img"));
    const ByteBuffer made = v.ReadDirectory(first);
    EXPECT_EQ(made[1], 8);
    EXPECT_EQ(BytesToText(made, 2, 12), "SUB");
    EXPECT_EQ(made[17], 1);
    EXPECT_EQ(static_cast<int32_t>(GetDWordBE(made, 18)), sub);
    EXPECT_EQ(BytesToText(made, 1022, 2), "DR");
    EXPECT_EQ(v.Find(sub, "INNER", kTypeDirectory)->first, first);
  }
  EXPECT_EQ(Int(Check("rs.img"), "dir:SUB:count"), 1);
  // A directory that exists: its block and 1, nothing written.
  const std::string sha = Sha("rs.img");
  int32_t again = 0;
  EXPECT_EQ(MakeEnsoniqSubDirectory(asker, Device("rs.img"), sub, "INNER", again), 1);
  EXPECT_EQ(again, first);
  EXPECT_EQ(Sha("rs.img"), sha);

  // An operating-system file through the drive format's writer: slot 0 of the root and the mark.
  const FormatRoutes routes = EnsoniqFormatRoutes();
  ByteBuffer os(512 + 3 * 512);
  os[50] = 27;
  TextToBytes(os, 18, 12, 1, "EPS OS      ");
  PutBE(os, 52, 3, 2);
  int32_t dirBlock = 3, osFirst = 0;
  ASSERT_EQ(routes.writeEnsoniqFile(asker, Device("rs.img"), "", os, "", 0, dirBlock, osFirst), 2);
  EnsoniqVolume v(asker, Device("rs.img"));
  const ByteBuffer root = v.ReadDirectory(kRootBlock);
  EXPECT_EQ(root[1], 27);
  EXPECT_EQ(BytesToText(root, 2, 12), "EPS OS");
  EXPECT_EQ(static_cast<int32_t>(GetDWordBE(root, 18)), osFirst);
  const ByteBuffer b2 = v.ReadBlocks(2, 1);
  EXPECT_EQ((std::vector<int>{b2[4], b2[5], b2[6], b2[7]}), (std::vector<int>{1, 30, 1, 0}));
  EXPECT_EQ(Int(Check("rs.img"), "free"), Int(Check("rs.img"), "free_fat"));
}

TEST_F(EnsoniqFiles, SavedAsEfeBesideAnExistingOne) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const ByteBuffer inst = Built("SAVED");
  EXPECT_EQ(SaveEnsoniqInstrument(asker, dir.path().string(), inst), 0);
  EXPECT_EQ(SaveEnsoniqInstrument(asker, dir.path().string(), inst), 0);
  EXPECT_EQ(testsupport::ReadBytes(dir / "SAVED.efe"), std::vector<uint8_t>(inst.begin(), inst.end()));
  int numbered = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string().rfind("SAVED", 0) == 0) ++numbered;
  EXPECT_EQ(numbered, 2);
  // Onto a volume: the folder part of the device path.
  EXPECT_EQ(SaveEnsoniqInstrument(asker, Device("rs.img") + "SUB", inst), 2);
  EXPECT_EQ(Int(Check("rs.img"), "dir:SUB:count"), 1);
}

TEST_F(EnsoniqFiles, TestModeBlanksTheSampleDataAndKeepsACapture) {
  SaveOption("TestMode", "1");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ByteBuffer image;
  int32_t block = 0, size = 0, contiguous = 0;
  ASSERT_EQ(ReadEnsoniq(asker, Device("rs.img"), "", image, "MULTI", block, 3, kLoopsKeep, size, contiguous, "MULTI"),
            2);
  SaveOption("TestMode", "0");
  for (int n = 1; n <= 4; ++n) {
    const int64_t w = WavesampleOffset(image, n);
    const int64_t s = GetEnsoniqLength(image, w);
    for (int64_t i = 288; i + 4 <= s; ++i) ASSERT_EQ(image[w + i], 0xFD) << n << " " << i;
  }
  EXPECT_TRUE(std::filesystem::exists(TestModeDumpPath("Ensoniq") + ".TestMode") ||
              std::filesystem::exists(TestModeDumpPath("Ensoniq")));
}
