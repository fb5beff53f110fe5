/*
 * Turns the text of an audition request into sound and packs sound as a WAV image.
 * ParsePreviewRequest splits the text, and LoadPreview picks a loader from the type code, trying
 * the loaders here first, then LoadMediaPreview, and last a plain sample file. A loader finds the
 * sample's header, checks its fields against the data and fills a PreviewSound with 16-bit frames.
 * BuildPreviewImage and ReadPreviewImage convert between such a sound and a WAV image; the Giga
 * loader uses the latter for its uncompressed waves.
 */
#include "directory/preview.h"
#include "directory/preview_media.h"
#include "directory/preview_read.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "devices/blocks.h"
#include "formats/akai/akai_names.h"
#include "formats/giga/gigread.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "samples/extract.h"
#include "samples/reader.h"

namespace velunor {

namespace {

using preview_io::kAkaiHeader;
using preview_io::ReadAtBlock;
using preview_io::ReadExact;

// Akai S1000/S3000 samples inside a partition of a disk or image (the location is a block number).
constexpr int32_t kAkaiDiskSampleFirst = 33;
constexpr int32_t kAkaiDiskSampleLast = 35;
// The SoundFont item codes (the bank, a preset, an instrument, a sample).
constexpr int32_t kSoundFontItems[] = {ft::kSoundFont, ft::kSoundFontPreset, ft::kSoundFontInstrument,
                                       ft::kSoundFontSample};
// Giga waves by their bank codes.
constexpr int32_t kGigaItems[] = {ft::kGig, ft::kGigaInstrument, ft::kGigaRegion};

// Reads the number at the start of s: leading spaces, one sign, then digits, so " 33abc" gives 33.
// Decimal points are accepted only when asDouble is given; the return value is then the fraction
// cut off ("12.7" returns 12 and stores 12.7).
int64_t LeadingNumber(const std::string& s, double* asDouble = nullptr) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  size_t start = i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || (asDouble && s[i] == '.'))) ++i;
  const std::string digits = s.substr(start, i - start);
  // Text without a digit counts as 0. This test must come before the conversions below, since
  // std::stod and std::stoll throw on such text.
  if (digits.empty() || digits == "-" || digits == "+" || digits == ".") {
    if (asDouble) *asDouble = 0;
    return 0;
  }
  if (asDouble) {
    *asDouble = std::stod(digits);
    return static_cast<int64_t>(*asDouble);
  }
  return std::stoll(digits);
}

// Keeps the fraction that LeadingNumber's own return value drops; the locations of a request are
// doubles.
double NumberField(const std::string& s) {
  double d = 0;
  LeadingNumber(s, &d);
  return d;
}

bool IsAnyOf(int32_t type, std::span<const int32_t> list) {
  return std::find(list.begin(), list.end(), type) != list.end();
}

// The 16-bit frames, channels, rate and loop of sample data described by info.
PreviewSound SoundOf(SampleInfo& info, ByteBuffer data) {
  PreviewSound s;
  s.pcm = std::move(data);
  // Interleave 2 marks samples whose bytes are in the opposite order. Other widths pass that on to
  // the conversion; 16-bit data needs no conversion, just the swap.
  if (info.Bits != 16) ConvertTo16Bit(s.pcm, info, info.Interleave == 2);
  else if (info.Interleave == 2) SwapSampleBytes(s.pcm, 16);
  s.channels = std::max<int32_t>(1, info.Channels);
  s.rate = info.SampleRate > 0 ? info.SampleRate : 44100;
  // A loop is taken over when its end lies after its start. It is not compared with the frame
  // count here.
  if (info.numLoops > 0 && info.LE > info.LS) {
    s.loopStart = info.LS;
    s.loopEnd = info.LE;
  }
  return s;
}

PreviewSound LoadSampleFile(Asker& asker, const PreviewRequest& rq) {
  SampleInfo info;
  // A header that parses but announces no data is refused as well, so the read below gets a
  // positive length.
  if (!GetWAVInfo(rq.path, info) || info.DataSize <= 0)
    ThrowFormat("No sample data in " + rq.path);
  if (info.FloatData) ThrowFormat("Floating-point samples have no preview: " + rq.path);
  PreviewSound s = SoundOf(info, ReadExact(asker, rq.path, info.DataStart, info.DataSize));
  s.name = std::filesystem::path(rq.path).filename().string();
  std::string ext = std::filesystem::path(rq.path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  // The player may use the file itself only if nothing had to be converted or swapped: a .wav of
  // 16 bits in normal byte order. The extension was lower-cased above, so ".WAV" counts too.
  if (ext == ".wav" && info.Bits == 16 && info.Interleave != 2) s.file = rq.path;
  return s;
}

// The inner chunk with tag inside the chunk at pos (its data from pos + 12 when it is a LIST).
int64_t ChunkIn(const ByteBuffer& buf, const std::string& tag, int64_t from) {
  // Callers start at 12, past the RIFF size and form type. A result of 0 or less means not found
  // and ends the load, so callers can use the position unchecked.
  const int64_t at = FindChunk(buf, tag, from);
  if (at <= 0) ThrowFormat("The SoundFont bank has no \"" + tag + "\" chunk");
  return at;
}

PreviewSound LoadSoundFont(Asker& asker, const PreviewRequest& rq) {
  ByteBuffer bank;
  if (LoadFile(asker, rq.path, bank) != 0 || bank.size() < 12) throw Error(err::kFileNotFound, "Cannot read " + rq.path);
  const int64_t smpl = ChunkIn(bank, "smpl", 12);
  const int64_t smplData = smpl + 8;
  const int64_t smplSize = GetDWordLE(bank, smpl + 4);
  bank.Check(smplData, smplSize);
  const int64_t shdr = ChunkIn(bank, "shdr", 12);
  const int64_t shdrData = shdr + 8;
  const int64_t shdrEnd = shdrData + GetDWordLE(bank, shdr + 4);

  // Cuts one channel out of the sample data. rec must be the position of a whole 46-byte record
  // inside "shdr", so a request pointing between records is refused. Start and end count frames in
  // the shared pool: 1000 and 5000 give 8000 bytes from byte 2000 of "smpl".
  auto channel = [&](int64_t rec, int32_t& start) {
    if (rec < shdrData || rec + 46 > shdrEnd || (rec - shdrData) % 46 != 0)
      ThrowFormat("The SoundFont sample record lies outside the sample headers");
    start = static_cast<int32_t>(GetDWordLE(bank, rec + 20));
    const uint32_t end = GetDWordLE(bank, rec + 24);
    if (end < static_cast<uint32_t>(start) || int64_t{end} * 2 > smplSize)
      ThrowFormat("The SoundFont sample runs past the sample data");
    return bank.Slice(smplData + int64_t{start} * 2, (int64_t{end} - start) * 2);
  };
  const int64_t rec = static_cast<int64_t>(rq.location);
  PreviewSound s;
  int32_t start = 0;
  s.pcm = channel(rec, start);
  int64_t last = rec;
  // The right channel has its own record. Its start goes to rstart because the loop below is
  // computed from the left record and the left start.
  if (rq.rightLocation >= 0) {
    int32_t rstart = 0;
    ByteBuffer right = channel(static_cast<int64_t>(rq.rightLocation), rstart);
    InterleaveStereo(s.pcm, right, 0);
    s.channels = 2;
    last = static_cast<int64_t>(rq.rightLocation);
  }
  // The rate comes from the last record read, which is the right channel's for a pair and the
  // sample's own otherwise.
  s.rate = static_cast<int32_t>(GetDWordLE(bank, last + 36));
  std::string name = bank.Slice(rec, 20).ToString();
  name = name.substr(0, name.find('\0'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  s.name = name;

  // The loop is the one of the instrument zone that plays this sample with a looping mode.
  const int64_t ibag = FindChunk(bank, "ibag", 12);
  const int64_t igen = FindChunk(bank, "igen", 12);
  if (ibag > 0 && igen > 0) {
    const int64_t bags = GetDWordLE(bank, ibag + 4) / 4;
    const int64_t gens = GetDWordLE(bank, igen + 4) / 4;
    // Zones name their sample by record number, not by position: a record 92 bytes into "shdr" is
    // number 2.
    const int32_t index = static_cast<int32_t>((rec - shdrData) / 46);
    for (int64_t z = 0; z + 1 < bags; ++z) {
      const int64_t g0 = GetWordLE(bank, ibag + 8 + z * 4);
      // A zone's generators run up to where the next zone's begin, which is why the loop stops one
      // short of the last bag. The end is capped at the generators present, so a wrong bag entry
      // cannot lead past the chunk.
      const int64_t g1 = std::min<int64_t>(GetWordLE(bank, ibag + 8 + (z + 1) * 4), gens);
      if (g1 <= g0) continue;
      const int64_t lastGen = igen + 8 + (g1 - 1) * 4;
      // In a SoundFont the sample number (generator 53) closes an instrument zone. A zone ending
      // in another generator, such as a global zone, or naming another sample is passed over.
      if (GetWordLE(bank, lastGen) != 53 || GetWordLE(bank, lastGen + 2) != index) continue;
      int32_t mode = 0;
      int64_t ls = 0, le = 0;
      for (int64_t g = g0; g < g1; ++g) {
        const int32_t op = GetWordLE(bank, igen + 8 + g * 4);
        const int32_t amount = GetIntLE(bank, igen + 10 + g * 4);
        // Generator 54 holds the loop mode. Generators 2 and 3 shift the loop's start and end by
        // frames, 45 and 50 by steps of 32768 frames; they are summed because a zone may hold both
        // kinds.
        if (op == 54) mode = amount & 3;
        else if (op == 2) ls += amount;
        else if (op == 3) le += amount;
        else if (op == 45) ls += int64_t{amount} * 32768;
        else if (op == 50) le += int64_t{amount} * 32768;
      }
      if (mode == 1 || mode == 3) {
        // The loop stands only when it lies inside the sample's frames.
        const int64_t a = int64_t{GetDWordLE(bank, rec + 28)} - start + ls;
        const int64_t b = int64_t{GetDWordLE(bank, rec + 32)} - start + le;
        // Loop points are stored relative to the pool, so the sample's start was subtracted: start
        // 1000 with a loop of 1500 to 4000 and no shifts gives 500 to 3000.
        if (a >= 0 && a < b && b <= static_cast<int64_t>(s.pcm.size()) / (2 * std::max(1, s.channels))) {
          s.loopStart = static_cast<int32_t>(a);
          s.loopEnd = static_cast<int32_t>(b);
        }
      }
      // The first zone that plays the sample decides, even when it does not loop; later zones are
      // not consulted.
      break;
    }
  }
  return s;
}

PreviewSound LoadGigaWave(Asker& asker, const PreviewRequest& rq) {
  const int64_t at = static_cast<int64_t>(rq.location);
  ByteBuffer head = ReadExact(asker, rq.path, at, 12);
  if (head.Slice(0, 4).ToString() != "LIST" || head.Slice(8, 4).ToString() != "wave")
    ThrowFormat("No Giga wave at the sample's position in " + rq.path);
  // The size field leaves out the tag and itself, hence the 8: a size of 1000 means 1008 bytes to
  // read.
  ByteBuffer image = ReadExact(asker, rq.path, at, int64_t{GetDWordLE(head, 4)} + 8);
  // A Giga wave has the chunk layout of a WAV file under other tags. Replacing "LIST" and "wave"
  // lets the WAV parsers below read it as it stands.
  image.Write(0, ByteBuffer::FromString("RIFF").span());
  image.Write(8, ByteBuffer::FromString("WAVE").span());
  ByteBuffer ewav;
  PreviewSound s;
  if (giga::ReadGigaEwavChunk(image, ewav)) {
    // A compressed wave: its data decoded to 16-bit frames, its rate, channels and loop from its chunks.
    SampleInfo info;
    int32_t type = ft::kWav, pos = 12;
    ParseSampleHeader(image, info, type, pos);
    s.channels = std::max<int32_t>(1, info.Channels);
    s.pcm = image.Slice(info.DataStart, info.DataSize);
    giga::DecompressGigaSample(asker, s.pcm, ewav, s.channels);
    s.rate = info.SampleRate;
    // The loop is compared with the decoded frames, so this has to come after the decompression
    // has replaced s.pcm.
    if (info.numLoops > 0 && info.LE > info.LS && info.LE <= static_cast<int64_t>(s.pcm.size()) / (2 * s.channels)) {
      s.loopStart = info.LS;
      s.loopEnd = info.LE;
    }
  } else {
    s = ReadPreviewImage(image);
  }
  // Replaces whatever name the branches left: a Giga preview is shown under the name of its file.
  s.name = std::filesystem::path(rq.path).filename().string();
  return s;
}

// One mono Akai sample as stored. A stereo sound is two of these, read separately.
struct AkaiChannel {
  ByteBuffer header;
  ByteBuffer data;
};

// Reads a header and the data right behind it. The location is a byte offset in an image file or a
// block number on a disk; in both cases the data begins kAkaiHeader bytes later.
AkaiChannel ReadAkai(Asker& asker, const PreviewRequest& rq, double location, bool byteLocation) {
  const int64_t loc = static_cast<int64_t>(location);
  AkaiChannel c;
  c.header = byteLocation ? ReadExact(asker, rq.path, loc, kAkaiHeader) : ReadAtBlock(asker, rq.path, loc, 0, kAkaiHeader);
  // The length field counts 16-bit words: 1000 means 2000 bytes.
  const int64_t length = int64_t{GetDWordLE(c.header, 26)} * 2;
  c.data = byteLocation ? ReadExact(asker, rq.path, loc + kAkaiHeader, length)
                        : ReadAtBlock(asker, rq.path, loc, kAkaiHeader, length);
  return c;
}

PreviewSound LoadAkai(Asker& asker, const PreviewRequest& rq, bool byteLocation) {
  AkaiChannel left = ReadAkai(asker, rq, rq.location, byteLocation);
  const ByteBuffer& h = left.header;
  PreviewSound s;
  // Byte 1 selects the rate: 0 gives 22050 and 1 gives 44100.
  s.rate = h[1] * 22050 + 22050;
  if (h[19] < 2 && h[16] != 0) {
    // Both words come from the medium: the loop stands only when it lies inside the sample's frames.
    const int64_t end = GetDWordLE(h, 38), length = GetDWordLE(h, 44);
    const int64_t frames = static_cast<int64_t>(left.data.size()) / 2;
    // The header stores the loop as an end and a length: end 5000 with length 2000 loops from 3000
    // to 5000. The length may not exceed the end, or the start would be negative.
    if (end > 0 && end <= frames && length > 0 && length <= end) {
      s.loopEnd = static_cast<int32_t>(end);
      s.loopStart = static_cast<int32_t>(end - length);
    }
  }
  const std::string name = akai::GetAkaiName(h, 3);
  // The frame count above is taken from left.data, so the data is moved out only after the loop is
  // settled.
  s.pcm = std::move(left.data);
  if (rq.rightLocation >= 0) {
    AkaiChannel right = ReadAkai(asker, rq, rq.rightLocation, byteLocation);
    InterleaveStereo(s.pcm, right.data, 0);
    s.channels = 2;
    // A pair is named after the first ten characters of its left half; rate and loop are the left
    // half's too.
    s.name = name.substr(0, 10) + " (Akai Stereo Sample)";
  } else {
    s.name = name + " (Akai Sample)";
  }
  return s;
}

}  // namespace

namespace preview_io {

// Does for a file already in memory what LoadSampleFile does for one on disk, with the same
// refusals. No name is set; that is left to the caller.
PreviewSound SampleImageSound(const ByteBuffer& image, int32_t type) {
  SampleInfo info;
  ParseSampleHeader(image, info, type, 12);
  if (info.DataSize <= 0) ThrowFormat("No sample data in the file");
  if (info.FloatData) ThrowFormat("Floating-point samples have no preview");
  return SoundOf(info, image.Slice(info.DataStart, info.DataSize));
}

}  // namespace preview_io

// For example "disk.img|33|1200|0" gives type 33 at location 1200 with offset 0 and no right
// channel, while "a.wav" is taken whole as a path. Every '|' separates, so a path cannot contain
// one.
PreviewRequest ParsePreviewRequest(const std::string& text) {
  PreviewRequest rq;
  if (text.find('|') == std::string::npos) {
    rq.path = text;
    rq.plainWav = true;
    return rq;
  }
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    f.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  // Missing fields become empty strings, which read as 0, so the four accesses below stay in range
  // for a text such as "x|33".
  f.resize(std::max<size_t>(f.size(), 4));
  rq.path = f[0];
  rq.type = static_cast<int32_t>(LeadingNumber(f[1]));
  rq.location = NumberField(f[2]);
  rq.offset = LeadingNumber(f[3]);
  // The right channel needs both of its fields: with five, the fifth is ignored and the sound
  // stays mono. Fields after the sixth are not read.
  if (f.size() >= 6) {
    rq.rightLocation = NumberField(f[4]);
    rq.rightOffset = LeadingNumber(f[5]);
  }
  return rq;
}

// The order of the tests matters: a type handled early never reaches the later loaders. A Giga
// type at location 0 is not a wave position and falls through to the tests below.
PreviewSound LoadPreview(Asker& asker, const PreviewRequest& rq) {
  if (rq.plainWav) {
    PreviewRequest file = rq;
    return LoadSampleFile(asker, file);
  }
  if (IsAnyOf(rq.type, kSoundFontItems)) return LoadSoundFont(asker, rq);
  if (IsAnyOf(rq.type, kGigaItems) && rq.location > 0) return LoadGigaWave(asker, rq);
  if (rq.type >= kAkaiDiskSampleFirst && rq.type <= kAkaiDiskSampleLast) return LoadAkai(asker, rq, false);
  if (rq.type == ft::kAkaiS3000Image || rq.type == ft::kAkaiS1000Image) return LoadAkai(asker, rq, true);
  if (PreviewSound media; LoadMediaPreview(asker, rq, media)) return media;
  std::error_code ec;
  // Last resort for a whole file under a type without a loader: its content is probed, and it is
  // loaded only if the type found there is readable. The error_code keeps a bad path from throwing
  // here, so it ends in the message below.
  if (rq.location == 0 && std::filesystem::is_regular_file(rq.path, ec)) {
    SampleInfo probe;
    int32_t type = -1, pos = 0;
    if (GetWAVInfo(rq.path, ByteBuffer{}, probe, type, pos) && IsReadableSampleType(type)) return LoadSampleFile(asker, rq);
  }
  ThrowFormat("This item has no preview (type " + std::to_string(rq.type) + ")");
}

// The size is fixed before anything is written: 1000 bytes of data without a loop make 44 + 1000 +
// 8 + 36 = 1088 bytes. An odd last byte of pcm is dropped, so "smpl" starts at an even position.
ByteBuffer BuildPreviewImage(const PreviewSound& sound) {
  const int64_t dataSize = static_cast<int64_t>(sound.pcm.size()) & ~int64_t{1};
  const bool loop = sound.loopEnd > 0;
  // The fixed part of "smpl" takes 36 bytes and one loop record 24 more.
  const int64_t smplSize = loop ? 60 : 36;
  ByteBuffer img(static_cast<size_t>(44 + dataSize + (dataSize & 1) + 8 + smplSize));
  const int32_t ch = std::max(1, sound.channels);
  img.Write(0, ByteBuffer::FromString("RIFFxxxxWAVEfmt ").span());
  // The RIFF size leaves out its first 8 bytes, so the 1088-byte image stores 1080. It overwrites
  // the "xxxx" written above.
  PutLE(img, 4, static_cast<int64_t>(img.size()) - 8);
  PutLE(img, 16, 16);
  PutLE(img, 20, 1, 2);
  PutLE(img, 22, ch, 2);
  PutLE(img, 24, sound.rate);
  PutLE(img, 28, int64_t{sound.rate} * 2 * ch);
  PutLE(img, 32, 2 * ch, 2);
  PutLE(img, 34, 16, 2);
  img.Write(36, ByteBuffer::FromString("data").span());
  PutLE(img, 40, dataSize);
  img.Write(44, sound.pcm.View(0, dataSize));
  const int64_t s = 44 + dataSize;
  img.Write(s, ByteBuffer::FromString("smpl").span());
  PutLE(img, s + 4, smplSize);
  // The sample period in nanoseconds: 44100 gives 22675. A rate of 0 writes 0 and avoids the
  // division.
  PutLE(img, s + 16, sound.rate > 0 ? 1000000000LL / sound.rate : 0);
  PutLE(img, s + 20, 60);
  // The loop count sits at s + 36 and the single record begins at s + 44, with start and end 8 and
  // 12 bytes into it. Without a loop these positions lie past the end of the image.
  if (loop) {
    PutLE(img, s + 36, 1);
    PutLE(img, s + 52, sound.loopStart);
    PutLE(img, s + 56, sound.loopEnd);
  }
  return img;
}

PreviewSound ReadPreviewImage(const ByteBuffer& image) {
  SampleInfo info;
  int32_t type = ft::kWav, pos = 12;
  ParseSampleHeader(image, info, type, pos);
  // Nothing is converted here, unlike in SoundOf: another width, floating-point data or swapped
  // bytes end the read.
  if (info.Bits != 16 || info.FloatData || info.Interleave == 2) ThrowFormat("The wave is not 16-bit PCM");
  PreviewSound s;
  s.pcm = image.Slice(info.DataStart, info.DataSize);
  s.channels = std::max<int32_t>(1, info.Channels);
  s.rate = info.SampleRate;
  if (info.numLoops > 0 && info.LE > info.LS) {
    s.loopStart = info.LS;
    s.loopEnd = info.LE;
  }
  return s;
}

}  // namespace velunor
