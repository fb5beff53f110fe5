// S-700 objects into XV-5080 objects: the S-700 partials and samples already have the layout of the
// sample-parameter file, so they are appended as they are (their sample references moved past the samples
// already there); each patch's settings and key map become an XV-5080 patch record, and each sample is
// written as the XV-5080's numbered WAV file. The key entries name the appended partials by their place in
// the file, after the partials present before the copy.
#include <filesystem>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/textfields.h"
#include "roland/cxv.h"
#include "roland/s700/s700_image.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "roland/svd/svp_file.h"
#include "roland/svd/xv5080_sample_fields.h"
#include "samples/extract.h"
#include "samples/writer.h"

namespace velunor::roland {

namespace xsm = rec::xv5080_sample;

namespace fs = std::filesystem;

namespace {

// XV-5080 patch parameters from S-700 patch record bytes: (parameter, byte, signed offset or -1 for the
// byte as it is).
struct PatchParam {
  int param, byte, offset;
};
constexpr PatchParam kParams[] = {{318, 19, -1}, {319, 18, 64}, {320, 21, -1}, {321, 24, 2}, {322, 25, 64},
                                  {323, 26, 64}, {324, 30, -1}, {325, 22, 64}, {326, 239, 64}, {327, 248, 64},
                                  {328, 249, 64}, {329, 23, 64}, {330, 240, 2}, {331, 241, 2}};

int32_t XvLoopType(int32_t mode) {
  switch (mode) {
    case 2: return 1;
    case 5: return 7;
    case 1: return 9;
    case 3: return 3;
    case 4: return 6;
    case 6: return 8;
    default: return 2;
  }
}

int64_t Count(const ByteBuffer& svp, int chunk, int64_t size) {
  const auto dir = ReadSvpDirectory(svp);
  return (dir[static_cast<size_t>(chunk)].length - 16) / size;
}

}  // namespace

int32_t CXV::ConvertS700ToSVD(const std::string& dirPath, const ByteBuffer& efe) {
  if (!writable_ || targetType_ != kCxvXV5080) return 1;
  const RolandImageLayout l = ReadRolandImageLayout(efe);
  const int32_t first = curSlot_;
  const int32_t patches = std::min(l.patches, kXVPatchCount - first);
  if (patches <= 0) return 1;
  BeginObjectIfNeeded();
  const int64_t ptBase = Count(svp_, kSvpChunkPTP, kSvpPartialRecordSize);
  const int64_t smBase = Count(svp_, kSvpChunkSMP, kSvpSampleRecordSize);
  for (int32_t j = 0; j < patches; ++j) {
    const int64_t r = l.PatchRecord(j);
    const int64_t xv = XVPatchOffset(first + j);
    for (const PatchParam& p : kParams)
      SetSvdParam(svd_, xv, p.param, p.offset < 0 ? efe[r + p.byte] : ToSignedByte(efe[r + p.byte]) + p.offset);
    for (int i = 0; i < kXVKeyCount; ++i) {
      const int64_t e = xv + kXVKeyTableOffset + kXVKeyEntrySize * i;
      const int32_t d = GetIntLE(efe, r + 256 + 2 * i);
      if (d >= 0 && d < l.partials) {
        PutBE(svd_, e, ptBase + d + 1, 2);
        svd_[e + 7] = static_cast<uint8_t>(svd_[e + 7] | 8);
      } else {
        PutBE(svd_, e, 0, 2);
        svd_[e + 7] = static_cast<uint8_t>(svd_[e + 7] & ~8);
      }
    }
  }
  for (int32_t k = 0; k < l.partials; ++k) {
    ByteBuffer pt = efe.Slice(l.PartialRecord(k), kSvpPartialRecordSize);
    for (int b = 0; b < 4; ++b) {
      const int32_t ref = GetIntLE(pt, 16 * (b + 1));
      PutIntLE(pt, 16 * (b + 1), ref >= 0 && ref < l.samples ? ref + smBase : -1);
    }
    AddSvpEntry(pt);
  }
  const fs::path folder = fs::path(dirPath) / "Sample";
  std::error_code ec;
  fs::create_directories(folder, ec);
  const ByteBuffer detached = LoadDetachedRolandData(efe);
  const ByteBuffer& data = detached.empty() ? efe : detached;
  const int64_t dataShift = detached.empty() ? 0 : GetLE(efe, rimg::kBlocks, 4) * 512LL;
  for (int32_t j = 0; j < l.samples; ++j) {
    const int64_t rec = l.SampleRecord(j);
    ByteBuffer sm = efe.Slice(rec, kSvpSampleRecordSize);
    sm[47] = 0;
    AddSvpEntry(sm);
    SampleInfo r;
    r.Name = GetRolandName(efe, rec);
    r.Channels = 1;
    r.Bits = 16;
    r.FrameSize = 2;
    r.SampleRate = RolandRateCodeToHz(static_cast<int32_t>(rec::Get(efe, rec, xsm::kRateCode)));
    r.RootKey = static_cast<uint8_t>(rec::Get(efe, rec, xsm::kRootKey));
    // Points are frames, the loop end the last frame of the loop. The data in use ends there too, except
    // in the modes that go on into the release loop (1 and 3), whose end is the release loop's.
    const int32_t mode = static_cast<int32_t>(rec::Get(efe, rec, xsm::kLoopMode));
    const bool release = mode == 1 || mode == 3;
    const int64_t at = static_cast<int64_t>(GetWordLE(efe, l.SampleEntry(j) + 28)) * kS700UnitBytes - dataShift;
    const int64_t avail = std::max<int64_t>(0, (static_cast<int64_t>(data.size()) - std::max<int64_t>(at, 0)) / 2);
    const int64_t lastInUse = std::clamp<int64_t>(rec::Get(efe, rec, release ? xsm::kReleaseLoopEnd : xsm::kLoopEnd), 0,
                                                  std::max<int64_t>(avail - 1, 0));
    const int64_t le = std::clamp<int64_t>(rec::Get(efe, rec, xsm::kLoopEnd), 0, std::max<int64_t>(avail - 1, 0));
    const int64_t frames = std::min(std::max(le, lastInUse) + 1, avail);
    r.SS = std::clamp(static_cast<int32_t>(rec::Get(efe, rec, xsm::kStart)), 0, static_cast<int32_t>(le));
    r.LS = std::clamp(static_cast<int32_t>(rec::Get(efe, rec, xsm::kLoopStart)), 0, static_cast<int32_t>(le));
    r.LE = static_cast<int32_t>(le);
    r.SE = static_cast<int32_t>(frames);
    const bool loop = mode != 2 && mode != 5;
    r.numLoops = loop ? 1 : 0;
    r.LoopType = XvLoopType(mode);
    ByteBuffer d = at >= 0 && frames > 0 ? data.Slice(at, frames * 2) : ByteBuffer();
    r.DataSize = static_cast<int32_t>(d.size());
    const std::string name = FourDigits(smBase + j + 1) + ".wav";
    const std::string path = (folder / name).string();
    int32_t type = ft::kWav, flavour = 0;
    GetHeaderFlavour(type, 6, flavour);
    ByteBuffer header, chunk;
    WriteSampleHeader(header, chunk, 2, r, type, flavour);
    SampleFileOutput o(path);
    int32_t marker = 0;
    WriteSampleData(*asker_, o.tempPath(), o.file(), r, header, d, chunk, type, marker, 0);
    o.Commit();
    waveTable_.push_back({path, r.Name, name, ""});
  }
  const std::string s700Name = BytesToText(efe, 0, 16);
  curSlot_ = first;
  firstSlot_ = first + patches - 1;
  return ReturnObject(dirPath, s700Name, true);
}

}  // namespace velunor::roland
