// Writing the output object's S-700 target: the patches placed so far (in the XV-5080 image that holds their
// key maps and patch values), the partials and samples of the sample-parameter file, and the sample data,
// as one S-700 object image written onto the disk. The sample files are linked into a private working
// folder first, so that the compaction of the sample-parameter file renumbers links, never the files the
// translation made.
#include <filesystem>
#include <system_error>

#include "foundation/error.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "roland/cxv.h"
#include "roland/s700/s50.h"
#include "roland/s700/s700_image.h"
#include "roland/s700/s700_write.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "roland/svd/svp_file.h"
#include "samples/fileio.h"
#include "samples/reader.h"

namespace velunor::roland {

namespace fs = std::filesystem;

namespace {

// S-700 patch record bytes and the XV-5080 patch parameters they come from.
constexpr std::pair<int, int> kPatchBytes[] = {{18, 319}, {19, 318}, {21, 320}, {22, 325}, {23, 329},
                                               {24, 321}, {25, 322}, {26, 323}, {30, 324}, {224, 330},
                                               {225, 331}, {239, 326}, {248, 327}, {249, 328}};

// Cuts a longer text to 16 characters and pads a shorter one with spaces, with no terminating
// zero. The buffer must already reach 16 bytes past at.
void Name16(ByteBuffer& b, int64_t at, std::string text) {
  text.resize(16, ' ');
  for (int i = 0; i < 16; ++i) b[at + i] = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
}

// Owns a temporary folder for as long as the object lives. Its destructor removes the folder when
// the writing ends, also by an exception.
struct WorkFolder {
  fs::path path;
  WorkFolder() {
    std::error_code ec;
    for (int n = 0;; ++n) {
      path = fs::path(GetTempFolder()) / ("s700-" + std::to_string(n));
      // An existing folder returns false without an error, so the next number is tried. A real
      // error ends the search at once.
      if (fs::create_directory(path, ec)) break;
      if (ec || n > 10000) throw Error(err::kDeviceIO, "cannot make a working folder for the S-700 image", "WriteFiles");
    }
    fs::create_directories(path / "Sample", ec);
  }
  ~WorkFolder() {
    std::error_code ec;
    // The error code form keeps a failed removal from throwing out of the destructor. Removing a
    // hard link leaves the original sample file in place.
    fs::remove_all(path, ec);
  }
};

}  // namespace

void CXV::WriteS700(const std::string& dirPath) {
  // last is one past the final patch, so the patches written run from s700FirstPatch_ to last - 1.
  const int32_t last = std::min(curSlot_, static_cast<int32_t>(kXVPatchCount));
  if (last <= s700FirstPatch_) {
    WriteLog("S-700 output: no patch to write to " + dirPath);
    return;
  }
  std::string device = dirPath;
  while (!device.empty() && (device.back() == '/' || device.back() == '\\')) device.pop_back();

  WorkFolder work;
  for (size_t i = 0; i < waveTable_.size(); ++i) {
    // File names count from 1: the first wave becomes 0001.wav.
    const fs::path to = work.path / "Sample" / (FourDigits(static_cast<int64_t>(i) + 1) + ".wav");
    std::error_code ec;
    fs::create_hard_link(waveTable_[i].path, to, ec);
    // A hard link fails across volumes, for instance, and then the file is copied. The copy reuses
    // ec, so only its own failure reaches the throw.
    if (ec) fs::copy_file(waveTable_[i].path, to, ec);
    if (ec) throw Error(err::kDeviceIO, "cannot take the sample file " + waveTable_[i].path + ": " + ec.message(), "WriteFiles");
  }
  ByteBuffer svp = svp_;
  ByteBuffer svd = svd_;
  // The steps below work on the object's own buffers, so copies take their place while the
  // originals wait in the local variables.
  std::swap(svp, svp_);
  std::swap(svd, svd_);
  // Puts the original buffers back on every way out, including an exception, so the object can go
  // on after this target is written.
  struct Restore {
    CXV& o;
    ByteBuffer &svp, &svd;
    ~Restore() { std::swap(svp, o.svp_), std::swap(svd, o.svd_); }
  } restore{*this, svp, svd};
  FinishSvpImage(svp_, work.path);
  CompactSvp(work.path);

  // Read only after the compaction, so that the counts P and S match the compacted records. Each
  // chunk has 16 bytes before its first entry, hence the subtraction.
  const auto dir = ReadSvpDirectory(svp_);
  const int64_t P = (dir[kSvpChunkPTP].length - 16) / kSvpPartialRecordSize;
  const int64_t S = (dir[kSvpChunkSMP].length - 16) / kSvpSampleRecordSize;
  const int32_t patches = last - s700FirstPatch_;

  ByteBuffer image(512);
  auto section = [&](int64_t header, const ByteBuffer& bytes) {
    if (bytes.empty()) return;
    // Stores the starting block before the bytes are appended. This works because the image is
    // always a multiple of 512 here: 700 bytes added to the first 512 are padded to 1536, and the
    // next section starts at block 3.
    PutLE(image, header, static_cast<int64_t>(image.size()) / 512, 4);
    image.append(bytes);
    image.resize((image.size() + 511) / 512 * 512);
  };
  ByteBuffer patDir, parDir, smpDir, patRecs, parRecs, smpRecs;
  for (int32_t p = s700FirstPatch_; p < last; ++p) {
    const int64_t xv = XVPatchOffset(p);
    ByteBuffer rec(512), entry(32);
    const std::string name = "MPH:" + GetSvdName(svd_, xv).substr(0, 12);
    Name16(rec, 0, name);
    Name16(entry, 0, name);
    entry[16] = kKindPatch;
    rec[16] = 0, rec[17] = 127, rec[20] = 12, rec[27] = 255, rec[31] = 12;
    for (const auto& [at, param] : kPatchBytes) rec[at] = static_cast<uint8_t>(GetSvdParam(svd_, xv, param) & 0xFF);
    for (int k = 0; k < kXVKeyCount; ++k) {
      const int32_t f = GetIntBE(svd_, xv + kXVKeyTableOffset + kXVKeyEntrySize * k);
      // The key table counts partials from 1, big-endian; the S-700 record counts from 0,
      // little-endian. Entry 5 becomes 4, and 0 or a number above P becomes -1, no partial.
      PutIntLE(rec, 256 + 2 * k, f >= 1 && f <= P ? f - 1 : -1);
    }
    patDir.append(entry);
    patRecs.append(rec);
  }
  // The list entries as directory entries of their kind, and the records behind them.
  auto entries = [&](int64_t count, int list, int records, int64_t size, uint8_t kind, ByteBuffer& dirOut,
                     ByteBuffer& recOut) {
    for (int64_t n = 0; n < count; ++n) {
      ByteBuffer e = svp_.Slice(dir[static_cast<size_t>(list)].offset + 16 + 32 * n, 32);
      // Only the 16 name bytes of the list entry are kept; the rest is cleared before the kind is
      // set.
      for (int i = 16; i < 32; ++i) e[i] = 0;
      e[16] = kind;
      dirOut.append(e);
      recOut.append(svp_.View(dir[static_cast<size_t>(records)].offset + 16 + size * n, size));
    }
  };
  entries(P, kSvpChunkPTL, kSvpChunkPTP, kSvpPartialRecordSize, kKindPartial, parDir, parRecs);
  entries(S, kSvpChunkSML, kSvpChunkSMP, kSvpSampleRecordSize, kKindSample, smpDir, smpRecs);
  // A single patch puts its own entry at the head of the image and needs no patch directory.
  // Several patches get a directory, and the head takes the name of the first.
  if (patches == 1) {
    image.Write(0, patDir.View(0, 32));
  } else {
    Name16(image, 0, "MPH:" + GetSvdName(svd_, XVPatchOffset(s700FirstPatch_)).substr(0, 12));
    image[16] = kKindPatch;
    section(rimg::kPatDir, patDir);
  }
  section(rimg::kParDir, parDir);
  section(rimg::kSmpDir, smpDir);
  section(rimg::kPatRec, patRecs);
  section(rimg::kParRec, parRecs);
  section(rimg::kSmpRec, smpRecs);
  // Sample data is addressed in whole units, so the parameter part must end on a unit boundary
  // before any data follows.
  image.resize((image.size() + kS700UnitBytes - 1) / kS700UnitBytes * kS700UnitBytes);
  // Taken before the samples are appended, so the count covers the parameter part alone.
  PutLE(image, rimg::kBlocks, static_cast<int64_t>(image.size()) / 512, 4);
  PutIntLE(image, rimg::kPatCount, patches);
  PutIntLE(image, rimg::kParCount, P);
  PutIntLE(image, rimg::kSmpCount, S);
  // Finds the sample directory inside the finished image through its stored block number, so that
  // each entry can be completed in place.
  const int64_t smpEntries = GetLE(image, rimg::kSmpDir, 4) * 512;
  for (int64_t n = 0; n < S; ++n) {
    const fs::path wav = work.path / "Sample" / (FourDigits(n + 1) + ".wav");
    SampleInfo r;
    if (!GetWAVInfo(wav.string(), r)) throw Error(err::kBadFormat, "cannot read " + wav.string(), "WriteFiles");
    // Loads the audio range only, without the WAV header, then pads it so that the next sample
    // also starts on a unit.
    ByteBuffer data = sfio::LoadRange(wav, r.DataStart, r.DataSize);
    data.resize((data.size() + kS700UnitBytes - 1) / kS700UnitBytes * kS700UnitBytes);
    // The start is the image size before this sample is appended; after the append it would point
    // past the data.
    PutIntLE(image, smpEntries + 32 * n + 28, static_cast<int64_t>(image.size()) / kS700UnitBytes);
    PutIntLE(image, smpEntries + 32 * n + 30, static_cast<int64_t>(data.size()) / kS700UnitBytes);
    image.append(data);
  }
  SumRolandObjectSizes(image);
  // A true result means the image was not written. Only a successful write adds the device to
  // written_.
  if (WriteRoland(device, image, *asker_)) {
    WriteLog("S-700 output: the object image was not written to " + device);
    return;
  }
  written_.push_back(device);
}

}  // namespace velunor::roland
