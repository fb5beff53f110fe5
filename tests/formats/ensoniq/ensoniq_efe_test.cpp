// EFE headers, the image check and TDDF unwrapping, on instruments made by tests/fixtures/make_ensoniq.py.
#include <gtest/gtest.h>

#include <functional>

#include "devices/format.h"
#include "devices/formatservices.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "foundation/error.h"
#include "foundation/names.h"
#include "foundation/prompts.h"
#include "foundation/textfields.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::ensoniq;

namespace {

// Each test gets its own temporary folder, and the instruments come from the Python script, so the
// byte patterns checked here don't depend on the builder code under test.
class EnsoniqEfe : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  // Runs the script for one kind and reads the result back. The file name is fixed, so a second
  // call replaces the first file; a test needing two kinds must keep the returned buffers.
  ByteBuffer Make(const std::string& kind = "plain") {
    const std::string out = (dir / "i.efe").string();
    const auto r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "inst", out, kind});
    // ASSERT_EQ can't be used in a function that returns a value, so a failed script is recorded
    // with its error text and the read below still runs.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ByteBuffer(testsupport::ReadBytes(out));
  }
};

}  // namespace

TEST_F(EnsoniqEfe, HeaderIsBuiltFromTheImagesOwnFields) {
  ByteBuffer image = Make();
  const ByteBuffer original = image;
  // Filling the 72 header bytes with junk first means that the comparison with the original holds
  // only if the builder writes them itself.
  for (int64_t i = 0; i < 72; ++i) image[i] = 0xAA;
  BuildEnsoniqFileHeader(image, 3);
  EXPECT_EQ(image, original);  // the builder's header is the one we build
  EXPECT_EQ(GetEnsoniqFileName(image), "PLAIN");
  EXPECT_EQ(BytesToText(image, 2, 12), "Eps File:");

  // Packed length 3,000 gives 6 blocks; 1,025 gives 2 (the four bits in byte 513 are left out); ASR-10 text.
  struct Row {
    int32_t length;
    int blocks;
  };
  // Blocks are 512 bytes, rounded up: 3,000 / 512 is 5.86, so 6. Rounding up all of 1,025 would
  // give 3; without the left-out bits it counts as 1,024, exactly 2.
  for (const Row& r : {Row{3000, 6}, Row{1025, 2}}) {
    PutEnsoniqLength(image, 512, r.length);
    BuildEnsoniqFileHeader(image, 3);
    EXPECT_EQ(GetWordBE(image, 52), r.blocks) << r.length;
    EXPECT_EQ(GetWordBE(image, 54), r.blocks) << r.length;
  }
  // The builder picks its sampler text by byte 572, while the check further down goes by byte 573.
  image[572] = 254;
  BuildEnsoniqFileHeader(image, 3);
  EXPECT_EQ(image.Slice(2, 16).ToString(), "ASR-10 File:    ");
  // Offsets 0 to 571 exist, so the image ends just before the byte that picks the sampler text,
  // and the builder must throw.
  ByteBuffer tiny(572);
  EXPECT_THROW(BuildEnsoniqFileHeader(tiny, 3), Error);
}

TEST_F(EnsoniqEfe, CheckIsSilentOnSoundImagesAndNamesEachFault) {
  for (const char* kind : {"plain", "bidi"}) EXPECT_EQ(CheckEnsoniqFileImage(Make(kind)), "") << kind;
  const ByteBuffer good = Make();
  // Stored pointers count from the end of the 512-byte file header, so 512 is added to get an
  // offset in the image.
  const int64_t layer = GetEnsoniqPointer(good, 612) + 512;
  const int64_t ws = GetEnsoniqPointer(good, 648) + 512;
  const int64_t effect = GetEnsoniqPointer(good, 1156) + 512;
  struct Case {
    const char* name;
    std::function<void(ByteBuffer&)> mutate;
    std::string expected;  // a line the report must hold
  };
  // Some expected texts follow from the values written: 0x0641 is 1601, 27 prints as hex 1B and
  // 117 as 75. "Bogus" covers only the first five letters of the kind text, so "ument" stays
  // behind it, and the report shows the whole in capitals.
  const std::vector<Case> cases = {
      {"layer number word", [&](ByteBuffer& b) { PutBE(b, layer + 4, 0x0641, 2); },
       "  Pointer to Layer1 (" + std::to_string(layer) + ") shows that it is 1601 instead of x6400.\r\n"},
      {"layer size byte", [&](ByteBuffer& b) { b[layer] = 15; }, "  Layer Size Byte: 15\r\n"},
      {"wavesample number word", [&](ByteBuffer& b) { PutBE(b, ws + 4, 7, 2); },
       "WS 1 does not have the correct WS Number written to it.\r\n"},
      {"sampler text", [&](ByteBuffer& b) { b.Write(2, ByteBuffer::FromString("eps-16 file:").span()); },
       "Non-Standard Sampler ID String: Showing |EPS-16 FILE:|\r\n"},
      {"kind text", [&](ByteBuffer& b) { b.Write(34, ByteBuffer::FromString("Bogus").span()); },
       "Non-Standard File ID String: Showing BOGUSUMENT\r\n"},
      {"end mark", [](ByteBuffer& b) { b[49] = 27; }, "File Header End-Of-File Marker is incorrect: Showing 1B\r\n"},
      {"sizes", [](ByteBuffer& b) { b.push_back(0); b.push_back(0); }, "  Actual Byte size:           "},
      {"effect", [&](ByteBuffer& b) { PutBE(b, effect + 54, 117, 2); }, "  Effect Self-Pointer: 0-75\r\n"},
      {"pointer past the image", [](ByteBuffer& b) { PutEnsoniqPointer(b, 660, 0x7FFFF0); },
       "Check of a wavesample failed"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one fault out of the next report. The expected line is
    // searched for, as a single change may cause further lines.
    ByteBuffer b = good;
    c.mutate(b);
    const std::string report = CheckEnsoniqFileImage(b);
    EXPECT_NE(report.find(c.expected), std::string::npos) << c.name << ":\n" << report;
  }
  // The model byte, not byte 572, says where the effect pointer is: ASR-10 at 1160.
  ByteBuffer asr = good;
  // With 254 here the check reads slot 1160, which it reports until the pointer from 1156 is
  // copied there.
  asr[573] = 254;
  EXPECT_NE(CheckEnsoniqFileImage(asr).find("Effect Pointer is possibly wrong"), std::string::npos);
  PutEnsoniqPointer(asr, 1160, GetEnsoniqPointer(asr, 1156));
  EXPECT_EQ(CheckEnsoniqFileImage(asr), "");
  asr[573] = 0;  // an EPS file has no effect block to check
  PutEnsoniqPointer(asr, 1156, 0);
  EXPECT_EQ(CheckEnsoniqFileImage(asr), "");
}

TEST(EnsoniqUnwrap, TddfContainerBecomesAHeadedDiskImage) {
  // The header takes 58 bytes. Its second entry starts at 18 with kind 11, then length 4 at 20 and
  // data offset 58 at 24, all little-endian; 58 is exactly where the four appended bytes land.
  ByteBuffer c(58);
  c.Write(0, ByteBuffer::FromString("TDDF").span());
  PutLE(c, 6, 2, 2);
  c[8] = 3;  // another kind first
  c[18] = 11;
  PutLE(c, 20, 4, 4);
  PutLE(c, 24, 58, 4);
  c.append(ByteBuffer{1, 2, 3, 4});
  ByteBuffer u = c;
  UnwrapEnsoniqDiskImage(u);
  // A 512-byte header plus the 4 data bytes.
  ASSERT_EQ(u.size(), 516u);
  EXPECT_EQ(u.Slice(0, 19).ToString(), "\r\nEPS 16-Plus Disk ");
  EXPECT_EQ(u.Slice(83, 2).ToString(), "\r\n");
  EXPECT_EQ(u.Slice(162, 4).ToString(), "\r\n26");
  EXPECT_EQ(u.Slice(512, 4), (ByteBuffer{1, 2, 3, 4}));
  // Data outside the container, or no container at all: unchanged.
  ByteBuffer past = c;
  // 58 + 5 is 63, one byte more than the 62 the container holds.
  PutLE(past, 20, 5, 4);
  const ByteBuffer kept = past;
  UnwrapEnsoniqDiskImage(past);
  EXPECT_EQ(past, kept);
  ByteBuffer plain{1, 2, 3};
  UnwrapEnsoniqDiskImage(plain);
  EXPECT_EQ(plain, (ByteBuffer{1, 2, 3}));
}

TEST(EnsoniqOsFile, AsksAgainUntilAnOperatingSystemFileOrNo) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::vector<uint8_t> os(512), inst(512);
  // Byte 50 is the only difference between the two files: 27 is accepted as an operating system
  // file, 3 brings up the question.
  os[50] = 27;
  inst[50] = 3;
  const std::string osPath = (dir / "Eps OS.efe").string(), instPath = (dir / "piano.efe").string();
  testsupport::WriteBytes(osPath, os);
  testsupport::WriteBytes(instPath, inst);
  ScriptedPrompter script;
  PrompterAsker asker(script);
  const FormatRoutes routes = EnsoniqFormatRoutes();
  // Answers are used up in order by the three calls below: a wrong file, Yes, then the right one;
  // a cancelled dialog; a wrong file, then No. The last two calls both return an empty path.
  script.ExpectFile("Open File", instPath)
      .ExpectMessage("Not an Ensoniq OS File; try again?", kYes)
      .ExpectFile("Open File", osPath);
  script.ExpectFile("Open File", std::nullopt);
  script.ExpectFile("Open File", instPath).ExpectMessage("Not an Ensoniq OS File; try again?", kNo);
  EXPECT_EQ(routes.chooseEnsoniqOSFile(asker), osPath);  // through the drive format's routes, case kept
  EXPECT_EQ(routes.chooseEnsoniqOSFile(asker), "");
  EXPECT_EQ(routes.chooseEnsoniqOSFile(asker), "");
  EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(EnsoniqEfe, DumpShowsLayersZonesAndWavesamples) {
  // Only the file left in the folder matters here, so the returned buffer is dropped.
  Make("plain");
  const std::string path = (dir / "i.efe").string();
  const auto r = testsupport::Probe({"ensoniq-dump", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* want : {"\"name\": \"PLAIN\"", "\"model\": 255", "\"velocity\": [0, 127]",
                           "{\"low\": 0, \"high\": 87, \"root\": 60, \"fine\": 0, \"wavesample\": 1}",
                           "\"loopMode\": 2", "\"loopStart\": 10", "\"loopEnd\": 290", "\"rateCode\": 28",
                           "\"rateKHz\": 22.3"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  // 700 bytes keep the file header but cut the instrument off before its effect pointer at 1156.
  // The dump must then fail with exactly one line of error text.
  std::filesystem::resize_file(path, 700);
  const auto bad = testsupport::Probe({"ensoniq-dump", path});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
}
