#include "directory/preview_media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "directory/preview_writeback.h"
#include "platform/durnix_bind.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/names.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "roland/s700/s700_layout.h"
#include "support/test_support.h"

using namespace velunor;

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

ByteBuffer Ramp(int frames, int channels, int step = 100, int from = -15000) {
  ByteBuffer pcm(static_cast<size_t>(frames * channels * 2));
  for (int i = 0; i < frames * channels; ++i) PutIntLE(pcm, i * 2, (i * step) % 30000 + from);
  return pcm;
}

ByteBuffer BigEndian(ByteBuffer b) {
  SwapSampleBytes(b, 16);
  return b;
}

ByteBuffer Stereo(ByteBuffer l, ByteBuffer r) {
  InterleaveStereo(l, r, 0);
  return l;
}

void Put(ByteBuffer& img, int64_t at, const ByteBuffer& b) {
  if (static_cast<int64_t>(img.size()) < at + static_cast<int64_t>(b.size())) img.resize(static_cast<size_t>(at) + b.size());
  img.Write(at, b.span());
}

void PutText(ByteBuffer& img, int64_t at, const std::string& text, int step = 1) {
  for (size_t i = 0; i < text.size(); ++i) img[at + static_cast<int64_t>(i) * step] = static_cast<uint8_t>(text[i]);
}

void WriteBytes(const fs::path& p, const ByteBuffer& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

struct Expected {
  std::string request;
  ByteBuffer pcm;
  int32_t channels, rate, loopStart, loopEnd;
  std::string name;
};

void Check(const Expected& c) {
  SCOPED_TRACE(c.request);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const PreviewSound s = LoadPreview(asker, ParsePreviewRequest(c.request));
  EXPECT_EQ(s.pcm, c.pcm);
  EXPECT_EQ(s.channels, c.channels);
  EXPECT_EQ(s.rate, c.rate);
  EXPECT_EQ(s.loopStart, c.loopStart);
  EXPECT_EQ(s.loopEnd, c.loopEnd);
  EXPECT_EQ(s.name, c.name);
}

constexpr int N = 40;  // frames of every fixture sample

// An E3 sample (no bias) at block 2, offset 100: mono, unlooped.
ByteBuffer E3Disk(const ByteBuffer& pcm) {
  ByteBuffer img(2 * 512);
  ByteBuffer h(97);
  PutText(h, 1, "Kick");
  h[59] = 0x20;  // below 64: left only, end field at 29
  PutLE(h, 29, 96 + static_cast<int64_t>(pcm.size()));
  PutLE(h, 33, 1);  // the other end field is not the one read
  PutLE(h, 53, 32000);
  Put(img, 2 * 512 + 100, h);
  Put(img, 2 * 512 + 100 + 97, pcm);
  img.resize(img.size() + 512);
  return img;
}

// An EOS stereo object (bias 9, its chunk tag first) at block 1: both channels in one object, looped.
ByteBuffer EosDisk(const ByteBuffer& left, const ByteBuffer& right) {
  ByteBuffer img(512);
  ByteBuffer h(9 + 97);
  PutText(h, 0, "E3S1");
  PutText(h, 10, "Pad Stereo L");
  h[9 + 59] = 0x61;  // lower case: stereo in one object; bit 0: looped
  PutLE(h, 30, 92);                                  // left start: frame 0
  PutLE(h, 34, 92 + 2 * N + 4);                      // right start
  PutLE(h, 9 + 29, 92 + 2 * N);                      // the smaller end field gives the length
  PutLE(h, 9 + 33, 92 + 4 * N);
  PutLE(h, 46, 92 + 2 * (5 + 4));                    // loop start: frame 5
  PutLE(h, 54, 92 + 2 * (20 + 3));                   // loop end: frame 20
  PutLE(h, 9 + 53, 48000);
  Put(img, 512, h);
  Put(img, 512 + 9 + 97, left);
  Put(img, 512 + 9 + 97 + static_cast<int64_t>(left.size()), right);
  img.resize(img.size() + 512);
  return img;
}

// An Ensoniq wavesample at block 1: big-endian data after a 288-byte header, looped (mode 2).
ByteBuffer EnsoniqDisk(const ByteBuffer& pcm, int loopMode) {
  ByteBuffer img(512);
  ByteBuffer h(288);
  PutEnsoniqLength(h, 0, 288 + static_cast<int32_t>(pcm.size()));
  PutText(h, 10, "PIANO", 2);
  h[238] = static_cast<uint8_t>(loopMode);
  h[258] = 0, h[260] = 10;      // loop start 5
  h[266] = 0, h[268] = 61;      // loop end 30 (bit 0 dropped)
  h[272] = 1;                   // rate code 1: 44.1 kHz
  Put(img, 512, h);
  Put(img, 512 + 288, BigEndian(pcm));
  return img;
}

// A Kurzweil sample at block 1, header at offset 100, data 0x400 bytes into the object; channels - 1 at
// header + k + 14.
ByteBuffer KurzweilObject(const ByteBuffer& left, const ByteBuffer& right, int channels, int64_t period) {
  ByteBuffer img(512);
  ByteBuffer block(1024 + 4 * N + 8);
  PutBE(block, 4, 0x400);
  const int64_t h = 100, k = 8;
  PutBE(block, h + 8, k, 2);
  PutText(block, h + 10, "Snare1");
  block[h + k + 14] = static_cast<uint8_t>(channels - 1);
  block[h + k + 21] = 0;                  // looped
  PutBE(block, h + k + 28, 0);            // start word
  PutBE(block, h + k + 36, 10);           // loop start word
  PutBE(block, h + k + 40, N);            // end word
  PutBE(block, h + k + 48, period);
  PutBE(block, h + k + 60, N + 4);        // right channel start word
  Put(block, 0x400, BigEndian(left));
  Put(block, 0x400 + 2 * (N + 4), BigEndian(right));
  Put(img, 512, block);
  return img;
}

// A "Sound Disk" floppy: the sample record at block 30, its data in the unit at block 270.
ByteBuffer S7xFloppy(const ByteBuffer& pcm) {
  ByteBuffer img(300 * 512);
  PutText(img, 33, "Sound Disk");
  const int64_t r = 30 * 512;
  PutText(img, r, "Strings A");
  PutLE(img, r + 21, 4, 3);   // loop start
  PutLE(img, r + 25, N, 3);   // loop end, also the length in frames
  img[r + 36] = 0;            // forward loop
  img[r + 40] = 1;            // unit 1: block 252 + 18
  img[r + 41] = 0;
  img[r + 44] = 2;
  Put(img, 270 * 512, pcm);
  return img;
}

}  // namespace

// Every media source gives the PCM, channels, rate, loop and name stored for it.
TEST(PreviewMediaLoaders, SamplesOfEveryMedium) {
  testsupport::ScopedHome home;  // the settings go to a data folder of its own
  TempDir dir;
  SaveOption("RolandFilter", "0");  // the Roland data as stored
  const ByteBuffer left = Ramp(N, 1), right = Ramp(N, 1, 37, -900);
  auto file = [&](const std::string& name, const ByteBuffer& b) {
    WriteBytes(dir / name, b);
    return (dir / name).string();
  };
  const std::string e3 = file("e3.img", E3Disk(left));
  const std::string eos = file("eos.img", EosDisk(left, right));
  const std::string ens = file("ensoniq.img", EnsoniqDisk(left, 2));
  const std::string ensOneShot = file("ensoniq1.img", EnsoniqDisk(left, 1));
  const std::string krz = file("krz.img", KurzweilObject(left, right, 1, 20000));
  const std::string krz2 = file("krz2.img", KurzweilObject(left, right, 2, 20000));
  const std::string s7x = file("s7x.img", S7xFloppy(left));

  // Motif voice wave at byte 64: stereo, both halves big-endian.
  ByteBuffer motif(64 + 80);
  PutBE(motif, 64, static_cast<int64_t>(left.size()));
  motif[64 + 75] = 1;
  Put(motif, 64 + 80, BigEndian(left));
  Put(motif, 64 + 80 + static_cast<int64_t>(left.size()) + 80, BigEndian(right));
  const std::string mot = file("voice.w7", motif);
  // MV-8000 sample at byte 0: an 80-byte head, the data from byte 58.
  ByteBuffer mv(80);
  PutBE(mv, 50, static_cast<int64_t>(left.size()));
  Put(mv, 58, BigEndian(left));
  const std::string mvf = file("mv.mv0", mv);
  // Emax bank: 8-bit data at 28 672 + 2 × the start word.
  ByteBuffer emax(2048);
  PutLE(emax, 4, 8), PutLE(emax, 8, 8 + N / 2);
  ByteBuffer bytes(N);
  ByteBuffer expected8(2 * N);
  for (int i = 0; i < N; ++i) {
    bytes[i] = static_cast<uint8_t>(i * 5 - 100);
    PutIntLE(expected8, 2 * i, static_cast<int8_t>(bytes[i]) * 256);
  }
  Put(emax, 28672 + 16, bytes);
  const std::string emx = file("bank.emx", emax);
  // Unity DS-1 entry: name length 5 (rounded to 6), rate as a double, the frame count, data at n + 78.
  ByteBuffer unity(6 + 78);
  PutBE(unity, 4, 5);
  PutDoubleBE(unity, 6 + 8, 22050.0);
  PutBE(unity, 6 + 36, N);
  Put(unity, 6 + 78, BigEndian(left));
  const std::string uni = file("bank.uds", unity);

  const int32_t rolandRate = roland::GetRolandSampleRate(2);
  const Expected cases[] = {
      {e3 + "|40|2|100", left, 1, 32000, 0, 0, "Kick (Emu E3 Sample)"},
      {eos + "|44|1|0", Stereo(left, right), 2, 48000, 5, 20, "Pad Stereo L (Emu Stereo Sample)"},
      {ens + "|30|1|0", left, 1, 44100, 5, 30, "PIANO (Ensoniq Sample)"},
      {ensOneShot + "|30|1|0", left, 1, 44100, 0, 0, "PIANO (Ensoniq Sample)"},
      {krz + "|212|1|100", left, 1, 49999, 10, N, "Snare1"},
      {krz2 + "|212|1|100", Stereo(left, right), 2, 49999, 10, N, "Snare1 (Kurzweil Stereo Sample)"},
      {s7x + "|64|30|0", left, 1, rolandRate, 4, N, "Strings A (Roland Sample)"},
      {mot + "|279|64|0", Stereo(left, right), 2, 44100, 0, 0, "voice.w7"},
      {mvf + "|346|0|0", left, 1, 44100, 0, 0, "mv.mv0"},
      {emx + "|306|0|0", expected8, 1, 44100, 0, 0, "bank.emx"},
      {uni + "|275|0|0", left, 1, 22050, 0, 0, "bank.uds"},
  };
  for (const Expected& c : cases) Check(c);

  // A Kurzweil pair of two mono objects: the right one named by the request.
  ByteBuffer pair = KurzweilObject(left, right, 1, 20000);
  const ByteBuffer second = KurzweilObject(right, left, 1, 20000);
  Put(pair, 4 * 512, second.Slice(512, static_cast<int64_t>(second.size()) - 512));
  Check({file("pair.img", pair) + "|212|1|100|4|100", Stereo(left, right), 2, 49999, 10, N,
         "Snare1 (Kurzweil Stereo Sample)"});
  SaveOption("RolandFilter", "1");
}

// Fields that point outside the medium or make no sense end the preview with an error.
TEST(PreviewMediaLoaders, HostileFieldsAreErrors) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  TempDir dir;
  const ByteBuffer pcm = Ramp(N, 1);
  auto file = [&](const std::string& name, const ByteBuffer& b) {
    WriteBytes(dir / name, b);
    return (dir / name).string();
  };
  ByteBuffer e3 = E3Disk(pcm);
  PutLE(e3, 2 * 512 + 100 + 29, 0x7FFFFFF0);  // a length far past the image
  ByteBuffer shortEnsoniq = EnsoniqDisk(pcm, 0);
  PutEnsoniqLength(shortEnsoniq, 512, 100);   // shorter than its own header
  ByteBuffer badRate = EnsoniqDisk(pcm, 0);
  badRate[512 + 272] = 200;                   // no such rate code
  const std::string requests[] = {
      file("e3.img", e3) + "|40|2|100",
      file("ens.img", shortEnsoniq) + "|30|1|0",
      file("rate.img", badRate) + "|30|1|0",
      file("krz0.img", KurzweilObject(pcm, pcm, 1, 0)) + "|212|1|100",     // no rate
      file("krz3.img", KurzweilObject(pcm, pcm, 3, 20000)) + "|212|1|100", // three channels
      file("kompakt.nkx", pcm) + "|334|4|0",                                // no room for the length field
  };
  for (const std::string& r : requests) {
    SCOPED_TRACE(r);
    EXPECT_THROW(LoadPreview(asker, ParsePreviewRequest(r)), Error);
  }
}

// An MPC sample of a layout without sample data previews as nothing, not as garbage.
TEST(PreviewMediaLoaders, MpcLayouts) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  TempDir dir;
  ByteBuffer block(512);
  PutText(block, 2, "Snare");
  PutLE(block, 30, N);
  block[1] = 2;  // data 38 bytes in
  const ByteBuffer pcm = Ramp(N, 1);
  Put(block, 38, pcm);
  block.resize(1024);
  WriteBytes(dir / "mpc.img", block);
  // The MPC loader serves disks: a virtual-drive path over the image.
  const std::string dev = "{" + (dir / "mpc.img").string() + "}";
  PreviewSound s;
  PreviewRequest rq = ParsePreviewRequest(dev + "|8|0|0");
  ASSERT_TRUE(LoadMediaPreview(asker, rq, s));
  EXPECT_EQ(s.pcm, pcm);
  EXPECT_EQ(s.name, "Snare");
  block[1] = 3;
  WriteBytes(dir / "mpc.img", block);
  ASSERT_TRUE(LoadMediaPreview(asker, rq, s));
  EXPECT_TRUE(s.pcm.empty());
}

// An Akai sample edited outside goes back into its place: loop, frame count, data and the directory entry's
// size; a longer edit is refused and leaves the disk as it was.
TEST(PreviewWriteBack, AkaiSampleFitsItsPlaceOrIsRefused) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  TempDir dir;
  ByteBuffer disk(60 * 512);
  for (size_t i = 0; i < disk.size(); ++i) disk[static_cast<int64_t>(i)] = static_cast<uint8_t>(i * 7);
  const int64_t at = 32 * 512;
  for (int i = 0; i < 192; ++i) disk[at + i] = 0;
  PutLE(disk, at + 26, 100);  // 192 + 200 bytes: one block held
  Put(disk, at + 192, Ramp(100, 1));
  const int64_t entry = 2 * 512 + 24 * 3;
  PutLE(disk, entry + 20, 2, 2);  // start 2 × 16 = block 32
  const fs::path img = dir / "akai.img";
  WriteBytes(img, disk);

  auto edited = [&](int frames) {
    PreviewSound s;
    s.pcm = Ramp(frames, 1, 11);
    s.rate = 44100;
    s.loopStart = 10;
    s.loopEnd = 50;
    const fs::path wav = dir / ("edit" + std::to_string(frames) + ".wav");
    WriteBytes(wav, BuildPreviewImage(s));
    return wav.string();
  };
  const PreviewRequest rq = ParsePreviewRequest(img.string() + "|33|32|0");
  const AkaiSampleDirectory where{2, 1000};

  EXPECT_THROW(WriteBackAkaiSample(asker, rq, edited(300), where), Error);
  ByteBuffer now;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), img.string(), now), 0);
  EXPECT_EQ(now, disk);

  WriteBackAkaiSample(asker, rq, edited(80), where);
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), img.string(), now), 0);
  EXPECT_EQ(GetDWordLE(now, at + 26), 80u);
  EXPECT_EQ(now[at + 16], 1);
  EXPECT_EQ(now[at + 19], 0);
  EXPECT_EQ(GetDWordLE(now, at + 38), 50u);
  EXPECT_EQ(GetDWordLE(now, at + 44), 40u);
  EXPECT_EQ(now.Slice(at + 192, 160), Ramp(80, 1, 11));
  EXPECT_EQ(now.Slice(at + 352, 512 - 352), disk.Slice(at + 352, 512 - 352));  // the rest of the block
  EXPECT_EQ(now.Slice(at + 512, 28 * 512 - 512), disk.Slice(at + 512, 28 * 512 - 512));
  EXPECT_EQ(GetLE(now, entry + 17, 3) & 0xFFFFFF, 192 + 160);
  EXPECT_EQ(now.Slice(0, entry + 17), disk.Slice(0, entry + 17));
  // The edited sample, read back through the preview, is what the editor left.
  const PreviewSound back = LoadPreview(asker, rq);
  EXPECT_EQ(back.pcm, Ramp(80, 1, 11));
  EXPECT_EQ(back.loopStart, 10);
  EXPECT_EQ(back.loopEnd, 50);
}

// A compressed Giga wave previews as its decoded frames with the rate and loop of its chunks.
TEST(PreviewMediaLoaders, CompressedGigaWave) {
  durnix::SetDurnixLibrary(testsupport::BinDir() / "libdurnix.so");
  TempDir dir;
  // One mono block of 4 frames, delta-coded (mode 1, 0).
  const std::vector<int16_t> pcm = {100, 110, 125, 130};
  ByteBuffer block{1, 0};
  auto v = static_cast<int16_t>(2 * pcm[0] - pcm[1]), u = static_cast<int16_t>(pcm[0] - pcm[1]);
  block.append(ByteBuffer{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(u & 0xFF),
                          static_cast<uint8_t>(u >> 8)});
  for (int16_t s : pcm) {
    const auto u2 = static_cast<int16_t>(v - s);
    block.push_back(static_cast<uint8_t>(static_cast<int8_t>(u - u2)));
    v = s;
    u = u2;
  }
  auto chunk = [](ByteBuffer& out, const std::string& tag, const ByteBuffer& body) {
    out.append(ByteBuffer::FromString(tag));
    ByteBuffer n(4);
    PutLE(n, 0, static_cast<int64_t>(body.size()));
    out.append(n);
    out.append(body);
    if (body.size() & 1) out.push_back(0);
  };
  ByteBuffer fmt(16);
  PutLE(fmt, 0, 1, 2), PutLE(fmt, 2, 1, 2), PutLE(fmt, 4, 22050), PutLE(fmt, 8, 44100), PutLE(fmt, 12, 2, 2),
      PutLE(fmt, 14, 16, 2);
  ByteBuffer smpl(60);
  PutLE(smpl, 28, 1), PutLE(smpl, 44, 1), PutLE(smpl, 48, 3);
  ByteBuffer ewav(16);
  PutLE(ewav, 8, 2048), PutLE(ewav, 12, 1);
  ByteBuffer inner = ByteBuffer::FromString("wave");
  chunk(inner, "fmt ", fmt);
  chunk(inner, "data", block);
  chunk(inner, "smpl", smpl);
  chunk(inner, "ewav", ewav);
  ByteBuffer file(20);
  chunk(file, "LIST", inner);
  WriteBytes(dir / "bank.gig", file);
  ByteBuffer expected(8);
  for (size_t i = 0; i < pcm.size(); ++i) PutIntLE(expected, static_cast<int64_t>(2 * i), pcm[i]);
  Check({(dir / "bank.gig").string() + "|202|20|0", expected, 1, 22050, 1, 3, "bank.gig"});
  durnix::SetDurnixLibrary({});
}

// Without the REX library a ReCycle file says so instead of previewing nothing.
TEST(PreviewMediaLoaders, RecycleWithoutTheRexLibraryIsAClearError) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  durnix::SetDurnixLibrary(testsupport::BinDir() / "libdurnix.so");
  ::setenv("VELUNOR_REX_LIBRARY", "/nonexistent/rex.so", 1);
  TempDir dir;
  WriteBytes(dir / "loop.rx2", ByteBuffer::FromString("FORM....REX2"));
  for (const std::string suffix : {"|234|0|0", "|228|0|0", "|254|0|0"}) {
    SCOPED_TRACE(suffix);
    try {
      LoadPreview(asker, ParsePreviewRequest((dir / "loop.rx2").string() + suffix));
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("no REX library is installed"), std::string::npos) << e.what();
    }
  }
  ::unsetenv("VELUNOR_REX_LIBRARY");
  durnix::SetDurnixLibrary({});
}

// WAV and AIFF files stored on foreign media preview from their block; other files there are refused.
TEST(PreviewMediaLoaders, FilesOnForeignMedia) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  TempDir dir;
  PreviewSound src;
  src.pcm = Ramp(N, 2);
  src.channels = 2;
  src.rate = 32000;
  const ByteBuffer wav = BuildPreviewImage(src);
  WriteBytes(dir / "s.wav", wav);
  ASSERT_EQ(std::system(("sox '" + (dir / "s.wav").string() + "' '" + (dir / "s.aif").string() + "'").c_str()), 0);
  ByteBuffer aif;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), (dir / "s.aif").string(), aif), 0);
  ByteBuffer disk(3 * 512);
  Put(disk, 3 * 512, wav);
  Put(disk, 10 * 512, aif);
  disk.resize(disk.size() + 512);
  Put(disk, 20 * 512, ByteBuffer::FromString("Sound Designer II"));
  disk.resize(disk.size() + 512);
  WriteBytes(dir / "mac.img", disk);
  const std::string img = (dir / "mac.img").string();
  Check({img + "|15|3|0", src.pcm, 2, 32000, 0, 0, "mac.img"});
  Check({img + "|29|10|0", src.pcm, 2, 32000, 0, 0, "mac.img"});
  EXPECT_THROW(LoadPreview(asker, ParsePreviewRequest(img + "|15|20|0")), Error);
}

// The bank files whose samples sit at byte offsets, and the disk kinds read by block.
TEST(PreviewMediaLoaders, BankFilesAndBlockKinds) {
  TempDir dir;
  const ByteBuffer left = Ramp(N, 1), right = Ramp(N, 1, 37, -900);
  auto file = [&](const std::string& name, const ByteBuffer& b) {
    WriteBytes(dir / name, b);
    return (dir / name).string();
  };
  // SampleTank: the second sample header (at 336) of an information file; its data after the first
  // sample's 100 bytes in the wave file beside it.
  ByteBuffer sti(368);
  PutText(sti, 0, "I1TS");
  sti[5] = 1;
  PutLE(sti, 136, 2);
  PutLE(sti, 304 + 12, 100);
  PutLE(sti, 336 + 4, 1), PutLE(sti, 336 + 8, 32000), PutLE(sti, 336 + 12, static_cast<int64_t>(left.size()));
  PutLE(sti, 336 + 16, 30), PutLE(sti, 336 + 20, 5);
  const std::string tank = file("kit.sti", sti);
  ByteBuffer stw(100);
  stw.append(left);
  file("kit.stw", stw);
  // Synclavier sound at block 1: the length in blocks and bytes, the data three blocks in.
  ByteBuffer syn(512 + 3 * 512);
  PutBE(syn, 512 + 8, static_cast<int64_t>(left.size()), 2);
  syn.append(BigEndian(left));
  // Kind 16 at block 1: the length in kilobytes, the rate, the data from the next block.
  const ByteBuffer k = Ramp(512, 1, 3);
  ByteBuffer sixteen(1024);
  PutBE(sixteen, 512 + 24, 1);
  PutBE(sixteen, 512 + 40, 22050, 2);
  sixteen.append(BigEndian(k));
  // UVI: frames, channels and bits in its 212-byte head, then the two channels one after the other.
  ByteBuffer uvi(212);
  PutBE(uvi, 144, N), PutBE(uvi, 116, 2), PutBE(uvi, 120, 16);
  uvi.append(BigEndian(left));
  uvi.append(BigEndian(right));
  // Emulator X bank, mono: the length at 190, the name in every other byte from 34.
  ByteBuffer ex(292);
  ex[224] = 1;
  PutLE(ex, 190, 182 + static_cast<int64_t>(left.size()));
  PutText(ex, 34, "Flute", 2);
  ex.append(left);

  const Expected cases[] = {
      {tank + "|256|" + std::to_string((1 << 16) | 336) + "|0", left, 1, 32000, 5, 30, "kit.sti"},
      {file("syn.img", syn) + "|9|1|0", left, 1, 44100, 0, 0, "syn.img"},
      {file("k16.img", sixteen) + "|16|1|0", k, 1, 22050, 0, 0, "k16.img"},
      {file("bank.ufs", uvi) + "|291|0|0", Stereo(left, right), 2, 44100, 0, 0, "bank.ufs"},
      {file("bank.exb", ex) + "|303|0|0", left, 1, 44100, 0, 0, "Flute"},
  };
  for (const Expected& c : cases) Check(c);
}

namespace {

// The coded words the fixture put behind a WaveFrame signal's 128-byte head (make_media.py, waveframe_words).
std::vector<int16_t> WaveFrameDecoded(size_t n, int seed) {
  std::vector<int16_t> v;
  for (size_t i = 0; i < n; ++i) v.push_back(durnix::GetWaveFrameSample(static_cast<int32_t>((i * 2654 + seed * 977) & 0xFFFF)));
  return v;
}

// A WaveFrame disk's signals, at the blocks its listing gives: a mono one, a two-channel one interleaved from
// the two records named alike, and one too short to hold samples.
TEST(PreviewMediaLoaders, WaveFrameSignals) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  TempDir dir;
  const fs::path img = dir / "wf.img";
  const auto made = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_media.py").string(),
                                      "waveframe-audio", img.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto list = testsupport::Probe({"list", img.string(), "--detail"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const std::string device = "{" + img.string() + "}";
  // The listing places the signals at their records' blocks: Choir A at 4616, Choir B at 4632, Lone at 4736.
  for (const char* row : {"\\Choir A\t358", "\\Choir B\t358", "\\Lone\t358"})
    EXPECT_NE(list.out.find(row), std::string::npos) << row << "\n" << list.out;
  EXPECT_NE(list.out.find("4616"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("4632"), std::string::npos) << list.out;
  const PreviewSound mono = LoadPreview(asker, ParsePreviewRequest(device + "|352|4632|0"));
  EXPECT_EQ(mono.name, "Choir B");
  EXPECT_EQ(mono.channels, 1);
  EXPECT_EQ(mono.rate, 44100);
  const std::vector<int16_t> b = WaveFrameDecoded((2000 - 128) / 2, 3);
  ASSERT_EQ(mono.pcm.size(), 2 * b.size());
  for (size_t i = 0; i < b.size(); ++i) ASSERT_EQ(static_cast<int16_t>(GetWordLE(mono.pcm, 2 * i)), b[i]) << i;

  const PreviewSound pair = LoadPreview(asker, ParsePreviewRequest(device + "|352|4616|0"));
  EXPECT_EQ(pair.name, "Choir A");
  EXPECT_EQ(pair.channels, 2);
  const std::vector<int16_t> left = WaveFrameDecoded((48000 - 128) / 2, 1), right = WaveFrameDecoded((48000 - 128) / 2, 2);
  ASSERT_EQ(pair.pcm.size(), 4 * left.size());
  for (size_t i = 0; i < left.size(); i += 97) {
    ASSERT_EQ(static_cast<int16_t>(GetWordLE(pair.pcm, 4 * i)), left[i]) << i;
    ASSERT_EQ(static_cast<int16_t>(GetWordLE(pair.pcm, 4 * i + 2)), right[i]) << i;
  }
  EXPECT_THROW(LoadPreview(asker, ParsePreviewRequest(device + "|352|4736|0")), Error);  // "Lone": 77 bytes
}

}  // namespace

namespace {

// A Sound Designer II file on an HFS disk (made with hfsutils): the file whose data fork begins at the
// item's block plays its big-endian words; a block where no such file begins is an error.
TEST(PreviewMediaLoaders, SoundDesignerFileOnAnHfsDisk) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  TempDir dir;
  std::vector<uint8_t> raw;
  std::vector<int16_t> words;
  for (int i = 0; i < 3000; ++i) {
    const int16_t v = static_cast<int16_t>((i * 37) % 2000 - 1000);
    words.push_back(v);
    raw.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    raw.push_back(static_cast<uint8_t>(v & 0xFF));
  }
  WriteBytes(dir / "tone.raw", ByteBuffer(raw));
  const fs::path img = dir / "mac.img";
  const auto made = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_mac_disk.py").string(), img.string(),
                                      "SOUNDS", "800", ":Audio:", ":Audio:Tone=" + (dir / "tone.raw").string() + ",Sd2f"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // Where hfsutils put the data: found in the image by its bytes, at a block boundary.
  const std::vector<uint8_t> disk = testsupport::ReadBytes(img);
  const auto at = std::search(disk.begin(), disk.end(), raw.begin(), raw.end());
  ASSERT_NE(at, disk.end());
  const int64_t offset = at - disk.begin();
  ASSERT_EQ(offset % 512, 0);
  for (const std::string& device : {img.string(), "{" + img.string() + "}"}) {
    SCOPED_TRACE(device);
    const PreviewSound s = LoadPreview(asker, ParsePreviewRequest(device + "|29|" + std::to_string(offset / 512) + "|0"));
    EXPECT_EQ(s.name, "Tone");
    EXPECT_EQ(s.channels, 1);
    ASSERT_EQ(s.pcm.size(), 2 * words.size());
    for (size_t i = 0; i < words.size(); ++i) ASSERT_EQ(static_cast<int16_t>(GetWordLE(s.pcm, 2 * i)), words[i]) << i;
  }
  EXPECT_THROW(LoadPreview(asker, ParsePreviewRequest(img.string() + "|29|" + std::to_string(offset / 512 + 1) + "|0")), Error);
}

}  // namespace
