// sampletank-dump against a reader written apart from the layout (make_sampletank.py read), on files the
// same script writes; damaged files fail in one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace ts = testsupport;

std::string Script() { return (ts::FixturesDir() / "make_sampletank.py").string(); }

TEST(SampleTankDump, MatchesTheLayoutReaderForBothVersionsAndHeaderFiles) {
  ts::TempDir dir;
  // In each row the first item is the script's subcommand and the second the file name; whatever
  // follows is handed to the script unchanged as flags.
  const std::vector<std::vector<std::string>> cases = {
      {"info", "a.sti", "--version", "1", "--regions", "2", "--entries", "0,3", "--samples", "100,200,300"},
      {"info", "b.sti", "--version", "2", "--regions", "1", "--entries", "1", "--samples", "64,32", "--magic", "ST1I"},
      {"info", "c.sti", "--version", "2"},
      {"header", "d.sth", "--version", "2", "--byte5", "1"},  // 2 at 6 is version 2 whatever 5 holds
      {"header", "e.sth", "--version", "3", "--byte5", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[1]);
    std::vector<std::string> argv{"python3", Script(), c[0], (dir / c[1]).string()};
    argv.insert(argv.end(), c.begin() + 2, c.end());
    ASSERT_EQ(ts::Run(argv).exitCode, 0);
    const auto expected = ts::Run({"python3", Script(), "read", (dir / c[1]).string()});
    // A failed script must stop the test here, or its output would become the standard that the
    // probe is compared with.
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    const auto r = ts::Probe({"sampletank-dump", (dir / c[1]).string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expected.out);
  }
  // Worked by hand so that the script and the probe cannot agree on a wrong place: 304 + 2 * 256
  // for the regions is 816, the entries with 0 and 3 items take 128 + 24 = 152 and 128 + 72 + 24 =
  // 224, and 816 + 152 + 224 = 1192.
  const auto v1 = ts::Probe({"sampletank-dump", (dir / "a.sti").string()});
  EXPECT_NE(v1.out.find("{\"offset\":1192,\"length\":100,\"position\":0}"), std::string::npos) << v1.out;
}

TEST(SampleTankDump, DamagedFilesFailInOneLine) {
  ts::TempDir dir;
  ASSERT_EQ(ts::Run({"python3", Script(), "info", (dir / "t.sti").string(), "--regions", "2", "--entries", "4",
                     "--samples", "10,10"})
                .exitCode,
            0);
  std::vector<uint8_t> bytes = ts::ReadBytes(dir / "t.sti");
  struct Case {
    const char* what;
    size_t cut;        // keep this many bytes (0: all)
    int64_t at = -1;   // and write value there
    uint32_t value = 0;
  };
  // The first cut keeps 916 bytes: entries start at 304 + 2 * 256 = 816, so it ends 100 bytes into
  // an entry's 128-byte head, before the item count at 124. The last three rows keep the full
  // length and overwrite one count.
  const Case cases[] = {
      {"cut inside the entries", 304 + 512 + 100},
      {"cut inside the sample headers", bytes.size() - 40},
      {"a region count past the file", 0, 144, 0x00FFFFFF},
      {"an entry count past the file", 0, 140, 0x7FFFFFFF},
      {"a sample count past the file", 0, 136, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = bytes;
    if (c.cut) b.resize(c.cut);
    // The value goes in low byte first, so 0x00FFFFFF at 144 becomes FF FF FF 00.
    if (c.at >= 0)
      for (int k = 0; k < 4; ++k) b[size_t(c.at) + k] = uint8_t(c.value >> (8 * k));
    ts::WriteBytes(dir / "bad.sti", b);
    const auto r = ts::Probe({"sampletank-dump", (dir / "bad.sti").string()});
    EXPECT_NE(r.exitCode, 0) << c.what;
    // The first newline has to be the last character, so a message of two lines fails.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": " << r.err;
  }
  // At 400 bytes the file reaches past the 304 bytes before the regions, but it begins with none
  // of the known magics.
  ts::WriteBytes(dir / "other.sti", std::vector<uint8_t>(400, 'x'));
  EXPECT_NE(ts::Probe({"sampletank-dump", (dir / "other.sti").string()}).exitCode, 0);
}

}  // namespace
