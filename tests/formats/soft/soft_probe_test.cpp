// The probe's doors onto EXS24, HALion and Kontakt files: dumps, edits and their one-line failures.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "foundation/bytebuffer.h"
#include "support/test_support.h"

namespace {

namespace ts = testsupport;
using velunor::ByteBuffer;
using velunor::PutBE;

// Binary mode keeps bytes such as 0x0A untranslated. The temporary stream closes at the end of the
// statement, so the file is complete before the probe, a separate process, opens it.
void WriteBytes(const ts::fs::path& file, const ByteBuffer& b) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// One fixture is made twice, differing only in --big, so a field read with the wrong byte order
// shows up as a difference between the two dumps.
TEST(SoftProbe, ExsDumpIsTheSameInBothByteOrders) {
  const ts::TempDir dir;
  std::string dumps[2];
  for (int big = 0; big < 2; ++big) {
    const std::string file = (dir / (big ? "b.exs" : "l.exs")).string();
    std::vector<std::string> argv{"python3", (ts::FixturesDir() / "make_exs.py").string(), "make", file};
    if (big) argv.push_back("--big");
    ASSERT_EQ(ts::Run(argv).exitCode, 0);
    const auto r = ts::Probe({"exs-dump", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The byte order is the one value that has to differ, so it is cut from both dumps before they
    // are compared.
    dumps[big] = std::regex_replace(r.out, std::regex("\"byteOrder\":\"[a-z]+\""), "");
  }
  EXPECT_EQ(dumps[0], dumps[1]);
  // Equal dumps could both lack the sample, so its path is checked too. JSON doubles each
  // backslash and the C++ literal doubles it again.
  EXPECT_NE(dumps[0].find("\"path\":\"C:\\\\Samples\\\\Snare.wav\""), std::string::npos) << dumps[0];
  WriteBytes(dir / "junk.exs", ByteBuffer{7, 7, 7});
  const auto bad = ts::Probe({"exs-dump", (dir / "junk.exs").string()});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.err.find("not an EXS24"), std::string::npos);
}

// The tree is stored as a flat run of chunks: the counts in a HaPa chunk say how many of the
// chunks behind it are its samples and child programs. Moving a program therefore means moving
// bytes and adjusting counts.
TEST(SoftProbe, HalionMoveAndPath) {
  const ts::TempDir dir;
  // root (60) -> A (one sample) -> B (two samples), programs 2048 bytes.
  ByteBuffer image(size_t{60});
  auto chunk = [&](const char* id, int64_t length, int64_t samples, int64_t programs) {
    ByteBuffer c(static_cast<size_t>(length));
    std::copy(id, id + 4, c.begin());
    // The stored size leaves out the 8 bytes of id and size, so a 2048-byte program is dumped as
    // 2040.
    PutBE(c, 4, length - 8);
    if (std::string(id) == "HaPa") {
      PutBE(c, 16, samples);
      PutBE(c, 20, programs);
    } else {
      const std::string path = "C:\\a.wav";
      std::copy(path.begin(), path.end(), c.begin() + 16);
    }
    image.append(c);
  };
  chunk("HaPa", 2048, 0, 2);
  chunk("HaPa", 2048, 1, 0);
  chunk("HaSm", 100, 0, 0);
  chunk("HaPa", 2048, 2, 0);
  chunk("HaSm", 64, 0, 0);
  chunk("HaSm", 64, 0, 0);
  const std::string in = (dir / "p.fxp").string(), out = (dir / "out.fxp").string();
  WriteBytes(in, image);
  // a = 60 + 2048 = 2108; b = 2108 + 2048 + 100 = 4256, past A and its one sample.
  const int64_t a = 60 + 2048, b = a + 2048 + 100;
  auto dump = ts::Probe({"halion-dump", in});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out.find("{\"offset\":" + std::to_string(b) + ",\"id\":\"HaPa\",\"size\":2040,\"version\":0,\"parent\":60"),
            std::string::npos) << dump.out;
  // A moves under B: A is cut with its sample, B moves down, A becomes B's first child.
  const auto moved = ts::Probe({"halion-edit", in, out, "--move", std::to_string(a), std::to_string(b)});
  ASSERT_EQ(moved.exitCode, 0) << moved.err;
  dump = ts::Probe({"halion-dump", out});
  // The 2148 bytes cut out lay in front of B, so B lands on A's old offset, 4256 - 2148 = 2108,
  // and its program count rises from 0 to 1.
  EXPECT_NE(dump.out.find("{\"offset\":" + std::to_string(a) + ",\"id\":\"HaPa\",\"size\":2040,\"version\":0,\"parent\":60,"
                          "\"samples\":2,\"programs\":1}"), std::string::npos) << dump.out;
  // A goes directly behind B's own 2048 bytes, at 4156, ahead of B's two samples.
  EXPECT_NE(dump.out.find("{\"offset\":" + std::to_string(a + 2048) + ",\"id\":\"HaPa\",\"size\":2040,\"version\":0,\"parent\":" +
                          std::to_string(a)), std::string::npos) << dump.out;
  // Offset a + 4096 = 6204 is A's sample, which travelled with A. Input and output are the same
  // file here, so the edit has to work in place.
  const auto path = ts::Probe({"halion-edit", out, out, "--path", std::to_string(a + 4096), "D:\\longer\\b.wav"});
  ASSERT_EQ(path.exitCode, 0) << path.err;
  dump = ts::Probe({"halion-dump", out});
  EXPECT_NE(dump.out.find("\"path\":\"D:\\\\longer\\\\b.wav\""), std::string::npos) << dump.out;
  // Offset 61 is inside the root chunk, where no chunk starts.
  const auto bad = ts::Probe({"halion-edit", in, out, "--path", "61", "x"});
  EXPECT_NE(bad.exitCode, 0);
}

TEST(SoftProbe, KontaktPathsAndRefusedSave) {
  // Three digits after the letter give the length of the name: v001 takes "C", d007 takes
  // "Samples". After f009 the digits 000 are skipped, then nine characters are taken. In the next
  // case each b becomes one "..\".
  EXPECT_EQ(ts::Probe({"kontakt-path", "@v001Cd007Samplesf009000Piano.wav"}).out, "C:\\Samples\\Piano.wav\n");
  EXPECT_EQ(ts::Probe({"kontakt-path", "@bbd004Drum"}).out, "..\\..\\Drum\n");
  const ts::TempDir dir;
  std::ofstream(dir / "in.txt") << "<NiSS_Program><V name=\"a\" value=\"1\"/></NiSS_Program>junk";
  const std::string nki = (dir / "i.nki").string();
  ASSERT_EQ(ts::Probe({"kontakt-xml", nki, "--save", (dir / "in.txt").string()}).exitCode, 0);
  const auto loaded = ts::Probe({"kontakt-xml", nki});
  ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
  // 52 is the exact length of the XML, 14 + 23 + 15, so whatever follows the closing tag is left
  // to the next check.
  EXPECT_EQ(loaded.out.substr(0, 52), "<NiSS_Program><V name=\"a\" value=\"1\"/></NiSS_Program>");
  EXPECT_EQ(loaded.out.find("junk"), std::string::npos);
  // The root element is never closed, and the value is 2 instead of 1, so a save that went through
  // would show in the reload below.
  std::ofstream(dir / "open.txt") << "<NiSS_Program><V name=\"a\" value=\"2\"/>";
  const auto refused = ts::Probe({"kontakt-xml", nki, "--save", (dir / "open.txt").string()});
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_EQ(ts::Probe({"kontakt-xml", nki}).out, loaded.out);
}

}  // namespace
