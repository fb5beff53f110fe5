// E-mu disks made by tests/fixtures/make_emu.py, read through velunor-probe and checked against the banks
// the fixture builds on their own and the frames and loops it describes.
#include <gtest/gtest.h>

#include <regex>

#include "formats/emu/emu_disk.h"
#include "foundation/json.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;
using testsupport::Probe;

namespace {

class EmuFixtures : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;

  std::string Make(const std::vector<std::string>& args, std::string* json = nullptr) {
    std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / "make_emu.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (json) *json = r.out;
    return args[1];
  }
  std::string File(const std::string& name) { return (dir / name).string(); }
  static std::string Sha(const std::string& path) { return testsupport::Run({"sha256sum", path}).out.substr(0, 64); }
  static std::vector<uint8_t> Tail(const std::string& path, size_t from) {
    std::vector<uint8_t> b = testsupport::ReadBytes(path);
    return {b.begin() + static_cast<std::ptrdiff_t>(std::min(from, b.size())), b.end()};
  }
};

TEST_F(EmuFixtures, EachBankReadsBackAsTheFixtureBuiltIt) {
  const std::string img = Make({"disk", File("disk.img")});
  struct Case {
    const char* bank;
    const char* kind;  // fixture kind of the bank file
    int kindCode;
  };
  for (const Case& c : {Case{"EOS Toc", "eos", 44}, Case{"ESi Frag", "esi", 40}, Case{"E3X Bank", "e3x", 40}}) {
    SCOPED_TRACE(c.bank);
    const std::string bank = Make({c.kind, File(std::string(c.kind) + ".bank")});
    const auto r = Probe({"emu-read", "{" + img + "}\\Banks\\" + c.bank, File("out.img")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"kind\": " + std::to_string(c.kindCode)), std::string::npos) << r.out;
    const std::vector<uint8_t> want = testsupport::ReadBytes(bank);
    std::vector<uint8_t> got = Tail(File("out.img"), 512);
    // An E3/ESi bank's length as its header gives it runs one byte behind its last sample.
    if (c.kindCode == 40) {
      ASSERT_EQ(got.size(), want.size() + 1);
      got.pop_back();
    }
    EXPECT_EQ(got, want);
    const std::vector<uint8_t> prefix = testsupport::ReadBytes(File("out.img"));
    std::string name(c.bank);
    name.resize(16, ' ');
    EXPECT_EQ(std::string(prefix.begin(), prefix.begin() + 16), name);
    EXPECT_EQ(prefix[27], 0);  // the disk's cluster exponent
    EXPECT_EQ(prefix[26], 129);
  }
}

TEST_F(EmuFixtures, ABankWithoutTocGetsOneWhoseEntriesPointAtEachChunk) {
  const std::string img = Make({"disk", File("disk.img")});
  ASSERT_EQ(Probe({"emu-read", "{" + img + "}\\Banks\\EOS NoToc", File("notoc.img")}).exitCode, 0);
  const std::vector<uint8_t> b = testsupport::ReadBytes(File("notoc.img"));
  auto be32 = [&](size_t at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
  ASSERT_EQ(std::string(b.begin() + 524, b.begin() + 528), "TOC1");
  const size_t tocLength = static_cast<size_t>(be32(528));
  ASSERT_EQ(tocLength, 8u * 32);  // multimap, two presets, five samples
  const char* tags[] = {"E4Ma", "E4P1", "E4P1", "E3S1", "E3S1", "E3S1", "E3S1", "E3S1"};
  size_t expect = 20 + tocLength;  // each chunk right behind the one before
  for (size_t k = 0; k < 8; ++k) {
    const size_t e = 532 + 32 * k;
    EXPECT_EQ(std::string(b.begin() + e, b.begin() + e + 4), tags[k]) << k;
    const size_t at = 512 + static_cast<size_t>(be32(e + 8));
    EXPECT_EQ(at - 512, expect) << k;
    EXPECT_EQ(std::string(b.begin() + at, b.begin() + at + 4), tags[k]) << k;
    EXPECT_EQ(static_cast<size_t>(be32(e + 4)), k == 0 ? 256u : static_cast<size_t>(be32(at + 4)) - 2) << k;
    expect += static_cast<size_t>(be32(at + 4)) + 8;
  }
  // The chunks themselves are those of the bank with a TOC, and the FORM covers them all.
  EXPECT_EQ(static_cast<size_t>(be32(516)) + 8, expect);
  EXPECT_EQ(b.size(), 512 + expect);
}

TEST_F(EmuFixtures, DumpGivesTheFixturesFramesAndLoops) {
  std::string desc;
  Make({"disk", File("disk.img")}, &desc);
  const std::string img = File("disk.img");
  for (const char* bank : {"EOS Toc", "ESi Frag"}) {
    SCOPED_TRACE(bank);
    ASSERT_EQ(Probe({"emu-read", "{" + img + "}\\Banks\\" + bank, File("b.img")}).exitCode, 0);
    const auto d = Probe({"emu-dump", File("b.img")});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    const bool eos = std::string(bank) == "EOS Toc";
    // Every sample the fixture describes appears with its frames, last frame and loop points.
    const std::regex one("\\{\"number\": (\\d+), \"name\": \"([^\"]+)\", \"frames\": (\\d+), \"end\": (\\d+), "
                         "\"loopStart\": (\\d+), \"loopEnd\": (\\d+), \"channels\": (\\d)\\}");
    const size_t from = desc.find(eos ? "\"eos\"" : "\"e3\"");
    const std::string part = desc.substr(from, desc.find(']', from) - from);
    int seen = 0;
    for (std::sregex_iterator it(part.begin(), part.end(), one), end; it != end; ++it, ++seen) {
      const std::smatch& m = *it;
      const std::string want = "{\"number\": " + m[1].str() + ", \"name\": \"" + m[2].str() +
                               "\", \"channels\": " + m[7].str();
      const size_t at = d.out.find(want);
      ASSERT_NE(at, std::string::npos) << want << "\n" << d.out;
      const std::string row = d.out.substr(at, d.out.find('}', at) - at);
      EXPECT_NE(row.find("\"frames\": " + m[3].str() + ", \"end\": " + m[4].str() + ", \"loopStart\": " + m[5].str() +
                         ", \"loopEnd\": " + m[6].str()),
                std::string::npos)
          << row;
    }
    EXPECT_EQ(seen, eos ? 5 : 2);
  }
}

TEST_F(EmuFixtures, DamageGivesOneErrorLineAndNoWrite) {
  struct Case {
    const char* damage;
    const char* bank;
    const char* says;
  };
  const Case cases[] = {
      {"loop", "ESi Frag", "loops back"},
      {"zero", "ESi Frag", "free entry"},
      {"past", "ESi Frag", "outside the disk"},
      {"tocpast", "EOS Toc", "outside the bank"},
      {"truncated", "ESi Frag", "outside the disk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    const std::string img = Make({"disk", File(std::string(c.damage) + ".img"), c.damage});
    const std::string before = Sha(img);
    const auto r = Probe({"emu-read", "{" + img + "}\\Banks\\" + c.bank, File("out.img")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(Sha(img), before);
    EXPECT_FALSE(std::filesystem::exists(File("out.img")));
    // The disk dump names the damaged chain too, and fails.
    if (std::string(c.damage) != "tocpast") {
      EXPECT_NE(Probe({"emu-dump", img}).exitCode, 0);
    }
  }
}

// ChecksumWarn 4 leaves a bad checksum alone; 3 repairs it without asking, changing only the checksum word.
TEST_F(EmuFixtures, ChecksumRepairChangesOnlyTheChecksumWord) {
  const std::string img = Make({"disk", File("disk.img")});
  std::vector<uint8_t> bytes = testsupport::ReadBytes(img);
  bytes[100] = 0x5A;  // data in the header beyond byte 52, not counted in the stored sum
  testsupport::WriteBytes(img, bytes);
  ScriptedPrompter none;
  ScopedPrompter p(none);
  SaveOption("ChecksumWarn", "4");
  emu::EmuDisk disk;
  EXPECT_EQ(emu::ReadEmuDisk("{" + img + "}", disk), "");
  EXPECT_EQ(testsupport::ReadBytes(img), bytes);
  SaveOption("ChecksumWarn", "3");
  EXPECT_EQ(emu::ReadEmuDisk("{" + img + "}", disk), "");
  const std::vector<uint8_t> after = testsupport::ReadBytes(img);
  for (size_t i = 0; i < bytes.size(); ++i)
    if (i != 510 && i != 511) {
      ASSERT_EQ(after[i], bytes[i]) << i;
    }
  ByteBuffer b0(after.data(), 512);
  EXPECT_EQ(fmtsvc::EmuHeaderChecksum(b0), GetWordLE(b0, 510));
  EXPECT_NE(GetWordLE(b0, 510), bytes[510] | (bytes[511] << 8));
  EXPECT_EQ(none.asked().size(), 0u);
}

}  // namespace
