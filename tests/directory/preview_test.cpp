#include "directory/preview.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "foundation/error.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

ByteBuffer Ramp(int frames, int channels, int step = 100) {
  ByteBuffer pcm(static_cast<size_t>(frames * channels * 2));
  for (int i = 0; i < frames * channels; ++i) PutIntLE(pcm, i * 2, (i * step) % 30000 - 15000);
  return pcm;
}

void WriteBytes(const fs::path& p, const ByteBuffer& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// 192-byte Akai sample header: rate code, loop count and mode, the frame count, loop end and loop length.
ByteBuffer AkaiSample(const ByteBuffer& pcm, int rateCode, int loopEnd, int loopLength) {
  ByteBuffer h(192);
  h[1] = static_cast<uint8_t>(rateCode);
  for (int i = 0; i < 12; ++i) h[3 + i] = 11;  // name characters
  h[16] = loopEnd ? 1 : 0;
  h[19] = 0;
  PutLE(h, 26, static_cast<int64_t>(pcm.size() / 2));
  PutLE(h, 38, loopEnd);
  PutLE(h, 44, loopLength);
  h.append(pcm);
  return h;
}

void Chunk(ByteBuffer& out, const std::string& tag, const ByteBuffer& body) {
  out.append(ByteBuffer::FromString(tag));
  ByteBuffer n(4);
  PutLE(n, 0, static_cast<int64_t>(body.size()));
  out.append(n);
  out.append(body);
}

ByteBuffer List(const std::string& type, const ByteBuffer& inner) {
  ByteBuffer body = ByteBuffer::FromString(type);
  body.append(inner);
  ByteBuffer out;
  Chunk(out, "LIST", body);
  return out;
}

// A SoundFont bank with two samples (the second a 16 000 Hz sample at sample-data frame 10) and one
// instrument zone that loops the second one (startloop 14, endloop 30, startloop offset +1).
ByteBuffer SoundFontBank(const ByteBuffer& smpl, size_t* shdrPos) {
  ByteBuffer shdr;
  auto rec = [&](const std::string& name, int start, int end, int ls, int le, int rate) {
    ByteBuffer r(46);
    r.Write(0, ByteBuffer::FromString(name).span());
    PutLE(r, 20, start);
    PutLE(r, 24, end);
    PutLE(r, 28, ls);
    PutLE(r, 32, le);
    PutLE(r, 36, rate);
    shdr.append(r);
  };
  rec("first", 0, 10, 0, 0, 44100);
  rec("second", 10, 40, 14, 30, 16000);
  rec("EOS", 0, 0, 0, 0, 0);
  ByteBuffer ibag(12);  // zone 0: gens 0..3, terminal bag
  PutLE(ibag, 0, 0, 2);
  PutLE(ibag, 4, 3, 2);
  ByteBuffer igen(16);
  PutLE(igen, 0, 54, 2); PutLE(igen, 2, 1, 2);   // sampleModes: loop
  PutLE(igen, 4, 2, 2);  PutLE(igen, 6, 1, 2);   // startloopAddrsOffset +1
  PutLE(igen, 8, 53, 2); PutLE(igen, 10, 1, 2);  // sampleID 1
  ByteBuffer sdta;
  Chunk(sdta, "smpl", smpl);
  ByteBuffer pdta;
  Chunk(pdta, "ibag", ibag);
  Chunk(pdta, "igen", igen);
  Chunk(pdta, "shdr", shdr);
  ByteBuffer inner = ByteBuffer::FromString("sfbk");
  inner.append(List("sdta", sdta));
  inner.append(List("pdta", pdta));
  ByteBuffer out;
  Chunk(out, "RIFF", inner);
  const std::string text = out.ToString();
  *shdrPos = text.find("second");  // the second record
  return out;
}

}  // namespace

TEST(PreviewRequest, FieldsAndDefaults) {
  struct Case { const char* text; bool plain; int type; double loc; int64_t off; double rloc; int64_t roff; };
  const Case cases[] = {
      {"/x/a.wav", true, 0, 0, 0, -1, -1},
      {"/img|207|1024|5", false, 207, 1024, 5, -1, -1},
      {"/img|33|12.5|0|40|7", false, 33, 12.5, 0, 40, 7},
      {"/img|33abc|x|9z", false, 33, 0, 9, -1, -1},
  };
  for (const auto& c : cases) {
    const PreviewRequest r = ParsePreviewRequest(c.text);
    EXPECT_EQ(r.plainWav, c.plain) << c.text;
    EXPECT_EQ(r.type, c.type) << c.text;
    EXPECT_DOUBLE_EQ(r.location, c.loc) << c.text;
    EXPECT_EQ(r.offset, c.off) << c.text;
    EXPECT_DOUBLE_EQ(r.rightLocation, c.rloc) << c.text;
    EXPECT_EQ(r.rightOffset, c.roff) << c.text;
  }
}

// Each source kind gives the PCM, rate and loop it holds.
TEST(PreviewLoaders, EverySourceKind) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  TempDir dir;
  const ByteBuffer mono = Ramp(64, 1);

  // WAV at its own rate, with a loop.
  PreviewSound wavSrc;
  wavSrc.pcm = mono;
  wavSrc.rate = 22050;
  wavSrc.loopStart = 8;
  wavSrc.loopEnd = 40;
  const fs::path wav = dir / "loop.wav";
  WriteBytes(wav, BuildPreviewImage(wavSrc));

  // AIFF made from it by sox (big-endian data in the file).
  const fs::path aif = dir / "loop.aif";
  ASSERT_EQ(std::system(("sox '" + wav.string() + "' '" + aif.string() + "'").c_str()), 0);

  // Akai image file: a sample at byte 1000; the same at block 3 of a disk image.
  ByteBuffer akaiFile(1000);
  akaiFile.append(AkaiSample(mono, 1, 50, 20));
  const fs::path akai = dir / "s3000.img";
  WriteBytes(akai, akaiFile);
  ByteBuffer disk(3 * 512);
  disk.append(AkaiSample(mono, 0, 0, 0));
  disk.resize(disk.size() + 512);
  const fs::path akaiDisk = dir / "disk.img";
  WriteBytes(akaiDisk, disk);

  // SoundFont.
  const ByteBuffer sfData = Ramp(48, 1, 7);
  size_t shdrPos = 0;
  const fs::path sf2 = dir / "bank.sf2";
  WriteBytes(sf2, SoundFontBank(sfData, &shdrPos));

  // Giga wave: a LIST "wave" at byte 20 of the bank.
  ByteBuffer wave = BuildPreviewImage(wavSrc);
  ByteBuffer gig(20);
  ByteBuffer inner = ByteBuffer::FromString("wave");
  inner.append(wave.Slice(12, static_cast<int64_t>(wave.size()) - 12));
  Chunk(gig, "LIST", inner);
  const fs::path gigFile = dir / "bank.gig";
  WriteBytes(gigFile, gig);

  struct Case {
    std::string request;
    ByteBuffer pcm;
    int32_t channels, rate, loopStart, loopEnd;
    std::string file;
  };
  ByteBuffer stereo = mono, right = mono;
  InterleaveStereo(stereo, right, 0);
  const Case cases[] = {
      {wav.string(), mono, 1, 22050, 8, 40, wav.string()},
      {wav.string() + "|198|0|0", mono, 1, 22050, 8, 40, wav.string()},
      {aif.string() + "|199|0|0", mono, 1, 22050, 0, 0, ""},  // sox writes no loop into AIFF
      {akai.string() + "|207|1000|0", mono, 1, 44100, 30, 50, ""},
      {akai.string() + "|207|1000|0|1000|0", stereo, 2, 44100, 30, 50, ""},
      {akaiDisk.string() + "|33|3|0", mono, 1, 22050, 0, 0, ""},
      {sf2.string() + "|206|" + std::to_string(shdrPos) + "|0", sfData.Slice(20, 60), 1, 16000, 5, 20, ""},
      {gigFile.string() + "|202|20|0", mono, 1, 22050, 8, 40, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const PreviewSound s = LoadPreview(asker, ParsePreviewRequest(c.request));
    EXPECT_EQ(s.pcm, c.pcm);
    EXPECT_EQ(s.channels, c.channels);
    EXPECT_EQ(s.rate, c.rate);
    EXPECT_EQ(s.loopStart, c.loopStart);
    EXPECT_EQ(s.loopEnd, c.loopEnd);
    EXPECT_EQ(s.file, c.file);
  }
}

// Fields that point outside the file end the preview with an error, never a read past the end.
TEST(PreviewLoaders, HostileFieldsAreErrors) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  TempDir dir;
  ByteBuffer akai = AkaiSample(Ramp(16, 1), 0, 0, 0);
  PutLE(akai, 26, 0x7FFFFFFF);
  WriteBytes(dir / "bad.img", akai);
  size_t shdrPos = 0;
  WriteBytes(dir / "bank.sf2", SoundFontBank(Ramp(48, 1), &shdrPos));
  WriteBytes(dir / "junk.bin", ByteBuffer(100));
  const std::string cases[] = {
      (dir / "bad.img").string() + "|207|0|0",
      (dir / "bad.img").string() + "|33|0|0",
      (dir / "bank.sf2").string() + "|206|" + std::to_string(shdrPos + 3) + "|0",  // not on a record
      (dir / "bank.sf2").string() + "|206|99999|0",
      (dir / "junk.bin").string() + "|202|40|0",
      (dir / "junk.bin").string() + "|9999|0|0",
      (dir / "missing.wav").string(),
  };
  for (const auto& c : cases) EXPECT_THROW(LoadPreview(asker, ParsePreviewRequest(c)), Error) << c;
}

// The preview image declares the sample's own rate (a 22 050 Hz sample must not play at 44 100 Hz) and is
// read by an outside reader with that rate, channel count and length.
TEST(PreviewImage, DeclaresTheSampleRate) {
  TempDir dir;
  PreviewSound s;
  s.pcm = Ramp(1000, 2);
  s.channels = 2;
  s.rate = 22050;
  s.loopStart = 100;
  s.loopEnd = 900;
  const ByteBuffer img = BuildPreviewImage(s);
  const PreviewSound back = ReadPreviewImage(img);
  EXPECT_EQ(back.pcm, s.pcm);
  EXPECT_EQ(back.rate, 22050);
  EXPECT_EQ(back.loopStart, 100);
  EXPECT_EQ(back.loopEnd, 900);
  WriteBytes(dir / "p.wav", img);
  std::string out;
  for (const char* flag : {"-r", "-c", "-s"}) {
    const std::string cmd = std::string("soxi ") + flag + " '" + (dir / "p.wav").string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    char buf[128] = {};
    while (fgets(buf, sizeof buf, pipe.get())) out += buf;
  }
  EXPECT_EQ(out, "22050\n2\n1000\n");
}
