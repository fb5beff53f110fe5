// The E3/ESi bank driver on tests/fixtures/make_emu.py's layered bank: presets, links and layer windows
// against a recording output object, and a real Fantom run checked with svd-dump and soxi.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "support/services_fixture.h"
#include "support/test_support.h"
#include "translate/driver_frame.h"
#include "translate/drivers.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

class ZoneRecorder : public OutputObject {
 public:
  explicit ZoneRecorder(std::vector<std::string>& log) : log_(log) {}
  bool SetType(int32_t& t, const std::string&, int32_t, const ByteBuffer&) override {
    t = 305;
    return true;
  }
  void AddWaves(const WaveMap&, std::vector<int32_t>&) override {}
  void AddWave(const std::string&, const std::string&, const std::string&) override {}
  void AddSample(CKontaktStruct& z) override {
    log_.push_back(std::to_string(z.wInfo.SampleNum) + " " + std::to_string(z.wInfo.LoKey) + "-" +
                   std::to_string(z.wInfo.HiKey) + " v" + std::to_string(z.wInfo.LoVel) + "-" +
                   std::to_string(z.wInfo.HiVel));
  }
  int32_t ReturnObject(const std::string&, const std::string& name, bool) override {
    log_.push_back("object " + name);
    return 2;
  }
  void WriteFiles(const std::string&, const std::string&) override {}

 private:
  std::vector<std::string>& log_;
};

fs::path MakeBank(const fs::path& dir) {
  const fs::path bank = dir / "layers.esi";
  EXPECT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "esilayers",
                              bank.string()}).exitCode,
            0);
  return bank;
}

struct Recorded {
  testsupport::ScopedHome home;
  testsupport::TempDir src, dest;
  std::vector<std::string> log;
  testsupport::ScopedDrivers drivers{
      DriverServices{{[this](velunor::Asker&) { return std::make_unique<ZoneRecorder>(log); },
                      [](int32_t t) { return t == ft::kFantom; },
                      {}},
                     {}}};
  int32_t Run(Prompter& prompter, const fs::path& bank) {
    PrompterAsker asker(prompter);
    std::unique_ptr<OutputObject> out;
    std::string dest = this->dest.path().string();
    ByteBuffer image;
    return ESitoEXS(testsupport::Drivers(asker), bank.string(), dest, image, -1, 305, out, true);
  }
};

TEST(ESiDriver, PresetsLinksAndLayerWindows) {
  Recorded f;
  BatchPrompter batch;
  ASSERT_EQ(f.Run(batch, MakeBank(f.src.path())), kDriverDone);
  // Layers: key 21 in the two mode-6 windows, keys 51..61 on one layer, key 108 split at -14 (0..50 and
  // 51..127). Linker plays Layers through its link and not its own key map; the two presets that link to
  // each other add nothing and get no object.
  // (Wave 0 is the bank's sample 5, wave 1 its sample 9.)
  const std::vector<std::string> layers{"0 21-21 v0-63",   "1 21-21 v64-127", "1 51-61 v0-127",
                                        "0 108-108 v0-50", "1 108-108 v51-127"};
  std::vector<std::string> expected = layers;
  expected.push_back("object Linker");
  expected.insert(expected.end(), layers.begin(), layers.end());
  expected.push_back("object Layers");
  EXPECT_EQ(f.log, expected);
}

TEST(ESiDriver, KeyMapEntryPastTheLayerEntriesSkipsThePreset) {
  Recorded f;
  BatchPrompter batch;
  const fs::path bank = MakeBank(f.src.path());
  std::vector<uint8_t> bytes = testsupport::ReadBytes(bank);
  // Preset 1 (Layers) starts where preset 0 ends; its key 60 names entry 9 of its three.
  const size_t layers = 11634 - 512 + (bytes[6606 - 512] | bytes[6607 - 512] << 8);
  bytes[layers + 54 + 39] = 9;
  testsupport::WriteBytes(bank, bytes);
  ASSERT_EQ(f.Run(batch, bank), kDriverDone);
  EXPECT_EQ(f.log, std::vector<std::string>{}) << "Linker and Layers both skipped";
  EXPECT_TRUE(batch.asked().empty());
}

TEST(ESiDriver, FantomObjectsAndSamples) {
  testsupport::ScopedHome home;
  testsupport::TempDir src, dest;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::unique_ptr<OutputObject> out;
  std::string d = dest.path().string();
  ByteBuffer image;
  ASSERT_EQ(ESitoEXS(testsupport::Drivers(asker), MakeBank(src.path()).string(), d, image, -1, 305, out, true),
            kDriverDone);
  std::vector<fs::path> svds, wavs;
  for (const auto& e : fs::recursive_directory_iterator(dest.path())) {
    if (e.path().extension() == ".svd") svds.push_back(e.path());
    if (e.path().extension() == ".wav") wavs.push_back(e.path());
  }
  ASSERT_FALSE(svds.empty());
  std::string dumps;
  for (const fs::path& s : svds) {
    const auto r = testsupport::Probe({"svd-dump", s.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    dumps += r.out;
  }
  EXPECT_NE(dumps.find("Linker"), std::string::npos) << dumps;
  EXPECT_NE(dumps.find("Layers"), std::string::npos) << dumps;
  EXPECT_EQ(dumps.find("Cycle"), std::string::npos) << dumps;
  // The samples at the bank's frames and channels (the stereo one also as the unlooped voice's copy).
  std::set<std::string> frames;
  for (const fs::path& w : wavs)
    frames.insert(testsupport::Run({"soxi", "-s", w.string()}).out + testsupport::Run({"soxi", "-c", w.string()}).out);
  EXPECT_EQ(frames, (std::set<std::string>{"400\n1\n", "600\n2\n"}));
}

}  // namespace
