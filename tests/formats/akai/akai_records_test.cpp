// Akai object records: coded values, keygroup links, record conversions, the system-exclusive form and
// samples made from E-mu EOS sample headers.
#include "formats/akai/akai_records.h"

#include <gtest/gtest.h>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_templates.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/templates.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;

namespace {

// Builds a 192-byte sample header with just the fields the rate and tuning readers need:
// identifier 3 at byte 0, rate code at 1, root key at 2 and a signed tune word at 20, counted in
// 1/256 semitone.
ByteBuffer Header(uint8_t rateCode, uint8_t root, int16_t tune) {
  ByteBuffer h(192);
  h[0] = 3;
  h[1] = rateCode;
  h[2] = root;
  PutIntLE(h, 20, tune);
  return h;
}

TEST(AkaiRecords, RatesAndTuning) {
  EXPECT_EQ(GetAkaiSampleRate(Header(0, 60, 0), 0), 22050);
  EXPECT_EQ(GetAkaiSampleRate(Header(1, 60, 0), 0), 44100);
  EXPECT_EQ(GetAkaiSampleRate(Header(2, 60, 0), 0), 66150);

  ByteBuffer t(2);
  PutIntLE(t, 0, -128);
  // Cents are raw * 100 / 256, so -128 gives exactly -50 and survives the way back. Values that
  // don't divide evenly lose their fraction, as the 33 below shows.
  EXPECT_EQ(GetAkaiTuneCents(t, 0), -50);
  PutAkaiTuneCents(t, 0, -50);
  EXPECT_EQ(GetIntLE(t, 0), -128);
  PutAkaiTuneCents(t, 0, 33);  // 84.48 truncated
  EXPECT_EQ(GetIntLE(t, 0), 84);

  // Semitone and cent bytes: the cents stay within +-50.
  struct Case {
    int16_t raw;  // 1/256 semitone
    int semis, cents;
  };
  // The split rounds to the nearest semitone and leaves a signed rest: 192/256 is 75 cents, stored
  // as 1 semitone less 25 cents, and 320/256 is 125 cents, stored as 1 and +25. Exactly -50 cents
  // stays at 0 semitones instead of moving to -1 and +50.
  for (const Case& c : {Case{192, 1, -25}, Case{320, 1, 25}, Case{-192, -1, 25}, Case{-128, 0, -50}, Case{0, 0, 0}}) {
    ByteBuffer in(2), out(2), swapped(2);
    PutIntLE(in, 0, c.raw);
    PutAkaiTuneSemiCents(in, 0, out, 0);
    // Both bytes are signed, so they are cast before comparing; -25 would otherwise read as 231.
    EXPECT_EQ(static_cast<int8_t>(out[0]), c.semis) << c.raw;
    EXPECT_EQ(static_cast<int8_t>(out[1]), c.cents) << c.raw;
    // The last argument exchanges the two output bytes: cents first, then semitones.
    PutAkaiTuneSemiCents(in, 0, swapped, 0, true);
    EXPECT_EQ(swapped[0], out[1]);
    EXPECT_EQ(swapped[1], out[0]);
  }
}

// Whole semitones of tuning move into the root key and the rest stays as cents. Tuning up lowers
// the root, because a sample that sounds higher reaches its pitch at a lower key: 384/256 is +150
// cents, so root 60 becomes 59 and +50 remains.
TEST(AkaiRecords, RootAndTune) {
  struct Case {
    uint8_t rate, root;
    int16_t raw;
    int wantRoot, wantRate, wantTune;
  };
  const Case cases[] = {
      {1, 60, 384, 59, 44100, 50},    // +150 cents
      {1, 60, -640, 62, 44100, -50},  // -250 cents
      {0, 60, 384, 59, 22050, 50},    // rate code 0: no offset either
      {2, 60, 0, 67, 66150, -2},      // 66150 Hz against 44100: -702 cents
      {1, 0, 256 * 3, 0, 44100, 0},   // clamped at 0
  };
  for (const Case& c : cases) {
    int32_t root = 0, rate = 0, tune = 0;
    GetAkaiSampleRootAndTune(Header(c.rate, c.root, c.raw), 0, root, rate, tune);
    EXPECT_EQ(root, c.wantRoot) << c.raw;
    EXPECT_EQ(rate, c.wantRate) << c.raw;
    EXPECT_EQ(tune, c.wantTune) << c.raw;
  }
}

// A link is a little-endian word one byte into the record, computed from the record's index and
// the target type. S1000 types get (index + 1) * 150, so index 2 gives 450; S3000 types get 0x9000
// + (index + 1) * 12, so index 2 gives 0x9024, stored as 36 and 0x90.
TEST(AkaiRecords, KeygroupLinks) {
  ByteBuffer b(8);
  SetAkaiKeygroupLink(b, 0, 2, kTypeS3000Program);
  EXPECT_EQ(b[1], 36);
  EXPECT_EQ(b[2], 0x90);
  for (int32_t code :
       {ft::kPulsarProgram, ft::kStsProgram, ft::kAkaiS1000Image, ft::kAkaiS1000Program, int32_t{kTypeS1000Program}}) {
    SetAkaiKeygroupLink(b, 0, 2, code);
    EXPECT_EQ(GetWordLE(b, 1), 450) << code;
  }
  for (int32_t code : {ft::kAkaiS3000Image, ft::kAkaiS3000Program, ft::kAkaiS5000Program}) {
    // Cleared before each call so that a code which writes nothing can't pass on the previous
    // result.
    PutIntLE(b, 1, 0);
    // Index 21 is large enough to carry into the high byte: 22 * 12 is 264, which makes the word
    // 0x9108.
    SetAkaiKeygroupLink(b, 0, 21, code);
    EXPECT_EQ(GetWordLE(b, 1), 0x9000 + 22 * 12) << code;
  }
  // A type that is neither S1000 nor S3000 must leave the link untouched, so a recognisable 7 is
  // planted first.
  PutIntLE(b, 1, 7);
  SetAkaiKeygroupLink(b, 0, 2, ft::kWav);
  EXPECT_EQ(GetWordLE(b, 1), 7);
}

TEST(AkaiRecords, ProgramTypeFromKeygroupIdentifiers) {
  ByteBuffer p(192 * 3);
  p[0] = 1;
  // Byte 42 is the keygroup count. The type is told by where the keygroup identifiers (value 2)
  // lie: at 150 and 300 for S1000 records, at 192 and 384 for S3000 records.
  p[42] = 2;
  p[150] = p[300] = 2;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(GetAkaiProgramType(asker, p, 0), kTypeS1000Program);
  p[150] = p[300] = 0;
  p[192] = p[384] = 2;
  EXPECT_EQ(GetAkaiProgramType(asker, p, 0), kTypeS3000Program);
  // Now the first keygroup matches the 192-byte spacing but the second matches neither, so one
  // good identifier is not enough: the user gets the message and the result is 0.
  p[384] = 0;
  ScriptedPrompter pr;
  pr.ExpectMessage("Akai Program Type corrupted.", kOK);
  PrompterAsker scripted(pr);
  EXPECT_EQ(GetAkaiProgramType(scripted, p, 0), 0);
  EXPECT_EQ(pr.remaining(), 0u);
  // 43 bytes is the smallest buffer that still holds the count at offset 42.
  ByteBuffer none(43);
  EXPECT_EQ(GetAkaiProgramType(scripted, none, 0), kTypeS1000Program);  // no keygroups
}

TEST(AkaiRecords, SampleDefaults) {
  ByteBuffer h(150);
  h[1] = 0;
  SetAkaiSampleDefaults(h);
  EXPECT_EQ(h[19], 2);
  EXPECT_EQ(h[48], 15);
  EXPECT_EQ(h[49], 39);
  EXPECT_EQ(GetWordLE(h, 136), 0xFFFF);
  EXPECT_EQ(GetWordLE(h, 138), 22050);
  // The second header already carries values in these fields, and the defaults must not overwrite
  // them: 32000 and 5 stay, and byte 19 stays 0 where byte 16 is 1.
  ByteBuffer kept(150);
  kept[16] = 1;
  kept[19] = 0;
  PutIntLE(kept, 138, 32000);
  PutIntLE(kept, 136, 5);
  SetAkaiSampleDefaults(kept);
  EXPECT_EQ(kept[19], 0);
  EXPECT_EQ(GetWordLE(kept, 138), 32000);
  EXPECT_EQ(GetWordLE(kept, 136), 5);
}

TEST(AkaiRecords, S1000ToS3000RecordFields) {
  const std::vector<uint8_t> init(192, 0xAA);
  ByteBuffer old(150), out(init);
  // Each source byte holds its own offset, so a value in the output names the byte it came from.
  // The 0xAA fill (170) lies above the highest offset, 149, and so marks bytes the conversion
  // never wrote.
  for (int i = 0; i < 150; ++i) old[i] = static_cast<uint8_t>(i);
  ConvertAkaiProgramHeaderToS3000(out, 0, old, 0);
  for (int i = 0; i < 72; ++i) EXPECT_EQ(out[i], i);
  const std::pair<int, int> moves[] = {{73, 39}, {89, 32}, {91, 57}, {92, 27}, {93, 28}, {95, 36}};
  for (auto [to, from] : moves) EXPECT_EQ(out[to], from) << to;
  EXPECT_EQ(out[90], 0);
  EXPECT_EQ(out[76], 6);
  EXPECT_EQ(out[88], 5);
  for (int kept : {72, 74, 75, 94, 96, 191}) EXPECT_EQ(out[kept], 0xAA) << kept;

  // A keygroup keeps its first 150 bytes in place; the bytes behind them repeat some earlier ones,
  // such as offset 9 at 151. Byte 150 is left as the caller had it.
  ByteBuffer kg = ByteBuffer(init);
  ConvertAkaiKeygroupToS3000(kg, 0, old, 0);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(kg[i], i);
  const std::pair<int, int> kmoves[] = {{151, 9}, {152, 10}, {153, 11}, {154, 29}, {155, 26}};
  for (auto [to, from] : kmoves) EXPECT_EQ(kg[to], from) << to;
  EXPECT_EQ(kg[150], 0xAA);
}

// An S3000 image: one program of two keygroups (zones naming KICK twice and SNARE) and the two samples.
ByteBuffer S3000Image() {
  // The program starts at 16384 and takes 576 bytes: a header and two keygroups of 192 each. The
  // samples start on the next 8192-byte steps, at 24576 and 32768.
  ByteBuffer img(16384 + 8192 * 3);
  int32_t mark = 0;
  PutAkaiDirEntry(img, 0, "KIT", kTypeS3000Program, 192 * 3, 16384, mark);
  for (int s = 0; s < 2; ++s) {
    const int64_t at = 16384 + 8192 * (s + 1);
    img[at] = 3;
    img[at + 1] = 1;
    PutIntLE(img, at + 26, 100);
    img[at + 160] = 0xEE;  // an S3000-only header byte
    // The words run 1 to 100 for KICK and 1001 to 1100 for SNARE. None is zero, so a shifted or
    // mixed-up copy shows, and moved data can be told from cleared space.
    for (int w = 0; w < 100; ++w) PutIntLE(img, at + 192 + 2 * w, 1000 * s + w + 1);
    mark = 0;
    PutAkaiDirEntry(img, 24 * (s + 1), s ? "SNARE" : "KICK", kTypeS3000Sample, 192 + 200, at, mark);
  }
  const int64_t p = 16384;
  img[p] = 1;
  img[p + 42] = 2;
  SetAkaiKeygroupLink(img, p, 0, kTypeS3000Program);
  for (int k = 1; k <= 2; ++k) {
    const int64_t kg = p + 192 * k;
    img[kg] = 2;
    img[kg + 3] = static_cast<uint8_t>(30 + k);
    SetAkaiKeygroupLink(img, kg, k, kTypeS3000Program);
    // Blank names are written rather than left as zero bytes, since code 0 in the Akai character
    // set is the digit 0, not a space.
    for (int z = 0; z < 4; ++z) PutAkaiName(img, kg + 34 + 24 * z, "");
    PutAkaiName(img, kg + 34, "KICK");
    img[kg + 160] = static_cast<uint8_t>(k);  // S3000-only byte
  }
  // Second zone of the second keygroup. KICK thus has two zones and SNARE one, which the name
  // table and zone agreement tests rely on.
  PutAkaiName(img, p + 192 * 2 + 34 + 24, "SNARE");
  return img;
}

TEST(AkaiRecords, ImageToS1000MovesKeygroupsAndRelinks) {
  ByteBuffer img = S3000Image();
  // The conversion works in place, so the old image is kept for comparing the headers afterwards.
  const ByteBuffer before = img;
  ConvertAkaiImageToS1000(img);
  EXPECT_EQ(img[16], kTypeS1000Program);
  // A header and two keygroups at 150 bytes each; the same three records took 576 before.
  EXPECT_EQ(GetLE(img, 17, 3), 450);
  EXPECT_EQ(img[24 + 16], kTypeS1000Sample);
  EXPECT_EQ(img[48 + 16], kTypeS1000Sample);
  const int64_t p = 16384;
  EXPECT_EQ(GetWordLE(img, p + 1), 150);
  for (int k = 1; k <= 2; ++k) {
    // Keygroups now lie 150 bytes apart and their links must follow the new spacing. The differing
    // key bytes, 31 and 32, show that neither record was overwritten by the other during the move.
    EXPECT_EQ(GetWordLE(img, p + 150 * k + 1), (k + 1) * 150);
    EXPECT_EQ(img[p + 150 * k + 3], 30 + k);
    EXPECT_EQ(GetAkaiName(img, p + 150 * k + 34), "KICK");
  }
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(GetAkaiProgramType(asker, img, p), kTypeS1000Program);
  // Sample headers cut to 150 bytes with the words behind them; the first 150 header bytes kept.
  for (int smp = 0; smp < 2; ++smp) {
    const int64_t h = 16384 + 8192 * (smp + 1);
    EXPECT_EQ(GetLE(img, 24 * (smp + 1) + 17, 3), 150 + 200);
    EXPECT_TRUE(std::equal(before.begin() + h, before.begin() + h + 150, img.begin() + h));
    for (int w = 0; w < 100; ++w) ASSERT_EQ(GetIntLE(img, h + 150 + 2 * w), 1000 * smp + w + 1) << w;
    // The object shrank from 392 to 350 bytes, so the last 42 bytes of the old data must be
    // cleared.
    for (int b = 350; b < 392; ++b) ASSERT_EQ(img[h + b], 0) << b;
  }
}

TEST(AkaiRecords, SysexBodyLeavesTheImageAlone) {
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  const ByteBuffer img = S3000Image();
  const ByteBuffer copy = img;
  UsedNames table;
  ByteBuffer out;
  BuildMesaProgramBody(asker, img, out, 16384, table);
  EXPECT_EQ(img, copy);
  EXPECT_EQ(out.Slice(0, 8).ToString(), "PSYSSS30");
  EXPECT_EQ(GetBE(out, 8, 4), 2);
  // After 12 bytes of preamble comes one program message and two keygroup messages, each behind a
  // 4-byte length. A 192-byte record becomes 384 nibbles; the program message adds 7 bytes in
  // front and one at the end, making 392. A keygroup message also carries its keygroup number,
  // making 393.
  ASSERT_EQ(out.size(), 12u + 4 + 392 + 2 * (4 + 393));
  EXPECT_EQ(GetBE(out, 12, 4), 392);
  EXPECT_EQ(out[16], 0xF0);
  EXPECT_EQ(out[19], 0x07);
  EXPECT_EQ(out[12 + 4 + 391], 0xF7);
  // Nibbles: the header's link 24612 = 0x6024 -> bytes 24 60 -> nibbles 4 2 0 6.
  const int64_t nib = 12 + 4 + 7;
  EXPECT_EQ(out[nib + 2], 4);
  EXPECT_EQ(out[nib + 3], 2);
  EXPECT_EQ(out[nib + 4], 0);
  EXPECT_EQ(out[nib + 5], 6);
  // KICK is named by two zones: two unique names and two addresses.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0], "KICK");
  EXPECT_NE(table[1], "KICK");
  EXPECT_EQ(table[2], "SNARE");
  // Rebuilds a zone's 16-bit address from four nibbles, low one first. It sits 22 bytes into the
  // 24-byte zone; for zone 0 that is record byte 56, so nibbles 112 to 115.
  auto zoneAddress = [&](int keygroup, int zone) {
    const int64_t rec = 12 + 4 + 392 + static_cast<int64_t>(keygroup - 1) * (4 + 393) + 4 + 8;
    const int64_t byte = 34 + 24 * zone + 22;
    return out[rec + 2 * byte] | out[rec + 2 * byte + 1] << 4 | out[rec + 2 * byte + 2] << 8 |
           out[rec + 2 * byte + 3] << 12;
  };
  // Named zones get addresses 12 apart in keygroup and zone order, even where two name the same
  // sample; an unnamed zone gets 0xFFFF.
  EXPECT_EQ(zoneAddress(1, 0), 24612 + 24);
  EXPECT_EQ(zoneAddress(2, 0), 24612 + 36);
  EXPECT_EQ(zoneAddress(2, 1), 24612 + 48);
  EXPECT_EQ(zoneAddress(1, 1), 0xFFFF);
  EXPECT_EQ(out[12 + 4 + 392 + 4 + 7], 0);  // keygroup number 0
}

TEST(AkaiRecords, SampleInfoAndZoneAgreement) {
  ByteBuffer img = S3000Image();
  const int64_t kick = 16384 + 8192;
  img[kick + 2] = 64;
  PutLE(img, kick + 38, 90);
  PutLE(img, kick + 44, 40);
  PutIntLE(img, kick + 138, 44100);
  img[kick + 19] = 1;
  img[kick + 20] = 0x80;  // fine tune -128/256 semitone: its two bytes as stored
  img[kick + 21] = 0xFF;
  PutLE(img, kick + 30, 7);
  PutLE(img, kick + 34, 99);
  AkaiSampleSummary s;
  // The lookup ignores case and surrounding spaces.
  EXPECT_TRUE(GetAkaiSampleInfo(img, " kick ", s));
  EXPECT_EQ(s.root, 64);
  EXPECT_EQ(s.playbackMode, 1);
  EXPECT_EQ(s.tuneLow, 0x80);
  EXPECT_EQ(s.tuneHigh, 0xFF);
  EXPECT_EQ(s.playStart, 7);
  EXPECT_EQ(s.playEnd, 99);
  EXPECT_EQ(s.rate, 44100);
  // The header stores the loop's end and length, not its start: 90 - 40 = 50.
  EXPECT_EQ(s.loopStart, 50);
  EXPECT_EQ(s.dataBytes, 200);
  EXPECT_EQ(s.headerLength, 192);
  EXPECT_EQ(s.headerOffset, kick);
  EXPECT_FALSE(GetAkaiSampleInfo(img, "TOM", s));

  EXPECT_TRUE(AkaiSampleZonesAgree(img, 140, "KICK", 0));
  // The two zones that name KICK now hold 0 and -3 at this offset, so they disagree. SNARE has a
  // single zone and can't conflict with itself.
  PutIntLE(img, 16384 + 384 + 140, -3);  // keygroup 2, zone 0 (KICK)
  EXPECT_FALSE(AkaiSampleZonesAgree(img, 140, "kick", 0));
  EXPECT_TRUE(AkaiSampleZonesAgree(img, 140, "SNARE", 0));
}

TEST(AkaiRecords, KeygroupCountsOutsideTheImageAreReported) {
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  ByteBuffer img = S3000Image();
  // With the header that makes 170 records. Even at 150 bytes each they would end at 16384 + 25500
  // = 41884, past the image's 40960 bytes, so both record sizes must be caught.
  img[16384 + 42] = 169;  // far more keygroups than the image holds
  EXPECT_THROW(ConvertAkaiImageToS1000(img), Error);
  UsedNames t;
  ByteBuffer out;
  EXPECT_THROW(BuildMesaProgramBody(asker, img, out, 16384, t), Error);
  EXPECT_THROW(AkaiStereoPairTogether(img, "KICK      -L", 12240), Error);
}

TEST(AkaiRecords, ZoneTuneSum) {
  ByteBuffer a(64), b(64), c(64);
  a[22] = static_cast<uint8_t>(-1);
  a[23] = 20;
  PutIntLE(b, 44, 256);
  c[51] = 2;
  c[52] = static_cast<uint8_t>(-5);
  // Three sources add up in cents: -1 semitone and +20 cents from bytes 22 and 23 of the first
  // record, and 256/256 semitone from the word at 44 of the second. The optional third record adds
  // 2 semitones and -5 cents from bytes 51 and 52.
  EXPECT_EQ(GetAkaiZoneTuneCents(a, 0, b, 0), -100 + 20 + 100);
  EXPECT_EQ(GetAkaiZoneTuneCents(a, 0, b, 0, &c, 0), 20 + 200 - 5);
}

}  // namespace

// ---- Samples from E-mu EOS headers ---------------------------------------------------------------------

namespace {

// An "E3S1" chunk at 0 with its sample header 9 bytes on: 1000 frames per channel, loop 100..900.
ByteBuffer EosSample(uint32_t rate, uint8_t channelByte) {
  const int64_t x = 9;
  ByteBuffer b(static_cast<size_t>(x + 97 + 4000));
  b.Write(0, ByteBuffer::FromString("E3S1").span());
  b.Write(x + 1, ByteBuffer::FromString("Warm Strings Ensemble").span().subspan(0, 16));
  for (int64_t side : {0, 4}) {  // left fields from header +30, right from +34 (chunk offsets)
    PutLE(b, 30 + side, 92);
    PutLE(b, 38 + side, 2088);  // = the data length + 88 read at sample header +29 / +33
    PutLE(b, 46 + side, 300);
    PutLE(b, 54 + side, 1900);
  }
  PutLE(b, x + 53, rate);
  b[x + 59] = channelByte;
  // The left half counts 0 to 999 and the right half -1000 to -1999, so both a word's position and
  // its channel can be read from its value.
  for (int64_t i = 0; i < 2000; ++i) PutIntLE(b, x + 97 + 2 * i, static_cast<int32_t>(i < 1000 ? i : -i));
  return b;
}

TEST(AkaiEosSamples, RateTuneLoopAlignmentAndStereo) {
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  testsupport::ScopedHome home;
  SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  struct Case {
    uint32_t rate;
    uint8_t channelByte;
    uint8_t programType;
    int32_t target;
    uint8_t rateCode;
    // The rate difference is cut to whole cents before it is scaled: 48000 against 44100 is 146
    // cents, and 146 * 2.56 = 373.76 is stored as 373. 32000 against 22050 is 644 cents, stored as
    // 1648.
    int32_t tuneRaw;  // 1/256 semitone
    int64_t silence;  // words in front of the data
    int channels;
  };
  const Case cases[] = {
      {48000, 1, kTypeS1000Program, ft::kAkaiS1000Image, 1, 373, 60, 1},    // +146 cents; loop end 900 -> 960
      {44100, 1, kTypeS3000Program, ft::kAkaiS3000Image, 1, 0, 12, 1},      // 900 -> 912 (16)
      {32000, 0, kTypeS3000Program, ft::kAkaiS5000Program, 0, 1648, 0, 1},  // no loop; 32000 against 22050
      {44100, 97, kTypeS3000Program, ft::kAkaiS3000Image, 1, 0, 11, 2},     // stereo: loop end 901 -> 912
  };
  for (const Case& c : cases) {
    const ByteBuffer emu = EosSample(c.rate, c.channelByte);
    ByteBuffer dir(8192), file;
    UsedNames names;
    // The file position counts from 1, so 8193 stands for offset 8192, where the first header is
    // expected below.
    int64_t dirPos = 0, filePos = 8193;
    EXPECT_EQ(ConvertEOSSampleToAkai(emu, dir, 0, names, 9, c.target, c.programType, dirPos, file, filePos), 0);
    EXPECT_EQ(dirPos, 24 * c.channels);
    // Even the longest object here, 150 + 120 + 2000 bytes, fits one 8192-byte block, so the
    // position moves on by one block per channel.
    EXPECT_EQ(filePos, 8193 + 8192 * c.channels);
    for (int ch = 0; ch < c.channels; ++ch) {
      const int64_t at = 8192 + 8192 * ch;
      const int64_t header = c.programType == kTypeS3000Program ? 192 : 150;
      EXPECT_EQ(dir[24 * ch + 16], c.programType + 3);
      EXPECT_EQ(GetWordLE(dir, 24 * ch + 20), 1 + ch);
      EXPECT_EQ(GetLE(dir, 24 * ch + 17, 3), header + 2 * c.silence + 2000) << c.rate;
      EXPECT_EQ(file[at + 1], c.rateCode) << c.rate;
      EXPECT_EQ(GetIntLE(file, at + 20), c.tuneRaw) << c.rate;
      EXPECT_EQ(GetWordLE(file, at + 138), static_cast<int32_t>(c.rate));
      EXPECT_EQ(GetLE(file, at + 26), c.silence + 1000);
      EXPECT_EQ(GetLE(file, at + 34), c.silence + 999);
      // Bit 0 of the channel byte switches the loop on; 97 has it set as well as being stereo.
      const bool loop = c.channelByte & 1;
      EXPECT_EQ(file[at + 16], loop ? 1 : 0);
      EXPECT_EQ(file[at + 19], loop ? 0 : 2);
      if (loop) {
        const int64_t loopEnd = GetLE(file, at + 38);
        EXPECT_EQ(loopEnd % (c.target == ft::kAkaiS1000Image ? 64 : 16), 0) << c.rate;
        // Loop end less loop length is the loop start. Taking off the silence must give the
        // source's 100 again: the padding moves the loop as a whole and doesn't change where it
        // begins in the data.
        EXPECT_EQ(loopEnd - c.silence - GetLE(file, at + 44), 100);
      }
      // The data follows the silence unchanged; the right channel's is the second half.
      for (int64_t w = 0; w < c.silence; ++w) ASSERT_EQ(GetIntLE(file, at + header + 2 * w), 0);
      // Word 5 of the right channel is source word 1005, which holds -1005.
      EXPECT_EQ(GetIntLE(file, at + header + 2 * c.silence + 2 * 5), ch == 0 ? 5 : -1005);
      std::string name = GetAkaiName(file, at + 3);
      EXPECT_EQ(GetAkaiName(dir, 24 * ch), name);
      if (c.target == ft::kAkaiS5000Program) {  // the long name travels in a placeholder
        EXPECT_TRUE(IsAkaiTempName(name)) << name;
        ResolveAkaiTempName(asker, name);
        EXPECT_EQ(name, "Warm Strings Ens");
      } else {
        // Names are put in capitals, lose their spaces and are cut to 12 characters; a stereo pair
        // keeps 10 so that -L or -R fits.
        EXPECT_EQ(name, c.channels == 2 ? (ch ? "WARMSTRING-R" : "WARMSTRING-L") : "WARMSTRINGSE") << c.target;
      }
    }
  }
  // A data length past the bank is refused.
  ByteBuffer bad = EosSample(44100, 1);
  // Offset 38 is the left channel's length field. 90000 reaches far past the 4106-byte buffer, and
  // the converter must throw rather than read there.
  PutLE(bad, 38, 90000);
  ByteBuffer dir(8192), file;
  UsedNames names;
  int64_t dirPos = 0, filePos = 1;
  EXPECT_THROW(
      ConvertEOSSampleToAkai(bad, dir, 0, names, 9, ft::kAkaiS1000Image, kTypeS1000Program, dirPos, file, filePos),
      Error);
  // Takes back the template path set at the start of the test, so that it does not carry over.
  SetTemplateFilePath({});
}

}  // namespace
