// Kontakt XML container: written files read by Python's zlib, Python-written files (either header byte
// order, every accepted magic) read back, and the failures that must give length 0 or leave no file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "durnix/durnix.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

const std::string kXml = "<?xml version=\"1.0\"?><K2_Program name=\"Piano\"><Zones/></K2_Program>";

testsupport::RunResult Py(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / "durnix_kontakt.py").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::Run(argv);
}

// Reads with the given capacity; -1 when the routine returned something else than 89.
int32_t Get(const fs::path& p, std::string* text = nullptr, int32_t capacity = 10000000) {
  // The extra byte lies just past the capacity given to the routine and must still be EE
  // afterwards, which also makes a capacity of 0 testable.
  Bytes out(static_cast<size_t>(capacity) + 1, 0xEE);
  int32_t length = 0;
  // The routine returns 89 for unreadable files too, so the length is what tells success from
  // failure: 0 means nothing was read, while -1 from this helper means that the return value
  // itself changed.
  if (GetKontaktXML(p.c_str(), out.data(), capacity, &length) != 89) return -1;
  if (text) *text = std::string(out.begin(), out.begin() + length);
  EXPECT_EQ(out[static_cast<size_t>(capacity)], 0xEE);
  return length;
}

// Repetitive, compressible text from a fixed seed. It is cut at exactly n bytes, often inside a
// tag, which does no harm because the container treats the text as plain bytes.
std::string Text(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += "<Zone key=\"" + std::to_string(rng() % 128) + "\" sample=\"s" + std::to_string(rng()) + ".wav\"/>";
  s.resize(n);
  return s;
}

TEST(DurnixKontakt, WrittenFileInflatesWithPython) {
  TempDir dir;
  for (size_t n : {0u, 1u, 100u, 200000u}) {
    SCOPED_TRACE(n);
    // 100 only selects kXml and is not its length; the other sizes, 0 included, are real lengths.
    const std::string text = n == 100 ? kXml : Text(n, static_cast<uint32_t>(n));
    const fs::path file = dir / "a.nki";
    ASSERT_EQ(PutKontaktXML(file.c_str(), reinterpret_cast<const uint8_t*>(text.data()),
                            static_cast<int32_t>(text.size()), static_cast<int32_t>(text.size()), 1), 0);
    const auto r = Py({"read", file.string(), (dir / "out.txt").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testsupport::ReadText(dir / "out.txt"), text);
    // The script prints the first 10 file bytes as 20 hex digits, a space and the length from the
    // header. The magic 7FA89012 is stored low byte first, hence 1290a87f, and 24000000 is 36, the
    // header size.
    EXPECT_EQ(r.out, "1290a87f240000005000 " + std::to_string(text.size()) + "\n");
    std::string back;
    EXPECT_EQ(Get(file, &back), static_cast<int32_t>(text.size()));
    EXPECT_EQ(back, text);
  }
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename());
  // The two files expected are a.nki and out.txt.
  EXPECT_EQ(left.size(), 2u) << "a temporary file was left behind";
}

TEST(DurnixKontakt, KindsWriteTheirMagic) {
  TempDir dir;
  const struct { int32_t kind; const char* head; } cases[] = {{1, "1290a87f"}, {2, "01ef85ab"}, {3, "53438710"}};
  for (const auto& c : cases) {
    const fs::path file = dir / ("k" + std::to_string(c.kind));
    // The second length, 5, differs from the true text length on purpose, so the check below can
    // tell which of the two reached the header.
    ASSERT_EQ(PutKontaktXML(file.c_str(), reinterpret_cast<const uint8_t*>(kXml.data()),
                            static_cast<int32_t>(kXml.size()), 5, c.kind), 0);
    const auto r = Py({"read", file.string(), (dir / "out.txt").string()});
    EXPECT_EQ(r.out.substr(0, 8), c.head);
    // 20 hex digits and a space come first, so the length starts at 21.
    EXPECT_EQ(r.out.substr(21), "5\n");  // the header carries the caller's second length
  }
  EXPECT_EQ(PutKontaktXML((dir / "k4").c_str(), reinterpret_cast<const uint8_t*>(kXml.data()), 3, 3, 4),
            DURNIX_KONTAKT_BAD_ARGUMENT);
  // A refused kind must not even create the file.
  EXPECT_FALSE(fs::exists(dir / "k4"));
}

TEST(DurnixKontakt, PythonContainersReadInEitherByteOrder) {
  TempDir dir;
  testsupport::WriteText(dir / "in.txt", kXml);
  // Each kind has two accepted magics; the probe test at the end shows how they pair up.
  for (const char* magic : {"7FA89012", "AB85EF01", "10874353", "74B5A69B", "A4D6E55A", "B36EE55E"}) {
    for (const char* order : {"le", "be"}) {
      SCOPED_TRACE(std::string(magic) + " " + order);
      const fs::path file = dir / "p.nki";
      ASSERT_EQ(Py({"write", file.string(), (dir / "in.txt").string(), magic, order}).exitCode, 0);
      std::string text;
      EXPECT_EQ(Get(file, &text), static_cast<int32_t>(kXml.size()));
      EXPECT_EQ(text, kXml);
    }
  }
}

TEST(DurnixKontakt, UnreadableFilesGiveLengthZero) {
  TempDir dir;
  testsupport::WriteText(dir / "in.txt", Text(50000, 4));
  const fs::path good = dir / "good.nki";
  // One good file serves as the base for the damaged copies, so each case differs from a readable
  // file in a single respect.
  ASSERT_EQ(Py({"write", good.string(), (dir / "in.txt").string(), "7FA89012", "le"}).exitCode, 0);
  const Bytes bytes = testsupport::ReadBytes(good);

  struct Case { const char* name; Bytes data; };
  Bytes badMagic = bytes;
  badMagic[0] ^= 0x55;
  Bytes damaged = bytes;
  // The index is 36 + (size - 36) / 2, the middle of the compressed stream behind the 36-byte
  // header.
  damaged[36 + bytes.size() / 2 - 18] ^= 0xFF;
  Bytes badCheck = bytes;
  // All the text still inflates in this case; only the final check fails, so the reader must run
  // the stream to its end before it reports a length.
  badCheck.back() ^= 1;  // the Adler-32 trailer
  const std::vector<Case> cases = {
      {"unknown magic", badMagic},
      {"header only", Bytes(bytes.begin(), bytes.begin() + 36)},
      {"short header", Bytes(bytes.begin(), bytes.begin() + 20)},
      {"truncated stream", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2))},
      {"stream without its last byte", Bytes(bytes.begin(), bytes.end() - 1)},
      {"damaged stream", damaged},
      {"bad checksum", badCheck},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteBytes(dir / "bad.nki", c.data);
    EXPECT_EQ(Get(dir / "bad.nki"), 0);
  }
  EXPECT_EQ(Get(dir / "missing.nki"), 0);
  EXPECT_EQ(Get(dir.path()), 0);  // a folder
}

TEST(DurnixKontakt, TextLongerThanTheCapacityIsRefused) {
  TempDir dir;
  const std::string text = Text(5000, 8);
  const fs::path file = dir / "c.nki";
  ASSERT_EQ(PutKontaktXML(file.c_str(), reinterpret_cast<const uint8_t*>(text.data()), 5000, 5000, 2), 0);
  EXPECT_EQ(Get(file, nullptr, 5000), 5000);
  // One byte too few gives 0, not a text cut to 4999 bytes.
  EXPECT_EQ(Get(file, nullptr, 4999), 0);
  EXPECT_EQ(Get(file, nullptr, 0), 0);

  // 64 MB of blanks deflate to a small file; the reader stops at the capacity instead of inflating it all.
  const std::string bomb(64u << 20, ' ');
  // The header length is given as 0, so the reader gets no warning of the real size and has to
  // stop by its own count.
  ASSERT_EQ(PutKontaktXML(file.c_str(), reinterpret_cast<const uint8_t*>(bomb.data()),
                          static_cast<int32_t>(bomb.size()), 0, 1), 0);
  EXPECT_LT(fs::file_size(file), 1u << 20);
  EXPECT_EQ(Get(file, nullptr, 5000001), 0);
}

// Lowers the file-size limit for the life of the object, so that writes beyond it fail with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the
    // routine can report.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = old_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal handler; in the other order a write in between could
    // still kill the process.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int);
};

TEST(DurnixKontakt, FailedWritesLeaveNoPartialFile) {
  TempDir dir;
  EXPECT_EQ(PutKontaktXML((dir / "no" / "such" / "a.nki").c_str(), reinterpret_cast<const uint8_t*>(kXml.data()),
                          static_cast<int32_t>(kXml.size()), 1, 1), DURNIX_KONTAKT_CANNOT_CREATE);

  const fs::path file = dir / "keep.nki";
  ASSERT_EQ(PutKontaktXML(file.c_str(), reinterpret_cast<const uint8_t*>(kXml.data()),
                          static_cast<int32_t>(kXml.size()), 1, 1), 0);
  // Kept to prove that a failed overwrite leaves the earlier content byte for byte.
  const Bytes before = testsupport::ReadBytes(file);
  std::mt19937 rng(1);
  std::string noise(100000, 0);
  for (auto& ch : noise) ch = static_cast<char>(rng());  // does not compress
  // The results are checked after both scopes, because the limit covers the whole process,
  // including test output that goes to a file.
  int16_t data, header;
  {
    // 1000 bytes leave room for the 36-byte header but not for 100000 bytes of noise, so the
    // failure comes in the data.
    FileSizeLimit limit(1000);
    data = PutKontaktXML(file.c_str(), reinterpret_cast<const uint8_t*>(noise.data()), 100000, 100000, 1);
  }
  {
    // 20 bytes are fewer than the header needs, so the header write itself fails.
    FileSizeLimit limit(20);
    header = PutKontaktXML(file.c_str(), reinterpret_cast<const uint8_t*>(noise.data()), 100000, 100000, 1);
  }
  EXPECT_EQ(data, DURNIX_KONTAKT_DATA_FAILED);
  EXPECT_EQ(header, DURNIX_KONTAKT_HEADER_FAILED);
  EXPECT_EQ(testsupport::ReadBytes(file), before) << "the old file must stay";
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  // Just keep.nki may remain, after the failed create as well as the two failed overwrites.
  EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

}  // namespace

namespace {

// The probe reports the kind of every accepted magic in either byte order, 0 for an unknown magic, and
// its own results for a missing file and a short header.
TEST(DurnixKontakt, ProbeReportsKindAndByteOrder) {
  TempDir dir;
  testsupport::WriteText(dir / "in.txt", kXml);
  struct Case { const char* magic; int32_t kind; };
  const Case cases[] = {{"7FA89012", 1}, {"B36EE55E", 1}, {"AB85EF01", 2},
                        {"A4D6E55A", 2}, {"10874353", 3}, {"74B5A69B", 3}};
  for (const Case& c : cases)
    for (const char* order : {"le", "be"}) {
      SCOPED_TRACE(std::string(c.magic) + " " + order);
      const fs::path file = dir / "p.nki";
      ASSERT_EQ(Py({"write", file.string(), (dir / "in.txt").string(), c.magic, order}).exitCode, 0);
      // Starting at -1, which the probe is never expected to report, shows that both results were
      // really written.
      int32_t kind = -1, reversed = -1;
      EXPECT_EQ(ProbeKontaktFile(file.c_str(), &kind, &reversed), DURNIX_PROBE_READ);
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(reversed, std::string(order) == "be" ? 1 : 0);
    }
  Bytes unknown(36, 0);
  unknown[0] = 0x12;
  testsupport::WriteBytes(dir / "unknown.nki", unknown);
  int32_t kind = -1, reversed = -1;
  // An unknown magic still counts as read: the return value says that a whole header was there,
  // and kind 0 that it was not recognised.
  EXPECT_EQ(ProbeKontaktFile((dir / "unknown.nki").c_str(), &kind, &reversed), DURNIX_PROBE_READ);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(reversed, 0);
  // 35 bytes, one fewer than the header.
  testsupport::WriteBytes(dir / "short.nki", Bytes(35, 0x12));
  EXPECT_EQ(ProbeKontaktFile((dir / "short.nki").c_str(), &kind, &reversed), DURNIX_PROBE_SHORT_HEADER);
  // Null result pointers must be accepted here, and on the next line a null path counts as a file
  // that cannot be opened.
  EXPECT_EQ(ProbeKontaktFile((dir / "missing.nki").c_str(), nullptr, nullptr), DURNIX_PROBE_CANNOT_OPEN);
  EXPECT_EQ(ProbeKontaktFile(nullptr, &kind, &reversed), DURNIX_PROBE_CANNOT_OPEN);
}

}  // namespace
