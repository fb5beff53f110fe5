// E-mu disks made by tests/fixtures/make_emu.py, read through velunor-probe and checked against the banks
// the fixture builds on their own and the frames and loops it describes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "formats/emu/emu_disk.h"
#include "formats/emu/emu_write.h"
#include "foundation/json.h"
#include "foundation/log.h"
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
  SaveOption("ChecksumWarn", "4");
  emu::EmuDisk disk;
  PrompterAsker asker(none);
  EXPECT_EQ(emu::ReadEmuDisk(asker, "{" + img + "}", disk), "");
  EXPECT_EQ(testsupport::ReadBytes(img), bytes);
  // Read to be left as it is, the header is neither mended nor asked about, whatever the setting says.
  for (const char* warn : {"1", "3"}) {
    SaveOption("ChecksumWarn", warn);
    EXPECT_EQ(emu::ReadEmuDisk(asker, "{" + img + "}", disk, emu::EmuChecksum::Leave), "");
    EXPECT_EQ(testsupport::ReadBytes(img), bytes) << warn;
  }
  SaveOption("ChecksumWarn", "3");
  EXPECT_EQ(emu::ReadEmuDisk(asker, "{" + img + "}", disk), "");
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

namespace {

class EmuWriting : public EmuFixtures {
 protected:
  struct Check {
    int exitCode;
    std::string json, err;
  };
  Check CheckDisk(const std::string& img) {
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "check_emu.py").string(), img});
    return {r.exitCode, r.out, r.err};
  }
};

TEST_F(EmuWriting, ABankWrittenReadsBackAndASeventeenthGrowsTheDirectory) {
  const std::string img = Make({"disk", File("disk.img")});
  const std::string bank = Make({"eos", File("B.042-New Bank.e4b")});
  const auto w = Probe({"emu-write", img, "Full", bank});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  EXPECT_NE(w.out.find("\"New Bank\""), std::string::npos);
  // Full held 16 banks in block 7: it now owns 7 and 8, Last moved from 8 to 9, block 1 names 10.
  const Check c = CheckDisk(img);
  EXPECT_EQ(c.exitCode, 0) << c.err;
  EXPECT_NE(c.json.find("\"block1\": 10"), std::string::npos) << c.json;
  EXPECT_NE(c.json.find("\"name\": \"Full\", \"flag\": 128, \"slots\": [7, 8]"), std::string::npos) << c.json;
  EXPECT_NE(c.json.find("\"name\": \"Last\", \"flag\": 64, \"slots\": [9]"), std::string::npos) << c.json;
  // The requested number was free, so the bank carries it; it lies first in the new block.
  EXPECT_NE(c.json.find("{\"name\": \"New Bank\", \"number\": 42, \"block\": 8, \"slot\": 0"), std::string::npos)
      << c.json;
  // The bank of the moved folder still reads, and the new bank reads back as the file.
  ASSERT_EQ(Probe({"emu-read", "{" + img + "}\\Last\\Only", File("only.img")}).exitCode, 0);
  ASSERT_EQ(Probe({"emu-read", "{" + img + "}\\Full\\New Bank", File("new.img")}).exitCode, 0);
  EXPECT_EQ(Tail(File("new.img"), 512), testsupport::ReadBytes(bank));

  // An ESi bank into a new folder: the folder's first directory block comes from block 1.
  ASSERT_EQ(Probe({"emu-folder", img, "Fresh"}).exitCode, 0);
  const std::string esi = Make({"esi", File("Esi One.esi")});
  ASSERT_EQ(Probe({"emu-write", img, "Fresh", esi}).exitCode, 0);
  const Check c2 = CheckDisk(img);
  EXPECT_EQ(c2.exitCode, 0) << c2.err;
  EXPECT_NE(c2.json.find("\"block1\": 11"), std::string::npos) << c2.json;
  ASSERT_EQ(Probe({"emu-read", "{" + img + "}\\Fresh\\Esi One", File("esi.img")}).exitCode, 0);
  std::vector<uint8_t> got = Tail(File("esi.img"), 512);
  const std::vector<uint8_t> want = testsupport::ReadBytes(esi);
  got.resize(want.size());
  EXPECT_EQ(got, want);
}

TEST_F(EmuWriting, RefusalsLeaveTheDiskAsItWas) {
  const std::string img = Make({"disk", File("disk.img")});
  const std::string bank = Make({"eos", File("EOS TOC.e4b")});  // "EOS Toc" is in Banks
  // A bank one byte longer than the 39 free clusters of 32 KiB, and one that fills them exactly.
  std::vector<uint8_t> big = testsupport::ReadBytes(Make({"esi", File("Big.esi")}));
  big.resize(39 * 32768 + 1);
  testsupport::WriteBytes(File("Big.esi"), big);
  big.resize(39 * 32768);
  testsupport::WriteBytes(File("Fits.esi"), big);
  struct Case {
    const char* folder;
    std::string file;
    const char* says;
  };
  const Case cases[] = {
      {"Banks", bank, "already exists"},
      {"Banks", File("Big.esi"), "Not enough disk space available. Blocks Needed: 40 blocks"},
      {"Nowhere", bank, "\"Nowhere\" not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const std::string before = Sha(img);
    const auto r = Probe({"emu-write", img, c.folder, c.file});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(Sha(img), before);
  }
  // Exactly the free clusters is enough.
  const auto r = Probe({"emu-write", img, "Banks", File("Fits.esi")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(CheckDisk(img).exitCode, 0);
}

}  // namespace

namespace {

// A preset read alone is a bank of its own: the multimap, the preset and the samples it uses.
TEST_F(EmuFixtures, APresetComesBackWithExactlyItsSamples) {
  const std::string img = Make({"disk", File("disk.img")});
  struct Case {
    const char* path;
    int kind;
    std::vector<std::string> wanted;  // fragments of the dump, in this order
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"Banks\\EOS Toc\\Three Samples", 45,
       {"{\"tag\": \"E4Ma\"", "{\"tag\": \"E4P1\", \"number\": 0", "{\"tag\": \"E3S1\", \"number\": 1",
        "{\"tag\": \"E3S1\", \"number\": 2", "{\"tag\": \"E3S1\", \"number\": 5", "\"name\": \"Filler\""},
       {"\"number\": 3, \"name\"", "\"number\": 4, \"name\""}},
      // The linked preset's voices join, its link is resolved, and its samples come along.
      {"Banks\\EOS Toc\\Linked", 45,
       {"{\"tag\": \"E3S1\", \"number\": 1", "{\"tag\": \"E3S1\", \"number\": 2", "{\"tag\": \"E3S1\", \"number\": 3",
        "{\"tag\": \"E3S1\", \"number\": 5"},
       {"\"link\": 0", "\"number\": 4, \"name\""}},
      {"Banks\\E3X Bank\\Two Zones", 41,
       {"\"root\": 60, \"sample\": 1}", "\"root\": 72, \"sample\": 2}", "{\"number\": 1, \"name\": \"Low Tone\"",
        "{\"number\": 2, \"name\": \"High Tone\", \"channels\": 2, \"class\": 3, \"frames\": 8000"},
       {"\"sample\": 5", "\"sample\": 9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto r = Probe({"emu-read", "{" + img + "}\\" + c.path, File("p.img")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"kind\": " + std::to_string(c.kind)), std::string::npos) << r.out;
    const auto d = Probe({"emu-dump", File("p.img")});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    size_t at = 0;
    for (const std::string& w : c.wanted) {
      const size_t f = d.out.find(w, at);
      ASSERT_NE(f, std::string::npos) << w << "\n" << d.out;
      at = f;
    }
    for (const std::string& w : c.absent) EXPECT_EQ(d.out.find(w), std::string::npos) << w;
  }
  // A preset of a bank in two runs of clusters is refused; the whole bank still reads.
  const auto frag = Probe({"emu-read", "{" + img + "}\\Banks\\ESi Frag\\Two Zones", File("f.img")});
  EXPECT_NE(frag.exitCode, 0);
  EXPECT_NE(frag.err.find("fragmented Bank"), std::string::npos) << frag.err;
  EXPECT_EQ(Probe({"emu-read", "{" + img + "}\\Banks\\ESi Frag", File("f.img")}).exitCode, 0);
}

// What the next bank write frees: a cluster the FAT holds and no bank names, and nothing at all while a
// directory entry of a state the walk does not know might own it.
TEST_F(EmuWriting, TheNextWriteFreesOnlyClustersItCanAccountFor) {
  const std::string after = Make({"esi", File("After.esi")});
  // The fixture's disk: FAT from block 2, clusters 1..25 used, Banks' directory in block 6 (its fourth
  // entry, "E3X Bank", on clusters 6 and 7).
  auto fat = [](const std::vector<uint8_t>& img, int c) { return img[2 * 512 + 2 * c] | img[2 * 512 + 2 * c + 1] << 8; };
  struct Case {
    const char* what;
    bool unknownEntry;
    bool freed;
  };
  for (const Case& c : {Case{"every entry known", false, true}, Case{"an entry of an unknown state", true, false}}) {
    SCOPED_TRACE(c.what);
    const std::string img = Make({"disk", File(std::string("reclaim") + (c.unknownEntry ? "1" : "0") + ".img")});
    std::vector<uint8_t> bytes = testsupport::ReadBytes(img);
    bytes[2 * 512 + 2 * 60] = 0xFF;
    bytes[2 * 512 + 2 * 60 + 1] = 0x7F;  // cluster 60 held as a one-cluster bank nothing names
    if (c.unknownEntry) bytes[6 * 512 + 3 * 32 + 26] = 0x01;
    testsupport::WriteBytes(img, bytes);
    ASSERT_EQ(Probe({"emu-write", img, "Banks", after}).exitCode, 0);
    const std::vector<uint8_t> now = testsupport::ReadBytes(img);
    EXPECT_EQ(fat(now, 60) == 0, c.freed);
    EXPECT_EQ(fat(now, 6), 7);
    EXPECT_EQ(fat(now, 7), 0x7FFF);
    if (!c.unknownEntry) {
      EXPECT_EQ(CheckDisk(img).exitCode, 0) << CheckDisk(img).err;
    }
  }
}

// The probe ends as a kill would just before its Nth block write, for every N the edit makes. The checker
// written from the layout may then see clusters held that no bank names, or block 1 one block on, and
// nothing worse; after the next edit it sees nothing at all. Every earlier bank keeps its bytes.
TEST_F(EmuWriting, AnEditEndedAtAnyWriteLosesNothingAndTheNextEditAccountsForEverything) {
  auto stoppedAt = [](const std::vector<std::string>& args, int n) {
    std::vector<std::string> argv{(testsupport::BinDir() / "velunor-probe").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = testsupport::StartInBackground(argv, {"VELUNOR_PROBE_STOP_AT_WRITE=" + std::to_string(n)});
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  };
  const std::regex bankRe(R"re(\{"name": "([^"]*)", "number": -?\d+, "block": \d+, "slot": \d+, "chain": \[[^\]]*\], "size": -?\d+, "sha": "([0-9a-f]+)"\})re");
  auto banks = [&](const std::string& json) {
    std::map<std::string, std::string> out;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), bankRe); it != std::sregex_iterator(); ++it)
      out[(*it)[1].str()] = (*it)[2].str();
    return out;
  };
  const std::string plain = Make({"disk", File("plain.img")});
  const std::string fresh = Make({"disk", File("fresh.img")});
  ASSERT_EQ(Probe({"emu-folder", fresh, "Fresh"}).exitCode, 0);
  const std::string eos = Make({"eos", File("B.042-New Bank.e4b")});
  const std::string esi = Make({"esi", File("Esi One.esi")});
  const std::string after = Make({"esi", File("After.esi")});
  struct Case {
    const char* what;
    std::string base, folder, bank;
  };
  const Case cases[] = {
      {"a free entry in the folder's block", plain, "Banks", eos},
      {"a folder that gains a directory block", plain, "Full", eos},
      {"a folder's first directory block", fresh, "Fresh", esi},
  };
  for (const Case& c : cases) {
    const Check start = CheckDisk(c.base);
    ASSERT_EQ(start.exitCode, 0) << start.err;
    const auto earlier = banks(start.json);
    ASSERT_GE(earlier.size(), 20u) << start.json;
    int n = 1;
    for (; n < 64; ++n) {
      const std::string img = File("k.img");
      std::filesystem::copy_file(c.base, img, std::filesystem::copy_options::overwrite_existing);
      const int code = stoppedAt({"emu-write", img, c.folder, c.bank}, n);
      if (code != 137) {
        ASSERT_EQ(code, 0) << c.what << ": the edit without a stop fails";
        break;
      }
      const std::string at = std::string(c.what) + ", stopped before write " + std::to_string(n);
      Check k = CheckDisk(img);
      std::istringstream problems(k.err);
      const std::regex blockOne(R"re(block 1 names (\d+), the next free directory block is (\d+))re");
      for (std::string line; std::getline(problems, line);) {
        std::smatch m;
        // Block 1 may lie past an unused block, never on one in use.
        const bool blockOnePast = std::regex_search(line, m, blockOne) && std::stoi(m[1]) > std::stoi(m[2]);
        EXPECT_TRUE(line.find("is marked used but no bank owns it") != std::string::npos || blockOnePast)
            << at << ": " << line;
      }
      auto now = banks(k.json);
      for (const auto& [name, sha] : earlier) EXPECT_EQ(now[name], sha) << at << ": " << name;
      ASSERT_EQ(Probe({"emu-write", img, "Banks", after}).exitCode, 0) << at;
      k = CheckDisk(img);
      EXPECT_EQ(k.exitCode, 0) << at << ": " << k.err;
      now = banks(k.json);
      for (const auto& [name, sha] : earlier) EXPECT_EQ(now[name], sha) << at << ": " << name;
      EXPECT_TRUE(now.count("After")) << at;
    }
    EXPECT_GE(n, 3) << c.what;
  }
}

}  // namespace

namespace {

TEST_F(EmuWriting, DeletingABankFreesItsChainAndRefusesABadOne) {
  const std::string img = Make({"disk", File("disk.img")});
  std::string error;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(emu::DeleteEmuBank(asker, "{" + img + "}", 8 * 512, error), 2) << error;  // "Only" in Last
  const Check c = CheckDisk(img);
  EXPECT_EQ(c.exitCode, 0) << c.err;
  EXPECT_EQ(c.json.find("\"Only\""), std::string::npos);
  emu::EmuDisk disk;
  ASSERT_EQ(emu::ReadEmuDisk(asker, "{" + img + "}", disk), "");
  EXPECT_EQ(disk.FatEntry(25), 0);

  const std::string bad = Make({"disk", File("bad.img"), "zero"});
  const std::string before = Sha(bad);
  EXPECT_EQ(emu::DeleteEmuBank(asker, "{" + bad + "}", 6 * 512 + 64, error), 1);  // "ESi Frag": 5 links to nothing
  EXPECT_EQ(error, "Bad FAT chain, will not rewrite FAT.");
  EXPECT_EQ(Sha(bad), before);

  EXPECT_EQ(emu::GetEmuDefaultFolderPath(asker, "{" + img + "}\\"), "{" + img + "}\\Banks\\");
  // A folder with its own directory block: block 1 moves on by one, and a bank written there reads back.
  EXPECT_EQ(emu::AddEmuFolderWithDirectory(asker, "{" + img + "}", "With Directory", &error), 3 * 32) << error;
  const Check d = CheckDisk(img);
  EXPECT_EQ(d.exitCode, 0) << d.err;
  EXPECT_NE(d.json.find("\"block1\": 10"), std::string::npos) << d.json;
  EXPECT_NE(d.json.find("\"name\": \"With Directory\", \"flag\": 64, \"slots\": [9]"), std::string::npos) << d.json;
  EXPECT_EQ(emu::GetEmuDefaultFolderPath(asker, "{" + img + "}\\Full\\"), "{" + img + "}\\Full\\");
}

}  // namespace

namespace {

// read_esi.py's JSON of a bank image written by emu-read (its 512-byte prefix dropped first), or of a bank
// file as the fixture wrote it (prefix false).
std::string ReadBankApart(const std::string& image, const std::string& scratch, bool prefix = true) {
  std::vector<uint8_t> b = testsupport::ReadBytes(image);
  if (prefix) b.erase(b.begin(), b.begin() + std::min<size_t>(512, b.size()));
  testsupport::WriteBytes(scratch, b);
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "read_esi.py").string(), scratch});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

std::string Field(const std::string& json, const std::string& after, const std::string& key) {
  const size_t at = json.find(after);
  if (at == std::string::npos) return "<" + after + " missing>";
  const size_t k = json.find("\"" + key + "\": ", at);
  if (k == std::string::npos) return "<" + key + " missing>";
  const size_t v = k + key.size() + 4;
  return json.substr(v, json.find_first_of(",}", v) - v);
}

// An Emulator Three bank: its preset comes back as a bank of its own whose samples 5 and 9 are 1 and 2.
TEST_F(EmuFixtures, AnE3PresetGetsItsSamplesRenumberedFromOne) {
  const std::string img = Make({"disk", File("disk.img"), "e3bank"});
  const std::string bank = Make({"e3", File("e3.bank")});
  const auto whole = Probe({"emu-read", "{" + img + "}\\Last\\E3 Bank", File("bank.img")});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_NE(whole.out.find("\"kind\": 40"), std::string::npos) << whole.out;
  const auto r = Probe({"emu-read", "{" + img + "}\\Last\\E3 Bank\\Two Zones", File("preset.img")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"kind\": 41"), std::string::npos) << r.out;
  const std::string source = ReadBankApart(bank, File("source.e3b"), false);
  const std::string got = ReadBankApart(File("preset.img"), File("preset.e3b"));
  EXPECT_EQ(got.find("\"type\": \"EMULATOR THREE"), 1u) << got.substr(0, 60);
  EXPECT_NE(got.find("\"voices\": [[{\"zone\": 0, \"sample\": 1, \"root\": 60}, {\"zone\": 1, \"sample\": 2, \"root\": 72}]]"),
            std::string::npos)
      << got.substr(0, 400);
  EXPECT_EQ(Field(got, "\"number\": 1, \"name\"", "name"), "\"Low Tone        \"");
  EXPECT_EQ(Field(got, "\"number\": 1, \"name\"", "frames"), "400");
  EXPECT_EQ(Field(got, "\"number\": 2, \"name\"", "name"), "\"High Tone       \"");
  EXPECT_EQ(Field(got, "\"number\": 2, \"name\"", "frames"), "8000");
  EXPECT_EQ(Field(got, "\"number\": 1, \"name\"", "sha256"), Field(source, "\"number\": 5, \"name\"", "sha256"));
  EXPECT_EQ(Field(got, "\"number\": 2, \"name\"", "sha256"), Field(source, "\"number\": 9, \"name\"", "sha256"));
  EXPECT_EQ(got.find("\"number\": 5, \"name\""), std::string::npos);
  // The preset's name heads the image; the rest of the prefix is clear but byte 28.
  const std::vector<uint8_t> p = testsupport::ReadBytes(File("preset.img"));
  EXPECT_EQ(std::string(p.begin(), p.begin() + 16), "Two Zones       ");
  EXPECT_EQ(p[28], 129);
}

// Test mode: every image read comes back with its sample data blanked and is kept in the data folder.
TEST_F(EmuFixtures, TestModeBlanksTheSamplesAndKeepsTheCaptures) {
  const std::string img = Make({"disk", File("disk.img"), "e3bank"});
  SaveOption("TestMode", "1");
  struct Case {
    const char* path;
    int kind;
    int fill;  // the byte over the sample data
  };
  const Case cases[] = {{"Last\\E3 Bank", 40, 0}, {"Last\\E3 Bank\\Two Zones", 41, 253},
                        {"Banks\\E3X Bank\\Two Zones", 41, 253}, {"Banks\\EOS Toc", 44, 253}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (const char* f : {"TestModeEmu.eos.TestMode", "Emu.TestMode", "EmuPre.TestMode"})
      std::filesystem::remove(DataFolder() / f);
    const auto r = Probe({"emu-read", "{" + img + "}\\" + c.path, File("t.img")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"kind\": " + std::to_string(c.kind)), std::string::npos) << r.out;
    const std::vector<uint8_t> b = testsupport::ReadBytes(File("t.img"));
    if (c.kind == 44) {
      // Every sample chunk of the table of contents holds 253 from its byte 106 to its end.
      auto be32 = [&](size_t at) { return size_t(b[at]) << 24 | size_t(b[at + 1]) << 16 | size_t(b[at + 2]) << 8 | b[at + 3]; };
      int samples = 0;
      for (size_t e = 532; e < 532 + be32(528); e += 32) {
        if (std::string(b.begin() + e, b.begin() + e + 4) != "E3S1") continue;
        ++samples;
        const size_t at = 512 + be32(e + 8);
        for (size_t i = at + 106; i < at + 8 + be32(at + 4); ++i) ASSERT_EQ(b[i], 253) << i;
        EXPECT_NE(b[at + 105], 253);
      }
      EXPECT_GT(samples, 0);
    } else {
      const std::string apart = ReadBankApart(File("t.img"), File("t.bank"));
      const std::string word = std::to_string(c.fill == 0 ? 0 : int16_t(0xFDFD));
      int samples = 0;
      for (size_t at = apart.find("\"words\": ["); at != std::string::npos; at = apart.find("\"words\": [", at + 1)) {
        ++samples;
        const size_t from = at + 10, to = apart.find(']', from);
        std::stringstream list(apart.substr(from, to - from));
        std::string w;
        size_t count = 0, other = 0;
        while (std::getline(list, w, ',')) ++count, other += w.substr(w.find_first_not_of(' ')) != word;
        EXPECT_GT(count, 0u);
        EXPECT_EQ(other, 0u) << "of " << count;
      }
      EXPECT_EQ(samples, 2);
    }
    EXPECT_TRUE(std::filesystem::exists(DataFolder() / "TestModeEmu.eos.TestMode"));
    EXPECT_TRUE(std::filesystem::exists(DataFolder() / "Emu.TestMode"));
    // The head of a whole bank as it came off the disk, before anything was blanked.
    if (c.kind == 40 || c.kind == 44) {
      const std::vector<uint8_t> head = testsupport::ReadBytes((DataFolder() / "EmuPre.TestMode").string());
      EXPECT_EQ(head.size(), std::min<size_t>(11776, b.size()));
    }
  }
  SaveOption("TestMode", "0");
  // Out of test mode nothing is kept and the samples are the bank's own.
  std::filesystem::remove(DataFolder() / "Emu.TestMode");
  ASSERT_EQ(Probe({"emu-read", "{" + img + "}\\Last\\E3 Bank\\Two Zones", File("n.img")}).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(DataFolder() / "Emu.TestMode"));
  EXPECT_EQ(Field(ReadBankApart(File("n.img"), File("n.bank")), "\"number\": 1, \"name\"", "sha256"),
            Field(ReadBankApart(Make({"e3", File("e3.bank")}), File("s.bank"), false), "\"number\": 5, \"name\"", "sha256"));
}

}  // namespace
