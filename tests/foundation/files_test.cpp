// Loading and saving buffers and text files.
#include "foundation/files.h"
#include "foundation/files_stoppable.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <span>
#include <vector>

#include "foundation/filefacts.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "support/test_support.h"

namespace velunor {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  std::mt19937 gen(seed);
  for (size_t i = 0; i < n; i += 4) {
    uint32_t r = gen();
    for (size_t k = 0; k < 4 && i + k < n; ++k) v[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  return v;
}

size_t FilesIn(const std::filesystem::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(SaveFile, AtAnOffsetPastTheEndZeroFillsTheGap) {
  TempDir dir;
  const auto path = dir / "a.bin";
  WriteBytes(path, std::vector<uint8_t>(500, 0xAB));
  ByteBuffer buf{1, 2, 3, 4, 5, 6, 7};
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(SaveFile(asker, path.string(), buf, 1000));
  auto bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 1007u);
  for (size_t i = 0; i < 500; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
  for (size_t i = 500; i < 1000; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[1000], 1);
  EXPECT_EQ(bytes[1006], 7);
}

TEST(SaveFile, PatchesAnExistingFileInPlaceWithoutCuttingIt) {
  TempDir dir;
  const auto path = dir / "a.bin";
  WriteBytes(path, std::vector<uint8_t>(100, 9));
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(SaveFile(asker, path.string(), ByteBuffer{1, 2}, 10));
  auto bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(bytes[9], 9);
  EXPECT_EQ(bytes[10], 1);
  EXPECT_EQ(bytes[11], 2);
  EXPECT_EQ(bytes[12], 9);
}

TEST(SaveFile, NewFileAtAnOffsetLeavesNoWorkFile) {
  TempDir dir;
  std::vector<std::string> shown;
  SetNewFileHook([&](const std::string& p, bool folder) { shown.push_back(p + (folder ? "/" : "")); });
  std::string path = (dir / "new.svd").string();
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(SaveFile(asker, path, ByteBuffer{5, 6, 7}, 10));
  SetNewFileHook(nullptr);
  auto bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 13u);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[10], 5);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  EXPECT_EQ(shown, std::vector<std::string>{path});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(SaveFile, LargeBufferInTwoPassesComparesEqual) {
  TempDir dir;
  SilentStatusSink sink;
  BatchPrompter batch;
  batch.SetStatusSink(&sink);
  const auto source = dir / "source.bin";
  const auto target = dir / "target.bin";
  auto bytes = RandomBytes(34'000'000, 7);
  WriteBytes(source, bytes);
  ByteBuffer buf(std::move(bytes));
  PrompterAsker asker(batch);
  ASSERT_TRUE(SaveFile(asker, target.string(), buf));
  EXPECT_EQ(testsupport::Run({"cmp", source.string(), target.string()}).exitCode, 0);
  EXPECT_NE(testsupport::ReadText(LogPath()).find("Passing 2 times"), std::string::npos);
  ASSERT_FALSE(sink.texts.empty());
  EXPECT_EQ(sink.texts.front(), "Saving file...");
  EXPECT_FALSE(sink.visible);
}

TEST(SaveFile, FailureGoesToTheErrorBoxAndCancelAborts) {
  testsupport::ScopedHome home;
  TempDir dir;
  const std::string path = (dir / "missing-folder" / "x.bin").string();
  {
    ScriptedPrompter script;
    script.ExpectMessage("non-fatal", kOK);
    PrompterAsker asker(script);
    EXPECT_FALSE(SaveFile(asker, path, ByteBuffer{1}));
    EXPECT_EQ(script.remaining(), 0u);
  }
  EXPECT_NE(testsupport::ReadText(LogPath()).find("SaveFile Error: 53"), std::string::npos);
  {
    ScriptedPrompter script;
    script.ExpectMessage("non-fatal", kCancel);
    PrompterAsker asker(script);
    EXPECT_THROW(SaveFile(asker, path, ByteBuffer{1}), Cancelled);
  }
}

// Run as a user (a child that drops root's rights), in a folder that user may write to.
TEST(SaveFile, ReadOnlyFileIsReportedNotOverwritten) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  const auto path = dir / "ro.bin";
  WriteBytes(path, {1, 2, 3});
  ::chmod(path.c_str(), 0444);
  EXPECT_TRUE(testsupport::RunUnprivileged([&] {
    ScriptedPrompter script;
    script.ExpectMessage("non-fatal", kOK).ExpectMessage("non-fatal", kOK);
    PrompterAsker asker(script);
    EXPECT_FALSE(SaveFile(asker, path.string(), ByteBuffer{9}));
    EXPECT_FALSE(SaveTextFile(asker, path.string(), "x"));
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
  }));
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(SaveFile, IntoANumberedFile) {
  TempDir dir;
  const auto path = dir / "n.bin";
  int n = GetFreeFileNumber();
  OpenFileNumber(n, path, FileMode::ReadWrite);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_TRUE(SaveFile(asker, n, ByteBuffer{1, 2, 3}, 4));
  CloseFileNumber(n);
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0, 0, 0, 0, 1, 2, 3}));
}

// A descriptor the caller opened serves under a number; a number in use refuses it and closes it.
TEST(SaveFile, IntoAnAdoptedDescriptor) {
  TempDir dir;
  const auto path = dir / "a.bin";
  const int n = GetFreeFileNumber();
  AdoptFileNumber(n, ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_TRUE(SaveFile(asker, n, ByteBuffer{7, 8}, 1));
  const int extra = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  try {
    AdoptFileNumber(n, extra);
    ADD_FAILURE() << "a number in use took a second descriptor";
  } catch (const Error& e) {
    EXPECT_EQ(e.description(), "File already open");
  }
  EXPECT_EQ(::fcntl(extra, F_GETFD), -1);  // closed
  CloseFileNumber(n);
  EXPECT_EQ(FileDescriptor(n), -1);
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0, 7, 8}));
}

TEST(LoadFile, RangesAndMissingFiles) {
  TempDir dir;
  const auto path = dir / "f.bin";
  auto bytes = RandomBytes(300, 1);
  WriteBytes(path, bytes);

  ByteBuffer buf;
  EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), path.string(), buf), 0);
  EXPECT_EQ(buf.vec(), bytes);

  // A length beyond the file is held at the file length; bytes past the end are zero.
  EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), path.string(), buf, 100, 1'000'000), 0);
  ASSERT_EQ(buf.size(), 300u);
  EXPECT_TRUE(std::equal(bytes.begin() + 100, bytes.end(), buf.begin()));
  for (size_t i = 200; i < 300; ++i) ASSERT_EQ(buf[i], 0);

  EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), path.string(), buf, 10, 5), 0);
  EXPECT_EQ(buf.vec(), std::vector<uint8_t>(bytes.begin() + 10, bytes.begin() + 15));

  const ByteBuffer before = buf;
  WriteBytes(dir / "empty.bin", {});
  EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), (dir / "empty.bin").string(), buf), 0);
  EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), (dir / "missing.bin").string(), buf), 0);
  EXPECT_EQ(buf, before);
}

TEST(LoadFile, FailuresReturnTheirNumberAndLeaveTheBuffer) {
  testsupport::ScopedHome home;
  TempDir dir;
  WriteBytes(dir / "f.bin", {1, 2, 3});
  ByteBuffer buf{7};
  EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), (dir / "f.bin").string(), buf, -1), err::kInvalidCall);
  EXPECT_EQ(buf, ByteBuffer{7});
  EXPECT_NE(testsupport::ReadText(LogPath()).find("Error in Load File: 5"), std::string::npos);
}

TEST(LoadFile, FoldersAndFifosAreRefusedAtOnce) {
  testsupport::ScopedHome home;
  TempDir dir;
  const std::string fifo = (dir / "f.wav").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ByteBuffer buf{7};
  for (const std::string& path : {fifo, dir.path().string()}) {
    testsupport::FifoReleaser release(fifo);
    EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), path, buf), err::kPathFileAccess) << path;
    EXPECT_EQ(buf, ByteBuffer{7});
    try {
      OpenOrThrow(path, O_RDONLY, "test");
      ADD_FAILURE() << path << " opened";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), err::kPathFileAccess) << path;
      EXPECT_NE(e.description().find("not a regular file"), std::string::npos) << e.description();
    }
  }
  EXPECT_NE(testsupport::ReadText(LogPath()).find("Error in Load File: 75"), std::string::npos);
  // A regular file still opens for blocking reads.
  WriteBytes(dir / "r.bin", {1, 2, 3});
  UniqueFd fd = OpenOrThrow(dir / "r.bin", O_RDONLY, "test");
  EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(LoadFile, StatusTextForLargeFilesButNotForTmpFiles) {
  TempDir dir;
  const std::vector<uint8_t> bytes(9'000'000, 1);
  WriteBytes(dir / "big.TMP", bytes);
  WriteBytes(dir / "big.wav", bytes);
  SilentStatusSink sink;
  BatchPrompter batch;
  batch.SetStatusSink(&sink);  // the load's status goes to the asker's window
  PrompterAsker asker(batch);
  ByteBuffer buf;
  EXPECT_EQ(LoadFile(asker, (dir / "big.TMP").string(), buf), 0);
  EXPECT_TRUE(sink.texts.empty());
  EXPECT_EQ(LoadFile(asker, (dir / "big.wav").string(), buf), 0);
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0], "Loading " + (dir / "big.wav").string() + "...");
  EXPECT_FALSE(sink.visible);
  EXPECT_EQ(buf.size(), bytes.size());
}

TEST(TextFiles, ReplaceWholeFileAndAcceptEmptyText) {
  TempDir dir;
  const std::string path = (dir / "t.txt").string();
  EXPECT_EQ(ReadTextFile(testsupport::FixtureAsker(), path), "");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(SaveTextFile(asker, path, "a much longer first text"));
  ASSERT_TRUE(SaveTextFile(asker, path, "short"));
  EXPECT_EQ(ReadTextFile(testsupport::FixtureAsker(), path), "short");
  ASSERT_TRUE(SaveTextFile(asker, path, ""));
  EXPECT_EQ(ReadTextFile(testsupport::FixtureAsker(), path), "");
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// A replacing write whose fill stops (the Cancel button) leaves the old file, or no file, and no
// temporary file; one that runs to its end replaces the file.
TEST(TextFiles, AStoppedReplacingWriteLeavesTheTargetAsItWas) {
  TempDir dir;
  const std::string path = (dir / "t.bin").string();
  const std::vector<uint8_t> bytes{1, 2, 3, 4};
  auto fill = [&](bool finish) {
    return [&bytes, finish](int fd) {
      WriteAt(fd, bytes.data(), bytes.size(), 0, "test");
      return finish;
    };
  };
  EXPECT_FALSE(WriteFileReplacingUnlessStopped(path, fill(false)));
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(FilesIn(dir.path()), 0u);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(SaveTextFile(asker, path, "old"));
  EXPECT_FALSE(WriteFileReplacingUnlessStopped(path, fill(false)));
  EXPECT_EQ(ReadTextFile(testsupport::FixtureAsker(), path), "old");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  EXPECT_TRUE(WriteFileReplacingUnlessStopped(path, fill(true)));
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(TextFiles, KontaktFilesGoThroughTheCallersLoader) {
  TempDir dir;
  const std::string path = (dir / "i.NKI").string();
  testsupport::WriteText(path, "binary container");
  EXPECT_EQ(ReadTextFile(testsupport::FixtureAsker(), path), "");
  const KontaktXmlLoader loader = [](const std::string& p) { return "<xml from=\"" + p + "\"/>"; };
  EXPECT_EQ(ReadTextFile(testsupport::FixtureAsker(), path, loader), "<xml from=\"" + path + "\"/>");
}

TEST(OpenFiles, PositionedAndBigEndianTransfers) {
  TempDir dir;
  const auto path = dir / "p.bin";
  int n = GetFreeFileNumber();
  OpenFileNumber(n, path, FileMode::ReadWrite);
  WriteFileAt(n, 1, ByteBuffer{0xFF, 0xFE, 0x01});
  int32_t v32 = 0;
  GetBEFromFile(n, 1, v32, true);
  EXPECT_EQ(v32, 65534);
  int16_t v16 = 0;
  GetBEFromFile(n, 1, v16);
  EXPECT_EQ(v16, -2);
  PutBEToFile(n, 4, int32_t{0x01020304});
  PutBEToFile(n, 8, int32_t{0x0A0B0C0D}, true);
  PutBEToFile(n, 10, int16_t{-2});
  PutBEToFile(n, 12, uint8_t{0x77});
  GetBEFromFile(n, 4, v32);
  EXPECT_EQ(v32, 0x01020304);
  ByteBuffer back(16);
  ReadFileAt(n, 1, back);  // past the end reads as zeros
  CloseFileNumber(n);
  EXPECT_EQ(back.vec(), (std::vector<uint8_t>{0xFF, 0xFE, 0x01, 1, 2, 3, 4, 0x0C, 0x0D, 0xFF, 0xFE, 0x77, 0, 0, 0, 0}));
  EXPECT_THROW(ReadFileAt(n, 1, back), Error);
  EXPECT_THROW(WriteFileAt(GetFreeFileNumber(), 0, back), Error);
}

TEST(FileFacts, DateTimeAndExplorerHook) {
  TempDir dir;
  const auto path = dir / "d.svd";
  WriteBytes(path, {1});
  const auto unlisted = dir / "d.wav";  // sample files are list items, not tree nodes
  WriteBytes(unlisted, {1});
  EXPECT_EQ(GetFileDateTime("704\\VOL"), "");
  EXPECT_EQ(GetFileDateTime((dir / "missing").string()), "");
  EXPECT_EQ(GetFileDateTime(path.string()).size(), 19u);
  int calls = 0;
  SetNewFileHook([&](const std::string&, bool) { ++calls; });
  AddNewFileToExplorer("704\\VOL\\X");
  AddNewFileToExplorer("{/img/a.iso}\\X");
  AddNewFileToExplorer(path.string());
  AddNewFileToExplorer(unlisted.string());
  SetNewFileHook([&](const std::string&, bool) -> void { throw std::runtime_error("window gone"); });
  EXPECT_NO_THROW(AddNewFileToExplorer(path.string()));
  SetNewFileHook(nullptr);
  EXPECT_EQ(calls, 1);
}

// Records the flushes the writers make while it lives.
class SyncLog {
 public:
  SyncLog() {
    SetFileSyncObserver([this](std::string_view kind, const std::string& path) {
      events.push_back(std::string(kind) + " " + std::filesystem::path(path).filename().string());
    });
  }
  ~SyncLog() { SetFileSyncObserver({}); }
  std::vector<std::string> events;
};

// A file that replaces another is flushed before the rename (the old content is never lost); a new file is
// not, unless its writer asks for it; either way the content arrives and no temporary file stays.
TEST(FileDurability, ReplacingFlushesNewFilesWaitForTheFolderSync) {
  TempDir dir;
  const auto bytes = RandomBytes(1000, 3);
  auto write = [&](const std::filesystem::path& p, FileSync sync) {
    WriteFileReplacing(p, [&](int fd) { WriteAt(fd, bytes.data(), bytes.size(), 0, "test"); }, nullptr, sync);
  };
  SyncLog log;
  write(dir / "new.bin", FileSync::kWhenReplacing);
  EXPECT_TRUE(log.events.empty());
  write(dir / "new.bin", FileSync::kWhenReplacing);
  EXPECT_EQ(log.events, std::vector<std::string>{"fsync new.bin"});
  write(dir / "named.bin", FileSync::kAlways);
  EXPECT_EQ(log.events.back(), "fsync named.bin");
  EXPECT_EQ(ReadBytes(dir / "new.bin"), bytes);
  EXPECT_EQ(ReadBytes(dir / "named.bin"), bytes);
  EXPECT_EQ(FilesIn(dir.path()), 2u);
  log.events.clear();
  SyncFolderFileSystem(dir.path());
  EXPECT_EQ(log.events, std::vector<std::string>{"syncfs " + dir.path().filename().string()});
  log.events.clear();
  SyncFolderFileSystem(dir / "missing" / "folder");  // nothing written there: nothing to do
  EXPECT_TRUE(log.events.empty());
}

// The check and the rename are one step: a target that appears after the temporary file was written is still
// replaced only after a flush, and a failed rename leaves the target as it was.
TEST(FileDurability, TargetThatAppearsMeanwhileIsFlushedFor) {
  TempDir dir;
  SyncLog log;
  WriteBytes(dir / "t.tmp", std::vector<uint8_t>{1, 2, 3});
  WriteBytes(dir / "t.bin", std::vector<uint8_t>{9});
  PutTemporaryFileInPlace(dir / "t.tmp", dir / "t.bin", "test");
  EXPECT_EQ(log.events, std::vector<std::string>{"fsync t.bin"});
  EXPECT_EQ(ReadBytes(dir / "t.bin"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(dir / "t.tmp"));
  std::filesystem::create_directory(dir / "folder");
  WriteBytes(dir / "u.tmp", std::vector<uint8_t>{4});
  EXPECT_THROW(PutTemporaryFileInPlace(dir / "u.tmp", dir / "folder", "test"), Error);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  EXPECT_THROW(PutTemporaryFileInPlace(dir / "gone.tmp", dir / "v.bin", "test"), Error);
  EXPECT_FALSE(std::filesystem::exists(dir / "v.bin"));
}

// A gathered write puts its pieces one after the other (empty ones take no room), from any offset.
TEST(OpenFiles, GatheredWritesPutThePiecesInOrder) {
  TempDir dir;
  const auto big = RandomBytes(300000, 5);
  const std::vector<uint8_t> head{1, 2, 3}, empty, tail{9};
  UniqueFd fd(::open((dir / "g.bin").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd);
  const std::vector<std::span<const uint8_t>> pieces{head, empty, big, tail};
  WriteAt(fd.get(), pieces, 2, "test");
  std::vector<uint8_t> want{0, 0, 1, 2, 3};
  want.insert(want.end(), big.begin(), big.end());
  want.push_back(9);
  EXPECT_EQ(ReadBytes(dir / "g.bin"), want);
  EXPECT_THROW(WriteAt(fd.get(), pieces, -1, "test"), Error);
}

// A positioned read gives the bytes at the offset; past the end of the file it fills zeros when asked to
// and otherwise fails naming the offset it stopped at. A read or write the descriptor refuses fails naming
// the call and its offset, and a full disk stops a write.
TEST(OpenFiles, PositionedReadsAndWritesStopWhereTheFileDoes) {
  TempDir dir;
  const std::vector<uint8_t> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  WriteBytes(dir / "ten.bin", ten);
  UniqueFd fd(::open((dir / "ten.bin").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  struct Case {
    int64_t offset;
    size_t n;
    bool zeroPastEnd;
    std::vector<uint8_t> want;  // empty: the read throws
    std::string message;        // a fragment of the error's description
  } cases[] = {
      {2, 3, false, {2, 3, 4}, ""},
      {8, 4, true, {8, 9, 0, 0}, ""},
      {12, 2, true, {0, 0}, ""},
      {8, 4, false, {}, "Input past end of file at offset 10"},
      {-1, 1, true, {}, "negative file offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::vector<uint8_t> got(c.n, 0xEE);
    if (c.want.empty()) {
      try {
        ReadAt(fd.get(), got.data(), got.size(), c.offset, c.zeroPastEnd, "test");
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_NE(e.description().find(c.message), std::string::npos) << e.description();
      }
    } else {
      ReadAt(fd.get(), got.data(), got.size(), c.offset, c.zeroPastEnd, "test");
      EXPECT_EQ(got, c.want);
    }
  }
  // Writing through a descriptor opened for reading, and reading a folder.
  try {
    WriteAt(fd.get(), ten.data(), ten.size(), 4, "test");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.description().find("write at offset 4"), std::string::npos) << e.description();
  }
  UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder);
  std::vector<uint8_t> got(4);
  try {
    ReadAt(folder.get(), got.data(), got.size(), 3, false, "test");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.description().find("read at offset 3"), std::string::npos) << e.description();
  }
  UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full);
  EXPECT_THROW(WriteAt(full.get(), ten.data(), ten.size(), 0, "test"), Error);
}

// A file written as new gets the permissions of a new file and is not flushed for. One that exists after
// all (another writer's, an earlier run's) is never replaced: the write fails with "file exists" and the
// file keeps its bytes and permissions, also when it is read-only or a folder. No temporary file is left.
TEST(FileDurability, NewFilesNeverReplaceAnExistingFile) {
  TempDir dir;
  SyncLog log;
  const auto bytes = RandomBytes(100, 7);
  auto fill = [&](int fd) { WriteAt(fd, bytes.data(), bytes.size(), 0, "test"); };
  const mode_t newMode = ReplacementFileMode(nullptr);
  WriteNewFile(dir / "a.wav", fill);
  EXPECT_EQ(ReadBytes(dir / "a.wav"), bytes);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "a.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, newMode);
  EXPECT_TRUE(log.events.empty());

  auto expectExists = [](const std::function<void()>& write) {
    try {
      write();
      ADD_FAILURE() << "an existing file was replaced";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), err::kFileExists) << e.description();
    }
  };
  WriteBytes(dir / "b.wav", std::vector<uint8_t>{5});
  ASSERT_EQ(::chmod((dir / "b.wav").c_str(), 0640), 0);
  expectExists([&] { WriteNewFile(dir / "b.wav", fill); });
  EXPECT_EQ(ReadBytes(dir / "b.wav"), std::vector<uint8_t>{5});
  ASSERT_EQ(::stat((dir / "b.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::chmod((dir / "b.wav").c_str(), 0440), 0);
  expectExists([&] { WriteNewFile(dir / "b.wav", fill); });
  EXPECT_EQ(ReadBytes(dir / "b.wav"), std::vector<uint8_t>{5});

  // The same for a temporary file put in place as new: it stays for its caller to remove.
  WriteBytes(dir / "c.tmp", std::vector<uint8_t>{1});
  expectExists([&] { PutNewFileInPlace(dir / "c.tmp", dir / "b.wav", "test"); });
  EXPECT_EQ(ReadBytes(dir / "b.wav"), std::vector<uint8_t>{5});
  EXPECT_EQ(ReadBytes(dir / "c.tmp"), std::vector<uint8_t>{1});
  PutNewFileInPlace(dir / "c.tmp", dir / "c.wav", "test");
  EXPECT_EQ(ReadBytes(dir / "c.wav"), std::vector<uint8_t>{1});
  EXPECT_FALSE(std::filesystem::exists(dir / "c.tmp"));

  std::filesystem::create_directory(dir / "folder");
  EXPECT_THROW(WriteNewFile(dir / "folder", fill), Error);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(FilesIn(dir.path()), 4u);
}

// A copy-edited image's temporaries are named after the image and their writer. A write onto the image
// first removes those of writers that are gone, and nothing else: not a living process's (this one's, its
// parent's), not one that someone holds locked, not another image's, nor names or kinds it did not make.
TEST(ImageTemporaries, AWriteRemovesOnlyTheAbandonedOnesOfItsImage) {
  TempDir dir;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child), alive = std::to_string(::getppid()), self = std::to_string(::getpid());
  const std::string gone = ".disk.img.~vx" + dead + ".0123abcd.tmp";
  const std::string locked = ".disk.img.~vx" + dead + ".89abcdef.tmp";
  const std::vector<std::string> kept = {".disk.img.~vx" + alive + ".0123abcd.tmp",
                                         ".disk.img.~vx" + self + ".0123abcd.tmp",
                                         locked,
                                         ".other.img.~vx" + dead + ".0123abcd.tmp",
                                         ".disk.img.~vx" + dead + ".nothex!!.tmp",
                                         ".disk.img.~vx" + dead + ".0123abcd.tmp.old",
                                         ".disk.img.~vx.0123abcd.tmp",
                                         ".~vx0123abcd.tmp"};
  WriteBytes(dir / "disk.img", std::vector<uint8_t>(1024, 1));
  WriteBytes(dir / gone, std::vector<uint8_t>(1024, 2));
  for (const std::string& name : kept) WriteBytes(dir / name, std::vector<uint8_t>{3});
  std::filesystem::create_directory(dir / (".disk.img.~vx" + dead + ".fedcba98.tmp"));
  const UniqueFd hold(::open((dir / locked).c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(hold);
  ASSERT_EQ(::flock(hold.get(), LOCK_EX), 0);

  std::string during;
  const auto bytes = RandomBytes(1024, 3);
  WriteImageReplacing(dir / "disk.img", [&](int fd) {
    // The write's own temporary carries this process's id, and the abandoned one is already gone.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (const std::string n = e.path().filename().string(); n.starts_with(".disk.img.~vx" + self + ".") && n != kept[1])
        during = n;
    EXPECT_FALSE(std::filesystem::exists(dir / gone));
    WriteAt(fd, bytes.data(), bytes.size(), 0, "test");
  });
  EXPECT_EQ(ReadBytes(dir / "disk.img"), bytes);
  EXPECT_EQ(during.size(), (".disk.img.~vx" + self + ".01234567.tmp").size()) << during;
  EXPECT_FALSE(std::filesystem::exists(dir / during));
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / (".disk.img.~vx" + dead + ".fedcba98.tmp")));

  // Once nobody holds it, the locked one of the gone writer is abandoned too.
  ASSERT_EQ(::flock(hold.get(), LOCK_UN), 0);
  EXPECT_EQ(RemoveAbandonedTemporaries(dir / "disk.img"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / locked));
  EXPECT_TRUE(std::filesystem::exists(dir / kept[0]));
}

}  // namespace
}  // namespace velunor
