// Run-length captures: round trips checked with a decoder written here from the file layout alone, the
// documented run table of the small cases, and malformed captures.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "foundation/capture.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {
// Fetches each byte through at(), so a capture that is too short throws std::out_of_range instead
// of being read past its end.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8 | uint32_t{b.at(at + 2)} << 16 | uint32_t{b.at(at + 3)} << 24;
}

// One entry of the run table: nine bytes in the file, pos and len as little-endian words and then
// the repeated byte. pos counts from 1 in the unpacked data.
struct RunEntry {
  uint32_t pos, len;
  uint8_t value;
};

// The decoder of the layout, kept apart from the program's: literals fill the gaps in front of each run.
std::vector<uint8_t> IndependentDecode(const std::vector<uint8_t>& f, std::vector<RunEntry>* runsOut = nullptr) {
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "TZP1");
  // d is the byte count of the literals, which start at offset 8. With d = 2 the TZPH tag is at
  // 10, the table length at 14 and the first entry at 18.
  const uint32_t d = Le32(f, 4);
  EXPECT_EQ(std::string(f.begin() + 8 + d, f.begin() + 12 + d), "TZPH");
  const uint32_t n = Le32(f, 12 + d);
  EXPECT_EQ(n % 9, 0u);
  EXPECT_EQ(f.size(), 16 + d + n);
  std::vector<uint8_t> out;
  size_t lit = 8;
  // An entry says where its run starts, so the gap up to pos - 1 is filled from the literals
  // first. For {1, 2, 3, 4} the sole entry is {4, 1, 4}: three literals are copied, then one 4 is
  // added.
  for (size_t e = 16 + d; e < 16 + d + n; e += 9) {
    RunEntry r{Le32(f, e), Le32(f, e + 4), f.at(e + 8)};
    if (runsOut) runsOut->push_back(r);
    while (out.size() < r.pos - 1) out.push_back(f.at(lit++));
    out.insert(out.end(), r.len, r.value);
  }
  // No literals are copied after the last run, so a nonempty input has to end in a run. That is
  // why a lone last byte is stored as a run of length 1.
  EXPECT_EQ(lit, 8 + d) << "literals left over";
  return out;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& in) { return EncodeCapture(ByteBuffer(in)).vec(); }
}  // namespace

TEST(Capture, RandomBytesWithLongRunsComeBackWhole) {
  std::mt19937 rng(23);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> in;
    const size_t target = 1 + rng() % 20000;
    while (in.size() < target) {
      if (rng() % 4 == 0) in.insert(in.end(), 2 + rng() % 3000, kCaptureFillByte);  // a stripped sample area
      else in.push_back(static_cast<uint8_t>(rng() % 4));                            // short, frequent pairs
    }
    const std::vector<uint8_t> capture = Encode(in);
    // The independent decoder goes first: a mistake shared by the encoder and DecodeCapture would
    // cancel out in a plain round trip.
    ASSERT_EQ(IndependentDecode(capture), in) << "round " << round;
    EXPECT_EQ(DecodeCapture(ByteBuffer(capture)).vec(), in);
  }
}

TEST(Capture, RunTableOfTheSmallCases) {
  struct Case {
    std::vector<uint8_t> in;
    uint32_t literals;
    std::vector<std::vector<uint32_t>> runs;  // pos, len, value
  };
  const std::vector<Case> cases = {
      {{}, 0, {}},
      {{7}, 0, {{1, 1, 7}}},
      {{1, 2, 3, 4}, 3, {{4, 1, 4}}},                       // no equal neighbours: the last byte is a run
      {std::vector<uint8_t>(100, 0xFD), 0, {{1, 100, 0xFD}}},  // all fill: one run, no literals
      {{1, 5, 5, 5}, 1, {{2, 3, 5}}},                        // ends inside a run
      {{5, 5, 9}, 0, {{1, 2, 5}, {3, 1, 9}}},                // one byte after a run
      {{5, 5, 9, 8, 8}, 1, {{1, 2, 5}, {4, 2, 8}}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> capture = Encode(c.in);
    std::vector<RunEntry> runs;
    EXPECT_EQ(IndependentDecode(capture, &runs), c.in);
    EXPECT_EQ(Le32(capture, 4), c.literals);
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].pos, c.runs[i][0]);
      EXPECT_EQ(runs[i].len, c.runs[i][1]);
      EXPECT_EQ(runs[i].value, c.runs[i][2]);
    }
  }
}

TEST(Capture, MalformedCapturesAreRefused) {
  // Packs to the literals 1 and 3 and the runs {2, 3, 2} and {6, 2, 4}, so the table starts at 18
  // and takes 18 bytes. The cases below edit these fields by offset; for example, the second run's
  // pos goes from 6 to 1, in front of the first run's end at 4.
  const std::vector<uint8_t> good = Encode({1, 2, 2, 2, 3, 4, 4});
  auto with = [&](auto mutate) {
    std::vector<uint8_t> b = good;
    mutate(b);
    return ByteBuffer(b);
  };
  const std::vector<std::pair<const char*, ByteBuffer>> bad = {
      {"empty", ByteBuffer{}},
      {"wrong magic", with([](auto& b) { b[0] = 'X'; })},
      {"truncated table", with([](auto& b) { b.pop_back(); })},
      {"literal length past the end", with([](auto& b) { b[4] = 0xFF; b[7] = 0x7F; })},
      {"table length not whole runs", with([](auto& b) { b[8 + Le32(b, 4) + 4] += 1; })},
      {"run before the previous end", with([](auto& b) { b[8 + Le32(b, 4) + 8 + 9] = 1; })},
      {"huge run", with([](auto& b) { const size_t e = 16 + Le32(b, 4); b[e + 7] = 0xFF; })},
  };
  for (const auto& [name, capture] : bad) {
    EXPECT_THROW(DecodeCapture(capture), Error) << name;
  }
}

TEST(Capture, FileIsReplacedAndUnpacksInPlace) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  SilentStatusSink sink;
  BatchPrompter prompter;
  prompter.SetStatusSink(&sink);
  PrompterAsker asker(prompter);
  const std::string path = (dir / "Akai.TestMode").string();
  std::vector<uint8_t> first(5000, kCaptureFillByte), second = {1, 2, 3, 3, 3, 3, 9};
  WriteCaptureFile(asker, ByteBuffer(first), path);
  WriteCaptureFile(asker, ByteBuffer(second), path);  // the second capture replaces the first
  // The first capture takes 25 bytes (no literals, one run) and the second 36. Appending instead
  // of replacing would break the decoder's size check of 16 + d + n.
  EXPECT_EQ(IndependentDecode(testsupport::ReadBytes(path)), second);
  UnpackCaptureFile(asker, path);
  EXPECT_EQ(testsupport::ReadBytes(path), second);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1) << "no temporary left";
}
