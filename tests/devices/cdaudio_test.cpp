// Audio-CD classes: a BIN/CUE image made from sox audio through the libcdio library, and a scripted library
// for the disc-id arithmetic and the error paths.
#include <gtest/gtest.h>

#include <filesystem>

#include "devices/cdaudio.h"
#include "foundation/error.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;
namespace fs = std::filesystem;

// Checks the audio-CD wrapper classes at two levels. The scripted tests pass a fake library by
// reference to the drive and ripper classes, so chunk codes and byte counts can be forced that no
// real image would give. The image tests build a disc whose bytes are known, open it with
// cCDRip::Create, read its table of contents and compare ripped sectors with the source audio.
// That Create call must come first, because the rippers there are given only sectors or a track
// entry, never a path. The helper tests check time text, shifts and raised codes on their own.
int ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.number();
  }
  // Zero stands for "nothing raised", so expecting 0 asserts success. Exceptions of types other
  // than Error are not caught here and fail the test.
  return 0;
}

// A library with a fixed table of contents and a scripted rip.
class ScriptedCdLibrary : public CdLibrary {
 public:
  std::vector<CdTocRecord> toc;  // tracks, then the lead-out
  std::vector<int32_t> ripCodes;  // codes of successive RipChunk calls
  int32_t chunkBytes = 4 * kCdSectorBytes;
  int32_t deliver = 4 * kCdSectorBytes;  // bytes each chunk claims to deliver
  int closes = 0;

  int32_t Init(const std::string&) override { return 0; }
  int32_t Version() override { return 1; }
  int32_t GetNumCDROM() override { return 1; }
  int32_t GetActiveCDROM() override { return 0; }
  void SetActiveCDROM(int32_t) override {}
  int32_t GetCDROMParameters(CdDriveParams& p) override {
    // The explicit length 10 keeps the embedded NUL and what follows it; the test expects Name()
    // to stop at the NUL and give "FAKE".
    p.Name = std::string("FAKE\0DRIVE", 10);
    return 0;
  }
  int32_t SetCDROMParameters(const CdDriveParams&) override { return 0; }
  int32_t ReadToc() override { return 0; }
  // The lead-out is not counted, yet it stays reachable through GetTocEntry at the index equal to
  // this count.
  int32_t GetNumTocEntries() override { return static_cast<int32_t>(toc.size()) - 1; }
  CdTocRecord GetTocEntry(int32_t i) override { return toc.at(static_cast<size_t>(i)); }
  bool IsUnitReady() override { return true; }
  bool IsAudioPlaying() override { return false; }
  void EjectCD(bool) override {}
  int32_t PlayTrack(int32_t) override { return 0; }
  int32_t PauseCD(bool) override { return 0; }
  int32_t StopPlayTrack() override { return 0; }
  int32_t OpenRipper(int32_t& bytes, int32_t, int32_t) override {
    bytes = chunkBytes;
    return 0;
  }
  int32_t RipChunk(uint8_t* buffer, int32_t& bytes, bool) override {
    // With the script used up, the code is 4, which ends a rip normally, so a read loop cannot run
    // forever.
    const int32_t code = ripCodes.empty() ? 4 : ripCodes.front();
    if (!ripCodes.empty()) ripCodes.erase(ripCodes.begin());
    bytes = deliver;
    // Only the bytes that fit are written, even when the claimed count is larger, so the fake
    // itself never overruns a buffer of chunkBytes.
    std::fill(buffer, buffer + std::min(deliver, chunkBytes), uint8_t{7});
    return code;
  }
  int32_t GetPercentCompleted() override { return 50; }
  int32_t GetNumberOfJitterErrors() override { return 3; }
  int32_t CloseRipper() override {
    ++closes;
    return 0;
  }
};

class CdScripted : public ::testing::Test {
 protected:
  ScriptedCdLibrary lib_;
};

TEST_F(CdScripted, OneTrackDiscIdAndTimes) {
  // One track of 22500 sectors: at 75 sectors a second that is 300 s, and at 2352 bytes a sector
  // 52920000 bytes.
  lib_.toc = {{0, 0, 1}, {22500, 0, 0xAA}};
  cCDRip rip(lib_);
  rip.Create("cdrip.ini");
  auto drive = rip.CDDrive(1);
  EXPECT_EQ(drive->Name(), "FAKE");
  auto toc = drive->TOC();
  ASSERT_EQ(toc->Count(), 1);
  const cTocEntry& e = toc->Entry(1);
  EXPECT_EQ(e.SizeBytes(), 52920000);
  EXPECT_EQ(e.FormattedStartTime(), "0:02.00");
  EXPECT_EQ(e.FormattedLength(), "5:00.00");
  // Times include the 150 sectors (2 s) before sector 0, hence a start of 0:02.00 and a total of
  // 302 s.
  EXPECT_EQ(toc->TotalLengthSeconds(), 302);
  // The start second 2 has digit sum 2, the playing time is 302 - 2 = 300 = 0x12C, and there is 1
  // track: 0x02012C01 = 33631233. The query prints it in hex without the leading zero.
  EXPECT_EQ(toc->CDDBId(), 33631233u);
  EXPECT_EQ(toc->CDDBQuery(), "cddb query 2012c01 1 150 302");
  // Entries count from 1, and the lead-out record cannot be fetched as a second track.
  EXPECT_EQ(ErrorNumberOf([&] { toc->Entry(2); }), 5);
}

TEST_F(CdScripted, ErrorsOfTheWrapperAndTheRipper) {
  lib_.toc = {{0, 0, 1}, {22500, 0, 0xAA}};
  // Create is never called on this object, so using it raises wrapper code 1 on top of the base
  // 29500.
  cCDRip never(lib_);
  EXPECT_EQ(ErrorNumberOf([&] { never.CDDriveCount(); }), 29501);

  cCDTrackRipper r(lib_);
  EXPECT_EQ(ErrorNumberOf([&] { r.CreateForSection(0, 0, 22650); }), 29503);  // end at the total length
  // An empty section is refused too: the end must lie beyond the start.
  EXPECT_EQ(ErrorNumberOf([&] { r.CreateForSection(0, 100, 100); }), 29503);
  r.CreateForSection(0, 0, 22649);
  EXPECT_EQ(r.EndSector(), 22649);

  // A failing chunk closes the rip and raises the ripper's code; the next Read delivers nothing.
  lib_.ripCodes = {0, 1};
  ASSERT_TRUE(r.OpenRipper());
  EXPECT_TRUE(r.Read());
  EXPECT_EQ(r.ReadBufferSize(), 4 * kCdSectorBytes);
  EXPECT_EQ(r.PercentComplete(), 50);
  try {
    r.Read();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 29501);
    EXPECT_EQ(e.description(), "CDRip Error");
    EXPECT_EQ(e.source(), "cCDTrackRipper.Read.velunor");
  }
  EXPECT_EQ(r.JitterErrorCount(), 3);
  EXPECT_FALSE(r.Read());
  EXPECT_EQ(r.ReadBufferSize(), 0);

  // A library that claims more bytes than the buffer holds is cut to the buffer.
  lib_.deliver = 1 << 20;
  // Code 4 marks the last chunk: its data is still delivered by a Read that returns true, and the
  // next Read returns false.
  lib_.ripCodes = {4};
  ASSERT_TRUE(r.OpenRipper());
  EXPECT_TRUE(r.Read());
  // The claim is 1048576 bytes, but the buffer holds 4 * 2352 = 9408.
  EXPECT_EQ(r.ReadBufferSize(), 4 * kCdSectorBytes);
  EXPECT_FALSE(r.Read());
}

TEST(CdHelpers, TimeTextShiftsAndRaisedTexts) {
  // The last field is not the raw frame number: frame 74 shows as 59, which agrees with 74 * 60 /
  // 75 = 59.2 cut to a whole number.
  EXPECT_EQ(FormatMSF(1, 2, 74), "1:02.59");
  EXPECT_EQ(FormatMSF(100, 0, 0), "100:00.00");
  const struct {
    uint32_t v;
    int32_t b;
    uint32_t left, right;
  } rows[] = {{0x80000001u, 0, 0x80000001u, 0x80000001u}, {1, 31, 0x80000000u, 0}, {0x40000000u, 1, 0x80000000u, 0x20000000u},
              {0xFFFFFFFFu, 32, 0, 0}, {0x80000000u, 31, 0, 1}, {5, -3, 5, 5}};
  for (const auto& r : rows) {
    EXPECT_EQ(ShiftLeftLong(r.v, r.b), r.left) << r.v << " " << r.b;
    EXPECT_EQ(ShiftRightLong(r.v, r.b), r.right) << r.v << " " << r.b;
  }
  EXPECT_EQ(ErrorNumberOf([] { RaiseCDRipError("x", 4, true); }), 0);
  EXPECT_EQ(ErrorNumberOf([] { RaiseCDRipError("x", 0, false); }), 0);
  EXPECT_EQ(ErrorNumberOf([] { RaiseCDRipError("x", -1, true); }), 29499);
  EXPECT_EQ(ErrorNumberOf([] { RaiseCDRipError("x", 7, false); }), 29507);
}

// Each code of the ripper and of its wrapper: whether it is raised, and the text it is raised with.
TEST(CdHelpers, RaisedCodesCarryTheirTexts) {
  // The ripper flag selects the meaning of a code: 4 is a normal end from the ripper but an error
  // from the wrapper. Codes without a text are still raised, with an empty description.
  const struct {
    int32_t code;
    bool ripper;
    bool raised;
    const char* text;
  } rows[] = {{0, true, false, ""},
              {4, true, false, ""},
              {1, true, true, "CDRip Error"},
              {2, true, true, "CDRip File Open Error"},
              {-1, true, true, "CDRip Jitter Error"},
              {3, true, true, ""},
              {0, false, false, ""},
              {1, false, true, "CDRip Not Initialised."},
              {2, false, true, "CD Buffer not open for reading."},
              {3, false, true, "Invalid sector specified"},
              {4, false, true, ""},
              {7, false, true, "Failed to create memory buffer to read CD to."},
              {-1, false, true, ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.code) + (r.ripper ? " ripper" : " wrapper"));
    try {
      RaiseCDRipError("Rip", r.code, r.ripper);
      // Reached only when nothing was raised, so together with the catch block each row is checked
      // either way.
      EXPECT_FALSE(r.raised);
    } catch (const Error& e) {
      EXPECT_TRUE(r.raised);
      EXPECT_EQ(e.number(), kCdRipErrorBase + r.code);
      EXPECT_EQ(e.description(), r.text);
      EXPECT_EQ(e.source(), "Rip.velunor");
    }
  }
}

// A two-track BIN/CUE: 2 s of sine and 1 s of noise, 16-bit stereo little-endian at 44,100 Hz.
class CdImage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::HaveTool("sox"));
    const std::string t1 = (dir_ / "t1.raw").string(), t2 = (dir_ / "t2.raw").string();
    for (const auto& [file, len, kind] : {std::tuple{t1, "2", "sine"}, std::tuple{t2, "1", "whitenoise"}}) {
      // Two seconds at 44100 * 4 bytes are 352800 bytes, exactly 150 sectors, and one second is
      // 75. Both tracks therefore end on a sector boundary, and INDEX 00:02:00 falls right where
      // the second file is appended.
      const auto r = testsupport::Run({"sox", "-n", "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-r", "44100",
                                       "-L", file, "synth", len, kind, "vol", "0.5"});
      ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    pcm1_ = testsupport::ReadBytes(t1);
    pcm2_ = testsupport::ReadBytes(t2);
    auto bin = pcm1_;
    bin.insert(bin.end(), pcm2_.begin(), pcm2_.end());
    testsupport::WriteBytes(dir_ / "disc.bin", bin);
    testsupport::WriteText(dir_ / "disc.cue",
                           "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                           "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
  }
  std::vector<uint8_t> Rip(const cTocEntry& e) {
    cCDTrackRipper r;
    r.CreateForTrack(e);
    std::vector<uint8_t> out;
    // ASSERT macros cannot be used in a function that returns a value; an empty result makes the
    // caller's comparison fail instead.
    if (!r.OpenRipper()) return out;
    while (r.Read())
      if (r.ReadBufferSize() > 0) out.insert(out.end(), r.ReadBufferPtr(), r.ReadBufferPtr() + r.ReadBufferSize());
    EXPECT_EQ(r.PercentComplete(), 100);
    EXPECT_EQ(r.ReadBufferSize(), 0);
    return out;
  }
  TempDir dir_;
  std::vector<uint8_t> pcm1_, pcm2_;
};

TEST_F(CdImage, TableOfContentsDiscIdAndRippedTracks) {
  cCDRip rip;
  rip.Create((dir_ / "disc.cue").string());
  EXPECT_EQ(rip.CDDriveCount(), 1);
  auto drive = rip.CDDrive(1);
  ASSERT_TRUE(drive->IsUnitReady());
  auto toc = drive->TOC();
  ASSERT_EQ(toc->Count(), 2);
  EXPECT_EQ(toc->Entry(1).StartSector(), 0);
  // The end sector is exclusive and equals the next track's start.
  EXPECT_EQ(toc->Entry(1).EndSector(), 150);
  EXPECT_EQ(toc->Entry(2).StartSector(), 150);
  EXPECT_EQ(toc->Entry(2).EndSector(), 225);
  EXPECT_EQ(toc->Entry(2).TrackNumber(), 2);
  EXPECT_EQ(toc->Entry(2).FormattedStartTime(), "0:04.00");
  EXPECT_EQ(toc->Entry(2).SizeBytes(), static_cast<int64_t>(pcm2_.size()));
  EXPECT_EQ(toc->TotalLengthSectors(), 375);
  // n = 2 + 4, t = 5 - 2, 2 tracks.
  EXPECT_EQ(toc->CDDBId(), 0x06000302u);
  EXPECT_EQ(toc->CDDBQuery(), "cddb query 6000302 2 150 300 5");

  EXPECT_EQ(Rip(toc->Entry(1)), pcm1_);
  EXPECT_EQ(Rip(toc->Entry(2)), pcm2_);

  cCDTrackRipper r;
  EXPECT_EQ(ErrorNumberOf([&] { r.CreateForSection(0, 0, 375); }), 29503);
  // The section crosses the track boundary at 150, so it must yield the last 10 sectors of the
  // first track followed by the first 10 of the second.
  r.CreateForSection(0, 140, 160);
  ASSERT_TRUE(r.OpenRipper());
  std::vector<uint8_t> part;
  while (r.Read()) part.insert(part.end(), r.ReadBufferPtr(), r.ReadBufferPtr() + r.ReadBufferSize());
  std::vector<uint8_t> want(pcm1_.end() - 10 * kCdSectorBytes, pcm1_.end());
  want.insert(want.end(), pcm2_.begin(), pcm2_.begin() + 10 * kCdSectorBytes);
  EXPECT_EQ(part, want);
}

TEST_F(CdImage, ProbeListsTheTableOfContents) {
  const auto r = testsupport::Probe({"cd-toc", (dir_ / "disc.cue").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"tracks\":2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"cddbId\":\"6000302\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"startTime\":\"0:04.00\""), std::string::npos) << r.out;
  const auto missing = testsupport::Probe({"cd-toc", (dir_ / "none.cue").string()});
  EXPECT_NE(missing.exitCode, 0);
}

}  // namespace
