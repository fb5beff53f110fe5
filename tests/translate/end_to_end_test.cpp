// Whole translations through velunor-probe into the Fantom: an SFZ over sox-made samples into an empty card,
// the distribution SoundFont into archives (twice), the SFZ instruments that polyphone exports from it into
// one card, and a target without a writer. The written .svd is read back with the reader written apart from
// ours (tests/fixtures/svd_reader.py), the samples with soxi, the sample reader and their RLND bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "foundation/settings.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"
#include "support/svd_reader.h"
#include "support/test_support.h"
#include "translation_probe.h"

namespace {

using namespace translationprobe;
namespace fs = std::filesystem;
using testsupport::Probe;
using testsupport::ReadText;
using testsupport::Run;
using testsupport::RunResult;
using testsupport::TempDir;

const char* kTimSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct KeyEntry {
  int left = 0, right = 0;
};
struct Dump {
  std::vector<std::string> patches;                   // names of the patches in use
  std::map<int, std::map<int, KeyEntry>> multisamples;  // number -> note -> entry (entries in use)
  std::map<int, int> toneLevelOfMultisample;          // multisample number -> level of a tone that plays it
};

// The card as the reader written apart from ours reads it. A patch whose name is the fresh record's is
// not in use.
Dump SvdDump(const fs::path& svd) {
  const testsupport::SvdFields f(svd, {"model", "patch.", "ms."});
  Dump d;
  EXPECT_EQ(f.Text("model"), "fantom");
  for (int n = 0; f.Has("patch." + std::to_string(n) + ".name"); ++n) {
    const std::string p = "patch." + std::to_string(n) + ".";
    const std::string name = f.Text(p + "name");
    if (name == "INIT PATCH") continue;
    d.patches.push_back(name);
    for (int t = 0; t < 4; ++t) {
      const std::string tone = p + "tone." + std::to_string(t) + ".";
      if (f.Int(tone + "p72") == 3) d.toneLevelOfMultisample[f.Int(tone + "p74")] = f.Int(tone + "p50");
    }
  }
  for (int n = 0; f.Has("ms." + std::to_string(n) + ".name"); ++n)
    for (int k = 0; k < 128; ++k) {
      const std::string key = "ms." + std::to_string(n) + ".key." + std::to_string(k) + ".";
      if (f.Int(key + "type") != 0) d.multisamples[n + 1][k] = {f.Int(key + "left"), f.Int(key + "right")};
    }
  return d;
}

std::string Smpl(int n) {
  std::string s = std::to_string(n);
  return "smpl" + std::string(4 - std::min<size_t>(4, s.size()), '0') + s + ".wav";
}

// Every key map entry names a sample file of the folder; a right half is the next number of a stereo file.
void ExpectKeyMapsNameFiles(const Dump& d, const fs::path& samples) {
  size_t entries = 0;
  for (const auto& [number, keys] : d.multisamples)
    for (const auto& [note, e] : keys) {
      if (e.left <= 0) continue;
      ++entries;
      ASSERT_TRUE(fs::exists(samples / Smpl(e.left)))
          << "multisample " << number << " note " << note << " names " << Smpl(e.left) << " in " << samples;
      if (e.right > 0) {
        EXPECT_EQ(e.right, e.left + 1) << "multisample " << number << " note " << note;
        velunor::SampleInfo info;
        ASSERT_TRUE(velunor::GetWAVInfo((samples / Smpl(e.left)).string(), info));
        EXPECT_EQ(info.Channels, 2) << Smpl(e.left) << " has a right half but is not stereo";
      }
    }
  EXPECT_GT(entries, 0u);
}

// Every file of the sample folder is named by a key map: nothing of a refused object stays, nor a sample
// whose keys all went to level copies.
void ExpectEveryFileIsNamed(const Dump& d, const fs::path& samples) {
  std::set<int> named;
  for (const auto& [number, keys] : d.multisamples)
    for (const auto& [note, e] : keys)
      if (e.left > 0) named.insert(e.left);
  size_t files = 0;
  std::vector<std::string> unnamed;
  for (const auto& e : fs::directory_iterator(samples)) {
    ++files;
    const std::string name = e.path().filename().string();
    const bool numbered = name.size() == 12 && name.starts_with("smpl") && name.ends_with(".wav");
    if (!numbered || !named.count(std::atoi(name.c_str() + 4))) unnamed.push_back(name);
  }
  EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " of " << files << " files in " << samples
                               << " are named by no key map, the first " << unnamed.front();
}

std::map<fs::path, std::string> Snapshot(const fs::path& root) {
  std::map<fs::path, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root)] = ReadText(e.path());
  return files;
}

// ---------------------------------------------------------------------------------------------------------

TEST(EndToEnd, SfzIntoAnEmptyCardWritesPatchKeyMapsAndSamples) {
  testsupport::ScopedHome home;
  TempDir src, card;
  fs::create_directories(card / "Roland");
  fs::create_directories(card / "Tmp");
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "one.wav").string(), "synth", "0.5", "sine", "440"});
  Sox({"-n", "-r", "32000", "-c", "2", "-b", "24", (src / "Two.wav").string(), "synth", "0.3", "sine", "660"});
  testsupport::WriteText(src / "kit.sfz",
                         "// two samples, three regions\n<group> lovel=0\n"
                         "<region> sample=one.wav lokey=0 hikey=59 pitch_keycenter=48 volume=-6 pan=50\n"
                         "  loopmode=loop_continuous loopstart=100 loopend=9000\n"
                         "<region> sample=one.wav lokey=60 hikey=c5 tune=10\n"
                         "<region> sample=two.wav lokey=80 hikey=127 pitch_keycenter=c#6 "
                         "transpose=2\n");
  const Translation t = Translate(src / "kit.sfz", card.path(), 305, src / "trace.jsonl");
  EXPECT_EQ(t.result, 2);
  EXPECT_TRUE(AskedContains(t, "Finished converting \\\"kit\\\" to Roland Fantom format."));
  EXPECT_FALSE(AskedContains(t, "error"));

  // The trace: one SetType, one AddWaves with both samples, three AddSample with the region fields.
  ASSERT_EQ(CountCalls(t, "SetType"), 1u);
  ASSERT_EQ(CountCalls(t, "AddWaves"), 1u);
  ASSERT_EQ(CountCalls(t, "AddSample"), 3u);
  std::vector<std::string> zones;
  std::string waves;
  for (const auto& l : t.trace) {
    if (l.find("{\"call\":\"AddSample\"") == 0) zones.push_back(l);
    if (l.find("{\"call\":\"AddWaves\"") == 0) waves = l;
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_search(waves, m, std::regex(R"("entries":\[(.*)\],"mods")")));
  const std::string entries = m[1];
  EXPECT_EQ(std::count(entries.begin(), entries.end(), '['), 2) << entries;
  struct Expect {
    int lo, hi, root, coarse, fine, sampleNum, volume, pan, loop, ls, le;
  };
  const Expect want[] = {{0, 59, 48, 0, 0, 0, -6, 63, 1, 100, 9000},
                         {60, 72, 60, 0, 10, 0, 0, 0, 0, -1, -1},
                         {80, 127, 85, 2, 0, 1, 0, 0, 0, -1, -1}};
  for (size_t i = 0; i < 3; ++i) {
    const std::string& z = zones[i];
    SCOPED_TRACE("region " + std::to_string(i + 1));
    EXPECT_EQ(IntField(z, "LoKey"), want[i].lo);
    EXPECT_EQ(IntField(z, "HiKey"), want[i].hi);
    EXPECT_EQ(IntField(z, "LoVel"), 0);
    EXPECT_EQ(IntField(z, "HiVel"), 127);
    EXPECT_EQ(IntField(z, "RootKey"), want[i].root);
    EXPECT_EQ(IntField(z, "CoarseTune"), want[i].coarse);
    EXPECT_EQ(IntField(z, "FineTune"), want[i].fine);
    EXPECT_EQ(IntField(z, "SampleNum"), want[i].sampleNum);
    EXPECT_EQ(IntField(z, "Volume"), want[i].volume);
    EXPECT_EQ(IntField(z, "Pan"), want[i].pan);
    EXPECT_EQ(IntField(z, "LoopEnable"), want[i].loop);
    if (want[i].ls >= 0) {
      EXPECT_EQ(IntField(z, "LS"), want[i].ls);
      EXPECT_EQ(IntField(z, "LE"), want[i].le);
    }
    EXPECT_EQ(IntField(z, "KeyTrack"), 1);
    EXPECT_EQ(IntField(z, "FilterEnable"), 0);
  }

  // The card: fans.svd with the patch and its key map; every key map entry names a written sample.
  const fs::path svd = card / "Roland" / "Snd" / "fans.svd";
  const fs::path samples = card / "Roland" / "Smpl";
  ASSERT_TRUE(fs::exists(svd));
  const Dump d = SvdDump(svd);
  ASSERT_EQ(d.patches, std::vector<std::string>{"kit"});
  ExpectKeyMapsNameFiles(d, samples);
  ASSERT_EQ(d.multisamples.size(), 1u);
  const auto& keys = d.multisamples.begin()->second;
  for (int note = 0; note < 128; ++note) {
    const bool mapped = keys.count(note) && keys.at(note).left > 0;
    EXPECT_EQ(mapped, note <= 72 || note >= 80) << "note " << note;
  }
  EXPECT_EQ(keys.at(100).right, keys.at(100).left + 1);  // the stereo sample
  EXPECT_EQ(keys.at(10).right, 0);
  // The zones share one tone, as the reader written apart reads it: on, playing its multisample, with the
  // first region's pan (63 on -127..127 is stored as CLng(64 + 63 x 63 / 127) = 95) and no filter (type 0,
  // cutoff 127).
  const testsupport::SvdFields f(svd, {"patch.0."});
  EXPECT_EQ(f.Int("patch.0.tone.0.switch"), 1);
  EXPECT_EQ(f.Int("patch.0.tone.0.p72"), 3);
  EXPECT_EQ(f.Int("patch.0.tone.0.p74"), d.multisamples.begin()->first);
  EXPECT_EQ(f.Int("patch.0.tone.0.p54"), 95);
  EXPECT_EQ(f.Int("patch.0.tone.0.p93"), 0);
  EXPECT_EQ(f.Int("patch.0.tone.0.p94"), 127);
  for (int tone = 1; tone < 4; ++tone) EXPECT_EQ(f.Int("patch.0.tone." + std::to_string(tone) + ".switch"), 0);
  // The sample at key 10 carries the Fantom RLND chunk with the region's root key.
  {
    const std::vector<uint8_t> head = testsupport::ReadBytes(samples / Smpl(keys.at(10).left));
    ASSERT_GE(head.size(), 672u);
    EXPECT_EQ(std::string(head.begin() + 36, head.begin() + 40), "RLND");
    EXPECT_EQ(head[233], 48);
  }

  // The first region's keys play its level copy (volume -6), so its converted sample, retuned in place, is
  // named by nothing and goes; every file left is named by a key map.
  ExpectEveryFileIsNamed(d, samples);
  ASSERT_TRUE(std::regex_search(entries, m, std::regex(R"re(\["[^"]*one\.wav","one","0","([^"]+)"\])re")));
  const fs::path converted = std::string(m[1]);
  EXPECT_EQ(converted.parent_path(), samples);
  EXPECT_FALSE(fs::exists(converted));
  // The samples keep their source's rate and channels; soxi reads every written file.
  const fs::path one = samples / Smpl(keys.at(10).left), two = samples / Smpl(keys.at(100).left);
  EXPECT_EQ(Soxi("-r", one), "22050");
  EXPECT_EQ(Soxi("-c", one), "1");
  EXPECT_EQ(Soxi("-r", two), "32000");
  EXPECT_EQ(Soxi("-c", two), "2");
  EXPECT_EQ(Soxi("-b", two), "16");
  for (const auto& e : fs::directory_iterator(samples)) {
    const std::string channels = Soxi("-c", e.path());
    EXPECT_TRUE(channels == "1" || channels == "2") << e.path();
  }
}

// A folder that is no card (no Tmp beside its Roland folder, not a mount point) is an archive root, also
// when it is itself named Roland: the driver and the output object agree on the archive's files.
TEST(EndToEnd, SfzIntoAFolderNamedRolandMakesAnArchive) {
  testsupport::ScopedHome home;
  TempDir src, dest;
  const fs::path root = dest / "Roland";
  fs::create_directories(root);
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "one.wav").string(), "synth", "0.2", "sine", "440"});
  testsupport::WriteText(src / "a.sfz", "<region> sample=one.wav lokey=40 hikey=50 volume=-12\n"
                                        "<region> sample=one.wav lokey=51 hikey=60\n");
  const Translation t = Translate(src / "a.sfz", root, 305);
  EXPECT_EQ(t.result, 2);
  EXPECT_TRUE(AskedContains(t, "Finished converting"));
  EXPECT_FALSE(fs::exists(root / "Snd" / "fans.svd"));
  ASSERT_TRUE(fs::exists(root / "Snd" / "fans0001.svd"));
  const Dump d = SvdDump(root / "Snd" / "fans0001.svd");
  ASSERT_EQ(d.patches, std::vector<std::string>{"a"});
  ExpectKeyMapsNameFiles(d, root / "smpl0001");
  ExpectEveryFileIsNamed(d, root / "smpl0001");
}

TEST(EndToEnd, TargetWithoutWriterCreatesNothing) {
  testsupport::ScopedHome home;
  TempDir src, dest;
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "one.wav").string(), "synth", "0.1", "sine", "440"});
  testsupport::WriteText(src / "a.sfz", "<region> sample=one.wav\n");
  const fs::path missing = dest / "not-yet";
  const Translation t = Translate(src / "a.sfz", missing, 225);
  EXPECT_EQ(t.result, 1);
  EXPECT_TRUE(AskedContains(t, "is not supported"));
  EXPECT_FALSE(AskedContains(t, "Finished converting"));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(std::distance(fs::directory_iterator(src.path()), fs::directory_iterator()), 2);
  // The SoundFont driver refuses the same way.
  const Translation s = Translate(kTimSoundFont, missing, 225);
  EXPECT_EQ(s.result, 1);
  EXPECT_TRUE(AskedContains(s, "is not supported"));
  EXPECT_FALSE(fs::exists(missing));
}

TEST(EndToEnd, SoundFontIntoArchivesTwice) {
  ASSERT_TRUE(fs::exists(kTimSoundFont)) << "the package timgm6mb-soundfont is missing";
  testsupport::ScopedHome home;
  TempDir dest, work;
  const Translation first = Translate(kTimSoundFont, dest.path(), 305, work / "first.jsonl");
  EXPECT_EQ(first.result, 2);
  EXPECT_FALSE(AskedContains(first, "Translation Error"));
  EXPECT_FALSE(AskedContains(first, "There was an error"));
  // One object per preset: each is taken or refused ("does not fit") by the output object.
  size_t taken = 0, refused = 0;
  for (const auto& l : first.trace)
    if (l.find("{\"call\":\"ReturnObject\"") == 0) (IntField(l, "result") == 1 ? refused : taken)++;
  size_t doesNotFit = 0;
  for (const auto& q : first.asked) doesNotFit += q.find("does not fit") != std::string::npos;
  EXPECT_EQ(refused, doesNotFit);
  EXPECT_GT(taken, 0u);
  EXPECT_EQ(CountCalls(first, "AddWaves"), 1u);
  EXPECT_EQ(CountCalls(first, "WriteFiles"), 1u);

  const fs::path svd1 = dest / "Snd" / "fans0001.svd";
  ASSERT_TRUE(fs::exists(svd1));
  const Dump d = SvdDump(svd1);
  EXPECT_EQ(d.patches.size(), taken);
  // A refusal is for want of room: only then does the card hold all 128 multisamples.
  if (refused > 0) {
    EXPECT_EQ(d.multisamples.size(), 128u);
  }
  ExpectKeyMapsNameFiles(d, dest / "smpl0001");
  ExpectEveryFileIsNamed(d, dest / "smpl0001");

  // A second run makes a second archive and leaves the first as it was.
  const auto before = Snapshot(dest.path());
  const Translation second = Translate(kTimSoundFont, dest.path(), 305);
  EXPECT_EQ(second.result, 2);
  ASSERT_TRUE(fs::exists(dest / "Snd" / "fans0002.svd"));
  ASSERT_TRUE(fs::is_directory(dest / "smpl0002"));
  ExpectKeyMapsNameFiles(SvdDump(dest / "Snd" / "fans0002.svd"), dest / "smpl0002");
  const auto after = Snapshot(dest.path());
  for (const auto& [path, bytes] : before) {
    ASSERT_TRUE(after.count(path)) << path << " is gone";
    EXPECT_TRUE(after.at(path) == bytes) << path << " changed";
  }
}

// The sample step and the output object look each sample file up a few times, not once per file written
// before it: the Fantom numbering counts the sample folder once per run and keeps the next number.
TEST(EndToEnd, SoundFontIntoAnArchiveLooksUpEachSampleFileAFewTimes) {
  ASSERT_TRUE(fs::exists(kTimSoundFont));
  ASSERT_TRUE(testsupport::HaveTool("strace")) << "strace (package strace) is needed";
  // A container may forbid tracing (no ptrace): only then is there nothing to check.
  if (testsupport::Run({"strace", "-o", "/dev/null", "true"}).exitCode != 0)
    GTEST_SKIP() << "this machine does not allow strace to trace (ptrace refused)";
  testsupport::ScopedHome home;
  TempDir dest, work;
  const fs::path calls = work / "calls.txt";
  std::vector<std::string> argv = {"strace", "-f", "-qq", "-o", calls.string(), "-e", "trace=%stat,%lstat,%fstat,access,faccessat",
                                   (testsupport::BinDir() / "velunor-probe").string(), "translate", kTimSoundFont, "--target",
                                   "305", "--dest", dest.path().string()};
#if defined(VELUNOR_TEST_ASAN)
  // The leak check cannot run in a traced process: the traced probe runs without it.
  argv.insert(argv.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
  const RunResult r = testsupport::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path samples = dest / "smpl0001";
  ASSERT_TRUE(fs::is_directory(samples));
  const size_t files = static_cast<size_t>(std::distance(fs::directory_iterator(samples), fs::directory_iterator()));
  EXPECT_GT(files, 500u);
  size_t lookups = 0;
  std::istringstream in(ReadText(calls));
  for (std::string line; std::getline(in, line);) lookups += line.find(samples.string() + "/") != std::string::npos;
  EXPECT_GT(lookups, 0u) << "the trace holds no look-ups";
  // About one per file: whether the number the next file takes is free (new files are written without
  // a look-up of their own).
  EXPECT_LE(lookups, 2 * files) << lookups << " look-ups of " << files << " sample files";
}

// The files of dest that a traced probe translation wrote (created or renamed into place) and later unlinked,
// with the number of sample files left in dest/smpl0001.
struct WrittenThenRemoved {
  std::vector<std::string> removed;
  size_t kept = 0;
};
WrittenThenRemoved TranslateTracingRemovals(const fs::path& source, const fs::path& dest, const fs::path& calls,
                                            std::string* stdoutText = nullptr) {
  std::vector<std::string> argv = {"strace", "-f", "-qq", "-o", calls.string(), "-e",
                                   "trace=openat,rename,renameat,renameat2,unlink,unlinkat",
                                   (testsupport::BinDir() / "velunor-probe").string(), "translate", source.string(),
                                   "--target", "305", "--dest", dest.string()};
#if defined(VELUNOR_TEST_ASAN)
  argv.insert(argv.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
  const RunResult r = Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  if (stdoutText) *stdoutText = r.out;
  WrittenThenRemoved result;
  std::set<std::string> written;
  const std::regex quoted("\"([^\"]*)\"");
  std::istringstream in(ReadText(calls));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> paths;
    for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it) paths.push_back((*it)[1]);
    if (paths.empty()) continue;
    // The translation's list of the sample files it makes is its own bookkeeping, removed at its end.
    auto under = [&](const std::string& p) {
      return p.starts_with(dest.string() + "/") && !fs::path(p).filename().string().starts_with(".velunor-run-");
    };
    if (line.find(" openat(") != std::string::npos && line.find("O_CREAT") != std::string::npos) {
      written.insert(paths[0]);
    } else if (line.find(" rename") != std::string::npos && paths.size() >= 2) {
      written.insert(paths[1]);
    } else if (line.find(" unlink") != std::string::npos && under(paths[0]) && written.count(paths[0])) {
      result.removed.push_back(paths[0]);
    }
  }
  const fs::path samples = dest / "smpl0001";
  if (fs::is_directory(samples))
    result.kept = static_cast<size_t>(std::distance(fs::directory_iterator(samples), fs::directory_iterator()));
  return result;
}

bool StraceCanTrace() {
  EXPECT_TRUE(testsupport::HaveTool("strace")) << "strace (package strace) is needed";
  return testsupport::Run({"strace", "-o", "/dev/null", "true"}).exitCode == 0;
}

// An archive with room for part of a SoundFont: an object that fits only in part (the 128 multisamples
// run out at its eighth zone) is refused without a sample of it being written, and a zone of the right
// half of a pair that stayed split (a mono file) does not write the file of the next number. Every sample
// file the run writes is kept.
TEST(EndToEnd, SoundFontIntoAFullArchiveWritesNoSampleFileItRemoves) {
  if (!StraceCanTrace()) GTEST_SKIP() << "this machine does not allow strace to trace (ptrace refused)";
  testsupport::ScopedHome home;
  TempDir dest, work;
  // "Big": 120 velocity layers over the whole keyboard, each its own multisample; "Split": the right half
  // of a pair alone; "Over": ten more layers, of which seven find a multisample.
  std::string samples, big, over;
  for (int i = 0; i < 120; ++i) {
    samples += "{\"name\":\"S" + std::to_string(i) + "\",\"frames\":300,\"seed\":" + std::to_string(i + 1) + "},";
    big += std::string(i ? "," : "") + "{\"gens\":[[44,[" + std::to_string(i + 1) + "," + std::to_string(i + 1) +
           "]]],\"sample\":" + std::to_string(i) + "}";
  }
  samples += R"({"name":"Half","frames":300,"type":2,"link":0,"seed":500})";
  for (int i = 0; i < 10; ++i) {
    samples += ",{\"name\":\"Q" + std::to_string(i) + "\",\"frames\":300,\"seed\":" + std::to_string(600 + i) + "}";
    over += std::string(i ? "," : "") + "{\"gens\":[[44,[" + std::to_string(10 * i + 1) + "," +
            std::to_string(10 * i + 10) + "]]],\"sample\":" + std::to_string(121 + i) + "}";
  }
  testsupport::WriteText(work / "full.json", "{\"name\":\"Full\",\"samples\":[" + samples + "],\"instruments\":[" +
                                                 "{\"name\":\"Big\",\"zones\":[" + big + "]}," +
                                                 R"({"name":"Split","zones":[{"gens":[],"sample":120}]},)" +
                                                 "{\"name\":\"Over\",\"zones\":[" + over + "]}]," +
                                                 R"("presets":[{"name":"Big","program":0,"zones":[{"instrument":0}]},
                                                   {"name":"Split","program":1,"zones":[{"instrument":1}]},
                                                   {"name":"Over","program":2,"zones":[{"instrument":2}]}]})");
  const fs::path sf2 = work / "full.sf2";
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(), (work / "full.json").string(),
                 sf2.string()}).exitCode, 0);
  std::string out;
  const WrittenThenRemoved r = TranslateTracingRemovals(sf2, dest.path(), work / "calls.txt", &out);
  EXPECT_TRUE(r.removed.empty()) << r.removed.size() << " written and removed, first " << r.removed.front();
  EXPECT_NE(out.find("Over\\\" does not fit on this Card or Archive: 3 of its zones"), std::string::npos) << out;
  EXPECT_EQ(r.kept, 121u);  // Big's and Split's samples
  EXPECT_TRUE(fs::exists(dest / "smpl0001" / "smpl0121.wav"));
  EXPECT_FALSE(fs::exists(dest / "smpl0001" / "smpl0122.wav"));
}

// The largest distribution SoundFont into an archive: most of it is refused, none of its files written
// for nothing.
TEST(EndToEnd, LargeSoundFontIntoAnArchiveWritesNoSampleFileItRemoves) {
  const fs::path fluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  ASSERT_TRUE(fs::exists(fluid)) << "FluidR3_GM.sf2 (package fluid-soundfont-gm) is needed";
  if (!StraceCanTrace()) GTEST_SKIP() << "this machine does not allow strace to trace (ptrace refused)";
  testsupport::ScopedHome home;
  TempDir dest, work;
  const WrittenThenRemoved r = TranslateTracingRemovals(fluid, dest.path(), work / "calls.txt");
  EXPECT_GT(r.kept, 500u);
  EXPECT_TRUE(r.removed.empty()) << r.removed.size() << " written and removed, first " << r.removed.front();
}

// ---------------------------------------------------------------------------------------------------------
// The SFZ instruments that polyphone exports from the distribution SoundFont.

struct SfzRegion {
  std::map<std::string, std::string> op;
  int Int(const std::string& name, int def) const {
    auto it = op.find(name);
    return it == op.end() ? def : static_cast<int>(std::lround(std::strtod(it->second.c_str(), nullptr)));
  }
};

// The regions of an exported instrument, with the opcodes of the <group> before each (region values win).
std::vector<SfzRegion> ReadExportedRegions(const fs::path& sfz) {
  std::vector<SfzRegion> regions;
  std::map<std::string, std::string> group;
  std::map<std::string, std::string>* current = nullptr;
  std::istringstream in(ReadText(sfz));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("//") || line.empty()) continue;
    if (line.starts_with("<group>")) {
      group.clear();
      current = &group;
      continue;
    }
    if (line.starts_with("<region>")) {
      regions.push_back({group});
      current = &regions.back().op;
      continue;
    }
    if (!current) continue;
    if (line.starts_with("sample=")) {
      (*current)["sample"] = line.substr(7);
      continue;
    }
    std::istringstream tokens(line);
    for (std::string tok; tokens >> tok;)
      if (const size_t eq = tok.find('='); eq != std::string::npos) (*current)[tok.substr(0, eq)] = tok.substr(eq + 1);
  }
  return regions;
}

class PolyphoneExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    ASSERT_TRUE(fs::exists(kTimSoundFont));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const RunResult r = testsupport::Run({"polyphone", "-3", "-i", kTimSoundFont, "-d", dir_->path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const auto& e : fs::recursive_directory_iterator(dir_->path()))
      if (e.path().extension() == ".sfz") instruments_.push_back(e.path());
    std::sort(instruments_.begin(), instruments_.end());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    instruments_.clear();
  }
  static fs::path Instrument(const std::string& name) {
    for (const auto& p : instruments_)
      if (p.stem() == name) return p;
    return {};
  }
  static TempDir* dir_;
  static std::vector<fs::path> instruments_;
};
TempDir* PolyphoneExport::dir_ = nullptr;
std::vector<fs::path> PolyphoneExport::instruments_;

TEST_F(PolyphoneExport, EveryInstrumentTranslatesIntoOneCard) {
  ASSERT_GT(instruments_.size(), 100u);
  testsupport::ScopedHome home;
  TempDir card;
  fs::create_directories(card / "Roland");
  fs::create_directories(card / "Tmp");
  size_t taken = 0;
  for (const auto& sfz : instruments_) {
    SCOPED_TRACE(sfz.filename().string());
    const Translation t = Translate(sfz, card.path(), 305);
    EXPECT_EQ(t.result, 2);
    EXPECT_FALSE(AskedContains(t, "There was an error"));
    // A full card refuses an instrument with its own message; no closing message claims it was converted.
    const bool fits = !AskedContains(t, "does not fit");
    EXPECT_EQ(AskedContains(t, "Finished converting"), fits);
    taken += fits;
  }
  const Dump d = SvdDump(card / "Roland" / "Snd" / "fans.svd");
  EXPECT_EQ(d.patches.size(), taken);
  ExpectKeyMapsNameFiles(d, card / "Roland" / "Smpl");
  ExpectEveryFileIsNamed(d, card / "Roland" / "Smpl");
}

// Each region's key range, root key, loop and volume, read back from the card.
TEST_F(PolyphoneExport, RegionsMatchTheirText) {
  for (const std::string name : {"Piano 1", "Acoustic Bass", "Flute TB", "Celesta", "Standard"}) {
    SCOPED_TRACE(name);
    const fs::path sfz = Instrument(name);
    ASSERT_FALSE(sfz.empty()) << name << " was not exported";
    testsupport::ScopedHome home;
    TempDir card;
    fs::create_directories(card / "Roland");
    fs::create_directories(card / "Tmp");
    const Translation t = Translate(sfz, card.path(), 305);
    ASSERT_EQ(t.result, 2);
    ASSERT_TRUE(AskedContains(t, "Finished converting"));
    const Dump d = SvdDump(card / "Roland" / "Snd" / "fans.svd");
    const fs::path samples = card / "Roland" / "Smpl";
    ExpectKeyMapsNameFiles(d, samples);
    const auto regions = ReadExportedRegions(sfz);
    ASSERT_FALSE(regions.empty());
    std::map<int, int> loudest;  // multisample -> the highest region volume it plays
    for (const auto& r : regions) {
      const int lo = r.Int("lokey", 0), hi = r.Int("hikey", 127);
      SCOPED_TRACE("region " + std::to_string(lo) + "-" + std::to_string(hi) + " " + r.op.at("sample"));
      // A multisample that plays one sample file over this key range (neighbouring regions with the same
      // sample, root, tuning and loop share the file).
      bool found = false;
      for (const auto& [number, keys] : d.multisamples) {
        if (!keys.count(lo) || keys.at(lo).left <= 0) continue;
        const int left = keys.at(lo).left;
        bool same = true;
        for (int k = lo; k <= hi && same; ++k) same = keys.count(k) && keys.at(k).left == left;
        if (!same) continue;
        velunor::SampleInfo info;
        ASSERT_TRUE(velunor::GetWAVInfo((samples / Smpl(left)).string(), info));
        if (r.Int("pitch_keytrack", 100) != 0 && info.RootKey != r.Int("pitch_keycenter", 60)) continue;
        const auto mode = r.op.find("loop_mode");
        if (r.op.count("loop_start") && (mode == r.op.end() || mode->second != "no_loop")) {
          // The card's sample plays the region's own loop (its opcodes, which may differ from the exported
          // file's smpl chunk by a frame; the smpl chunk where the region names none). The RLND chunk
          // holds loop points at 44.1 kHz,
          // truncated on the way in (at the file's rate) and on the way out (at the header's rate); a sample
          // retuned for its zone has its stored points scaled by the old rate over the new one, truncated.
          std::string source = r.op.at("sample");
          std::replace(source.begin(), source.end(), '\\', '/');
          velunor::SampleInfo src;
          ASSERT_TRUE(velunor::GetWAVInfo((sfz.parent_path() / source).string(), src)) << source;
          const int64_t from = src.SampleRate, to = info.SampleRate;
          auto stored = [&](int64_t v) {
            const int64_t at44 = v * 44100 / from;
            return (from == to ? at44 : at44 * from / to) * to / 44100;
          };
          const int64_t ls = r.op.count("loop_start") ? r.Int("loop_start", 0) : src.LS;
          const int64_t le = r.op.count("loop_end") ? r.Int("loop_end", 0) : src.LE;
          if (info.LS != stored(ls) || info.LE != stored(le)) continue;
        }
        found = true;
        loudest[number] = std::max(loudest.count(number) ? loudest[number] : -96, r.Int("volume", 0));
        break;
      }
      EXPECT_TRUE(found) << "no key map plays this region with its root key and loop";
    }
    // The tone level that plays a multisample is its loudest region's volume on the 0..127 scale.
    for (const auto& [number, volume] : loudest) {
      ASSERT_TRUE(d.toneLevelOfMultisample.count(number)) << "multisample " << number;
      EXPECT_EQ(d.toneLevelOfMultisample.at(number),
                static_cast<int>(127.0 / 96 * std::clamp(std::clamp(volume, -96, 12) + 96, 0, 96)))
          << "multisample " << number;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Small SFZ instruments over sox-made samples: each region plays a file with its own root, tuning and loop;
// AIFF, capital extensions, float and wide samples convert; samples without data are named, not hidden.

namespace {

void PutLE32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Puts a "smpl" chunk with one forward loop (start and end frames, the end played) before the data chunk.
void InsertSmplLoop(const fs::path& wav, uint32_t start, uint32_t end) {
  std::string b = ReadText(wav);
  const size_t data = b.find("data", 12);
  ASSERT_NE(data, std::string::npos) << wav;
  std::string c(68, '\0');
  c.replace(0, 4, "smpl");
  PutLE32(c, 4, 60);
  PutLE32(c, 20, 60);  // unity note
  PutLE32(c, 36, 1);   // one loop
  PutLE32(c, 52, start);
  PutLE32(c, 56, end);
  b.insert(data, c);
  PutLE32(b, 4, static_cast<uint32_t>(b.size() - 8));
  testsupport::WriteText(wav, b);
}

// The sample file that the first multisample mapping the note plays there; empty when none does.
fs::path FileAtNote(const Dump& d, const fs::path& samples, int note) {
  for (const auto& [number, keys] : d.multisamples)
    if (keys.count(note) && keys.at(note).left > 0) return samples / Smpl(keys.at(note).left);
  return {};
}

velunor::SampleInfo InfoOf(const fs::path& file) {
  velunor::SampleInfo info;
  EXPECT_TRUE(velunor::GetWAVInfo(file.string(), info)) << file;
  return info;
}

double MaximumAmplitude(const fs::path& file) {
  const RunResult r = Run({"sox", file.string(), "-n", "stat"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::smatch m;
  if (!std::regex_search(r.err, m, std::regex(R"(Maximum amplitude:\s*([-0-9.]+))"))) return -1;
  return std::stod(m[1]);
}

struct CardResult {
  Translation t;
  Dump d;
  bool written = false;  // the card's .svd exists
  fs::path samples;
  std::string log;
};

struct SfzCase {
  const char* name;
  const char* sfz;
  std::function<void(const CardResult&)> check;
};

}  // namespace

TEST(EndToEnd, SmallSfzInstrumentsIntoEmptyCards) {
  TempDir src;
  const auto sox = [&](std::vector<std::string> args) {
    static const std::regex kFileName(R"([A-Za-z]\w*\.[A-Za-z]+)");
    for (auto& a : args)
      if (std::regex_match(a, kFileName)) a = (src / a).string();
    Sox(args);
  };
  sox({"-n", "-r", "22050", "-c", "1", "-b", "16", "tone.wav", "synth", "0.5", "sine", "440"});
  sox({"-n", "-r", "22050", "-c", "1", "-b", "16", "looped.wav", "synth", "0.5", "sine", "440"});
  InsertSmplLoop(src / "looped.wav", 100, 900);
  sox({"-n", "-r", "22050", "-c", "1", "-b", "16", "half.wav", "synth", "0.5", "sine", "440"});
  InsertSmplLoop(src / "half.wav", 8000, 10000);
  {
    const std::string full = ReadText(src / "half.wav");
    testsupport::WriteText(src / "half.wav", full.substr(0, full.size() / 2));
  }
  sox({"-n", "-r", "22050", "-c", "1", "-b", "16", "Upper.WAV", "synth", "0.2", "sine", "440"});
  sox({"-n", "-r", "32000", "-c", "2", "-b", "16", "tone.aif", "synth", "0.3", "sine", "330"});
  sox({"-n", "-r", "22050", "-c", "1", "-e", "floating-point", "-b", "32", "float.wav", "synth", "0.3", "sine",
       "440", "vol", "0.5"});
  sox({"-n", "-r", "22050", "-c", "1", "-b", "24", "wide.wav", "synth", "0.3", "sine", "440", "vol", "0.5"});
  {
    std::string empty(44, '\0');
    empty.replace(0, 4, "RIFF");
    PutLE32(empty, 4, 36);
    empty.replace(8, 8, "WAVEfmt ");
    PutLE32(empty, 16, 16);
    empty[20] = 1, empty[22] = 1;
    PutLE32(empty, 24, 22050);
    PutLE32(empty, 28, 44100);
    empty[32] = 2, empty[34] = 16;
    empty.replace(36, 4, "data");
    testsupport::WriteText(src / "empty.wav", empty);
    testsupport::WriteText(src / "tiny.wav", std::string("RIFF\x02\0\0\0WA", 10));
  }

  const auto distinct = [](const CardResult& r, std::vector<int> notes) {
    std::set<fs::path> files;
    for (int n : notes) files.insert(FileAtNote(r.d, r.samples, n));
    return files.size();
  };
  const auto finished = [](const CardResult& r) {
    EXPECT_EQ(r.t.result, 2);
    EXPECT_TRUE(AskedContains(r.t, "Finished converting")) << r.log;
    ASSERT_TRUE(r.written);
    ExpectKeyMapsNameFiles(r.d, r.samples);
  };
  const SfzCase cases[] = {
      {"a shared sample tuned by its first region",
       "<region> sample=tone.wav lokey=0 hikey=39 transpose=12\n<region> sample=tone.wav lokey=40 hikey=79\n"
       "<region> sample=tone.wav lokey=80 hikey=127 tune=30\n",
       [&](const CardResult& r) {
         finished(r);
         EXPECT_EQ(distinct(r, {20, 60, 100}), 3u);
         const auto up = InfoOf(FileAtNote(r.d, r.samples, 20)), plain = InfoOf(FileAtNote(r.d, r.samples, 60)),
                    tuned = InfoOf(FileAtNote(r.d, r.samples, 100));
         EXPECT_EQ(plain.RootKey, 60);
         EXPECT_EQ(plain.SampleRate, 22050);
         EXPECT_EQ(up.RootKey, 48);
         EXPECT_EQ(up.SampleRate, 22050);
         EXPECT_EQ(tuned.RootKey, 60);
         EXPECT_NEAR(tuned.SampleRate, 22050 * std::pow(2.0, 30 / 1200.0), 2);
       }},
      {"a shared sample tuned by its second region",
       "<region> sample=tone.wav lokey=0 hikey=59\n<region> sample=tone.wav lokey=60 hikey=127 transpose=-12\n",
       [&](const CardResult& r) {
         finished(r);
         EXPECT_EQ(distinct(r, {10, 100}), 2u);
         EXPECT_EQ(InfoOf(FileAtNote(r.d, r.samples, 10)).RootKey, 60);
         EXPECT_EQ(InfoOf(FileAtNote(r.d, r.samples, 100)).RootKey, 72);
       }},
      {"regions with the same tuning share one file",
       "<region> sample=tone.wav lokey=0 hikey=59 tune=20\n<region> sample=tone.wav lokey=60 hikey=127 tune=20\n",
       [&](const CardResult& r) {
         finished(r);
         EXPECT_EQ(distinct(r, {10, 100}), 1u);
       }},
      {"no_loop over a looped file", "<region> sample=looped.wav loop_mode=no_loop\n",
       [&](const CardResult& r) {
         finished(r);
         EXPECT_FALSE(velunor::HasLoop(InfoOf(FileAtNote(r.d, r.samples, 60))));
       }},
      {"one_shot over a looped file", "<region> sample=looped.wav loop_mode=one_shot\n",
       [&](const CardResult& r) {
         finished(r);
         EXPECT_FALSE(velunor::HasLoop(InfoOf(FileAtNote(r.d, r.samples, 60))));
       }},
      {"a looped file keeps its loop", "<region> sample=looped.wav\n",
       [&](const CardResult& r) {
         finished(r);
         const auto info = InfoOf(FileAtNote(r.d, r.samples, 60));
         ASSERT_TRUE(velunor::HasLoop(info));
         EXPECT_NEAR(info.LS, 100, 1);
         EXPECT_NEAR(info.LE, 900, 1);
       }},
      {"a capital extension", "<region> sample=Upper.WAV\n",
       [&](const CardResult& r) {
         finished(r);
         EXPECT_EQ(Soxi("-r", FileAtNote(r.d, r.samples, 60)), "22050");
       }},
      {"a stereo AIFF", "<region> sample=tone.aif\n",
       [&](const CardResult& r) {
         finished(r);
         const fs::path f = FileAtNote(r.d, r.samples, 60);
         EXPECT_EQ(Soxi("-c", f), "2");
         EXPECT_EQ(Soxi("-r", f), "32000");
         EXPECT_NEAR(MaximumAmplitude(f), MaximumAmplitude(src / "tone.aif"), 0.001);
       }},
      {"a 32-bit float WAV at half scale", "<region> sample=float.wav\n",
       [&](const CardResult& r) {
         finished(r);
         const fs::path f = FileAtNote(r.d, r.samples, 60);
         EXPECT_EQ(Soxi("-b", f), "16");
         EXPECT_NEAR(MaximumAmplitude(f), 0.5, 0.01);
       }},
      {"a 24-bit WAV at half scale", "<region> sample=wide.wav\n",
       [&](const CardResult& r) {
         finished(r);
         EXPECT_NEAR(MaximumAmplitude(FileAtNote(r.d, r.samples, 60)), 0.5, 0.01);
       }},
      {"a 44-byte WAV beside a good one",
       "<region> sample=empty.wav lokey=0 hikey=59\n<region> sample=tone.wav lokey=60 hikey=127\n",
       [&](const CardResult& r) {
         finished(r);
         EXPECT_TRUE(AskedContains(r.t, "empty.wav"));
         EXPECT_NE(r.log.find("empty.wav"), std::string::npos);
         EXPECT_TRUE(FileAtNote(r.d, r.samples, 10).empty());
         EXPECT_FALSE(FileAtNote(r.d, r.samples, 100).empty());
       }},
      {"only a 44-byte WAV", "<region> sample=empty.wav\n",
       [&](const CardResult& r) {
         EXPECT_FALSE(AskedContains(r.t, "Finished converting"));
         EXPECT_TRUE(AskedContains(r.t, "Nothing was converted"));
         EXPECT_NE(r.log.find("empty.wav"), std::string::npos);
         EXPECT_TRUE(!r.written || r.d.patches.empty());
       }},
      {"only a 10-byte WAV", "<region> sample=tiny.wav\n",
       [&](const CardResult& r) {
         EXPECT_FALSE(AskedContains(r.t, "Finished converting"));
         EXPECT_TRUE(AskedContains(r.t, "tiny.wav"));
       }},
      {"a half-truncated WAV", "<region> sample=half.wav\n",
       [&](const CardResult& r) {
         finished(r);
         const auto info = InfoOf(FileAtNote(r.d, r.samples, 60));
         EXPECT_LE(info.LE, info.SE - 1);
         EXPECT_NE(r.log.find("clamped"), std::string::npos) << r.log;
       }},
      {"a region end past the data", "<region> sample=tone.wav end=99999\n",
       [&](const CardResult& r) {
         finished(r);
         EXPECT_NE(r.log.find("end 100000 lies outside the 11025 frames of the sample"), std::string::npos)
             << r.log;
       }},
  };
  for (const SfzCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScopedHome home;
    TempDir card;
    fs::create_directories(card / "Roland");
    fs::create_directories(card / "Tmp");
    const fs::path sfz = src / "case.sfz";
    testsupport::WriteText(sfz, c.sfz);
    CardResult r;
    r.t = Translate(sfz, card.path(), 305);
    const fs::path svd = card / "Roland" / "Snd" / "fans.svd";
    r.written = fs::exists(svd);
    if (r.written) r.d = SvdDump(svd);
    r.samples = card / "Roland" / "Smpl";
    if (fs::exists(home.path() / "apilog.txt")) r.log = ReadText(home.path() / "apilog.txt");
    c.check(r);
  }
}

// ---------------------------------------------------------------------------------------------------------
// The three SoundFonts Debian ships, each into an archive, an empty card and an XV-5080 folder: stereo key
// entries exactly for two-channel files, every stored parameter in range, every key map naming a file,
// and XV-5080 images of 128 patches each with their own sample parameters and samples.

namespace {

// A key entry has a right number (the left number + 1) exactly when its file has two channels.
void ExpectStereoEntriesExactlyForStereoFiles(const Dump& d, const fs::path& samples) {
  std::map<int, int> channels;
  size_t wrong = 0, entries = 0;
  std::string first;
  for (const auto& [number, keys] : d.multisamples)
    for (const auto& [note, e] : keys) {
      if (e.left <= 0) continue;
      ++entries;
      if (!channels.count(e.left)) {
        velunor::SampleInfo info;
        channels[e.left] = velunor::GetWAVInfo((samples / Smpl(e.left)).string(), info) ? info.Channels : 0;
      }
      const bool ok = channels[e.left] == 2 ? e.right == e.left + 1 : (channels[e.left] == 1 && e.right == 0);
      if (!ok && wrong++ == 0)
        first = "multisample " + std::to_string(number) + " note " + std::to_string(note) + ": " + Smpl(e.left) +
                " has " + std::to_string(channels[e.left]) + " channels, right number " + std::to_string(e.right);
    }
  EXPECT_GT(entries, 0u);
  EXPECT_EQ(wrong, 0u) << wrong << " of " << entries << " key entries; the first: " << first;
}

// The parameters that svd-dump finds outside their range ("" when none).
std::string OutOfRange(const fs::path& svd) {
  const RunResult r = Probe({"svd-dump", svd.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const size_t at = r.out.find("\"outOfRange\":[");
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return "no outOfRange list";
  const std::string list = r.out.substr(at + 14, r.out.find(']', at + 14) - at - 14);
  return list.substr(0, 300);
}

int CountOf(const std::string& json, const std::string& tag) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"tag\":\"" + tag + "\",\"offset\":\\d+,\"length\":\\d+,\"count\":(\\d+)")))
    return -1;
  return std::stoi(m[1]);
}

// Every image folder NAME, NAME 2, ... holds one .svd and Sample/Smpl_prm.svp; every sample entry has its
// file, every partial plays existing entries, every used key names an existing partial.
void ExpectXVImages(const fs::path& dest, const std::string& name, size_t& images) {
  images = 0;
  for (int n = 1;; ++n) {
    const fs::path folder = dest / (n == 1 ? name : name + " " + std::to_string(n));
    if (!fs::exists(folder)) break;
    SCOPED_TRACE(folder.string());
    ++images;
    std::vector<fs::path> svds;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".svd") svds.push_back(e.path());
    ASSERT_EQ(svds.size(), 1u);
    const fs::path svp = folder / "Sample" / "Smpl_prm.svp";
    ASSERT_TRUE(fs::exists(svp));
    EXPECT_EQ(OutOfRange(svds[0]), "");
    const RunResult p = Probe({"svp-dump", svp.string()});
    ASSERT_EQ(p.exitCode, 0) << p.err;
    const int entries = CountOf(p.out, "SMPaXV88"), partials = CountOf(p.out, "PTPaXV88");
    ASSERT_GT(entries, 0);
    ASSERT_GT(partials, 0);
    for (int s = 1; s <= entries; ++s) {
      char file[16];
      std::snprintf(file, sizeof file, "%04d.wav", s);
      ASSERT_TRUE(fs::exists(folder / "Sample" / file)) << file;
    }
    // Nothing else: the files of the entries an image does not play went on to the next image only.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(folder / "Sample")) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, static_cast<size_t>(entries) + 1);
    static const std::regex kRefs(R"("samples":\[(-?\d+),(-?\d+),(-?\d+),(-?\d+)\])");
    for (std::sregex_iterator it(p.out.begin(), p.out.end(), kRefs), end; it != end; ++it)
      for (int b = 1; b <= 4; ++b) EXPECT_LT(std::stoi((*it)[b]), entries);
    const RunResult d = Probe({"svd-dump", svds[0].string()});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    static const std::regex kKey(R"(\{"note":\d+,"partial":(-?\d+),"used":(true|false)\})");
    size_t sounding = 0;
    for (std::sregex_iterator it(d.out.begin(), d.out.end(), kKey), end; it != end; ++it) {
      const int partial = std::stoi((*it)[1]);
      if (partial <= 0) continue;  // a silent key
      ++sounding;
      EXPECT_LE(partial, partials);
    }
    EXPECT_GT(sounding, 0u);
  }
}

class DistributionSoundFont : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(DistributionSoundFont, IntoArchiveCardAndXV5080) {
  const fs::path font = std::string("/usr/share/sounds/sf2/") + GetParam();
  ASSERT_TRUE(fs::exists(font)) << font << " is missing (packages fluid-soundfont-gm, opl3-soundfont, "
                                           "timgm6mb-soundfont)";
  const auto expectCleanRun = [](const Translation& t) {
    EXPECT_EQ(t.result, 2);
    EXPECT_FALSE(AskedContains(t, "There was an error"));
    EXPECT_FALSE(AskedContains(t, "Translation Error"));
  };
  {
    SCOPED_TRACE("archive");
    testsupport::ScopedHome home;
    TempDir dest;
    const Translation t = Translate(font, dest.path(), 305);
    expectCleanRun(t);
    const fs::path svd = dest / "Snd" / "fans0001.svd";
    ASSERT_TRUE(fs::exists(svd));
    const Dump d = SvdDump(svd);
    ExpectKeyMapsNameFiles(d, dest / "smpl0001");
    ExpectStereoEntriesExactlyForStereoFiles(d, dest / "smpl0001");
    EXPECT_EQ(OutOfRange(svd), "");
    // The FM bank holds loops that lie past their samples' ends: each clamp is logged with the sample.
    if (font.filename() == "OPL-3_FM_128M.sf2") {
      EXPECT_TRUE(std::regex_search(ReadText(home.path() / "apilog.txt"),
                                    std::regex(R"(SoundFont sample \d+ \(.+\): loop \d+-\d+ lies outside its \d+ frames; clamped)")));
    }
  }
  {
    SCOPED_TRACE("empty card");
    testsupport::ScopedHome home;
    TempDir card;
    fs::create_directories(card / "Roland");
    fs::create_directories(card / "Tmp");
    const Translation t = Translate(font, card.path(), 305);
    expectCleanRun(t);
    const fs::path svd = card / "Roland" / "Snd" / "fans.svd";
    ASSERT_TRUE(fs::exists(svd));
    const Dump d = SvdDump(svd);
    ExpectKeyMapsNameFiles(d, card / "Roland" / "Smpl");
    ExpectStereoEntriesExactlyForStereoFiles(d, card / "Roland" / "Smpl");
    EXPECT_EQ(OutOfRange(svd), "");
  }
  {
    SCOPED_TRACE("XV-5080");
    testsupport::ScopedHome home;
    velunor::SaveOption("RolandFilter", "0");
    TempDir dest;
    const Translation t = Translate(font, dest.path(), 237);
    expectCleanRun(t);
    // Every preset is placed: a full image starts the next one instead of refusing zones.
    EXPECT_FALSE(AskedContains(t, "translated incompletely"));
    const std::string log = ReadText(home.path() / "apilog.txt");
    EXPECT_EQ(log.find("the XV-5080 file is full"), std::string::npos);
    // All three hold more than 128 presets: at least two images.
    size_t images = 0;
    ExpectXVImages(dest.path(), font.stem().string(), images);
    EXPECT_GE(images, 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Debian, DistributionSoundFont,
                         ::testing::Values("TimGM6mb.sf2", "FluidR3_GM.sf2", "OPL-3_FM_128M.sf2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           n = n.substr(0, n.find('.'));
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// A first image folder that already held files beside its samples: they stay where they were (a .wav file
// of another name is carried into each image, as every sample file is), and each image plays its own.
TEST(EndToEnd, XV5080ImagesKeepTheFilesTheirFolderHeld) {
  const fs::path font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  ASSERT_TRUE(fs::exists(font)) << font << " is missing (package timgm6mb-soundfont)";
  testsupport::ScopedHome home;
  velunor::SaveOption("RolandFilter", "0");
  TempDir dest;
  const fs::path sample = dest / "TimGM6mb" / "Sample";
  fs::create_directories(sample / "notes");
  testsupport::WriteText(sample / "readme.txt", "mine");
  testsupport::WriteText(sample / "notes" / "a.txt", "mine too");
  testsupport::WriteText(sample / "take.wav", "not a sample of the run");
  const Translation t = Translate(font, dest.path(), 237);
  EXPECT_EQ(t.result, 2);
  ASSERT_TRUE(fs::exists(dest / "TimGM6mb 2" / "Sample" / "Smpl_prm.svp"));
  EXPECT_EQ(ReadText(sample / "readme.txt"), "mine");
  EXPECT_EQ(ReadText(sample / "notes" / "a.txt"), "mine too");
  EXPECT_EQ(ReadText(sample / "take.wav"), "not a sample of the run");
  EXPECT_EQ(ReadText(dest / "TimGM6mb 2" / "Sample" / "take.wav"), "not a sample of the run");
  EXPECT_FALSE(fs::exists(dest / "TimGM6mb 2" / "Sample" / "readme.txt"));
  EXPECT_FALSE(fs::exists(dest / "TimGM6mb 2" / "Sample" / "notes"));
  // Each image's entries have their files and nothing of the run is left beside them.
  for (const fs::path folder : {dest / "TimGM6mb", dest / "TimGM6mb 2"}) {
    SCOPED_TRACE(folder.string());
    // The sample records' count, read from the file's directory: four 16-byte entries from byte 16 (tag,
    // big-endian offset and length), each chunk opening with its big-endian record count.
    const std::string svp = ReadText(folder / "Sample" / "Smpl_prm.svp");
    ASSERT_GE(svp.size(), 80u);
    auto be32 = [&](size_t at) {
      uint32_t v = 0;
      for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(svp[at + i]);
      return v;
    };
    int entries = -1;
    for (size_t d = 16; d < 80; d += 16)
      if (svp.compare(d, 8, "SMPaXV88") == 0 && be32(d + 8) + 4 <= svp.size()) entries = static_cast<int>(be32(be32(d + 8)));
    ASSERT_GT(entries, 0);
    std::set<std::string> expected{"Smpl_prm.svp", "take.wav"}, found;
    if (folder == dest / "TimGM6mb") expected.insert({"readme.txt", "notes"});
    for (int s = 1; s <= entries; ++s) {
      char file[16];
      std::snprintf(file, sizeof file, "%04d.wav", s);
      expected.insert(file);
    }
    for (const auto& e : fs::directory_iterator(folder / "Sample")) found.insert(e.path().filename().string());
    EXPECT_EQ(found, expected);
  }
}

// A SoundFont pair named with "-L"/"-R" becomes one stereo Fantom sample file under the next number (its
// right half takes the number after it), and its zone keeps its place in the key maps; a linked pair
// named otherwise, "(L)"/"(R)", stays two mono files, each played by its own zone.
TEST(EndToEnd, SoundFontStereoPairIntoTheFantomIsANumberedStereoFile) {
  TempDir work;
  testsupport::WriteText(work / "pairs.json", R"json({"name": "Pairs",
    "samples": [{"name": "Pad-L", "frames": 400, "type": 4, "link": 1, "seed": 3, "loop": [100, 300]},
                {"name": "Pad-R", "frames": 400, "type": 2, "link": 0, "seed": 5, "loop": [100, 300]},
                {"name": "Str(L)", "frames": 300, "type": 4, "link": 3, "seed": 7},
                {"name": "Str(R)", "frames": 300, "type": 2, "link": 2, "seed": 9},
                {"name": "Mono", "frames": 200, "seed": 11}],
    "instruments": [{"name": "Inst", "zones": [
      {"gens": [[43, [0, 40]], [17, -500]], "sample": 0}, {"gens": [[43, [0, 40]], [17, 500]], "sample": 1},
      {"gens": [[43, [41, 80]], [17, -500]], "sample": 2}, {"gens": [[43, [41, 80]], [17, 500]], "sample": 3},
      {"gens": [[43, [81, 127]]], "sample": 4}]}],
    "presets": [{"name": "Pre", "program": 0, "zones": [{"instrument": 0}]}]})json");
  const fs::path sf2 = work / "pairs.sf2";
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(), (work / "pairs.json").string(),
                              sf2.string()}).exitCode, 0);
  for (const bool card : {true, false}) {
    SCOPED_TRACE(card ? "empty card" : "archive");
    testsupport::ScopedHome home;
    TempDir dest;
    if (card) {
      fs::create_directories(dest / "Roland");
      fs::create_directories(dest / "Tmp");
    }
    const Translation t = Translate(sf2, dest.path(), 305);
    EXPECT_EQ(t.result, 2);
    const std::string log = ReadText(home.path() / "apilog.txt");
    EXPECT_EQ(log.find("was not placed"), std::string::npos) << log;
    const fs::path samples = card ? dest / "Roland" / "Smpl" : dest / "smpl0001";
    const fs::path svd = card ? dest / "Roland" / "Snd" / "fans.svd" : dest / "Snd" / "fans0001.svd";
    ASSERT_TRUE(fs::exists(svd));
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(samples)) files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{Smpl(1), Smpl(3), Smpl(4), Smpl(5)}));
    // The pair's file as soxi reads it: both halves, at the left half's length.
    EXPECT_EQ(Soxi("-c", samples / Smpl(1)), "2");
    EXPECT_EQ(Soxi("-s", samples / Smpl(1)), "400");
    for (int n : {3, 4, 5}) EXPECT_EQ(Soxi("-c", samples / Smpl(n)), "1") << Smpl(n);
    const Dump d = SvdDump(svd);
    ExpectKeyMapsNameFiles(d, samples);
    ExpectStereoEntriesExactlyForStereoFiles(d, samples);
    ExpectEveryFileIsNamed(d, samples);
    // Every sounding key range of the preset is played: the pair below 41, each "(L)"/"(R)" half over
    // 41-80 and the mono sample above.
    std::map<int, std::set<int>> leftAtNote;
    for (const auto& [number, keys] : d.multisamples)
      for (const auto& [note, e] : keys)
        if (e.left > 0) leftAtNote[note].insert(e.left);
    EXPECT_EQ(leftAtNote[20], (std::set<int>{1}));
    EXPECT_EQ(leftAtNote[60], (std::set<int>{3, 4}));
    EXPECT_EQ(leftAtNote[100], (std::set<int>{5}));
  }
}

// SFZ into an XV-5080 folder: the samples become numbered mono files (a stereo one its two halves, played
// by one partial's two blocks); an instrument that converts nothing leaves no folder behind.
TEST(EndToEnd, SfzIntoAnXV5080FolderAndAFailureLeavesNothing) {
  testsupport::ScopedHome home;
  velunor::SaveOption("RolandFilter", "0");
  TempDir src, dest;
  Sox({"-n", "-r", "32000", "-c", "2", "-b", "16", (src / "pair.aif").string(), "synth", "0.2", "sine", "330"});
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "one.wav").string(), "synth", "0.2", "sine", "440"});
  testsupport::WriteText(src / "xv.sfz", "<region> sample=pair.aif lokey=21 hikey=59\n"
                                         "<region> sample=one.wav lokey=60 hikey=108\n");
  const Translation t = Translate(src / "xv.sfz", dest.path(), 237);
  EXPECT_EQ(t.result, 2);
  EXPECT_TRUE(AskedContains(t, "Finished converting"));
  EXPECT_FALSE(AskedContains(t, "Error #"));
  const fs::path folder = dest / "xv";
  ASSERT_TRUE(fs::exists(folder / "Sample" / "Smpl_prm.svp"));
  for (const char* f : {"0001.wav", "0002.wav", "0003.wav"}) {
    ASSERT_TRUE(fs::exists(folder / "Sample" / f)) << f;
    EXPECT_EQ(Soxi("-c", folder / "Sample" / f), "1") << f;
  }
  EXPECT_EQ(Soxi("-r", folder / "Sample" / "0001.wav"), "32000");
  EXPECT_EQ(Soxi("-r", folder / "Sample" / "0003.wav"), "22050");
  const RunResult p = Probe({"svp-dump", (folder / "Sample" / "Smpl_prm.svp").string()});
  ASSERT_EQ(p.exitCode, 0) << p.err;
  std::set<std::string> blocks;
  static const std::regex kRefs(R"("samples":\[(-?\d+),(-?\d+),(-?\d+),(-?\d+)\])");
  for (std::sregex_iterator it(p.out.begin(), p.out.end(), kRefs), end; it != end; ++it)
    blocks.insert((*it)[1].str() + "," + (*it)[2].str() + "," + (*it)[3].str() + "," + (*it)[4].str());
  EXPECT_EQ(blocks, (std::set<std::string>{"0,1,-1,-1", "2,-1,-1,-1"}));

  // An instrument none of whose samples can be used converts nothing: a message, and the folders made for
  // it go again.
  testsupport::WriteText(src / "empty.wav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0"
                                                        "\x44\xac\0\0\x02\0\x10\0data\0\0\0\0", 44));
  testsupport::WriteText(src / "nothing.sfz", "<region> sample=empty.wav\n");
  TempDir empty;
  const Translation failed = Translate(src / "nothing.sfz", empty.path(), 237);
  EXPECT_TRUE(AskedContains(failed, "Nothing was converted"));
  EXPECT_FALSE(AskedContains(failed, "Finished converting"));
  EXPECT_EQ(std::distance(fs::directory_iterator(empty.path()), fs::directory_iterator()), 0);

  // On a card that holds a translation, such an instrument leaves every file of the card as it was.
  TempDir card;
  fs::create_directories(card / "Roland");
  fs::create_directories(card / "Tmp");
  ASSERT_EQ(Translate(src / "xv.sfz", card.path(), 305).result, 2);
  const auto before = Snapshot(card.path());
  ASSERT_TRUE(before.count(fs::path("Roland") / "Snd" / "fans.svd"));
  const Translation onCard = Translate(src / "nothing.sfz", card.path(), 305);
  EXPECT_TRUE(AskedContains(onCard, "Nothing was converted"));
  EXPECT_TRUE(Snapshot(card.path()) == before);
}
