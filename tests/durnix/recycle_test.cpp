// ReCycle extraction through the stand-in REX library: slice files, their names and contents, and the
// paths that must write nothing.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "durnix/durnix.h"
#include "recycle/extract.h"
#include "rex_standin/rex_standin.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Points VELUNOR_REX_LIBRARY at a library for the life of the object.
class ScopedRexLibrary {
 public:
  explicit ScopedRexLibrary(const std::string& value) {
    const char* old = std::getenv("VELUNOR_REX_LIBRARY");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("VELUNOR_REX_LIBRARY", value.c_str(), 1);
  }
  ~ScopedRexLibrary() {
    if (had_) setenv("VELUNOR_REX_LIBRARY", old_.c_str(), 1);
    else unsetenv("VELUNOR_REX_LIBRARY");
  }

 private:
  bool had_ = false;
  std::string old_;
};

// A loop file in the stand-in's layout.
Bytes LoopFile(int32_t channels, int32_t rate, const std::vector<int32_t>& lengths, bool creator = false) {
  std::vector<int32_t> words{0, channels, rate, static_cast<int32_t>(lengths.size()), creator ? 1 : 0};
  words.insert(words.end(), lengths.begin(), lengths.end());
  Bytes b(words.size() * 4);
  std::memcpy(b.data(), words.data(), b.size());
  std::memcpy(b.data(), "SREX", 4);
  return b;
}

std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Soxi(const std::string& flag, const fs::path& p) {
  auto r = testsupport::Run({"soxi", flag, p.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == ' ')) r.out.pop_back();
  return r.out;
}

class DurnixRecycle : public ::testing::Test {
 protected:
  ScopedRexLibrary rex_{DURNIX_REX_STANDIN};
  testsupport::TempDir dir_;
  fs::path out_ = dir_ / "out";
  void SetUp() override { fs::create_directory(out_); }
  std::string Prefix() const { return out_.string() + "/"; }
};

TEST_F(DurnixRecycle, AllSlicesBecomeWavFilesThatSoxReads) {
  ASSERT_TRUE(testsupport::HaveTool("soxi"));
  std::vector<int32_t> lengths;
  for (int i = 0; i < 12; ++i) lengths.push_back(500 + 37 * i);
  testsupport::WriteBytes(dir_ / "loop.rx2", LoopFile(2, 44100, lengths, true));
  EXPECT_EQ(ExtractRecycle((dir_ / "loop.rx2").c_str(), Prefix().c_str(), -1, 0), 12);
  std::vector<std::string> expected;
  for (int i = 1; i <= 12; ++i) expected.push_back("Slice_" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + ".wav");
  EXPECT_EQ(Files(out_), expected);
  for (int i = 0; i < 12; ++i) {
    const fs::path f = out_ / expected[i];
    EXPECT_EQ(Soxi("-r", f), "44100");
    EXPECT_EQ(Soxi("-c", f), "2");
    EXPECT_EQ(Soxi("-b", f), "16");
    EXPECT_EQ(Soxi("-s", f), std::to_string(lengths[i]));
  }
}

TEST_F(DurnixRecycle, OneSliceAndItsContents) {
  // The file's rate is 22050: the stand-in renders at the 44100 Hz that extraction asks for.
  testsupport::WriteBytes(dir_ / "loop.rex", LoopFile(2, 22050, {300, 500, 200, 500, 100}));
  EXPECT_EQ(ExtractRecycle((dir_ / "loop.rex").c_str(), Prefix().c_str(), 3, 0), 5);
  ASSERT_EQ(Files(out_), std::vector<std::string>{"Slice_004.wav"});
  const Bytes wav = testsupport::ReadBytes(out_ / "Slice_004.wav");
  ASSERT_EQ(wav.size(), 44u + 4000u);  // 1000 stereo frames
  uint32_t riff, data;
  std::memcpy(&riff, wav.data() + 4, 4);
  std::memcpy(&data, wav.data() + 40, 4);
  EXPECT_EQ(riff, 4036u);
  EXPECT_EQ(data, 4000u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  for (int32_t j = 0; j < 1000; j += 97) {
    int16_t l, r;
    std::memcpy(&l, wav.data() + 44 + 4 * j, 2);
    std::memcpy(&r, wav.data() + 46 + 4 * j, 2);
    EXPECT_EQ(l, durnix::RexSampleToPcm(StandinValue(3, j)));
    EXPECT_EQ(r, durnix::RexSampleToPcm(-StandinValue(3, j)));
  }
}

TEST_F(DurnixRecycle, MonoSliceClipsAndTruncates) {
  testsupport::WriteBytes(dir_ / "loop.rex", LoopFile(1, 44100, {10}));
  EXPECT_EQ(ExtractRecycle((dir_ / "loop.rex").c_str(), Prefix().c_str(), 0, 0), 1);
  const Bytes wav = testsupport::ReadBytes(out_ / "Slice_001.wav");
  ASSERT_EQ(wav.size(), 44u + 20u);
  int16_t s[3];
  std::memcpy(s, wav.data() + 44, 6);
  EXPECT_EQ(s[0], 32767);   // 1.5
  EXPECT_EQ(s[1], -32768);  // -1.0
  EXPECT_EQ(s[2], 16383);   // 0.5
}

TEST_F(DurnixRecycle, FailuresWriteNothing) {
  EXPECT_EQ(ExtractRecycle((dir_ / "missing.rex").c_str(), Prefix().c_str(), -1, 0), 0);
  testsupport::WriteBytes(dir_ / "junk.rex", Bytes(100, 7));
  EXPECT_EQ(ExtractRecycle((dir_ / "junk.rex").c_str(), Prefix().c_str(), -1, 0), 0);
  testsupport::WriteBytes(dir_ / "loop.rex", LoopFile(1, 44100, {10, 10}));
  EXPECT_EQ(ExtractRecycle((dir_ / "loop.rex").c_str(), Prefix().c_str(), 7, 0), 2);  // no such slice
  EXPECT_EQ(ExtractRecycle((dir_ / "loop.rex").c_str(), (dir_ / "no/such/").c_str(), -1, 0), 2);
  EXPECT_EQ(ExtractRecycle((dir_ / "loop.rex").c_str(), (Prefix() + std::string(300, 'n')).c_str(), -1, 0), 2);
  EXPECT_TRUE(Files(out_).empty());
  {
    ScopedRexLibrary none("/nonexistent/REX Shared Library.so");
    EXPECT_EQ(ExtractRecycle((dir_ / "loop.rex").c_str(), Prefix().c_str(), -1, 0), 0);
  }
  {
    // A library without the REX entry points is refused.
    ScopedRexLibrary wrong(DURNIX_SO);
    EXPECT_EQ(ExtractRecycle((dir_ / "loop.rex").c_str(), Prefix().c_str(), -1, 0), 0);
  }
  EXPECT_TRUE(Files(out_).empty());
  EXPECT_EQ(GetRecycleInfo(), 3);
}

TEST_F(DurnixRecycle, LibraryIsOpenedAndClosedOncePerCall) {
  void* h = dlopen(DURNIX_REX_STANDIN, RTLD_NOW);
  ASSERT_NE(h, nullptr);
  auto opens = reinterpret_cast<int32_t (*)()>(dlsym(h, "StandinOpenCount"));
  auto closes = reinterpret_cast<int32_t (*)()>(dlsym(h, "StandinCloseCount"));
  const int32_t o = opens(), c = closes();
  testsupport::WriteBytes(dir_ / "loop.rex", LoopFile(1, 44100, {10, 10}));
  ExtractRecycle((dir_ / "loop.rex").c_str(), Prefix().c_str(), -1, 0);
  ExtractRecycle((dir_ / "missing.rex").c_str(), Prefix().c_str(), -1, 0);
  EXPECT_EQ(opens() - o, 2);
  EXPECT_EQ(closes() - c, 2);
  dlclose(h);
}

}  // namespace
