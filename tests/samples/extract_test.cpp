// The shared extraction steps: Fantom numbering, name limits, overwrite modes, the name table, the
// target-file check, safe names and bank targets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>

#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "samples/extract.h"
#include "samples/extract_frame.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/writer.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using testsupport::TempDir;

namespace {

void WriteWav(Prompter& prompter, const fs::path& p, int channels, int bits = 16, int frames = 10) {
  SampleInfo r;
  r.Channels = static_cast<uint8_t>(channels);
  r.Bits = static_cast<uint8_t>(bits);
  r.SampleRate = 44100;
  r.FrameSize = channels * bits / 8;
  r.DataSize = frames * r.FrameSize;
  ByteBuffer data(static_cast<size_t>(r.DataSize));
  for (size_t i = 0; i < data.size(); ++i) data[static_cast<int64_t>(i)] = static_cast<uint8_t>(i * 7);
  PrompterAsker asker(prompter);
  ASSERT_EQ(CreateWAV(asker, p.string(), data, r), 0);
}

TEST(FantomNumbering, CountsStereoFilesTwice) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  int32_t n = -1;
  GetNextFantomSampleNumber(dir.path().string(), n, 10, {});
  EXPECT_EQ(n, 0);  // an empty folder: the first file is smpl0001
  WriteWav(batch, dir / "smpl0001.wav", 1);
  WriteWav(batch, dir / "smpl0002.wav", 1);
  WriteWav(batch, dir / "smpl0003.wav", 2);
  GetNextFantomSampleNumber(dir.path().string(), n, 10, {});
  EXPECT_EQ(n, 4);  // the next sample is smpl0005
  GetNextFantomSampleNumber(dir.path().string(), n, 3, {});
  EXPECT_EQ(n, 0);  // other option codes leave the counter at 0
  fs::remove(dir / "smpl0002.wav");
  fs::remove(dir / "smpl0003.wav");
  WriteWav(batch, dir / "smpl0001.wav", 2);
  WriteWav(batch, dir / "smpl0003.wav", 1);
  GetNextFantomSampleNumber(dir.path().string(), n, 10, {});
  EXPECT_EQ(n, 3);
  // The name that numbering gives the next stereo sample.
  std::string path, name = "Pad", ext;
  SampleInfo r;
  r.Channels = 2;
  UsedNames used;
  int32_t counter = n;
  PrompterAsker asker(batch);
  EXPECT_EQ(BuildTargetSampleName(asker, path, name, dir.path().string(), "", 198, 128, 10, false, false, r, counter,
                                  ext, used),
            tfc::kWrite);
  EXPECT_EQ(path, (dir / "smpl0004.wav").string());
  EXPECT_EQ(counter, 5);
}

// A run of writes counts the folder once and then takes numbers from memory; a file of the next number that
// another writer made since makes it count again; Forget after removals.
TEST(FantomNumbering, KeepsTheNextNumberForARun) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  WriteWav(batch, dir / "smpl0001.wav", 1);
  WriteWav(batch, dir / "smpl0002.wav", 2);  // numbers 2 and 3
  FantomSampleNumbers numbers(dir.path().string());
  EXPECT_EQ(numbers.Take(1), 4);
  WriteWav(batch, dir / "smpl0004.wav", 1);
  EXPECT_EQ(numbers.Take(2), 5);  // numbers 5 and 6
  WriteWav(batch, dir / "smpl0005.wav", 2);
  // Another writer counts the folder and adds number 7.
  int32_t last = 0;
  GetNextFantomSampleNumber(dir.path().string(), last, 10, {});
  ASSERT_EQ(last, 6);
  WriteWav(batch, dir / "smpl0007.wav", 1);
  EXPECT_EQ(numbers.Take(1), 8);
  // Taken numbers count without their files (the folder is not counted again)...
  EXPECT_EQ(numbers.Take(1), 9);
  // ...until the run forgets them.
  numbers.Forget();
  EXPECT_EQ(numbers.Take(1), 8);
  numbers.SetFolder((dir / "empty").string());
  EXPECT_EQ(numbers.Take(2), 1);
  EXPECT_EQ(numbers.Take(1), 3);
}

// A sample file gets the permissions of the file it replaces, or those of any new file (0666 less the
// umask), as the foundation's temp-and-rename writer gives them; never the temporary file's private 0600.
TEST(SampleFileOutput, TakesTheOrdinaryPermissions) {
  testsupport::ScopedHome home;
  TempDir dir;
  const mode_t mask = ::umask(022);
  ::umask(mask);
  auto write = [&](const fs::path& target) {
    SampleFileOutput out(target.string());
    sfio::WriteAt(out.file(), 0, ByteBuffer(16).span());
    out.Commit();
  };
  auto mode = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  };
  write(dir / "new.wav");
  EXPECT_EQ(mode(dir / "new.wav"), 0666u & ~mask);
  WriteFileReplacing(dir / "other.wav", [](int) {});
  EXPECT_EQ(mode(dir / "other.wav"), mode(dir / "new.wav"));
  fs::permissions(dir / "new.wav", fs::perms(0604));
  write(dir / "new.wav");  // a replaced file keeps its permissions
  EXPECT_EQ(mode(dir / "new.wav"), 0604u);
}

// A new sample file is renamed without a flush of its own; one that replaces a file is flushed first. A run
// for an end product ends with one sync of the destination's file system (also when it fails); a
// translation's run leaves that to the file that names the samples.
TEST(SampleFileOutput, FlushesOnlyWhatItReplacesAndEndProductRunsEndDurable) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  std::vector<std::string> events;
  SetFileSyncObserver([&](std::string_view kind, const std::string& path) {
    events.push_back(std::string(kind) + " " + fs::path(path).filename().string());
  });
  auto write = [&](const fs::path& target) {
    SampleFileOutput out(target.string());
    sfio::WriteAt(out.file(), 0, ByteBuffer(16).span());
    out.Commit();
  };
  write(dir / "a.wav");
  EXPECT_TRUE(events.empty());
  write(dir / "a.wav");
  EXPECT_EQ(events, std::vector<std::string>{"fsync a.wav"});
  EXPECT_EQ(fs::file_size(dir / "a.wav"), 16u);

  constexpr int32_t kType = 987654;  // a source type no format library uses
  bool fail = false;
  RegisterExtractor(kType, "Test", [&](Asker&, const ExtractSource&, int32_t, std::string& dest, SampleNameTable&,
                                       int32_t&, const ExtractOptions&) {
    write(fs::path(dest) / "b.wav");
    if (fail) throw Error(err::kBadFormat, "bad source", "test");
    return kExtractWritten;
  });
  const ExtractorEntry* entry = FindExtractor(kType);
  ASSERT_NE(entry, nullptr);
  SampleNameTable table(4, 4);
  int32_t target = ft::kWav;
  const std::string syncfs = "syncfs " + dir.path().filename().string();
  for (int32_t mode : {1, 2}) {
    for (bool failing : {false, true}) {
      fs::remove(dir / "b.wav");
      events.clear();
      fail = failing;
      std::string dest = dir.path().string();
      PrompterAsker asker(batch);
      const ExtractOptions none = ExtractOptions::Number(0);
      if (failing) EXPECT_THROW(entry->run(asker, {"", nullptr}, mode, dest, table, target, none), Error);
      else EXPECT_EQ(entry->run(asker, {"", nullptr}, mode, dest, table, target, none), kExtractWritten);
      EXPECT_EQ(events, mode == 1 ? std::vector<std::string>{syncfs} : std::vector<std::string>{})
          << "mode " << mode << (failing ? ", failing" : "");
    }
  }
  SetFileSyncObserver({});
}

// A sample file written in one run hands its head to the output, which remembers it for the readers of the
// sample-file layer: what they get is the file's first bytes as they lie on disk, for short and long files,
// odd data (a pad byte) and looped ones (a trailing chunk).
// A mono 16-bit WAV of bytes bytes of data (a byte pattern; an odd count leaves a pad byte) written through the sample-file layer as a sample step
// writes it, looped from loopStart (none when negative) to loopEnd. keepTail: the writer's tail is kept as
// well as its head (and copied to keptTail when given). Returns the head the writer kept.
struct TestSample {
  int32_t rate;
  int32_t root;
  size_t bytes;
  int32_t loopStart;
  int32_t loopEnd;
};
ByteBuffer WriteTestSample(Prompter& prompter, const fs::path& target, const TestSample& s, bool keepTail,
                           sfio::WrittenTail* keptTail = nullptr) {
  SampleInfo r;
  r.Channels = 1;
  r.Bits = 16;
  r.SampleRate = s.rate;
  r.FrameSize = 2;
  r.RootKey = s.root;
  r.SE = static_cast<int32_t>(s.bytes / 2);
  if (s.loopStart >= 0) r.numLoops = 1, r.LS = s.loopStart, r.LE = s.loopEnd;
  ByteBuffer data(s.bytes);
  for (size_t i = 0; i < s.bytes; ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
  r.DataSize = static_cast<int32_t>(s.bytes);
  ByteBuffer header, chunk, head;
  sfio::WrittenTail tail;
  WriteSampleHeader(header, chunk, 0, r, ft::kWav, 0);
  SampleFileOutput out(target.string());
  int32_t marker = 0;
  PrompterAsker asker(prompter);
  WriteSampleData(asker, out.tempPath(), out.file(), r, header, data, chunk, ft::kWav, marker, 0, &head,
                  keepTail ? &tail : nullptr);
  out.KeepHead(head);
  if (keepTail) {
    if (keptTail) *keptTail = tail;
    out.KeepTail(std::move(tail));
  }
  out.Commit();
  return head;
}

TEST(SampleFileOutput, RemembersTheHeadItWrote) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  struct Case {
    size_t bytes;
    bool looped;
  };
  for (const Case c : {Case{40, false}, Case{351, false}, Case{353, true}, Case{999, false}, Case{6000, true}}) {
    SCOPED_TRACE(std::to_string(c.bytes) + (c.looped ? " looped" : ""));
    const fs::path target = dir / ("h" + std::to_string(c.bytes) + ".wav");
    sfio::HeadCacheScope heads;
    const int32_t frames = static_cast<int32_t>(c.bytes / 2);
    const ByteBuffer head = WriteTestSample(batch, target, {44100, 60, c.bytes, c.looped ? 4 : -1, frames - 2}, false);
    EXPECT_FALSE(head.empty());
    const std::vector<uint8_t> disk = testsupport::ReadBytes(target);
    ASSERT_GT(disk.size(), c.bytes);
    const size_t n = std::min<size_t>(disk.size(), static_cast<size_t>(sfio::kHeadSize));
    EXPECT_EQ(sfio::LoadHead(target, sfio::kHeadSize), ByteBuffer(std::span<const uint8_t>(disk).subspan(0, n)));
  }
}

// A file written whole is read back from what was written: its head and tail are the bytes on disk, and
// its header reads as the file itself reads (pad byte, loop chunk, a file shorter than the head).
TEST(SampleFileOutput, RemembersTheWholeFileItWrote) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  struct Case {
    size_t bytes;
    bool looped;
  };
  auto write = [&](const fs::path& target, const Case c, sfio::WrittenTail* keptTail) {
    const int32_t frames = static_cast<int32_t>(c.bytes / 2);
    WriteTestSample(batch, target, {32000, 57, c.bytes, c.looped ? 4 : -1, frames - 2}, true, keptTail);
  };
  auto same = [](const SampleInfo& a, const SampleInfo& b) {
    EXPECT_EQ(a.DataStart, b.DataStart);
    EXPECT_EQ(a.DataSize, b.DataSize);
    EXPECT_EQ(a.SmplChunkStart, b.SmplChunkStart);
    EXPECT_EQ(a.SampleRate, b.SampleRate);
    EXPECT_EQ(a.RootKey, b.RootKey);
    EXPECT_EQ(a.numLoops, b.numLoops);
    EXPECT_EQ(a.LS, b.LS);
    EXPECT_EQ(a.LE, b.LE);
    EXPECT_EQ(a.SE, b.SE);
  };
  for (const Case c : {Case{40, false}, Case{351, true}, Case{999, false}, Case{6001, true}, Case{6000, false}}) {
    SCOPED_TRACE(std::to_string(c.bytes) + (c.looped ? " looped" : ""));
    const fs::path target = dir / ("w" + std::to_string(c.bytes) + ".wav");
    SampleInfo fromMemory, fromDisk;
    {
      sfio::HeadCacheScope heads;
      sfio::WrittenTail tail;
      write(target, c, &tail);
      const std::vector<uint8_t> disk = testsupport::ReadBytes(target);
      EXPECT_EQ(tail.at, static_cast<int64_t>(44 + c.bytes));
      const sfio::WrittenFile* known = sfio::WrittenFileNow(target);
      ASSERT_NE(known, nullptr);
      ASSERT_EQ(known->length, static_cast<int64_t>(disk.size()));
      const std::span<const uint8_t> all(disk);
      EXPECT_EQ(known->head, ByteBuffer(all.subspan(0, std::min<size_t>(disk.size(), sfio::kHeadSize))));
      EXPECT_EQ(known->tail.bytes, ByteBuffer(all.subspan(static_cast<size_t>(known->tail.at))));
      ASSERT_TRUE(GetWAVInfo(target.string(), fromMemory));
    }
    EXPECT_EQ(sfio::WrittenFileNow(target), nullptr);  // the record lives only as long as the scope
    ASSERT_TRUE(GetWAVInfo(target.string(), fromDisk));
    same(fromMemory, fromDisk);
  }
}

// The record is never served for a file that changed since: replaced by another file, touched in place,
// or patched through the sample-file layer. Each reads as the file now is.
TEST(SampleFileOutput, AChangedFileIsReadAgain) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  auto writeLooped = [&](const fs::path& target, int32_t loopStart) {
    WriteTestSample(batch, target, {44100, 60, 2000, loopStart, 900}, true);
  };
  auto loopStartNow = [](const fs::path& p) {
    SampleInfo info;
    EXPECT_TRUE(GetWAVInfo(p.string(), info));
    return info.LS;
  };
  sfio::HeadCacheScope heads;
  {
    // Another file under the name (written outside this layer's record).
    const fs::path p = dir / "replaced.wav";
    writeLooped(p, 10);
    const fs::path other = dir / "other.wav";
    {
      sfio::HeadCacheScope inner;
      writeLooped(other, 20);
    }
    fs::rename(other, p);
    EXPECT_EQ(sfio::WrittenFileNow(p), nullptr);
    EXPECT_EQ(loopStartNow(p), 20);
  }
  {
    // The same file changed in place: its modification time moves.
    const fs::path p = dir / "touched.wav";
    writeLooped(p, 10);
    const sfio::WrittenFile* known = sfio::WrittenFileNow(p);
    ASSERT_NE(known, nullptr);
    const int64_t loopAt = known->tail.at + 8 + 36 + 8;  // the smpl chunk's first loop start
    std::vector<uint8_t> bytes = testsupport::ReadBytes(p);
    ASSERT_GT(bytes.size(), static_cast<size_t>(loopAt));
    bytes[static_cast<size_t>(loopAt)] = 30;
    const UniqueFd fd(::open(p.c_str(), O_WRONLY));
    ASSERT_TRUE(fd);
    ASSERT_EQ(::pwrite(fd.get(), bytes.data() + loopAt, 1, loopAt), 1);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {known->modified.tv_sec + 5, known->modified.tv_nsec}};
    ASSERT_EQ(::futimens(fd.get(), times), 0);
    EXPECT_EQ(sfio::WrittenFileNow(p), nullptr);
    EXPECT_EQ(loopStartNow(p), 30);
  }
  {
    // Patched through the layer, even in the same instant.
    const fs::path p = dir / "patched.wav";
    writeLooped(p, 10);
    const int64_t loopAt = sfio::WrittenFileNow(p)->tail.at + 8 + 36 + 8;
    const uint8_t v = 40;
    sfio::PatchFile(p, loopAt, std::span<const uint8_t>(&v, 1));
    EXPECT_EQ(sfio::WrittenFileNow(p), nullptr);
    EXPECT_EQ(loopStartNow(p), 40);
  }
}

TEST(ExtractionRules, LimitsModesAndPairs) {
  testsupport::ScopedHome home;
  EXPECT_EQ(GetSampleNameLimit(206, 6, false), 20);
  EXPECT_EQ(GetSampleNameLimit(303, 0, false), 32);
  EXPECT_EQ(GetSampleNameLimit(200, 0, false), 12);
  EXPECT_EQ(GetSampleNameLimit(198, 6, false), 16);
  EXPECT_EQ(GetSampleNameLimit(198, 3, true), 27);
  EXPECT_EQ(GetSampleNameLimit(198, 3, false), 0);
  SaveOption("ForceEXSUnique", "0");
  EXPECT_EQ(GetOverwriteMode(ExtractOptions::Bank("B")), 128);
  EXPECT_EQ(GetOverwriteMode(ExtractOptions::Number(3)), 9);
  EXPECT_EQ(GetOverwriteMode(ExtractOptions::Number(10)), 9);
  SaveOption("ForceEXSUnique", "1");
  EXPECT_EQ(GetOverwriteMode(ExtractOptions::Number(7)), 128);
  EXPECT_TRUE(IsStereoPairName("Piano-L", "piano_r"));
  EXPECT_FALSE(IsStereoPairName("Piano-L", "Piano-L"));
  EXPECT_EQ(TargetSampleExtension(ExtractOptions::Number(6), ft::kAif), ".wav");
  EXPECT_EQ(TargetSampleExtension(ExtractOptions::Number(0x200 | 3), 198), ".wav");
  EXPECT_EQ(TargetSampleExtension(ExtractOptions::Number(0x200 | 3), 240), ".tmp");
  EXPECT_EQ(TargetSampleExtension(ExtractOptions::Number(3), ft::kTritonSample), ".ksf");
}

TEST(ExtractionRules, ClearKeepsATwoColumnTableToItsColumns) {
  SampleNameTable two(3, 2), three(3, 3);
  two.Set(1, 0, "a");
  three.Set(1, 2, "7");
  ClearSampleNameTable(two);
  ClearSampleNameTable(three);
  EXPECT_EQ(two.cols(), 2u);
  EXPECT_EQ(two.Get(1, 0), "");
  EXPECT_EQ(three.Get(1, 2), "-1");
}

TEST(ExtractionRules, EblNamesRunOut) {
  TempDir dir;
  int32_t n = 0;
  EXPECT_EQ(GetNextEblSampleName(dir.path().string(), "Bank", n), (dir / "BankSL001.ebl").string());
  for (int i = 1; i <= 999; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "BankSL%03d.ebl", i);
    testsupport::WriteText(dir / name, "");
  }
  n = 5;
  EXPECT_EQ(GetNextEblSampleName(dir.path().string(), "Bank", n), "");
  EXPECT_EQ(n, 5);
}

TEST(TargetFiles, NumberingSkipAndSameFile) {
  testsupport::ScopedHome home;
  TempDir dir;
  for (const char* f : {"Piano.wav", "Piano 1.wav", "Piano 2.wav"}) testsupport::WriteText(dir / f, "abc");
  std::string p = (dir / "Piano").string();
  BatchPrompter unattended;
  PrompterAsker batch(unattended);
  EXPECT_EQ(CheckTargetFile(batch, p, ".wav", 128), tfc::kWrite);
  EXPECT_EQ(p, (dir / "Piano 3.wav").string());
  p = (dir / "PIANO.WAV").string();
  testsupport::WriteText(dir / "PIANO.WAV", "abc");
  ByteBuffer same = ByteBuffer::FromString("abc");
  EXPECT_EQ(CheckTargetFile(batch, p, ".wav", 9, &same), tfc::kSame);
  EXPECT_EQ(p, (dir / "PIANO.WAV").string());  // no second extension
  // Asking: Skip leaves the file alone; Skip All is remembered without asking again.
  ScriptedPrompter prompter;
  PrompterAsker asker(prompter);
  prompter.ExpectVexaBox("exists. Overwrite?", tfc::kSkipAll);
  int32_t last = 0;
  p = (dir / "Piano.wav").string();
  EXPECT_EQ(ClaimTargetFile(asker, p, ".wav", 9, last), tfc::kSkipAll);
  p = (dir / "Piano 1.wav").string();
  EXPECT_EQ(ClaimTargetFile(asker, p, ".wav", 9, last), tfc::kSkip);
  p = (dir / "New.wav").string();
  EXPECT_EQ(ClaimTargetFile(asker, p, ".wav", 9, last), tfc::kWrite);
  EXPECT_EQ(testsupport::ReadText(dir / "Piano.wav"), "abc");
  // Short names keep their channel suffix.
  testsupport::WriteText(dir / "Grand Pian-L.wav", "x");
  p = (dir / "Grand Piano Soft-L.wav").string();
  EXPECT_EQ(CheckTargetFile(asker, p, ".wav", 896), tfc::kWrite);
  EXPECT_EQ(p.substr(p.size() - 6), "-L.wav");
  EXPECT_LE(fs::path(p).stem().string().size(), 12u);
}

TEST(TargetFiles, IdentityIsTheWholeFile) {
  testsupport::ScopedHome home;
  TempDir dir;
  // 30,000 bytes; the second copy differs only in its last byte, past the first 20,000.
  std::string body(30000, 'x');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  std::string changed = body;
  changed.back() = '#';
  testsupport::WriteText(dir / "Big.wav", body);
  testsupport::WriteText(dir / "late.bin", changed);
  // cmp agrees that the two differ, and only at byte 30,000.
  const testsupport::RunResult cmp = testsupport::Run({"cmp", (dir / "Big.wav").string(), (dir / "late.bin").string()});
  EXPECT_EQ(cmp.exitCode, 1);
  EXPECT_NE(cmp.out.find("byte 30000"), std::string::npos) << cmp.out;
  fs::remove(dir / "late.bin");
  ByteBuffer same = ByteBuffer::FromString(body);
  ByteBuffer late = ByteBuffer::FromString(changed);
  ByteBuffer longer = ByteBuffer::FromString(body + "!");
  std::string p = (dir / "Big.wav").string();
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(CheckTargetFile(asker, p, ".wav", 128, &same), tfc::kSame);
  // Differing content or length is no identity: the file is numbered instead.
  for (const ByteBuffer* data : {&late, &longer}) {
    p = (dir / "Big.wav").string();
    EXPECT_EQ(CheckTargetFile(asker, p, ".wav", 128, data), tfc::kWrite);
    EXPECT_EQ(p, (dir / "Big 1.wav").string());
  }
  EXPECT_EQ(testsupport::ReadText(dir / "Big.wav"), body);
}

TEST(TargetFiles, CustomBoxKindsAndAnswers) {
  testsupport::ScopedHome home;
  TempDir dir;
  testsupport::WriteText(dir / "Pad.wav", "old");
  struct Case {
    int32_t flags;
    int kind;
    int answer;
    int32_t result;
  };
  // Flags 8 ask with kind 1, 9 with kind 2; every answer keeps its code, and nothing is deleted.
  const Case cases[] = {{8, 1, 6, tfc::kWrite},  {8, 1, 8, tfc::kYesToAll}, {8, 1, 2, tfc::kCancel},
                        {9, 2, 9, tfc::kSkip},   {9, 2, 10, tfc::kSkipAll}, {9, 2, 8, tfc::kYesToAll},
                        {9, 2, 6, tfc::kWrite}};
  for (const Case& c : cases) {
    ScriptedPrompter prompter;
    prompter.ExpectVexaBox("Pad.wav exists. Overwrite?", c.answer);
    PrompterAsker asker(prompter);
    std::string p = (dir / "Pad.wav").string();
    EXPECT_EQ(CheckTargetFile(asker, p, ".wav", c.flags), c.result) << c.flags << " " << c.answer;
    ASSERT_EQ(prompter.vexaAsked().size(), 1u);
    EXPECT_EQ(prompter.vexaAsked()[0].kind, c.kind);
    EXPECT_EQ(p, (dir / "Pad.wav").string());
    EXPECT_EQ(testsupport::ReadText(dir / "Pad.wav"), "old");
  }
  // Unattended, both overwrite kinds answer Cancel.
  BatchPrompter batch;
  PrompterAsker unattended(batch);
  for (int32_t flags : {8, 9}) {
    std::string p = (dir / "Pad.wav").string();
    EXPECT_EQ(CheckTargetFile(unattended, p, ".wav", flags), tfc::kCancel);
  }
  // Rename in kind 2 opens the save dialog; its path is checked again from the start.
  ScriptedPrompter prompter;
  prompter.ExpectVexaBox("Pad.wav exists", 7).ExpectFile("", (dir / "Other").string());
  PrompterAsker asker(prompter);
  std::string p = (dir / "Pad.wav").string();
  EXPECT_EQ(CheckTargetFile(asker, p, ".wav", 9), tfc::kWrite);
  EXPECT_EQ(p, (dir / "Other.wav").string());
}

TEST(TargetFiles, NamesNeverLeaveTheDestination) {
  TempDir dir;
  // A name is either refused or made into a name inside the folder.
  for (const char* bad : {"..", ".", "...", "", "   ", "../up", "a/b", "../../etc/passwd"}) {
    try {
      fs::path p = SafeChildPath(dir.path().string(), bad);
      EXPECT_EQ(p.parent_path(), dir.path()) << bad;
      EXPECT_NE(p.filename(), "..");
      EXPECT_NE(p.filename(), ".");
    } catch (const Error&) {
    }
  }
  EXPECT_THROW(SafeChildPath(dir.path().string(), ""), Error);
}

TEST(BankTargets, SampleTankPadsAndWideDataBecome16Bit) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  WriteWav(batch, dir / "Short.wav", 1, 16, 50);    // 100 bytes
  WriteWav(batch, dir / "Wide.wav", 1, 32, 10);     // 40 bytes of 32-bit data
  WriteWav(batch, dir / "Bytes.wav", 1, 8, 10);     // 10 bytes of 8-bit data
  ByteBuffer headers, slots;
  UsedNames used;
  AddSampleFileToBank((dir / "Short.wav").string(), dir.path().string(), "Bank", headers, slots, used, 258);
  EXPECT_EQ(fs::file_size(dir / "Bank.stw"), 4096u);
  AddSampleFileToBank((dir / "Wide.wav").string(), dir.path().string(), "Bank", headers, slots, used, 258);
  AddSampleFileToBank((dir / "Bytes.wav").string(), dir.path().string(), "Bank", headers, slots, used, 258);
  EXPECT_EQ(fs::file_size(dir / "Bank.stw"), 3u * 4096u);
  // The 32-bit sample entered as its top 16 bits.
  ByteBuffer bank = sfio::LoadWhole(dir / "Bank.stw");
  SampleInfo w;
  ASSERT_TRUE(GetWAVInfo((dir / "Wide.wav").string(), w));
  ByteBuffer src = sfio::LoadRange(dir / "Wide.wav", w.DataStart, 8);
  EXPECT_EQ(GetIntLE(bank, 4096), GetIntLE(src, 2));
  EXPECT_EQ(GetIntLE(bank, 4098), GetIntLE(src, 6));
  // 8-bit WAV data are unsigned: byte 0 (value -128) becomes -32768.
  EXPECT_EQ(GetIntLE(bank, 8192), -32768);
}

TEST(BankTargets, ConvertTo16BitKeepsTheEnds) {
  SampleInfo r;
  r.Bits = 24;
  r.Channels = 1;
  ByteBuffer d{0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80};
  ConvertTo16Bit(d, r, false);
  EXPECT_EQ(GetIntLE(d, 0), 32767);
  EXPECT_EQ(GetIntLE(d, 2), -32768);
  EXPECT_EQ(r.Bits, 16);
  EXPECT_EQ(r.DataSize, 4);
}

}  // namespace

namespace velunor {
namespace {

// A step that keeps failing for want of space: unattended it is run twice (the retry answered OK once,
// then Cancel) and its error passed on; the question names the mount point that holds the destination
// (as stat, from coreutils, tells it); another error is passed on without a question.
TEST(DiskRetry, IsBoundedAndNamesTheMountPoint) {
  testsupport::TempDir dir;
  BatchPrompter batch;
  int runs = 0;
  try {
    PrompterAsker asker(batch);
    RunWithDiskRetry(asker, (dir / "sub").string() + "/", [&] {
      ++runs;
      throw Error(err::kDiskFull, "No space left on device", "test");
    });
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::kDiskFull);
  }
  EXPECT_EQ(runs, 2);
  ASSERT_EQ(batch.asked().size(), 2u);
  testsupport::RunResult mount = testsupport::Run({"stat", "-c", "%m", dir.path().string()});
  ASSERT_EQ(mount.exitCode, 0) << mount.err;
  while (!mount.out.empty() && mount.out.back() == '\n') mount.out.pop_back();
  EXPECT_NE(batch.asked()[0].find("available on your " + mount.out + " drive."), std::string::npos) << batch.asked()[0];

  runs = 0;
  PrompterAsker asker(batch);
  EXPECT_THROW(RunWithDiskRetry(asker, dir.path().string(), [&] {
                 ++runs;
                 throw Error(err::kPermissionDenied, "Permission denied", "test");
               }),
               Error);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(batch.asked().size(), 2u);
}


// ---- The extractor frame ----------------------------------------------------------------------------------

// A frame run into a SampleTank bank (a bank target) whose body writes nothing but the gathered headers,
// ending as the body says.
struct FrameRun {
  enum class End { Written, Error, Cancel };
  std::vector<std::string> steps;
  int32_t result = 0;
  bool bankOpenWhenNamed = false, bankOpenWhenRead = true;

  SampleTable table{3, 4};

  // mode 2: the files feed a translation (the bank is finished by the instrument's writer).
  void Go(Prompter& prompter, const std::string& folder, End end, int32_t target = ft::kSampleTankSample,
          bool headers = true, int32_t mode = 2) {
    table.Set(0, 0, "Strings");
    table.Set(0, 1, "Source");
    table.Set(2, 0, "/old/path.wav");
    std::string dest = folder;
    const ExtractOptions opts = ExtractOptions::Number(0);
    PrompterAsker asker(prompter);
    ExtractPass pass(asker, mode, dest, table, target, opts);
    ExtractSteps s;
    s.settle = [&](ExtractPass& p) { steps.push_back("settle " + std::to_string(p.word)); };
    s.readSource = [&](ExtractPass& p) {
      bankOpenWhenRead = p.bt.active;
      p.shown = "Orchestra";
      steps.push_back("read");
    };
    s.named = [&](ExtractPass& p) {
      bankOpenWhenNamed = p.bt.active;
      steps.push_back("named");
    };
    s.prepare = [&](ExtractPass& p) { steps.push_back("prepare " + p.table.Get(2, 0)); };
    s.body = [&](ExtractPass& p) -> int32_t {
      steps.push_back("body " + p.table.Get(2, 0) + "|" + p.table.Get(2, 2));
      p.bankHeaders = ByteBuffer::FromString("HEADERS");
      p.writeHeaders = headers;
      if (end == End::Error) throw Error(err::kBadFormat, "the source is cut short", "test");
      if (end == End::Cancel) throw Cancelled();
      return kExtractWritten;
    };
    s.finish = [&](ExtractPass&) { steps.push_back("finish"); };
    result = RunExtractorFrame(pass, s);
  }
};

TEST(ExtractorFrame, OpensInOrderAndPutsTheBankInPlace) {
  TempDir dir;
  ScriptedPrompter prompter;
  SilentStatusSink status;
  prompter.SetStatusSink(&status);
  FrameRun run;
  run.Go(prompter, dir.path().string(), FrameRun::End::Written);
  EXPECT_EQ(run.result, kExtractWritten);
  // A bank target writes with code 3; the bank opens after the source was read and before it is named;
  // the table is emptied after the preparing steps.
  EXPECT_EQ(run.steps,
            (std::vector<std::string>{"settle 3", "read", "named", "prepare /old/path.wav", "body |-1", "finish"}));
  EXPECT_FALSE(run.bankOpenWhenRead);
  EXPECT_TRUE(run.bankOpenWhenNamed);
  EXPECT_TRUE(fs::exists(dir / "Strings.stw"));
  EXPECT_FALSE(fs::exists(dir / "Strings.stw.part"));
  EXPECT_EQ(testsupport::ReadText(dir / kBankHeadersFile), "HEADERS");
  ASSERT_FALSE(status.texts.empty());
  EXPECT_NE(status.texts.front().find("Extracting Samples from \"Orchestra\" to SampleTank sample format..."),
            std::string::npos)
      << status.texts.front();
  EXPECT_FALSE(status.visible);
  EXPECT_TRUE(prompter.asked().empty());

  // The body may leave the header file alone.
  TempDir quiet;
  FrameRun again;
  again.Go(prompter, quiet.path().string(), FrameRun::End::Written, ft::kSampleTankSample, false);
  EXPECT_TRUE(fs::exists(quiet / "Strings.stw"));
  EXPECT_FALSE(fs::exists(quiet / kBankHeadersFile));
}

TEST(ExtractorFrame, AnErrorOrACancelAbandonsTheBank) {
  for (auto end : {FrameRun::End::Error, FrameRun::End::Cancel}) {
    TempDir dir;
    ScriptedPrompter prompter;
    SilentStatusSink status;
    prompter.SetStatusSink(&status);
    if (end == FrameRun::End::Error)
      prompter.ExpectMessage("There was an error converting \"Orchestra\" to .stw type files.", kOK);
    FrameRun run;
    if (end == FrameRun::End::Cancel) {
      EXPECT_THROW(run.Go(prompter, dir.path().string(), end), Cancelled);
    } else {
      run.Go(prompter, dir.path().string(), end);
      EXPECT_EQ(run.result, kExtractNothing);
      ASSERT_EQ(prompter.asked().size(), 1u);
      EXPECT_NE(prompter.asked()[0].find("Description: the source is cut short"), std::string::npos);
    }
    EXPECT_EQ(prompter.remaining(), 0u);
    EXPECT_EQ(run.steps.back().substr(0, 4), "body");  // nothing runs after the failed body
    EXPECT_TRUE(fs::is_empty(dir.path())) << "the bank and its header file are not left behind";
    EXPECT_FALSE(status.visible);
  }
}

TEST(ExtractorFrame, ABankAsTheEndProductIsRefusedBeforeAnythingIsWritten) {
  // Nothing finishes a bank that a lone extraction would leave: each bank target is refused with the
  // conversion error box, and an older bank of the name stays as it was.
  for (const int32_t target : {ft::kSampleTankSample, ft::kSoundFont, ft::kKurzweilKrz}) {
    TempDir dir;
    const std::string bank = "Strings" + FileTypeExtensionOf(target);
    testsupport::WriteText(dir / bank, "older bank");
    ScriptedPrompter prompter;
    SilentStatusSink status;
    prompter.SetStatusSink(&status);
    prompter.ExpectMessage("There was an error converting \"Orchestra\"", kOK);
    FrameRun run;
    run.Go(prompter, dir.path().string(), FrameRun::End::Written, target, true, 1);
    EXPECT_EQ(run.result, kExtractNothing) << target;
    EXPECT_EQ(prompter.remaining(), 0u);
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_NE(prompter.asked()[0].find("bank on their own make no file a player reads"), std::string::npos)
        << prompter.asked()[0];
    EXPECT_EQ(run.steps, (std::vector<std::string>{"settle 3", "read"})) << "refused before the bank opens";
    EXPECT_EQ(run.table.Get(0, 0), "") << "the bank's name is taken off the table";
    EXPECT_EQ(testsupport::ReadText(dir / bank), "older bank");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1)
        << "neither a bank nor its header file is written";
    EXPECT_FALSE(status.visible);
  }
}

TEST(ExtractorFrame, RemapsTheAfterStepTargets) {
  struct Case {
    int32_t asked, written, post;
    bool mp3;
  };
  for (const Case& c : std::vector<Case>{{ft::kAcidProject, ft::kWav, ft::kAcidProject, false},
                                         {ft::kReCycle, ft::kAif, ft::kReCycle, false},
                                         {ft::kMp3, ft::kWav, 0, true},
                                         {ft::kAif, ft::kAif, 0, false}}) {
    TempDir dir;
    SilentStatusSink status;
    BatchPrompter batch;
    batch.SetStatusSink(&status);
    SampleTable table(1, 3);
    std::string dest = dir.path().string();
    int32_t target = c.asked;
    const ExtractOptions opts = ExtractOptions::Number(0x200 | 5);
    PrompterAsker asker(batch);
    ExtractPass pass(asker, 2, dest, table, target, opts);
    ExtractSteps s;
    s.body = [&](ExtractPass& p) -> int32_t {
      EXPECT_EQ(p.target, c.written);
      EXPECT_EQ(p.remap.post, c.post);
      EXPECT_EQ(p.remap.mp3, c.mp3);
      EXPECT_FALSE(p.bank);
      EXPECT_EQ(p.word, 0x200 | 5);
      EXPECT_TRUE(p.flags().tempFiles);
      return kExtractNothing;
    };
    EXPECT_EQ(RunExtractorFrame(pass, s), kExtractNothing);
    EXPECT_EQ(target, c.written) << "the caller sees the target written";
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// An asker that records each question and answers from a queue.
class RecordingAsker : public Asker {
 public:
  std::vector<Question> asked;
  std::deque<Reply> replies;
  Reply Put(const Question& q) override {
    asked.push_back(q);
    Reply r = replies.empty() ? Reply{kCancel, std::string(), -1} : replies.front();
    if (!replies.empty()) replies.pop_front();
    return r;
  }
};

TEST(ExtractorQuestions, GoToTheAskerHandedIn) {
  TempDir dir;
  testsupport::WriteText(dir / "Piano.wav", "abc");
  // Yes/No/Cancel: No opens the save dialog, whose cancel cancels.
  RecordingAsker asker;
  asker.replies = {Reply{kNo, std::nullopt, -1}, Reply{0, std::string(), -1}};
  std::string p = (dir / "Piano.wav").string();
  EXPECT_EQ(CheckTargetFile(asker, p, ".wav", 3), tfc::kCancel);
  ASSERT_EQ(asker.asked.size(), 2u);
  EXPECT_EQ(asker.asked[0].kind, QuestionKind::Message);
  EXPECT_EQ(asker.asked[0].text, p + " exists. Overwrite?");
  EXPECT_EQ(asker.asked[0].flags, kYesNoCancel | kQuestion);
  EXPECT_EQ(asker.asked[0].title, "Velunor");
  EXPECT_EQ(asker.asked[1].kind, QuestionKind::ChooseFile);
  EXPECT_EQ(asker.asked[1].file.title, "Save File As");
  EXPECT_FALSE(asker.asked[1].file.open);
  EXPECT_EQ(asker.asked[1].file.fileName, "Piano.wav");

  // The custom boxes (kinds 8 and 9) and a running Yes to All.
  for (auto [flags, kind] : {std::pair{8, 1}, std::pair{9, 2}}) {
    RecordingAsker box;
    box.replies = {Reply{tfc::kYesToAll, std::nullopt, -1}};
    int32_t last = 0;
    std::string q = (dir / "Piano.wav").string();
    EXPECT_EQ(ClaimTargetFile(box, q, ".wav", flags, last), tfc::kYesToAll);
    EXPECT_EQ(last, tfc::kYesToAll);
    q = (dir / "Piano.wav").string();
    EXPECT_EQ(ClaimTargetFile(box, q, ".wav", flags, last), tfc::kWrite);
    ASSERT_EQ(box.asked.size(), 1u) << "Yes to All is not asked again";
    EXPECT_EQ(box.asked[0].kind, QuestionKind::Vexa);
    EXPECT_EQ(box.asked[0].vexaKind, kind);
  }

  // The full disk: one question, Cancel passes the error on.
  RecordingAsker disk;
  EXPECT_THROW(RunWithDiskRetry(disk, dir.path().string(), [] { throw Error(err::kDiskFull, "full", "test"); }),
               Error);
  ASSERT_EQ(disk.asked.size(), 1u);
  EXPECT_EQ(disk.asked[0].flags, kOKCancel | kCritical);
  EXPECT_NE(disk.asked[0].text.find("Please clear adequate space and then click OK to continue."), std::string::npos);

  // The error box.
  RecordingAsker box;
  ShowExtractionError(box, Error(err::kBadFormat, "cut short", "test"), "Strings", ".wav");
  ASSERT_EQ(box.asked.size(), 1u);
  EXPECT_EQ(box.asked[0].text.rfind("There was an error converting \"Strings\" to .wav type files.\n\n", 0), 0u);
  EXPECT_EQ(box.asked[0].flags, kOKOnly | kCritical);
}

TEST(ExtractorQuestions, ThePrompterAskerPutsThemToTheProgramsPrompterTheSame) {
  TempDir dir;
  testsupport::WriteText(dir / "Piano.wav", "abc");
  ScriptedPrompter prompter;
  prompter.ExpectMessage("exists. Overwrite?", kCancel);
  PrompterAsker asker(prompter);
  std::string p = (dir / "Piano.wav").string();
  EXPECT_EQ(CheckTargetFile(asker, p, ".wav", 3), tfc::kCancel);
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0], "Velunor: " + p + " exists. Overwrite?");
}

}  // namespace
}  // namespace velunor
