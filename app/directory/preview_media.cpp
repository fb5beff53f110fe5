/*
 * Loads samples from the disks, images and sound banks of many makers. LoadMediaPreview chooses a
 * loader by type code and returns false when there is none, which sends LoadPreview on to its
 * plain-file attempt. Most loaders wrap the request in a Source, which hides whether the location
 * is a block or a byte offset, read a header, work out where the data lies and bring it to
 * little-endian, interleaved 16-bit frames. SetLoop measures a loop against the finished data, so
 * pcm and channels must be set before it is called. A name or rate that a loader leaves out is
 * filled in at the end.
 */
#include "directory/preview_media.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <span>
#include <vector>

#include "directory/preview_read.h"
#include "devices/hfs.h"
#include "formats/ensoniq/ensoniq_rates.h"
#include "formats/soft/sampletank.h"
#include "formats/soft/waveframe_text.h"
#include "foundation/error.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "platform/durnix_bind.h"
#include "foundation/names.h"
#include "foundation/numbers.h"
#include "foundation/question.h"
#include "foundation/textfields.h"
#include "roland/s700/s700_layout.h"
#include "samples/dsp_emphasis.h"
#include "samples/eos_points.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {

using preview_io::kBlock;
using preview_io::ReadAtBlock;
using preview_io::ReadExact;

// The bytes of a sample source counted from the request's location: a byte offset in a bank file, or a
// block of a disk, an image or a virtual drive.
struct Source {
  std::string path;
  // A block number when blocks is set, a byte offset otherwise. Positions given to Read are bytes
  // counted from it in both cases.
  int64_t base = 0;
  bool blocks = false;
  // Not owned. Read dereferences it for both kinds of source, so it must be set even for a file.
  Asker* asker = nullptr;  // a block source's device questions and the loads' status

  ByteBuffer Read(int64_t pos, int64_t length) const {
    // Lengths here are often a header field minus a fixed amount and can turn negative on a
    // damaged medium. This test catches that for the loaders that read through a Source.
    if (pos < 0 || length < 0) ThrowFormat("The sample's fields point outside " + path);
    return blocks ? ReadAtBlock(*asker, path, base, pos, length) : ReadExact(*asker, path, base + pos, length);
  }
  // At most length bytes (a header read near the end of a bank file).
  ByteBuffer ReadUpTo(int64_t pos, int64_t length) const {
    if (!blocks) {
      std::error_code ec;
      const auto size = static_cast<int64_t>(std::filesystem::file_size(path, ec));
      // In a file of 10,000 bytes with base 9,800, a request for 512 bytes at position 0 shrinks
      // to 200; a start past the end gives 0. When the size cannot be read the length stays as
      // asked, and block sources are not shortened.
      if (!ec) length = std::clamp<int64_t>(size - base - pos, 0, length);
    }
    return Read(pos, length);
  }
};

// The request carries its location as a double; a fraction is cut off here and in AtByte.
Source AtBlock(Asker& asker, const std::string& path, double location) {
  return {path, static_cast<int64_t>(location), true, &asker};
}
Source AtByte(Asker& asker, const std::string& path, double location) {
  return {path, static_cast<int64_t>(location), false, &asker};
}

// Takes its buffer by value, so a freshly read one can be passed straight in. Used for big-endian
// media, since a preview is little-endian.
ByteBuffer Swapped(ByteBuffer b) {
  SwapSampleBytes(b, 16);
  return b;
}

// The result is built in the left buffer, which InterleaveStereo changes in place; mode is handed
// on to it.
ByteBuffer Stereo(ByteBuffer left, ByteBuffer right, int32_t mode = 0) {
  InterleaveStereo(left, right, mode);
  return left;
}

// A 24-bit little-endian number: the bytes 0x10, 0x27, 0x00 give 10000.
int64_t U24(const ByteBuffer& b, int64_t p) { return b[p] | (b[p + 1] << 8) | (b[p + 2] << 16); }
// Fields of odd length are followed by a filler byte: 5 becomes 6 and 6 stays 6.
int64_t EvenUp(int64_t v) { return v + (v & 1); }

// Shortens the name of one half of a pair: "Piano-L" becomes "Piano". A name of two characters or
// fewer becomes empty.
std::string DropTwo(const std::string& name) { return name.size() > 2 ? name.substr(0, name.size() - 2) : ""; }

int64_t Frames(const PreviewSound& s) { return static_cast<int64_t>(s.pcm.size()) / (2 * std::max(1, s.channels)); }

// The loop stands only when it lies inside the sample: the points come from the medium.
void SetLoop(PreviewSound& s, int64_t start, int64_t end) {
  // The end may equal the frame count: with 1000 frames, 200 to 1000 is kept and 200 to 1001 is
  // dropped. A dropped loop leaves both points as they were, so a new sound keeps loopEnd 0,
  // meaning no loop.
  if (start >= 0 && start < end && end <= Frames(s)) {
    s.loopStart = static_cast<int32_t>(start);
    s.loopEnd = static_cast<int32_t>(end);
  }
}

bool Is(int32_t type, std::initializer_list<int32_t> list) {
  return std::find(list.begin(), list.end(), type) != list.end();
}

// E-mu E3/ESi and EOS samples (bias 9 for the EOS headers, which begin with their chunk tag).
PreviewSound LoadEmu(Asker& asker, const PreviewRequest& rq) {
  // Two separate choices follow from the type: eos shifts the header fields by 9 bytes, and file
  // says that the location is a byte offset and not a block.
  const bool eos = Is(rq.type, {ft::kEmuEosBank, ft::kEmuEosPreset, ft::kEosFile, ft::kE4Bank});
  const bool file = Is(rq.type, {ft::kEosFile, ft::kE4Bank});
  const int64_t b = eos ? 9 : 0;
  const Source src = file ? AtByte(asker, rq.path, rq.location) : AtBlock(asker, rq.path, rq.location);
  const int64_t h = rq.offset;
  const ByteBuffer head = src.Read(h, b + 97);
  const uint8_t kind = head[b + 59];
  const int64_t e29 = GetDWordLE(head, b + 29), e33 = GetDWordLE(head, b + 33);
  // The header has two end fields, and kind tells which one counts: the second for 64 to 95, the
  // first below 64, the smaller from 96 on. Kind 64 with a second field of 20096 gives 20000 bytes
  // after the subtraction below.
  const int64_t end = (kind >= 64 && kind <= 95) ? e33 : kind < 64 ? e29 : std::min(e29, e33);
  const bool pair = kind >= 96;  // both channels in one object, the right after the left
  const int64_t length = end - (pair ? 92 : 96);
  PreviewSound s;
  s.rate = static_cast<int32_t>(GetDWordLE(head, b + 53));
  const std::string name = BytesToText(head, b + 1, 16);
  s.pcm = src.Read(h + b + 97, length);
  if (pair || rq.rightLocation >= 0) {
    // For a pair this source is built but not read, because the right half follows the left in the
    // same object. Otherwise the right half has its own header, whose size is skipped, and the
    // left half's length is used so that both match.
    const Source other = file ? AtByte(asker, rq.path, rq.rightLocation) : AtBlock(asker, rq.path, rq.rightLocation);
    const ByteBuffer right = pair ? src.Read(h + b + 97 + length, length) : other.Read(rq.rightOffset + b + 97, length);
    s.pcm = Stereo(std::move(s.pcm), right);
    s.channels = 2;
    // A pair in one object has a single name, used whole; the name of a separate left half loses
    // its last two characters.
    s.name = (pair ? name : DropTwo(name)) + " (Emu Stereo Sample)";
  } else {
    s.name = name + " (Emu E3 Sample)";
  }
  // The lowest bit of kind says whether the loop points are used. They are stored on the same
  // scale as the sample's start, so the start is subtracted.
  if (kind & 1) {
    const EOSSamplePoints p = GetEOSSamplePoints(head, 0);
    SetLoop(s, p.loopStart - p.start, p.loopEnd - p.start);
  }
  return s;
}

// Ensoniq wavesamples: a 288-byte header, then big-endian data.
PreviewSound LoadEnsoniq(Asker& asker, const PreviewRequest& rq) {
  const Source src = AtBlock(asker, rq.path, rq.location);
  const int64_t h = rq.offset;
  const ByteBuffer head = src.Read(h, 288);
  // The length field includes the header: 5288 means 5000 bytes of data.
  const int64_t length = int64_t{GetEnsoniqLength(head, 0)} - 288;
  PreviewSound s;
  s.pcm = Swapped(src.Read(h + 288, length));
  // The rate code counts down from 100, so code 100 is entry 0 of the rate table. The range test
  // has to stand before the lookup.
  const int32_t entry = 100 - head[272];
  if (entry < 0 || entry >= ensoniq::kRateEntries) ThrowFormat("The Ensoniq sample has an unknown rate code");
  // The table is scaled to thousands: an entry of 44.1 becomes 44100. Rounding keeps a value just
  // below the whole number from losing one.
  s.rate = static_cast<int32_t>(std::lround(ensoniq::GetEnsoniqSampleRate(entry) * 1000));
  if (head[238] > 1) {
    // A point is spread over three bytes, the last holding twice its value: 1, 2 and 6 give 32768
    // + 256 + 3 = 33027. An odd last byte rounds to the even neighbour in the start but is cut in
    // the end, so 7 counts as 4 here and as 3 below.
    const int64_t start = head[256] * 32768 + head[258] * 128 + static_cast<int64_t>(RoundHalfEven(head[260] / 2.0));
    const int64_t end = head[264] * 32768 + head[266] * 128 + (head[268] & 0xFE) / 2;
    SetLoop(s, start, end);
  }
  s.name = BytesToText(head, 10, 12, 2) + " (Ensoniq Sample)";
  return s;
}

// Kurzweil sample headers: a name of k - 2 characters, then the sample's points in words from the data
// base of the object's block.
struct KurzweilHeader {
  ByteBuffer head;
  // Where the fixed fields are counted from. It changes with the length of the name, so Point adds
  // it to each field position.
  int64_t k = 0;
  int64_t Point(int64_t at) const { return GetDWordBE(head, k + at); }
};

KurzweilHeader ReadKurzweilHeader(const Source& src, int64_t offset) {
  KurzweilHeader kh;
  // Read in two steps because the header's length depends on k, which is stored at byte 8. The 64
  // bytes after k are just enough for the last field used, Point(60).
  kh.k = GetIntBE(src.Read(offset, 10), 8);
  kh.head = src.Read(offset, kh.k + 64);
  return kh;
}

PreviewSound LoadKurzweil(Asker& asker, const PreviewRequest& rq) {
  const Source src = AtBlock(asker, rq.path, rq.location);
  const KurzweilHeader kh = ReadKurzweilHeader(src, rq.offset);
  const int64_t base = GetDWordBE(src.Read(0, 8), 4);
  // Points count 16-bit words from base: a start of 1000 and an end of 6000 give 10000 bytes
  // beginning 2000 bytes after base.
  const int64_t length = (kh.Point(40) - kh.Point(28)) * 2;
  PreviewSound s;
  const std::string name = BytesToText(kh.head, 10, kh.k - 2);
  s.name = name;
  s.pcm = Swapped(src.Read(base + kh.Point(28) * 2, length));
  // The byte holds the channel count less one. With two channels the second half has its own start
  // in Point(60); with one, a right half may still come from a separate object named by the
  // request.
  const int channels = kh.head[kh.k + 14] + 1;
  if (channels == 2) {
    s.pcm = Stereo(std::move(s.pcm), Swapped(src.Read(base + kh.Point(60) * 2, length)));
    s.channels = 2;
    s.name += " (Kurzweil Stereo Sample)";
  } else if (channels != 1) {
    ThrowFormat("The Kurzweil sample has " + std::to_string(channels) + " channels");
  } else if (rq.rightLocation >= 0) {
    const Source right = AtBlock(asker, rq.path, rq.rightLocation);
    const KurzweilHeader rh = ReadKurzweilHeader(right, rq.rightOffset);
    s.pcm = Stereo(std::move(s.pcm), Swapped(right.Read(base + rh.Point(28) * 2, length)));
    s.channels = 2;
    s.name += " (Kurzweil Stereo Sample)";
  }
  const int64_t period = kh.Point(48);
  if (period <= 0) ThrowFormat("The Kurzweil sample has no rate");
  // The header holds the sample period in nanoseconds: 22675 gives 44101, and the subtraction
  // brings it to 44100. The test above keeps a zero period out of the division.
  s.rate = static_cast<int32_t>(1000000000LL / period - 1);
  // A set top bit in this byte means no loop. Otherwise the loop runs from its start point to the
  // end of the data, both taken relative to the sample's first word.
  if (!(kh.head[kh.k + 21] & 0x80)) SetLoop(s, kh.Point(36) - kh.Point(28), kh.Point(40) - kh.Point(28));
  return s;
}

// Roland S-7x samples: the parameter record at the location, the data in 18-block units found through the
// sample's directory entry (hard disks) or the record's unit fields (floppies).
PreviewSound LoadS7x(Asker& asker, const PreviewRequest& rq) {
  const std::string& path = rq.path;
  const roland::BlockReader read = [&](int64_t block, int64_t count) {
    return ReadAtBlock(asker, path, block, 0, count * kBlock);
  };
  roland::CRolandDiskLocations loc;
  // Init reads the disk through the callback and must run before DiskType and the directory
  // positions in loc are used.
  loc.Init(read);
  const int64_t dataBase = BytesToText(read(0, 1), 4, 10) == "DJ-70 mkII" ? roland::kS700DjDataBlock
                                                                           : roland::kS700DataBlock;
  const bool floppy = loc.DiskType == 0;
  // Reads one channel: its 48-byte parameter record, then the data that the record or the
  // directory leads to. The record is handed back only when header is given, which is for the left
  // half; name, rate and loop come from that one.
  auto channel = [&](double location, int64_t h, int64_t areaBlock, int64_t entryLength, ByteBuffer* header) {
    const Source src = AtBlock(asker, path, location);
    ByteBuffer head = src.Read(h, 48);
    const int64_t length = U24(head, 25) * 2;
    int64_t dataBlock = 0;
    if (floppy) {
      // Two bytes place the data on a floppy: 3 and 1 give 54 + 2628 + 252 = block 2934.
      dataBlock = head[40] * 18 + head[41] * 2628 + 252;
    } else {
      // The record's distance from the start of its area, divided by 48, is the sample's number,
      // and the directory entry has the same number. At the area's first block with h = 96 that is
      // number 2, so with 32-byte entries it lies 64 bytes into the directory.
      const int64_t e = ((static_cast<int64_t>(location) - areaBlock) * kBlock + h) / 48 * entryLength + 0xCD800;
      const ByteBuffer entry = ReadAtBlock(asker, path, e / kBlock, e % kBlock, 32);
      // Units are numbered so that unit 2 begins at dataBase: unit 5 lies 90 - 36 = 54 blocks
      // after it.
      dataBlock = int64_t{GetWordLE(entry, 28)} * 18 + dataBase - 36;
    }
    if (header) *header = head;
    return ReadAtBlock(asker, path, dataBlock, 0, length);
  };
  ByteBuffer head;
  PreviewSound s;
  s.pcm = channel(rq.location, rq.offset, 4780, 32, &head);
  const std::string name = roland::GetRolandName(head, 0);
  if (rq.rightLocation >= 0) {
    ByteBuffer right = channel(rq.rightLocation, rq.rightOffset, loc.SMP_START / kBlock, loc.DirLen, nullptr);
    // The right channel of a pair is taken one word later than the left.
    right = right.size() >= 2 ? right.Slice(2, static_cast<int64_t>(right.size()) - 2) : ByteBuffer{};
    // Having lost its first word, the right half is brought back to the left's size so that both
    // channels have the same number of frames.
    right.resize(s.pcm.size());
    s.pcm = Stereo(std::move(s.pcm), right);
    s.channels = 2;
    s.name = name.substr(0, 10) + " (Roland Stereo Sample)";
  } else {
    s.name = name + " (Roland Sample)";
  }
  s.rate = roland::GetRolandSampleRate(head[44]);
  if (s.rate <= 0) s.rate = 44100;
  // Modes 2 and 5 play without a loop. The loop's end is the same field as the sample's length, so
  // a loop always runs to the last frame.
  if (head[36] != 2 && head[36] != 5) SetLoop(s, U24(head, 21), U24(head, 25));
  // The de-emphasis works directly in the bytes of s.pcm through this view, so s.pcm must not be
  // resized until it is done. It runs last because the stereo version takes interleaved frames.
  std::span<int16_t> words(reinterpret_cast<int16_t*>(s.pcm.data()), s.pcm.size() / 2);
  if (s.channels == 2) DeEmphStereo(asker, words);
  else DeEmph(asker, words);
  return s;
}

// Akai MPC samples on a disk: the layout byte at 1 places the length and the data.
PreviewSound LoadMpc(Asker& asker, const PreviewRequest& rq) {
  const Source src = AtBlock(asker, rq.path, rq.location);
  const ByteBuffer b = src.Read(0, kBlock);
  PreviewSound s;
  s.name = BytesToText(b, 2, 16);
  int64_t length = 0, data = 0;
  // Layouts 0 and 1 are matched on the whole byte, the others on its low three bits, so 0x42 is
  // read as layout 2. Lengths count 16-bit words. Only the last layout supplies a rate; the others
  // keep the default of 44100.
  if (b[1] == 0) length = int64_t{GetDWordLE(b, 19)} * 2, data = 31;
  else if (b[1] == 1) length = int64_t{GetDWordLE(b, 19)} * 2, data = 39;
  else if ((b[1] & 7) == 2) length = int64_t{GetDWordLE(b, 30)} * 2, data = 38;
  else if ((b[1] & 7) == 4) length = int64_t{GetDWordLE(b, 30)} * 2, data = 42, s.rate = GetWordLE(b, 40);
  else return s;  // a layout without sample data: an empty preview
  s.pcm = src.Read(data, length);
  return s;
}

PreviewSound LoadEmax(Asker& asker, const PreviewRequest& rq, bool eight) {
  // The header is read from the start of the block holding it, so its fields are found r bytes
  // into what was read.
  const int64_t r = rq.offset % kBlock;
  PreviewSound s;
  if (eight) {  // Emax bank: 8-bit signed data 28 672 bytes in
    const Source src = AtByte(asker, rq.path, rq.location);
    const ByteBuffer head = src.ReadUpTo(rq.offset - r, 2048);
    const int64_t first = GetDWordLE(head, r + 4);
    const ByteBuffer bytes = src.Read(28672 + first * 2, (int64_t{GetDWordLE(head, r + 8)} - first) * 2);
    s.pcm = ByteBuffer(bytes.size() * 2);
    // Each signed byte becomes the high byte of a 16-bit frame: 0x80 turns into -32768 and 0x7F
    // into 32512. The buffer was made twice as large for this.
    for (size_t i = 0; i < bytes.size(); ++i) PutIntLE(s.pcm, static_cast<int64_t>(i) * 2, static_cast<int8_t>(bytes.data()[i]) * 256);
  } else {  // EmaxII bank: 16-bit data 56 blocks in
    const Source src = AtBlock(asker, rq.path, rq.location);
    const ByteBuffer head = src.Read(rq.offset - r, kBlock);
    const int64_t first = GetDWordLE(head, r + 4);
    // The two fields are the first word and the word after the last: 100 and 600 give 1000 bytes,
    // starting 200 bytes into the data area.
    s.pcm = src.Read(56 * kBlock + first * 2, (int64_t{GetDWordLE(head, r + 8)} - first) * 2);
  }
  return s;
}

// The separate-channel banks: Emulator X, UVI and Motif store the two halves apart.
PreviewSound LoadEmulatorX(Asker& asker, const PreviewRequest& rq) {
  // The sample is read from the start of the file; the request's location plays no part.
  const Source src = AtByte(asker, rq.path, 0);
  const ByteBuffer head = src.ReadUpTo(0, kBlock);
  PreviewSound s;
  s.name = BytesToText(head, 34, 32, 2);
  if (head[224] == 1) {
    s.pcm = src.Read(292, int64_t{GetDWordLE(head, 190)} - 182);
  } else {
    // The two halves share one length field: 10182 gives 5000 bytes each. An odd half is followed
    // by a filler byte, so 5001 places the right half 5002 bytes after the left.
    const int64_t half = (int64_t{GetDWordLE(head, 194)} - 182) / 2;
    s.pcm = Stereo(src.Read(292, half), src.Read(292 + EvenUp(half), half));
    s.channels = 2;
  }
  return s;
}

PreviewSound LoadUvi(Asker& asker, const PreviewRequest& rq) {
  const Source src = AtByte(asker, rq.path, rq.location);
  const ByteBuffer head = src.Read(0, 212);
  // Frames × channels × bits: three fields of the medium, checked before they are multiplied out.
  const double product = static_cast<double>(GetDWordBE(head, 144)) * GetDWordBE(head, 116) * GetDWordBE(head, 120) / 8;
  // The product is formed as a double, which cannot wrap around as an integer could, and is
  // compared with the limit before it is cut to an integer length.
  if (product > static_cast<double>(preview_io::kMaxPreviewBytes)) ThrowFormat("The UVI sample's length is out of range");
  const auto length = static_cast<int64_t>(product);
  PreviewSound s;
  // The left half is stored in full before the right: a length of 100000 puts the right half at
  // 212 + 50000.
  s.pcm = Stereo(Swapped(src.Read(212, length / 2)), Swapped(src.Read(212 + length / 2, length / 2)));
  s.channels = 2;
  return s;
}

PreviewSound LoadMotif(Asker& asker, const PreviewRequest& rq) {
  const Source src = AtByte(asker, rq.path, rq.location);
  const ByteBuffer head = src.Read(0, 80);
  const int64_t length = GetDWordBE(head, 0);
  PreviewSound s;
  if (head[75] == 1) {
    // The right half has an 80-byte header of its own, which is why 80 is added twice. Both halves
    // go in as stored, with mode 3, whereas the mono branch swaps its bytes itself.
    s.pcm = Stereo(src.Read(80, length), src.Read(80 + length + 80, length), 3);
    s.channels = 2;
  } else {
    s.pcm = Swapped(src.Read(80, length));
  }
  return s;
}

// Unity banks: a sample entry (Session 270, DS-1 275) followed by big-endian data.
PreviewSound LoadUnity(Asker& asker, const PreviewRequest& rq) {
  const Source src = AtByte(asker, rq.path, rq.location);
  // An entry near the end of the bank may have less than a block left, so a short read is accepted
  // here.
  const ByteBuffer e = src.ReadUpTo(0, kBlock);
  PreviewSound s;
  if (rq.type == ft::kUnityDs1Bank) {
    // The entry opens with a field of variable length, so the positions after it move with n. The
    // length is rounded up to even because the field is padded.
    const int64_t n = EvenUp(GetDWordBE(e, 4));
    s.rate = static_cast<int32_t>(std::lround(GetDoubleBE(e, n + 8)));
    s.pcm = Swapped(src.Read(n + 78, int64_t{GetDWordBE(e, n + 36)} * 2));
  } else {
    const int64_t n = EvenUp(GetDWordBE(e, 18));
    // Here two variable fields come first: a first length of 5 gives n = 6, and a second length of
    // 8 then gives q = 46, with the rate at 54 and the data at 108.
    const int64_t q = n + 28 + EvenUp(GetDWordBE(e, n + 28)) + 4;
    s.rate = static_cast<int32_t>(GetDWordBE(e, q + 8));
    s.pcm = Swapped(src.Read(q + 62, int64_t{GetDWordBE(e, q + 28)} * 2));
  }
  // An unusable rate is refused here, while for other loaders a rate of 0 or less is later
  // replaced by 44100.
  if (s.rate <= 0 || s.rate > 1000000) ThrowFormat("The Unity sample has no usable rate");
  return s;
}

// Synclavier sound files on a disk: data three blocks in, stereo stored interleaved.
PreviewSound LoadSynclavier(Asker& asker, const PreviewRequest& rq) {
  const Source src = AtBlock(asker, rq.path, rq.location);
  const ByteBuffer head = src.Read(0, 84);  // the fields read, not the whole 4-block header
  PreviewSound s;
  // The length is split into whole blocks at byte 4 and the remaining bytes at byte 8.
  s.pcm = Swapped(src.Read(3 * kBlock, int64_t{GetDWordBE(head, 4)} * kBlock + GetIntBE(head, 8)));
  if (GetWordBE(head, 82) >= 1) s.channels = 2;
  return s;
}

PreviewSound LoadSampleTank(Asker& asker, const PreviewRequest& rq) {
  ByteBuffer sti;
  if (LoadFile(asker, rq.path, sti) != 0 || GetSampleTankVersion(sti) == 0) ThrowFormat("No SampleTank file: " + rq.path);
  const int64_t packed = static_cast<int64_t>(rq.location);
  // The location packs two numbers: 196728 is 3 * 65536 + 120, so sample index 3 with its entry at
  // byte 120 of the file.
  const int64_t index = packed >> 16, entry = packed & 0xFFFF;
  sti.Check(entry, 24);
  // The audio is in a second file beside the first, with the same name and the extension .stw; the
  // index leads to its place there.
  const std::string stw = std::filesystem::path(rq.path).replace_extension(".stw").string();
  PreviewSound s;
  s.pcm = ReadExact(asker, stw, SumSampleTankSampleSizes(sti, index), GetDWordLE(sti, entry + 12));
  s.rate = static_cast<int32_t>(GetDWordLE(sti, entry + 8));
  s.channels = GetDWordLE(sti, entry + 4) >= 2 ? 2 : 1;
  // A start of -1 marks a sample without a loop. The loop's end is stored before its start.
  if (GetLE(sti, entry + 20) != -1) SetLoop(s, GetDWordLE(sti, entry + 20), GetDWordLE(sti, entry + 16));
  return s;
}

// ReCycle files: the slices rendered by the REX library into a folder of this process's own; a slice (234)
// plays alone, a whole file (228, or 254 for a ReCycle file shown as a folder) as its slices joined.
PreviewSound LoadRecycle(Asker& asker, const PreviewRequest& rq) {
  const fs::path folder = fs::path(GetTempFolder()) / "recycle-preview";
  std::error_code ec;
  // Slices left by an earlier preview are removed first, so the files read below come from this
  // rendering.
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  const bool one = rq.type == ft::kReCycle2;
  // -1 asks for all slices; a single one is numbered from 0.
  const int32_t slice = one ? static_cast<int32_t>(rq.location) : -1;
  const int32_t count = durnix::ExtractRecycle(rq.path, (folder / "").string(), slice);
  if (count <= 0)
    ThrowFormat("The ReCycle file " + rq.path + " cannot be rendered: no REX library is installed, or the file is unreadable");
  auto sliceFile = [&](int32_t i) {
    char name[32];
    // The file names count from 1: slice 0 is Slice_001.wav.
    std::snprintf(name, sizeof name, "Slice_%03d.wav", i + 1);
    return (folder / name).string();
  };
  PreviewSound s;
  for (int32_t i = one ? slice : 0; i < (one ? slice + 1 : count); ++i) {
    PreviewRequest part;
    part.path = sliceFile(i);
    part.plainWav = true;
    // Goes back through LoadPreview as a plain WAV path, which leads straight to the sample-file
    // loader and not to this one again.
    PreviewSound piece = LoadPreview(asker, part);
    // The first piece fixes rate and channels for the joined sound. Later pieces must have the
    // same channels, or the appended bytes would fall into the wrong channel.
    if (i == (one ? slice : 0)) {
      s.rate = piece.rate;
      s.channels = piece.channels;
    } else if (piece.channels != s.channels) {
      ThrowFormat("The slices of " + rq.path + " differ in their channels");
    }
    s.pcm.append(piece.pcm);
  }
  // The folder can go now because the pieces have been copied into s.pcm.
  fs::remove_all(folder, ec);
  char number[16];
  std::snprintf(number, sizeof number, "%03d", slice + 1);
  s.name = one ? std::string("Slice") + number : fs::path(rq.path).stem().string();
  return s;
}

// The folder type alone also covers ordinary folders, so the extension decides, in upper or lower
// case.
bool IsRecycleFolder(const PreviewRequest& rq) {
  std::string ext = fs::path(rq.path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return rq.type == ft::kPcFolder && (ext == ".rx2" || ext == ".rex" || ext == ".rcy");
}

// WaveFrame signals: the record at the location's block (formats/soft/waveframe_text.h).
PreviewSound LoadWaveFrame(Asker& asker, const PreviewRequest& rq) {
  const WaveFrameSignal signal = ReadWaveFrameSignal(
      [&asker](const std::string& device, int64_t block, int64_t offset, int64_t length) {
        return ReadAtBlock(asker, device, block, offset, length);
      },
      rq.path, static_cast<int64_t>(rq.location));
  PreviewSound s;
  s.name = signal.name;
  s.rate = 44100;
  s.channels = signal.channels;
  s.pcm = signal.pcm;
  return s;
}

// A Sound Designer II file on an HFS disk: the file of the volume's catalogue whose data fork begins at the
// location's block; its data fork is the sound (16-bit big-endian, mono, 44,100 Hz as the preview takes it).
PreviewSound LoadSoundDesignerFork(Asker& asker, const PreviewRequest& rq) {
  std::error_code ec;
  // The block layer names an image file in braces.
  const std::string device = std::filesystem::is_regular_file(rq.path, ec) ? "{" + rq.path + "}" : rq.path;
  const int64_t mdb = FindHFSMasterDirectoryBlock(asker, device);
  if (mdb <= 0) ThrowFormat("No Macintosh volume found on " + device);
  const HfsCatalogue cat = OpenHfsCatalogue(asker, device, mdb);
  const int64_t block = static_cast<int64_t>(rq.location);
  HfsRecord record;
  HfsFork fork;
  bool found = false;
  ForEachHfsLeafNode(cat, [&](int64_t n) {
    for (HfsRecord& r : HfsLeafRecords(cat.nodes, n)) {
      // Kind 2 is a file in an HFS catalogue. Files with an empty data fork are skipped, since
      // they have no first block to compare.
      if (r.kind != 2 || r.data.length <= 0 || r.data.FirstBlock(cat.volume) != block) continue;
      record = std::move(r);
      fork = record.data;
      found = true;
      // Returning false ends the walk at the first match; true goes on to the next leaf.
      return false;
    }
    return true;
  });
  // The type is tested after the search, so a file of another type at that block ends the preview
  // with the same message as no file at all.
  if (!found || record.type != "Sd2f")
    ThrowFormat("No Sound Designer II file begins at block " + std::to_string(block) + " of " + device);
  PreviewSound s;
  s.name = record.name;
  s.rate = 44100;
  ByteBuffer data = ReadHfsFork(asker, device, cat.volume, fork);
  // An odd last byte is half a frame and is cut off before the swap: 1001 bytes become 1000.
  data.resize(data.size() & ~size_t{1});
  s.pcm = Swapped(std::move(data));
  return s;
}

// Files on Macintosh-formatted or foreign media: a WAV or AIFF file stored from the location's block.
PreviewSound LoadForeignFile(Asker& asker, const PreviewRequest& rq) {
  const Source src = AtBlock(asker, rq.path, rq.location);
  const ByteBuffer head = src.Read(0, 12);
  const std::string tag = head.Slice(0, 4).ToString();
  // Without a RIFF or FORM tag the location can only be used as the start of a Sound Designer II
  // data fork.
  if (tag != "RIFF" && tag != "FORM") return LoadSoundDesignerFork(asker, rq);
  // The size is little-endian in RIFF and big-endian in FORM and leaves out the first 8 bytes, so
  // 1000 means 1008 bytes to read.
  const int64_t length = int64_t{tag == "RIFF" ? GetDWordLE(head, 4) : GetDWordBE(head, 4)} + 8;
  PreviewSound s = preview_io::SampleImageSound(src.Read(0, length), tag == "RIFF" ? ft::kWav : ft::kAif);
  return s;
}

}  // namespace

bool LoadMediaPreview(Asker& asker, const PreviewRequest& rq, PreviewSound& s) {
  const int32_t t = rq.type;
  // ReCycle is tested first because it also claims the general folder type, by extension. MPC
  // types are taken only when the path is not a regular file; for a regular file they reach the
  // end and return false.
  if (InSet(t, TypeSet::kRecycle) || IsRecycleFolder(rq)) s = LoadRecycle(asker, rq);
  else if (t == ft::kMacHfsDevice || t == ft::kObjectFolder) s = LoadForeignFile(asker, rq);
  else if (Is(t, {ft::kEmuE3Bank, ft::kEmuE3Preset, ft::kEmuEosBank, ft::kEmuEosPreset, ft::kEosFile, ft::kE4Bank}))
    s = LoadEmu(asker, rq);
  else if (Is(t, {ft::kEnsoniqInstrument, ft::kEnsoniqEfe, ft::kEnsoniqEfa})) s = LoadEnsoniq(asker, rq);
  else if (InSet(t, TypeSet::kKurzweil)) s = LoadKurzweil(asker, rq);
  else if (t >= roland::kS700VolumeCode && t <= ft::kRolandS700Samples) s = LoadS7x(asker, rq);
  else if (Is(t, {ft::kAkaiMpcDevice, ft::kAkaiMpcProgram, ft::kAkaiMpcSample, ft::kAkaiMpcPartition}) &&
           !std::filesystem::is_regular_file(rq.path))
    s = LoadMpc(asker, rq);
  else if (t == ft::kEmaxBank || t == ft::kEmaxIIBank) s = LoadEmax(asker, rq, t == ft::kEmaxBank);
  else if (t == ft::kEmulatorXBank) s = LoadEmulatorX(asker, rq);
  else if (Is(t, {ft::kUviPlugin, ft::kUviPreset})) s = LoadUvi(asker, rq);
  else if (Is(t, {ft::kMotifAllVoices, ft::kMotifVoiceEntry})) s = LoadMotif(asker, rq);
  else if (InSet(t, TypeSet::kUnity)) s = LoadUnity(asker, rq);
  else if (Is(t, {ft::kSynclavierDevice, ft::kSynclavierCategory})) s = LoadSynclavier(asker, rq);
  else if (Is(t, {ft::kSampleTankInstrument, ft::kSampleTankRegion, ft::kSampleTankVelocityLayer}))
    s = LoadSampleTank(asker, rq);
  else if (t == ft::kWaveFrame) s = LoadWaveFrame(asker, rq);
  else if (t == ft::kRolandMv8000) {  // MV-8000: an 80-byte head, the data 58 bytes in
    const Source src = AtByte(asker, rq.path, rq.location);
    s = {};
    // The inner read fetches the head for its length field at byte 50; the outer one takes that
    // many bytes from byte 58.
    s.pcm = Swapped(src.Read(58, GetDWordBE(src.Read(0, 80), 50)));
  } else if (t == ft::kYamahaASeriesVolume) {  // A-Series: the whole file after its first block
    std::error_code ec;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(rq.path, ec));
    if (ec) throw Error(err::kFileNotFound, "Cannot open " + rq.path);
    s = {};
    s.pcm = Swapped(ReadExact(asker, rq.path, kBlock, size - kBlock));
  } else if (t == ft::kKompaktCategory) {  // Kompakt: the length 12 bytes before the data
    // The length lies 12 bytes before the location, so a smaller location would put it before the
    // file. For location 1012 it is read at 1000.
    if (rq.location < 12) ThrowFormat("The Kompakt sample has no length field");
    s = {};
    s.pcm = AtByte(asker, rq.path, rq.location).Read(0, GetDWordLE(AtByte(asker, rq.path, rq.location - 12).Read(0, 4), 0));
  } else if (t == ft::kYamahaDevice) {  // a header block, the data from the next block
    const Source src = AtBlock(asker, rq.path, rq.location);
    const ByteBuffer head = src.Read(0, kBlock);
    s = {};
    s.rate = GetWordBE(head, 40);
    // The length counts units of 1024 bytes: 30 means 30720.
    s.pcm = Swapped(src.Read(kBlock, int64_t{GetDWordBE(head, 24)} * 1024));
  } else {
    // s has not been touched at this point, and the caller goes on with its own attempts.
    return false;
  }
  // Several loaders set no name, and some headers yield an empty one; the file's name then stands
  // in.
  if (s.name.empty()) s.name = std::filesystem::path(rq.path).filename().string();
  if (s.rate <= 0) s.rate = 44100;
  return true;
}

}  // namespace velunor
