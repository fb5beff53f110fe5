/*
 * Builds sample headers for WAV, AIFF and a range of sampler formats from one SampleInfo record,
 * and can also write a finished WAV file. WriteSampleHeader fills in missing record values, then
 * picks one builder by file type; WAV and AIFF headers vary further by flavour. Most builders
 * replace or fill the header buffer, while the SampleTank, SoundFont and Kurzweil ones append a
 * record to it, so there the buffer is a growing bank. Builders return the byte count of what they
 * made, and several also correct loop or end positions in the caller's record. RestampSampleHeader
 * reuses some of the same field writers on an existing header. CreateWAV works on a temporary file
 * that takes the target's place only after every step has succeeded.
 */
#include "samples/writer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "foundation/error.h"
#include "foundation/fields.h"
#include "foundation/filefacts.h"
#include "foundation/filetypes.h"
#include "foundation/files.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/program.h"
#include "samples/aiff_comm_fields.h"
#include "samples/aiff_inst_fields.h"
#include "samples/fantom_rlnd_fields.h"
#include "samples/fileio.h"
#include "samples/gigawavehead.h"
#include "samples/wav_fmt_fields.h"
#include "samples/riffwalk.h"
#include "samples/smplchunks.h"
#include "samples/waveutil.h"
#include "samples/sample_options.h"

namespace velunor {

namespace {

// Copies exactly four characters without a terminator, so the buffer must already reach pos + 4.
void PutTag(ByteBuffer& b, int64_t pos, const char* tag) {
  for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(tag[i]);
}

// Fills the whole field: longer text is cut at width, shorter text is padded. Text that fills the
// width gets no terminator, so callers that need one pass a text at least one character shorter.
void PutText(ByteBuffer& b, int64_t pos, const std::string& text, int64_t width, uint8_t pad) {
  for (int64_t i = 0; i < width; ++i)
    b[pos + i] = i < static_cast<int64_t>(text.size()) ? static_cast<uint8_t>(text[i]) : pad;
}

// A valid 12-character Akai name: upper case, Akai characters only (others become spaces), cut to 12.
std::string AkaiNameOf(const std::string& name) {
  std::string out;
  for (char ch : name) {
    const uint8_t code = TextToAkaiChar(static_cast<uint8_t>(ch));
    // Code 10 is the Akai space, which is also what PutAkaiCodes pads with.
    out += code == 10 ? std::string(" ") : AkaiCharToText(code);
  }
  if (out.size() > 12) {
    // keep a stereo suffix
    const std::string tail = out.substr(out.size() - 2);
    // A plain cut would lose the mark that tells left from right. "GRAND PIANO C3-L" has 16
    // characters and becomes "GRAND PIAN-L": ten from the front plus the two of the suffix.
    out = (tail == "-L" || tail == "-R") ? out.substr(0, 10) + tail : out.substr(0, 12);
  }
  return out;
}

// Stores Akai codes instead of ASCII, always 12 of them. Padding is code 10, since a zero byte
// would be a code of its own and not an empty place.
void PutAkaiCodes(ByteBuffer& b, int64_t pos, const std::string& text) {
  for (int i = 0; i < 12; ++i)
    b[pos + i] = i < static_cast<int>(text.size()) ? TextToAkaiChar(static_cast<uint8_t>(text[i])) : 10;
}

// Frame count of the data: 4000 bytes of 16-bit stereo give 4000 / (2 * 2) = 1000. Zero channels,
// or fewer than 8 bits, give 0 instead of a division by zero.
int32_t Frames(const SampleInfo& r) {
  const int32_t fs = r.Channels * (r.Bits / 8);
  return fs > 0 ? r.DataSize / fs : 0;
}

// Treats zero as "not set" and writes the replacement into the caller's record. Root key 0 is also
// a real note, so it survives when RootKeySet is true.
void ApplyDefaults(SampleInfo& r) {
  if (r.Channels == 0) r.Channels = 1;
  if (r.SampleRate == 0) r.SampleRate = 44100;
  if (r.Bits == 0) r.Bits = 16;
  if (r.RootKey == 0 && !r.RootKeySet) r.RootKey = 60;
  if (r.HiKey == 0) r.HiKey = 127;
  if (r.HiVel == 0) r.HiVel = 127;
  // An unlooped sample whose loop points coincide gets its last frame, SE - 1, as the end.
  if (!HasLoop(r) && r.LE == r.LS) r.LE = r.SE - 1;
  // The inner min keeps the lower bound from passing the upper one, which std::clamp requires; a
  // loop start behind the sample end would otherwise break that. Samples with SE of 64 or less are
  // left as they are.
  if (r.SE > 64) r.LE = std::clamp(r.LE, std::min(r.LS, r.SE - 1), r.SE - 1);
  const int64_t u = CurrentOptions<SampleOptions>().sampleRateAveraging;
  if (u != 0) {
    // The first listed rate closer than u wins, not the nearest. With u = 100, 44056 becomes
    // 44100; with u = 6000, 27000 becomes 22050 (4950 away) although 30000 is nearer.
    for (int32_t rate : {11025, 22050, 30000, 32000, 44100, 48000})
      if (std::abs(int64_t{r.SampleRate} - rate) < u) {
        r.SampleRate = rate;
        break;
      }
  }
}

// WavHeader calls this for each flavour, so each head must keep its format chunk where the plain
// 44-byte head has it.
void FillFmt(ByteBuffer& h, const SampleInfo& r) {
  namespace wfm = rec::wav_fmt;
  constexpr int64_t fmt = wfm::kPlainFileStart;
  // Bytes per frame: 16-bit stereo gives 4, and at 44100 Hz a byte rate of 176400.
  const int32_t align = r.Channels * r.Bits / 8;
  rec::Put(h, fmt, wfm::kFormatTag, 1);
  rec::Put(h, fmt, wfm::kChannels, r.Channels);
  rec::Put(h, fmt, wfm::kSampleRate, r.SampleRate);
  rec::Put(h, fmt, wfm::kByteRate, int64_t{r.SampleRate} * align);
  rec::Put(h, fmt, wfm::kBlockAlign, align);
  rec::Put(h, fmt, wfm::kBitsPerSample, r.Bits);
}

// Leaves the RIFF size at 4 and the data size at 40 zero; the caller must fill both once the
// lengths are known.
ByteBuffer PlainWavHead() {
  ByteBuffer h(44);
  PutTag(h, 0, "RIFF");
  PutTag(h, 8, "WAVE");
  PutTag(h, 12, "fmt ");
  PutLE(h, 16, 16);
  PutTag(h, 36, "data");
  return h;
}

ByteBuffer FantomHead(const ByteBuffer& entry, const SampleInfo& r) {
  namespace rl = rec::fantom_rlnd;
  // The tempo comes in through the first four bytes of the caller's header buffer. A buffer under
  // 5 bytes, or a tempo of zero or less, means 120.
  int32_t tempo = entry.size() >= 5 ? GetLE(entry, 0) : 0;
  if (tempo <= 0) tempo = 120;
  ByteBuffer h(rl::kSize);
  PutTag(h, 0, "RIFF");
  PutTag(h, 8, "WAVE");
  PutTag(h, 12, "fmt ");
  PutLE(h, 16, 16);
  PutTag(h, rl::kChunkStart, "RLND");
  rec::Put(h, 0, rl::kRlndSize, 620);
  PutTag(h, 44, "roif");
  PutTag(h, 48, "xvmc");
  rec::Put(h, 0, rl::kXvmcSize, 184);
  PutText(h, rl::kNameOffset, r.Name.substr(0, rl::kNameLength), rl::kNameLength, ' ');
  // Positions are stored as if the sample ran at 44.1 kHz: at 22050 Hz k is 2, so a loop start of
  // 1000 is written as 2000. The rate must not be zero, which ApplyDefaults sees to.
  const double k = 44100.0 / r.SampleRate;
  rec::Put(h, 0, rl::kSampleStart, static_cast<int64_t>(r.SS * k));
  rec::Put(h, 0, rl::kLoopStart, static_cast<int64_t>(r.LS * k));
  rec::Put(h, 0, rl::kLoopEnd, static_cast<int64_t>(r.LE * k));
  rec::Put(h, 0, rl::kSampleEnd, static_cast<int64_t>(r.SE * k));
  uint8_t mode = 1;
  // Mode 1 stands for no loop. A looped sample gets 2 for loop type 8, 3 for type 7 and 0 for the
  // others.
  if (HasLoop(r)) mode = r.LoopType == 8 ? 2 : r.LoopType == 7 ? 3 : 0;
  rec::Put(h, 0, rl::kLoopMode, mode);
  rec::Put(h, 0, rl::kRootKey, r.RootKey);
  rec::Put(h, 0, rl::kFixed234, 4);
  rec::Put(h, 0, rl::kFixed236, 4);
  rec::Put(h, 0, rl::kFixed237, 4);
  rec::Put(h, 0, rl::kFixed238, 9200);
  PutTag(h, 240, "xvfs");
  rec::Put(h, 0, rl::kXvfsSize, 416);
  // Frames per beat at 44.1 kHz: tempo 120 gives 22050. It falls to 0 only for a tempo above
  // 2646000, which the q > 0 test below catches before the division.
  const int64_t q = static_cast<int64_t>(60.0 / tempo * 44100);
  const int64_t frames = r.DataSize / 2 / std::max<int32_t>(1, r.Channels);
  // A mono 44.1 kHz sample of 88200 frames at tempo 120 gives n = 4, with marks at 0, 22050, 44100
  // and 66150 and a beat count of 5. The clamp keeps the marks within the table.
  const int64_t n = q > 0 ? std::clamp<int64_t>(frames / q, 0, rl::kMaxBeatMarks) : 0;
  rec::Put(h, 0, rl::kBeatCount, n + 1);
  rec::Put(h, 0, rl::kBeatMarkCount, n);
  for (int64_t i = 0; i < n; ++i) PutLE(h, rl::kFirstBeatMark + 4 * i, q * i);
  PutTag(h, rl::kDataChunk, "data");
  return h;
}

// The wave-pool head of a .gig sample, named by the record.
ByteBuffer GigaHead(const SampleInfo& r) {
  ByteBuffer h = BuildGigaWaveHeader(int64_t{r.DataSize});
  std::string name = r.Name;
  // A name may come from a fixed-width field, so it ends at its first zero byte, and trailing
  // spaces go too.
  if (auto z = name.find('\0'); z != std::string::npos) name.resize(z);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Cut one short of the field so that at least one zero byte ends the name.
  PutText(h, kGigaWaveNameAt, name.substr(0, kGigaWaveNameBytes - 1), kGigaWaveNameBytes, 0);
  return h;
}

// Picks a head by flavour, then completes them all alike, relying on each ending with the data
// chunk's tag and size. On entry header may hold the Fantom tempo, and chunk a ready "smpl" block
// for the S5000. On return header goes before the sample data and chunk after it.
int32_t WavHeader(ByteBuffer& header, ByteBuffer& chunk, int32_t mode, SampleInfo& r, int32_t flavour) {
  ByteBuffer h;
  if (flavour == ft::kAkaiS5000Program) {
    ByteBuffer smpl = chunk;
    // This flavour carries the loop ahead of the data. Under 12 bytes there is no usable chunk
    // from the caller, so one is built from the record.
    if (smpl.size() < 12) BuildSmplAndInfoChunks(smpl, 0, r, ft::kAkaiS5000Program);
    h = ByteBuffer(50);
    PutTag(h, 0, "RIFF");
    PutTag(h, 8, "WAVE");
    PutTag(h, 12, "fmt ");
    // The format chunk is 18 bytes here, the usual 16 plus an extension size left at zero, which
    // puts "fact" at 20 + 18 = 38.
    PutLE(h, 16, 18);
    PutTag(h, 38, "fact");
    PutLE(h, 42, 4);
    PutLE(h, 46, Frames(r));
    h.append(smpl);
    const int64_t at = ExtendBytes(h, 8);
    PutTag(h, at, "data");
  } else if (flavour == ft::kFantom) {
    h = FantomHead(header, r);
  } else if (flavour == ft::kGig) {
    h = GigaHead(r);
  } else {
    h = PlainWavHead();
  }
  FillFmt(h, r);
  PutLE(h, static_cast<int64_t>(h.size()) - 4, r.DataSize);
  if (flavour != ft::kGig && !r.Comment.empty()) {
    // Rounds the text up to an even length, as RIFF chunks need: 5 characters take 6 bytes, 4 take
    // 4 and then have no closing zero. The LIST size x + 12 covers "INFO", "ICMT" and the text's
    // size field.
    const int64_t x = (static_cast<int64_t>(r.Comment.size()) + 1) / 2 * 2;
    ByteBuffer block(static_cast<size_t>(x + 20));
    PutTag(block, 0, "LIST");
    PutLE(block, 4, x + 12);
    PutTag(block, 8, "INFO");
    PutTag(block, 12, "ICMT");
    PutLE(block, 16, x);
    PutText(block, 20, r.Comment, x, 0);
    // Goes in just before the 8-byte data chunk head, so that head stays last and the sample data
    // can follow the header directly.
    SpliceBytes(h, block, static_cast<int64_t>(h.size()) - 8, 0);
  }
  // For these two the loop is already inside the header, so nothing may follow the data.
  if (flavour == ft::kAkaiS5000Program || flavour == ft::kFantom) chunk = ByteBuffer{};
  else BuildSmplAndInfoChunks(chunk, mode, r, flavour);
  const int64_t pad = r.DataSize & 1;
  // Must come last, when header and chunk have their final lengths. It counts everything after the
  // first 8 bytes, with the pad byte of odd data: 1001 data bytes, a 44-byte header and no chunk
  // give 1001 + 1 + 44 - 8 = 1038. The pad byte itself is not part of either buffer.
  PutLE(h, 4, int64_t{r.DataSize} + pad + static_cast<int64_t>(h.size()) + static_cast<int64_t>(chunk.size()) - 8);
  header = std::move(h);
  return static_cast<int32_t>(header.size());
}

// Builds the header from scratch, with the SSND chunk head last so the sample data follows it. The
// 66 starting bytes hold FORM (12), COMM (26) and INST (28); the other chunks are spliced in or
// appended.
int32_t AiffHeader(ByteBuffer& header, SampleInfo& r, int32_t flavour) {
  ByteBuffer h(66);
  PutTag(h, 0, "FORM");
  PutTag(h, 8, "AIFF");
  int64_t c = 12;
  if (flavour == ft::kAsrxSound) {
    ByteBuffer appl(48);
    PutTag(appl, 0, "APPL");
    PutBE(appl, 4, 40);
    PutTag(appl, 8, "ENSQ");
    appl[12] = r.numLoops;
    appl[13] = 3;
    appl[14] = r.RootKey;
    appl[15] = static_cast<uint8_t>(r.FineTune & 0xFF);
    SpliceBytes(h, appl, 12, 0);
    // COMM and INST were pushed back by the 48 spliced bytes, so their offsets are taken from c
    // and not from constants.
    c += 48;
  }
  namespace acm = rec::aiff_comm;
  PutTag(h, c, "COMM");
  rec::Put(h, c, acm::kChunkSize, 18);
  rec::Put(h, c, acm::kChannels, r.Channels);
  rec::Put(h, c, acm::kFrames, Frames(r));
  rec::Put(h, c, acm::kBitsPerSample, r.Bits);
  riff::PutExtendedRate(h, c + acm::kRateOffset, static_cast<uint32_t>(r.SampleRate));
  const int64_t inst = c + 26;
  namespace ain = rec::aiff_inst;
  PutTag(h, inst, "INST");
  rec::Put(h, inst, ain::kChunkSize, 20);
  rec::Put(h, inst, ain::kBaseNote, r.RootKey);
  // AIFF allows a detune of -50 to 50 cents only; anything beyond is cut.
  rec::Put(h, inst, ain::kDetune, std::clamp(r.FineTune, -50, 50));
  rec::Put(h, inst, ain::kLowNote, r.LoKey);
  rec::Put(h, inst, ain::kHighNote, r.HiKey);
  rec::Put(h, inst, ain::kLowVelocity, r.LoVel);
  rec::Put(h, inst, ain::kHighVelocity, r.HiVel);
  rec::Put(h, inst, ain::kSustainPlayMode, HasLoop(r) ? r.numLoops : 0);
  // INST names loop points by marker id, not by frame, so the positions themselves are added
  // further down through AddAiffMarker.
  rec::Put(h, inst, ain::kSustainBegin, 0);
  rec::Put(h, inst, ain::kSustainEnd, 1);
  if (flavour == ft::kMachFive) {
    ByteBuffer appl(292);
    PutTag(appl, 0, "APPL");
    PutBE(appl, 4, 284);
    PutText(appl, 8, "Mch5xfad", 8, 0);
    // The loop-mode word and the sample start, where the reader takes them from (8-byte fields, the value in
    // their first four bytes): an unlooped sample starting at 0 gets all zeros.
    PutBE(appl, 20, MachFiveLoopModeCode(r));
    // A negative start is written as 0.
    PutBE(appl, 28, std::max(r.SS, 0));
    h.append(appl);
  }
  // Taken before the first marker is added, because that call lengthens h and both calls need the
  // same position. With LE = 999 the end marker is 1000.
  const int64_t mark = static_cast<int64_t>(h.size());
  // The end marker sits after the loop's last frame (LE).
  if (HasLoop(r)) AddAiffMarker(h, mark, r.LS, r.LE + 1);
  if (r.SS > 0) AddAiffMarker(h, mark, r.SS, -1);
  if (!r.Comment.empty()) {
    const int64_t x = (static_cast<int64_t>(r.Comment.size()) + 1) / 2 * 2;
    // The 18 bytes are the chunk head (8), comment count (2), time stamp (4), marker id (2) and
    // text length (2). A 5-character comment gives x = 6, chunk size 16 and text length 5, since
    // the length field leaves the padding out.
    const int64_t at = ExtendBytes(h, 18 + x);
    PutTag(h, at, "COMT");
    PutBE(h, at + 4, 10 + x);
    PutBE(h, at + 8, 1, 2);
    PutBE(h, at + 16, static_cast<int64_t>(r.Comment.size()), 2);
    PutText(h, at + 18, r.Comment, x, 0);
  }
  // Tag and size are followed by the offset and block size fields, both zero, so the data starts
  // 16 bytes after the tag. Those two fields are the 8 added to the chunk size.
  const int64_t ssnd = ExtendBytes(h, 16);
  PutTag(h, ssnd, "SSND");
  PutBE(h, ssnd + 4, int64_t{r.DataSize} + 8);
  PutBE(h, 4, static_cast<int64_t>(h.size()) + r.DataSize + (r.DataSize & 1) - 8);
  header = std::move(h);
  return static_cast<int32_t>(header.size());
}

// NearestKorgRate alone would turn 1000 into 1838, the lowest table entry; here a rate under the
// table becomes 44100 instead.
int32_t KorgRate(int32_t rate) {
  if (rate < KorgRates().back()) return 44100;  // below the table
  return NearestKorgRate(rate);
}

// Lays out three chunks in 72 bytes: SMP1 (8 + 32), SNO1 at 40 (8 + 4) and SMD1 at 52, whose size
// counts the 12 bytes from 60 to 71 plus the sample data. The buffer must already hold 72 bytes.
void KorgFields(ByteBuffer& h, const SampleInfo& r, int32_t loopTune) {
  PutTag(h, 0, "SMP1");
  PutBE(h, 4, 32);
  PutText(h, 8, r.Name.substr(0, 16), 16, ' ');
  h[24] = 0;
  // Three bytes only, as byte 24 in front of them is a separate field.
  PutBE(h, 25, r.SS, 3);
  PutBE(h, 28, 0);
  // LE of 0 means no end is known, so the whole sample is taken: 4000 bytes of 16-bit mono give a
  // last frame of 4000 / 1 / 2 - 1 = 1999.
  if (r.LE == 0) {
    PutBE(h, 32, 0);
    PutBE(h, 36, r.DataSize / std::max<int32_t>(1, r.Channels) / 2 - 1);
  } else {
    PutBE(h, 32, r.LS);
    PutBE(h, 36, r.LE);
  }
  PutTag(h, 40, "SNO1");
  PutBE(h, 44, 4);
  PutBE(h, 48, 0);
  PutTag(h, 52, "SMD1");
  PutBE(h, 56, int64_t{r.DataSize} + 12);
  PutBE(h, 60, KorgRate(r.SampleRate));
  h[64] = HasLoop(r) ? 0 : 0x80;
  h[65] = static_cast<uint8_t>(loopTune & 0xFF);
  h[66] = 1;
  h[67] = r.Bits;
  PutBE(h, 68, r.DataSize / 2);
}

// The long form reaches byte 41 and so needs a 42-byte buffer; the short one ends with the loop
// length at 34 to 37 and needs 38. The name is passed apart from the record because
// WriteSampleHeader gives the Akai spelling and RestampSampleHeader the record's own.
void MpcFields(ByteBuffer& h, const SampleInfo& r, bool longForm, const std::string& name) {
  h[0] = 1;
  h[1] = longForm ? 4 : 2;
  PutText(h, 2, name.substr(0, 12), 12, ' ');
  h[19] = 100;
  h[20] = static_cast<uint8_t>(std::clamp(r.FineTune, -120, 120) & 0xFF);
  h[21] = static_cast<uint8_t>(std::clamp(r.Channels - 1, 0, 1));
  PutLE(h, 22, r.SS);
  PutLE(h, 26, r.LE);
  PutLE(h, 30, r.DataSize / 2 / std::max<int32_t>(1, r.Channels));
  // The loop is stored as a length counted back from the end: 1000 to 5000 is written as 4000.
  PutLE(h, 34, r.LE - r.LS);
  if (longForm) {
    h[38] = static_cast<uint8_t>(std::clamp<int>(r.numLoops, 0, 1));
    h[39] = 1;
    PutLE(h, 40, r.SampleRate, 2);
  }
}

// With full false it stops after the sample rate, so a restamp keeps the tune and loop fraction
// already in the header. With full true it can also move r.LE.
void PulsarFields(ByteBuffer& h, SampleInfo& r, bool full) {
  h[2] = r.RootKey;
  PutAkaiCodes(h, 3, AkaiNameOf(r.Name));
  h[16] = r.numLoops;
  h[19] = HasLoop(r) ? 0 : 2;
  // 16-bit words per channel, used as the length and, when LE is 0, for the fallback end of words
  // - 1.
  const int32_t words = r.DataSize / std::max<int32_t>(1, r.Channels) / 2;
  PutLE(h, 26, words);
  PutLE(h, 30, 0);
  PutLE(h, 34, words);
  if (r.LE == 0) {
    PutLE(h, 38, words - 1);
    PutLE(h, 44, words - 1);
  } else {
    PutLE(h, 38, r.LE);
    PutLE(h, 44, r.LE - r.LS);
  }
  PutLE(h, 138, r.SampleRate, 2);
  if (!full) return;
  h[1] = r.SampleRate > 33075 ? 1 : 0;
  // 33075 is halfway between 22050 and 44100, so the nearer of the two becomes the reference, and
  // the tune makes up the rest of the rate difference.
  const double ref = r.SampleRate < 33076 ? 22050 : 44100;
  // The header's tune is what the sampler adds on playing: the opposite of the sample's own pitch.
  const int32_t cents = -(r.CoarseTune * 100 + r.FineTune) +
                        static_cast<int32_t>(riff::RoundHalfEven(100.0 * RatioToSemitones(r.SampleRate, ref)));
  // Stored in 1/256 semitone: at 44100 Hz a fine tune of +50 cents gives -50, written as -128.
  PutIntLE(h, 20, static_cast<int32_t>(cents * 2.56));
  // Replaces the value WriteSampleHeader preset in bytes 48 and 49, for unlooped samples and only
  // when both switches are given.
  if (!HasLoop(r) && HasCommandSwitch("TRAVEX") && HasCommandSwitch("AKAILOOPTIMEZERO")) PutLE(h, 48, 0, 2);
  if (r.LoopFraction > 0) {
    // A fraction up to 128 moves the loop end one frame on, so both fields derived from LE are
    // written again; a larger one leaves LE alone. A fraction of 64 is stored as 64 / 16 = 4.
    if (r.LoopFraction <= 128) {
      ++r.LE;
      PutLE(h, 38, r.LE);
      PutLE(h, 44, r.LE - r.LS);
    }
    h[140] = static_cast<uint8_t>((r.LoopFraction / 16) & 0xFF);
  }
}

// The E-mu layouts share one run of fields from b + 17 on, and b moves that run to its place in
// each container. base is added to each sample offset. For types without a branch of their own the
// caller's bytes are kept and the buffer only grows to 97.
int32_t EmuHeader(ByteBuffer& h, SampleInfo& r, int32_t type) {
  const int32_t w = std::max(1, r.Bits / 8);
  const int64_t d = r.DataSize / std::max<int32_t>(1, r.Channels);
  int64_t b = 0, base = 0;
  if (type == ft::kEosFile) {
    h = ByteBuffer(106);
    PutTag(h, 0, "E3S1");
    PutBE(h, 4, int64_t{r.DataSize} + 2 * r.Channels + 94);
    PutBE(h, 8, r.SampleNum, 2);  // 16-bit big-endian
    PutText(h, 10, r.Name.substr(0, 16), 16, ' ');
    b = 9;
    base = 92;
  } else if (type == ft::kEmulatorXSample || type == ft::kEmulatorXBank) {
    h = ByteBuffer(292);
    PutTag(h, 0, "FORM");
    PutBE(h, 4, int64_t{r.DataSize} + 292);
    PutTag(h, 8, "E5B0");
    PutTag(h, 12, "TOC2");
    PutBE(h, 16, 80);
    PutTag(h, 20, "E5S1");
    PutBE(h, 24, int64_t{r.DataSize} + 182);
    PutBE(h, 28, 100);
    const std::string name = r.Name.substr(0, 32);
    // Names are two bytes per character with the second left zero; 32 characters end at byte 97,
    // just before the tag at 100. The same name is repeated from 114.
    for (size_t i = 0; i < name.size(); ++i) h[34 + 2 * static_cast<int64_t>(i)] = static_cast<uint8_t>(name[i]);
    PutTag(h, 100, "E5S1");
    PutBE(h, 104, int64_t{r.DataSize} + 184);
    PutBE(h, 110, 256);
    for (size_t i = 0; i < name.size(); ++i) h[114 + 2 * static_cast<int64_t>(i)] = static_cast<uint8_t>(name[i]);
    b = 161;
    base = 182;
  } else if (type == ft::kEsiBank) {
    h = ByteBuffer(97);
    PutText(h, 1, r.Name.substr(0, 16), 16, 0);
  } else {
    if (h.size() < 97) h.resize(97);
  }
  // The record is brought into order before any offset is derived from it: 44100 frames give SE =
  // 44099 and LE at most 44098.
  r.SE = static_cast<int32_t>(d / w) - 1;
  if (r.LE >= r.SE) r.LE = r.SE - 1;
  // The sample start must not lie behind the loop start. With a loop the start moves down to it,
  // without one the loop start moves up.
  if (r.LS < r.SS) {
    if (HasLoop(r)) r.SS = r.LS;
    else r.LS = r.SS;
  }
  // Seeded once from the clock and shared by later calls, so two headers made from the same record
  // differ in these four bytes. The values run from 0x10000000 to 0x3FFFFFFF and stay positive in
  // 32 bits.
  static std::minstd_rand rng(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  PutBE(h, b + 17, 0x10000000 + static_cast<int64_t>(rng() % 0x30000000u));
  const bool stereo = r.Channels == 2;
  const int64_t H = base;
  const bool full = type == ft::kEosFile || type == ft::kEmulatorXSample || type == ft::kEmulatorXBank;
  if (full) {
    // Four pairs, left then right: start, end, loop start, loop end. Mono repeats one value in
    // both places.
    int64_t v[8];
    if (type == ft::kEosFile) {
      if (stereo) {
        // Left data then right, each F frames ending 2F + 6 bytes behind their start; the positions read back
        // as loop start LS and last loop frame LE - 1.
        int64_t t[8] = {H, H + d, H + d + 6, H + 2 * d + 6, H + 2 * (r.LS + 4), H + d + 2 * (r.LS + 4),
                        H + 2 * (r.LE + 2), H + d + 2 * (r.LE + 2)};
        std::copy(t, t + 8, v);
      } else {
        // With H = 92, a loop start of 100 becomes 92 + 2 * 104 = 300.
        int64_t t[8] = {H, H, H + d + 6, H + d + 6, H + 2 * (r.LS + 4), H + 2 * (r.LS + 4), H + 2 * (r.LE + 3),
                        H + 2 * (r.LE + 3)};
        std::copy(t, t + 8, v);
      }
    } else if (stereo) {
      int64_t t[8] = {H + w * r.SS,  H + d + w * r.SS,  H + d - 2, H + r.DataSize - w, H + w * r.LS,
                      H + d + w * r.LS, H + w * (r.LE - 1), H + d + w * (r.LE - 1)};
      std::copy(t, t + 8, v);
    } else {
      // Offsets scale with the sample width here: with H = 182, w = 2 and LS = 100 the loop start
      // is 382. The loop end points at the frame before LE.
      int64_t t[8] = {H + w * r.SS, H + w * r.SS, H + d - 2, H + d - 2, H + w * r.LS, H + w * r.LS,
                      H + w * (r.LE - 1), H + w * (r.LE - 1)};
      std::copy(t, t + 8, v);
    }
    for (int i = 0; i < 8; ++i) PutLE(h, b + 21 + 4 * i, v[i]);
  }
  PutLE(h, b + 53, r.SampleRate);
  if (full && GetLE(h, b + 29) >= GetLE(h, b + 45)) h[b + 59] = r.numLoops;
  // The Emulator X types finish here with their own channel and width fields, and without the tune
  // split below.
  if (type == ft::kEmulatorXSample || type == ft::kEmulatorXBank) {
    h[b + 59] = r.numLoops;
    h[b + 61] = 1;
    h[b + 62] = 1;
    h[b + 63] = stereo ? 3 : 1;
    PutLE(h, b + 64, w, 2);
    return 292;
  }
  // Channel count and loop flags share one byte: mono with numLoops 1 gives 64 + 1 - 8 = 57,
  // stereo with 0 gives 120.
  h[b + 59] = static_cast<uint8_t>((64 * r.Channels + r.numLoops - 8) & 0xFF);
  const int32_t c = static_cast<int32_t>(100.0f * RatioToSemitones(r.SampleRate, 44100));
  // Below 44.1 kHz c is negative: the tune is split with the octave (400 units) rounded down, so that
  // octave * 400 + remainder gives c again.
  const int32_t oct = c >= 0 ? c / 400 : -((-c + 399) / 400);
  // For c = -500, oct is -((500 + 399) / 400) = -2 and rem is -500 + 800 = 300, stored below as
  // 192. rem thus stays between 0 and 399.
  const int32_t rem = c - oct * 400;
  h[b + 57] = static_cast<uint8_t>(static_cast<int32_t>(rem * 0.64) & 0xFF);
  h[b + 58] = static_cast<uint8_t>(oct & 0xFF);
  return static_cast<int32_t>(b + 97);
}

// Appends one record to the bank; the sampleTankType option makes it longer by 8 bytes per step,
// and a negative option counts as 0.
int32_t SampleTankRecord(ByteBuffer& bank, SampleInfo& r) {
  const int64_t k = std::max<int64_t>(0, CurrentOptions<SampleOptions>().sampleTankType);
  const int64_t at = ExtendBytes(bank, 32 + 8 * k);
  const int32_t ch = std::max<int32_t>(1, r.Channels);
  PutLE(bank, at + 4, r.Channels);
  PutLE(bank, at + 8, r.SampleRate);
  PutLE(bank, at + 12, r.DataSize);
  // Also changes the caller's record: an unlooped sample ends at its last frame.
  if (!HasLoop(r)) r.LE = r.DataSize / 2 / ch - 1;
  int64_t end = r.LE;
  if (end == 0) end = r.SE != 0 ? r.SE - 1 : r.DataSize / 2 / ch;
  PutLE(bank, at + 16, end);
  // A loop start of -1 marks a sample without a loop.
  PutLE(bank, at + 20, HasLoop(r) ? r.LS : -1);
  return static_cast<int32_t>(32 + 8 * k);
}

// Appends one 46-byte record whose positions count 16-bit words through the whole sample pool. The
// buffer must hold nothing but such records, since the previous one is found by stepping back 46
// bytes.
int32_t SoundFontRecord(ByteBuffer& bank, SampleInfo& r) {
  if (!HasLoop(r) && (r.LS >= r.LE || r.LE == 0)) r.LE = r.DataSize / 2 - 1;
  // Has to be worked out before the buffer grows; a negative value means this is the first record.
  const int64_t prev = static_cast<int64_t>(bank.size()) - 46;
  const int64_t at = ExtendBytes(bank, 46);
  PutText(bank, at, r.Name.substr(0, 20), 20, 0);
  if (prev < 0) {
    PutLE(bank, at + 20, 0);
    PutLE(bank, at + 24, r.DataSize / 2 - 1);
    PutLE(bank, at + 28, r.LS);
    PutLE(bank, at + 32, r.LE);
  } else {
    // Each sample starts right behind the previous one's end. After a first sample of 2000 bytes
    // (0 to 999), a second with LS = 10 starts at 1000 and loops from 1010.
    const int64_t e = GetLE(bank, prev + 24);
    PutLE(bank, at + 20, e + 1);
    PutLE(bank, at + 24, e + r.DataSize / 2);
    PutLE(bank, at + 28, e + r.LS + 1);
    PutLE(bank, at + 32, e + r.LE + 1);
  }
  PutLE(bank, at + 36, r.SampleRate);
  bank[at + 40] = r.RootKey;
  bank[at + 41] = static_cast<uint8_t>(r.FineTune & 0xFF);
  // Sample type 1 is mono in the SoundFont format; the link field before it is not set.
  PutLE(bank, at + 44, 1, 2);
  return 46;
}

}  // namespace

// Writes one block at position at, growing the buffer only when it is too short, and returns the
// block size. That is 10 bytes plus the name field, 12 bytes of sample head, 32 per channel and
// two closing parts of 12. A mono sample with a 4-byte name field takes 46 + 4 + 32 = 82, stored
// negated as -82.
int64_t PutKurzweilSampleBlock(ByteBuffer& b, int64_t at, int32_t typeAndId, const std::string& name,
                               int64_t nameField, int32_t channels, const KurzweilChannelFill& fill) {
  const int64_t c = std::max<int32_t>(1, channels);
  const int64_t size = 46 + nameField + 32 * c;
  if (static_cast<int64_t>(b.size()) < at + size) b.resize(static_cast<size_t>(at + size));
  // The block may overwrite an older one, so stale bytes are cleared first; the fields not written
  // below count on being zero.
  for (int64_t i = 0; i < size; ++i) b[at + i] = 0;
  PutBE(b, at, -size);
  PutBE(b, at + 4, typeAndId, 2);
  PutBE(b, at + 6, size - 4, 2);
  PutBE(b, at + 8, nameField + 2, 2);
  PutText(b, at + 10, name, nameField, 0);
  const int64_t t = at + 10 + nameField;
  PutBE(b, t, 1, 2);
  PutBE(b, t + 2, c - 1, 2);
  PutBE(b, t + 4, 8, 2);
  b[t + 6] = static_cast<uint8_t>(c - 1);
  for (int64_t i = 0; i < c; ++i) {
    const int64_t p = t + 12 + 32 * i;
    // fill runs before the two offsets are written, so whatever it puts at p + 24 to p + 27 is
    // lost.
    fill(b, p, static_cast<int32_t>(i));
    // Both offsets count from their own field and meet at the first closing part after the channel
    // entries. In stereo the first channel gets 40 and 38, the second 8 and 6.
    PutBE(b, p + 24, 32 * (c - i) - 24, 2);
    PutBE(b, p + 26, 32 * (c - i) - 26, 2);
  }
  for (int k = 0; k < 2; ++k) {
    const int64_t p = t + 12 + 32 * c + 12 * k;
    PutBE(b, p, -1, 2);
    PutBE(b, p + 2, 1, 2);
    PutBE(b, p + 8, -1600, 2);
  }
  return size;
}

namespace {

int32_t KurzweilBlock(ByteBuffer& bank, const SampleInfo& r) {
  // Rounded up to an even width: a 5-letter name takes 6 bytes, a 4-letter one takes 4 with no
  // closing zero.
  const int64_t l = (static_cast<int64_t>(r.Name.size()) + 1) / 2 * 2;
  const int64_t size = PutKurzweilSampleBlock(
      bank, static_cast<int64_t>(bank.size()), r.SampleNum + 152, r.Name, l, r.Channels,
      [&](ByteBuffer& b, int64_t p, int32_t) {
        b[p] = r.RootKey;
        b[p + 1] = static_cast<uint8_t>((r.LoopType + 128 * r.LoopEnable + 112) & 0xFF);
        PutBE(b, p + 4, r.SampleRate & 0xFFFF, 2);
        PutBE(b, p + 8, r.SS);
        PutBE(b, p + 12, r.SS);
        PutBE(b, p + 16, r.LS);
        PutBE(b, p + 20, r.LE);
        PutBE(b, p + 28, r.SampleRate & 0xFFFF, 2);
      });
  return static_cast<int32_t>(size);
}

// Offsets up to the final loop are those before the byte swap, so the channel byte written at 12
// ends up at 13.
int32_t FusionHeader(ByteBuffer& h, const SampleInfo& r) {
  h = ByteBuffer(48);
  PutTag(h, 0, "S80s");
  PutBE(h, 4, int64_t{r.DataSize} + 40);
  h[12] = static_cast<uint8_t>(r.Channels - 1);
  h[13] = static_cast<uint8_t>(r.Bits / 8);
  h[14] = r.RootKey;
  h[15] = static_cast<uint8_t>(r.FineTune & 0xFF);
  PutLE(h, 16, r.SampleRate);
  PutTag(h, 20, "enon");
  PutLE(h, 28, r.DataSize / std::max(1, r.Bits / 8));
  PutLE(h, 32, r.LS);
  PutLE(h, 36, r.LE);
  h[40] = r.LoopType == 6 ? 1 : 0;
  // Swaps each byte pair after the tag and size, so a 32-bit field ends with its low word first
  // and each word big-endian: 44100 goes from 44 AC 00 00 to AC 44 00 00.
  for (int64_t i = 8; i + 1 < 48; i += 2) std::swap(h[i], h[i + 1]);
  return 48;
}

}  // namespace

int32_t WriteSampleHeader(ByteBuffer& header, ByteBuffer& chunk, int32_t mode, SampleInfo& r, int32_t fileType,
                          int32_t flavour) {
  // Must run first: the builders divide by the sample rate and read LE and SE as settled. The
  // caller sees the changes in r.
  ApplyDefaults(r);
  switch (fileType) {
    case ft::kWav: return WavHeader(header, chunk, mode, r, flavour);
    case ft::kAif: return AiffHeader(header, r, flavour);
    case ft::kTritonSample:
      header = ByteBuffer(72);
      KorgFields(header, r, r.LoopFraction / 32);
      return 72;
    case ft::kAkaiMpcSample: {
      const bool longForm = CurrentOptions<SampleOptions>().mpcType == 4;
      header = ByteBuffer(longForm ? 42 : 38);
      MpcFields(header, r, longForm, AkaiNameOf(r.Name));
      return static_cast<int32_t>(header.size());
    }
    case ft::kPulsarSample: {
      header = ByteBuffer(192);
      // These bytes have to be in place before PulsarFields, which may replace some of them.
      header[0] = 3;
      header[15] = 128;
      header[22] = 0x40;
      header[23] = 0x68;
      header[24] = 0x33;
      header[48] = 0x0F;
      header[49] = 0x27;
      header[136] = 0xEE;
      header[137] = 0x02;
      PulsarFields(header, r, true);
      return 192;
    }
    // From here header is a bank that gains a record, except for the Fusion type, which starts a
    // new buffer.
    case ft::kSampleTankSample: return SampleTankRecord(header, r);
    case ft::kSoundFont: return SoundFontRecord(header, r);
    case ft::kFusionSample: return FusionHeader(header, r);
    default: break;
  }
  // Kurzweil and E-mu each cover several type numbers, so they are tested by family. A type nobody
  // handles returns 0 and leaves header untouched.
  if (IsKurzweilFile(fileType)) return KurzweilBlock(header, r);
  if (IsEmuFile(fileType) || fileType == ft::kEmulatorXSample) return EmuHeader(header, r, fileType);
  return 0;
}

// Only the low byte of the option counts. Codes 10 and 12 set the flavour but keep the caller's
// file type; an unlisted code keeps the type too and clears the flavour.
void GetHeaderFlavour(int32_t& fileType, int32_t optionCode, int32_t& flavour) {
  switch (optionCode & 0xFF) {
    case 2: fileType = ft::kTritonSample; flavour = ft::kTritonInstrument; break;
    case 4: fileType = ft::kWav; flavour = ft::kAkaiS5000Program; break;
    case 5: fileType = ft::kWav; flavour = ft::kGig; break;
    case 6: fileType = ft::kWav; flavour = ft::kXv5080; break;
    case 8: fileType = ft::kAif; flavour = ft::kAsrxSound; break;
    case 10: flavour = ft::kFantom; break;
    case 12: flavour = ft::kMachFive; break;
    default: flavour = 0; break;
  }
}

// Writes just the 44 bytes at the start of an open file. The RIFF size is data + 36 and counts the
// pad byte of odd data, which the caller has to write: 1001 bytes give 1038.
void WriteCanonicalWavHeader(int file, int32_t dataSize, int32_t channels, int32_t sampleRate, int32_t bits) {
  SampleInfo r;
  r.Channels = static_cast<uint8_t>(channels);
  r.SampleRate = sampleRate;
  r.Bits = static_cast<uint8_t>(bits);
  r.DataSize = dataSize;
  ByteBuffer h = PlainWavHead();
  FillFmt(h, r);
  PutLE(h, 40, dataSize);
  PutLE(h, 4, int64_t{dataSize} + (dataSize & 1) + 36);
  sfio::WriteAt(file, 0, h.span());
}

// Returns 0 on success and 1 on failure. Each stage runs under GuardStep, and a later one starts
// only if those before it succeeded, so the target is not touched until the last.
int32_t CreateWAV(Asker& asker, const std::string& path, const ByteBuffer& data, const SampleInfo& rec) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  // "kick.wav" is built as ".kick.wav.part.wav" in the same folder. The extension is repeated
  // because WriteWavLoop goes by the name's ending.
  const fs::path tmp = target.parent_path() / ("." + target.filename().string() + ".part" + target.extension().string());
  bool ok = true;
  int file = 0;
  ok = GuardStep(asker, "CreateWAV", [&] {
    SampleInfo r = rec;
    if (r.Channels == 0) r.Channels = 1;
    if (r.Bits == 0) r.Bits = 16;
    if (r.SampleRate == 0) r.SampleRate = 44100;
    file = GetFreeFileNumber();
    if (file == 0) throw Error(err::kTooManyFiles, "Too many files", "CreateWAV");
    std::error_code ec;
    fs::remove(tmp, ec);
    OpenFileNumber(file, tmp, FileMode::ReadWrite);
    // Never more than the buffer holds: a larger DataSize is cut to the data, and zero or less
    // means all of it.
    const int32_t size = static_cast<int32_t>(std::min<size_t>(data.size(), static_cast<size_t>(r.DataSize > 0 ? r.DataSize : data.size())));
    WriteCanonicalWavHeader(file, size, r.Channels, r.SampleRate, r.Bits);
    sfio::WriteAt(file, 44, data.View(0, size));
    if (size & 1) sfio::WriteAt(file, 44 + size, ByteBuffer(1).span());
    CloseFileNumber(file);
    // Cleared after closing so that the cleanup below does not close the number twice; a nonzero
    // value there means the step failed midway.
    file = 0;
  }) && ok;
  if (file) CloseFileNumber(file);
  // WriteWavLoop works by path, so the file must be closed by now. It returns false for names not
  // ending in "wav", which makes a looped sample fail for such a target.
  if (ok && HasLoop(rec))
    ok = GuardStep(asker, "CreateWAV", [&] {
      if (!WriteWavLoop(asker, tmp.string(), rec.RootKey, rec.LS, rec.LE, rec.SampleRate))
        throw Error(err::kBadFormat, "cannot write the loop into " + path, "CreateWAV");
    });
  if (ok)
    ok = GuardStep(asker, "CreateWAV", [&] {
      PutTemporaryFileInPlace(tmp, target, "CreateWAV");
    });
  if (!ok) {
    std::error_code ec;
    fs::remove(tmp, ec);
  }
  return ok ? 0 : 1;
}

// ---- Restamp ---------------------------------------------------------------------------------------

void RestampSampleHeader(ByteBuffer& h, ByteBuffer& chunk, SampleInfo& r, int32_t fileType, int32_t flavour) {
  // For WAV, patches fixed offsets, so h must have the layout WavHeader gives it, with the data
  // size in its last four bytes.
  switch (fileType) {
    case ft::kWav: {
      const int32_t align = r.Channels * r.Bits / 8;
      PutLE(h, 22, r.Channels, 2);
      PutLE(h, 24, r.SampleRate);
      PutLE(h, 28, int64_t{r.SampleRate} * align);
      PutLE(h, 32, align, 2);
      PutLE(h, static_cast<int64_t>(h.size()) - 4, r.DataSize);
      if (flavour == ft::kGig) {
        PutTag(h, 0, "LIST");
        PutText(h, 56, r.Name.substr(0, 63), 64, 0);
      }
      // 40 bytes are needed to reach the loop count at 36, and 60 for the loop end at 56. The
      // S5000 flavour keeps its loop inside the header, so chunk is passed over.
      if (flavour != ft::kAkaiS5000Program && chunk.size() >= 12 && chunk.size() >= 40) {
        // Sample period in nanoseconds, cut to a whole number: 44100 Hz gives 22675.
        PutLE(chunk, 16, static_cast<int64_t>(1e9 / std::max(1, r.SampleRate)));
        const SmplPitch p = EncodeSmplPitch(r.RootKey, r.FineTune);
        PutLE(chunk, 20, p.unity);
        PutLE(chunk, 24, p.fraction);
        PutLE(chunk, 36, HasLoop(r) ? r.numLoops : 0);
        // These two flavours get their loop points written even when the sample is not looped.
        if ((HasLoop(r) || flavour == ft::kXv5080Partials || flavour == ft::kGig) && chunk.size() >= 60) {
          PutLE(chunk, 52, std::max(0, r.LS));
          PutLE(chunk, 56, r.LE);
        }
      }
      break;
    }
    case ft::kAif: {
      // The AIFF header is rebuilt from the record (its size depends on the loop and markers).
      AiffHeader(h, r, 0);
      break;
    }
    case ft::kTritonSample:
      if (h.size() < 72) h.resize(72);
      KorgFields(h, r, r.LoopFraction / 2);
      break;
    case ft::kAkaiMpcSample: {
      // The restamp uses the long form regardless of the mpcType option, hence 42 bytes.
      if (h.size() < 42) h.resize(42);
      MpcFields(h, r, true, r.Name);
      break;
    }
    case ft::kPulsarSample:
      if (h.size() < 192) h.resize(192);
      PulsarFields(h, r, false);
      break;
    default: break;
  }
}

// Must stay in falling order with exactly 85 values: NearestKorgRate stops at the first smaller
// entry, and KorgRate takes the last as the lowest. A missing value would leave a zero at the end.
const std::array<int32_t, 85>& KorgRates() {
  static const std::array<int32_t, 85> rates = {
      48000, 47619, 44100, 32000, 31746, 31250, 29400, 24000, 23810, 22254, 22050, 21333, 21164, 20833, 19600,
      16000, 15873, 15625, 14836, 14700, 14222, 14109, 13889, 13067, 12000, 11905, 11127, 11025, 10667, 10582,
      10417, 9891,  9800,  9481,  9406,  9259,  8711,  8000,  7937,  7813,  7418,  7350,  7111,  7055,  6945,
      6534,  6000,  5953,  5564,  5513,  5333,  5291,  5208,  4945,  4900,  4741,  4703,  4630,  4356,  4000,
      3968,  3906,  3709,  3675,  3556,  3527,  3472,  3267,  3000,  2976,  2782,  2756,  2667,  2646,  2604,
      2473,  2450,  2370,  2352,  2315,  2178,  2000,  1984,  1855,  1838};
  return rates;
}

int32_t NearestKorgRate(int32_t rate) {
  const auto& t = KorgRates();
  for (int32_t k : t)
    if (k == rate) return rate;
  // Exact matches have returned already, so the first smaller entry and the one before it enclose
  // the rate. 23000 lies between 22254 (746 away) and 23810 (810 away) and gives 22254. Above
  // 48000 the first entry is returned, below 1838 the last.
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] < rate) {
      if (i == 0) return t.front();
      const int32_t below = t[i], above = t[i - 1];
      return (rate - below) < (above - rate) ? below : above;  // a tie goes to the higher
    }
  }
  return t.back();
}

}  // namespace velunor
