// Translations one after another into one Fantom card through velunor-probe, and what a card keeps when a
// translation cannot finish: two banks built in the test go in one after the other, a translation meets a
// full card (a folder that fills up, made with tests/translate/full_disk_shim.c loaded into the probe), and
// a translation finds what a killed one left. The card is read back apart from our code: the .svd with
// tests/fixtures/svd_reader.py, the sample files' channels with soxi, and the bytes as files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/svd_reader.h"
#include "support/test_support.h"
#include "translation_probe.h"

namespace {

using namespace translationprobe;
namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;

// A folder set up as a card (its Roland and Tmp folders) and the E-mu banks the fixture script builds.
struct Card {
  TempDir dir;
  fs::path root() const { return dir / "card"; }
  fs::path samples() const { return root() / "Roland" / "Smpl"; }
  fs::path svd() const { return root() / "Roland" / "Snd" / "fans.svd"; }
  Card() {
    fs::create_directories(root() / "Roland");
    fs::create_directories(root() / "Tmp");
  }
  fs::path Bank(const std::string& kind) {
    const fs::path out = dir / (kind + (kind == "eos" ? ".eos" : ".e3b"));
    if (!fs::exists(out)) {
      const RunResult r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), kind, out.string()});
      EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    return out;
  }
};

// Every file under a folder with its bytes, by path relative to it.
std::map<fs::path, std::vector<uint8_t>> Files(const fs::path& root) {
  std::map<fs::path, std::vector<uint8_t>> files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root)] = ReadBytes(e.path());
  return files;
}

struct KeyEntry {
  int left = 0, right = 0;
  bool operator==(const KeyEntry&) const = default;
};
// The key entries in use of the card's multisamples, as the reader written apart reads them:
// multisample -> key -> entry. A file of the same bytes as one read before is not read again.
std::map<int, std::map<int, KeyEntry>> KeyEntries(const fs::path& svd) {
  static std::map<std::vector<uint8_t>, std::map<int, std::map<int, KeyEntry>>> read;
  std::vector<uint8_t> bytes = ReadBytes(svd);
  if (const auto it = read.find(bytes); it != read.end()) return it->second;
  const testsupport::SvdFields f(svd, {"model", "ms."});
  EXPECT_EQ(f.Text("model"), "fantom");
  std::map<int, std::map<int, KeyEntry>>& out = read[std::move(bytes)];
  for (int m = 0; f.Has("ms." + std::to_string(m) + ".name"); ++m)
    for (int k = 0; k < 128; ++k) {
      const std::string key = "ms." + std::to_string(m) + ".key." + std::to_string(k) + ".";
      if (f.Int(key + "type") != 0 && f.Int(key + "left") > 0) out[m][k] = {f.Int(key + "left"), f.Int(key + "right")};
    }
  return out;
}

// The channels of a sample file as soxi reads them; a file of the same bytes as one read before is not read
// again.
int Channels(const fs::path& file) {
  static std::map<std::vector<uint8_t>, int> read;
  std::vector<uint8_t> bytes = ReadBytes(file);
  if (const auto it = read.find(bytes); it != read.end()) return it->second;
  const int c = std::stoi(Soxi("-c", file));
  read[std::move(bytes)] = c;
  return c;
}

int NumberOf(const std::string& name) {
  const bool numbered = name.size() == 12 && name.starts_with("smpl") && name.ends_with(".wav") &&
                        std::all_of(name.begin() + 4, name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
  return numbered ? std::stoi(name.substr(4, 4)) : 0;
}

// The card read apart: no two sample files share a number (a stereo file holds its own and the next), every
// key entry names the file of its number (the right one for a stereo file the next number), and every
// file is named by a key entry. Every file of the folder is a numbered sample file. A card that a stopped
// run left (settled false) may still hold that run's hidden files and sample files that nothing names yet.
void ExpectConsistentCard(const Card& card, const std::map<int, std::map<int, KeyEntry>>& entries,
                          bool settled = true) {
  std::map<int, std::string> holder;  // sample number -> the file that holds it
  std::map<int, int> channels;        // file number -> channels
  for (const auto& e : fs::directory_iterator(card.samples())) {
    const std::string name = e.path().filename().string();
    if (!settled && name.starts_with(".")) continue;
    const int n = NumberOf(name);
    ASSERT_GT(n, 0) << "not a sample file: " << name;
    channels[n] = Channels(e.path());
    for (int k = n; k < n + channels[n]; ++k) {
      EXPECT_FALSE(holder.count(k)) << "sample number " << k << " is held by " << holder[k] << " and " << name;
      holder[k] = name;
    }
  }
  std::set<int> named;
  for (const auto& [m, keys] : entries)
    for (const auto& [k, e] : keys) {
      SCOPED_TRACE("multisample " + std::to_string(m) + " key " + std::to_string(k));
      ASSERT_TRUE(channels.count(e.left)) << "names sample " << e.left << ", which has no file";
      EXPECT_EQ(e.right, channels[e.left] == 2 ? e.left + 1 : 0);
      named.insert(e.left);
    }
  if (!settled) return;
  for (const auto& [n, c] : channels) EXPECT_TRUE(named.count(n)) << "smpl" << n << " is named by no key entry";
}
void ExpectConsistentCard(const Card& card) { ExpectConsistentCard(card, KeyEntries(card.svd())); }

// ---------------------------------------------------------------------------------------------------------

// Two banks one after the other: the second takes new numbers only, every file of the first stays as it
// was, and the first's key entries still name the same files. (The EOS bank leaves a gap in the numbers:
// its first zone plays a level copy, and the file it copied goes.)
TEST(CardRuns, ASecondTranslationKeepsEveryFileOfTheFirst) {
  const std::pair<const char*, const char*> orders[] = {{"eos", "esi"}, {"esi", "eos"}, {"eos", "eos"}};
  for (const auto& [first, second] : orders) {
    SCOPED_TRACE(std::string(first) + " then " + second);
    testsupport::ScopedHome home;
    Card card;
    const Translation a = Translate(card.Bank(first), card.root(), 305);
    ASSERT_EQ(a.result, 2);
    const auto before = Files(card.samples());
    ASSERT_FALSE(before.empty());
    const auto entriesBefore = KeyEntries(card.svd());
    ExpectConsistentCard(card);

    const Translation b = Translate(card.Bank(second), card.root(), 305);
    ASSERT_EQ(b.result, 2);
    EXPECT_TRUE(AskedContains(b, "Finished converting"));
    const auto after = Files(card.samples());
    for (const auto& [name, bytes] : before) {
      ASSERT_TRUE(after.count(name)) << name << " of the first translation is gone";
      EXPECT_TRUE(after.at(name) == bytes) << name << " of the first translation was changed";
    }
    EXPECT_GT(after.size(), before.size());
    const auto entriesAfter = KeyEntries(card.svd());
    for (const auto& [m, keys] : entriesBefore) {
      ASSERT_TRUE(entriesAfter.count(m)) << "multisample " << m << " of the first translation is gone";
      EXPECT_TRUE(entriesAfter.at(m) == keys) << "multisample " << m << " of the first translation changed";
    }
    ExpectConsistentCard(card);
  }
}

// The probe on a card that fills up, the budget of bytes it may still write being each of the table's:
// it ends (no retry for ever) with the disk-full cause on one line and a failure status, and the card is
// as it was before, file for file: no sample of the failed translation, no half-written file, no list.
TEST(CardRuns, AFullCardFailsAndKeepsWhatItHeld) {
  testsupport::ScopedHome home;
  Card card;
  ASSERT_EQ(Translate(card.Bank("eos"), card.root(), 305).result, 2);
  const fs::path esi = card.Bank("esi");
  const auto before = Files(card.root());
  // Nothing; less than a sample; every sample but not the .svd; all but the .svd's last part.
  for (const long long budget : {0LL, 5000LL, 40000LL, 900000LL}) {
    SCOPED_TRACE("room for " + std::to_string(budget) + " bytes");
    const RunResult r = testsupport::Run({"timeout", "300", "env", std::string("LD_PRELOAD=") + VELUNOR_FULL_DISK_SHIM,
                             "VELUNOR_FULL_DIR=" + card.root().string(), "VELUNOR_FULL_BYTES=" + std::to_string(budget),
                             "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
                             (testsupport::BinDir() / "velunor-probe").string(), "translate", esi.string(), "--target",
                             "305", "--dest", card.root().string()});
    ASSERT_NE(r.exitCode, 124) << "the translation did not end";
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    const std::vector<std::string> asked = AskedOf(r.out);
    EXPECT_LE(std::count_if(asked.begin(), asked.end(),
                            [](const std::string& q) { return q.find("There is no more space available") != std::string::npos; }),
              2)
        << r.out;
    const auto after = Files(card.root());
    for (const auto& [name, bytes] : before) {
      ASSERT_TRUE(after.count(name)) << name << " is gone";
      EXPECT_TRUE(after.at(name) == bytes) << name << " was changed";
    }
    for (const auto& [name, bytes] : after) EXPECT_TRUE(before.count(name)) << name << " was left behind";
  }
  // With room again the same translation goes in beside the first.
  ASSERT_EQ(Translate(esi, card.root(), 305).result, 2);
  ExpectConsistentCard(card);
}

// What a killed translation leaves: the list of the files it made (its process gone) and half-written
// files. The next translation removes the listed files that the .svd does not name and the half-written
// ones, and keeps a listed file that the .svd names and a sample file that no list holds.
TEST(CardRuns, TheNextTranslationRemovesWhatAKilledOneLeft) {
  testsupport::ScopedHome home;
  Card card;
  ASSERT_EQ(Translate(card.Bank("eos"), card.root(), 305).result, 2);
  const auto first = Files(card.samples());
  const fs::path someFile = card.samples() / first.begin()->first;
  // The id of a process that has ended.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const fs::path s = card.samples();
  fs::copy_file(someFile, s / "smpl0090.wav");  // the killed run's, named by nothing
  fs::copy_file(someFile, s / "smpl0095.wav");  // the user's: in no list
  testsupport::WriteText(s / (".velunor-run-" + std::to_string(gone)),
                         "+smpl0090.wav\n+" + first.begin()->first.string() + "\n+smpl0091.wav\n");
  testsupport::WriteText(s / ".~vx0123abcd.tmp", "half");
  testsupport::WriteText(s / ".smpl0092.wav.AbC123", "half");

  ASSERT_EQ(Translate(card.Bank("esi"), card.root(), 305).result, 2);
  EXPECT_FALSE(fs::exists(s / "smpl0090.wav"));
  EXPECT_TRUE(fs::exists(s / "smpl0095.wav"));
  for (const char* gone : {".velunor-run-", ".~vx0123abcd.tmp", ".smpl0092.wav.AbC123"})
    for (const auto& e : fs::directory_iterator(s))
      EXPECT_FALSE(e.path().filename().string().starts_with(gone)) << e.path() << " is left";
  const auto after = Files(s);
  for (const auto& [name, bytes] : first) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_TRUE(after.at(name) == bytes) << name;
  }
  // The new translation's files take numbers above the user's file.
  for (const auto& [name, bytes] : after) {
    if (!first.count(name) && name != "smpl0095.wav") {
      EXPECT_GT(NumberOf(name.string()), 95) << name;
    }
  }
  fs::remove(s / "smpl0095.wav");
  ExpectConsistentCard(card);
}

// A translation killed while it writes its samples (kill -9, no handler runs) and the next one into the
// card: the card ends consistent, every file named by a key entry, nothing half-written left.
TEST(CardRuns, AKilledTranslationLeavesNothingAfterTheNextOne) {
  const char* sf2 = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  ASSERT_TRUE(fs::exists(sf2));
  testsupport::ScopedHome home;
  Card card;
  const pid_t pid = testsupport::StartInBackground({(testsupport::BinDir() / "velunor-probe").string(), "translate",
                                                     sf2, "--target", "305", "--dest", card.root().string()});
  ASSERT_GT(pid, 0);
  // Killed once some of its sample files are there (or when it has ended by itself first).
  bool ended = false;
  for (int polls = 0; polls < 20000 && !ended; ++polls) {
    std::error_code ec;
    size_t files = 0;
    for (fs::directory_iterator it(card.samples(), ec), end; !ec && it != end; it.increment(ec)) ++files;
    if (files >= 40) break;
    ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
    if (!ended) ::usleep(2000);
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

  ASSERT_EQ(Translate(card.Bank("esi"), card.root(), 305).result, 2);
  ExpectConsistentCard(card);
}

// A translation into a card that holds an earlier run's output, ended as a kill would just before its Nth
// write (a block, data into a file, or a finished file put in place), for every N until the run gets through
// on its own. After each stop every file of the earlier run keeps its bytes, the card's index names only
// files that are there, and no sample number is held twice; the next translation then leaves no file that
// nothing names and no hidden file of the stopped run anywhere on the card.
TEST(CardRuns, ATranslationStoppedAtAnyWriteKeepsTheCardAndTheNextRunTidiesIt) {
  testsupport::ScopedHome home;
  Card card;
  ASSERT_EQ(Translate(card.Bank("esi"), card.root(), 305).result, 2);
  ExpectConsistentCard(card);
  const fs::path base = card.dir / "base";
  fs::copy(card.root(), base, fs::copy_options::recursive);
  const auto before = Files(base);
  const auto entriesBefore = KeyEntries(card.svd());
  const fs::path svdName = fs::relative(card.svd(), card.root());

  // A small instrument: two mono samples and a stereo one, the last mono one at a lower level (its keys
  // play a level copy, and the file it was copied from goes).
  const fs::path src = card.dir / "src";
  fs::create_directories(src);
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "low.wav").string(), "synth", "0.05", "sine", "220"});
  Sox({"-n", "-r", "22050", "-c", "2", "-b", "16", (src / "mid.wav").string(), "synth", "0.05", "sine", "440"});
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "high.wav").string(), "synth", "0.05", "sine", "880"});
  testsupport::WriteText(src / "three.sfz",
                         "<region> sample=low.wav lokey=36 hikey=47 pitch_keycenter=40\n"
                         "<region> sample=mid.wav lokey=48 hikey=59 pitch_keycenter=52\n"
                         "<region> sample=high.wav lokey=60 hikey=72 pitch_keycenter=64 volume=-12\n");
  const std::vector<std::string> argv{(testsupport::BinDir() / "velunor-probe").string(), "translate",
                                      (src / "three.sfz").string(), "--target", "305", "--dest",
                                      card.root().string()};

  // The earlier run's samples keep their bytes; its .svd is the old one, or a new one that still holds
  // every earlier multisample as it was.
  auto expectEarlierKept = [&](const std::string& at, const std::map<int, std::map<int, KeyEntry>>& entries) {
    const auto now = Files(card.root());
    for (const auto& [name, bytes] : before) {
      ASSERT_TRUE(now.count(name)) << at << ": " << name << " of the earlier run is gone";
      if (name == svdName) continue;
      EXPECT_TRUE(now.at(name) == bytes) << at << ": " << name << " of the earlier run was changed";
    }
    for (const auto& [m, keys] : entriesBefore) {
      ASSERT_TRUE(entries.count(m)) << at << ": multisample " << m << " of the earlier run is gone";
      EXPECT_TRUE(entries.at(m) == keys) << at << ": multisample " << m << " of the earlier run changed";
    }
  };

  int stops = 0;
  for (int n = 1; n < 200; ++n) {
    const std::string at = "stopped before write " + std::to_string(n);
    SCOPED_TRACE(at);
    fs::remove_all(card.root());
    fs::copy(base, card.root(), fs::copy_options::recursive);
    const pid_t pid = testsupport::StartInBackground(argv, {"VELUNOR_PROBE_STOP_AT_WRITE=" + std::to_string(n)});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) != 137) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "the translation without a stop fails";
      break;
    }
    ++stops;
    const auto stopped = KeyEntries(card.svd());
    expectEarlierKept(at, stopped);
    ExpectConsistentCard(card, stopped, false);

    // The next translation into the card (the same instrument again) gets through and tidies up.
    ASSERT_EQ(Translate(src / "three.sfz", card.root(), 305).result, 2);
    const auto next = KeyEntries(card.svd());
    expectEarlierKept(at + ", then the next run", next);
    ExpectConsistentCard(card, next);
    for (const auto& [name, bytes] : Files(card.root())) {
      const bool sample = name.parent_path() == fs::relative(card.samples(), card.root());
      EXPECT_TRUE(before.count(name) || sample) << at << ": " << name << " is left on the card";
    }
    if (HasFailure()) break;
  }
  // The translation writes every sample file, its data and the .svd: each of them was a stop.
  EXPECT_GE(stops, 6);
  ASSERT_EQ(Files(card.samples()).size(), Files(base / "Roland" / "Smpl").size() + 3);
  ExpectConsistentCard(card);
}

}  // namespace
