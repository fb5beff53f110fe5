// Placing zones on the XV-5080: each patch has 88 keys (MIDI 21-108), each key points to one PT entry of
// the sample-parameter file, and a PT entry plays up to four SM entries with one set of partial
// parameters. A zone joins an existing PT entry when the partial parameters agree within the tolerance
// and the entry has free blocks for its channels; otherwise it moves on to later patches.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "roland/cxv.h"
#include "roland/cxv_services.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "roland/svd/svp_file.h"
#include "model/tuning.h"
#include "roland/svd/xv5080_sample_fields.h"

namespace velunor::roland {

namespace xsm = rec::xv5080_sample;
namespace fs = std::filesystem;

int64_t CXV::PtRecordOffset(int64_t index) const {
  const auto dir = ReadSvpDirectory(svp_);
  return dir[kSvpChunkPTP].offset + 16 + index * kSvpPartialRecordSize;
}

void CXV::AddXVZone(CKontaktStruct& z) {
  if (xvFull_ || curSlot_ >= kXVPatchCount || firstSlot_ >= kXVPatchCount) {
    xvOverflow_ = true;
    NoteDropped(z, "the XV-5080 file is full (128 patches)");
    return;
  }
  // The patch holds keys 21-108: a zone partly outside them is clamped onto them, but one wholly outside
  // would only sound on the edge key, layered over the zone that belongs there.
  if (z.wInfo.HiKey < 21 || z.wInfo.LoKey > 108) {
    NoteDropped(z, "its keys lie outside the XV-5080's keys 21-108");
    return;
  }
  ByteBuffer pt = svppTemplate_;
  pt.resize(kSvpPartialRecordSize);
  std::string head = "MPH:P" + std::to_string(firstSlot_ + 1) + " ";
  const std::string keys = NoteName(z.wInfo.LoKey) + "-" + NoteName(z.wInfo.HiKey);
  std::string name = head;
  if (name.size() + keys.size() < 16) name.append(16 - name.size() - keys.size(), ' ');
  name = (name + keys).substr(0, 16);
  name.resize(16, ' ');
  for (int i = 0; i < 16; ++i) pt[i] = static_cast<uint8_t>(name[static_cast<size_t>(i)]);

  const int32_t row = z.wInfo.SampleNum;
  // The sample entry: the number of the zone's file NNNN.wav (entry NNNN - 1), else of its row's file.
  auto fileNumber = [](const std::string& path) {
    // The stem of the file name: up to its last dot, unless that dot begins the name (a name such as
    // "0001" or ".wav" is its own stem).
    const size_t slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t dot = name.rfind('.');
    const std::string_view stem = dot == std::string_view::npos || dot == 0 || name == ".." ? name : name.substr(0, dot);
    if (stem.size() == 4 && stem[0] == '0' && std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return (stem[1] - '0') * 100 + (stem[2] - '0') * 10 + (stem[3] - '0') - 1;
    return -1;
  };
  int32_t a = fileNumber(z.SampleFileName);
  if (a < 0 && row >= 0 && static_cast<size_t>(row) < waveTable_.size()) a = fileNumber(waveTable_[row].path);
  if (a < 0) a = row + z.Side;
  ConvertZone(z, &pt, XVPatchOffset(curSlot_), 0, 1);
  // Two sample blocks exactly when the entry is the left half of a stereo pair (its right half the next
  // entry); a zone of one half of a linked pair plays its own mono entry.
  const int channels = xvPairLefts_.count(a) ? 2 : 1;
  const auto dir = ReadSvpDirectory(svp_);
  for (int c = 0; c < channels; ++c) {
    const int64_t b = 16 * (c + 1);
    PutLE(pt, b, a + c, 2);
    pt[b + 2] = z.KeyTrack != 0 ? 8 : 0;
    pt[b + 3] = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(Fix((z.Volume + 96) * 127.0 / 96)), 0, 127));
    const int pan = channels == 2 ? (c == 0 ? -32 : 32) : static_cast<int>(Fix(z.Pan * 32.0 / 127));
    pt[b + 4] = static_cast<uint8_t>(pan & 0xFF);
    const int32_t entry = a + c;
    // Against the root key the sample record keeps (the zone's own when the record is missing).
    const int64_t sm = dir[kSvpChunkSMP].offset + 16 + static_cast<int64_t>(a + c) * kSvpSampleRecordSize;
    const int32_t sampleRoot = a + c >= 0 && svp_.Contains(sm + 45, 1) ? svp_[sm + 45] : z.wInfo.RootKey;
    const int32_t cents =
        (entry >= 0 && static_cast<size_t>(entry) < wavePitchOffsets_.size() ? wavePitchOffsets_[entry] : 0) +
        ZoneTuneCents(z.wInfo, sampleRoot);
    const CoarseFine tune = SplitTuneCents(cents, 48);
    pt[b + 5] = static_cast<uint8_t>(tune.coarse & 0xFF);
    pt[b + 6] = static_cast<uint8_t>(tune.fine & 0xFF);
    pt[b + 7] = static_cast<uint8_t>(std::clamp(z.wInfo.LoVel, 1, 127));
    pt[b + 8] = 0;
    pt[b + 9] = static_cast<uint8_t>(std::clamp(z.wInfo.HiVel, 1, 127));
    pt[b + 10] = 0;
  }
  PlaceXVZone(z.wInfo.LoKey - 21, z.wInfo.HiKey - 21, pt, channels, z);
}

void CXV::PlaceXVZone(int lowKey, int highKey, ByteBuffer& pt, int channels, CKontaktStruct& z) {
  const int high = std::clamp(highKey, 0, 87);
  const int low = std::clamp(lowKey, 0, high);
  int unplaced = 0;
  // The partial records' place, found again only when a new patch adds its records.
  int64_t records = PtRecordOffset(0);
  // The patch whose common parameters were last set from this zone: the keys that follow it into the same
  // patch would set the same values again.
  int commonSet = -1;
  ByteBuffer existing(static_cast<size_t>(kSvpPartialRecordSize));
  for (int i = low; i <= high; ++i) {
    int k = curSlot_;
    bool done = false;
    while (!done) {
      const int64_t idx = static_cast<int64_t>(k) * 88 + i;
      const int64_t at = records + idx * kSvpPartialRecordSize;
      // The record read into one buffer for the whole zone.
      svp_.Check(at, kSvpPartialRecordSize);
      std::memcpy(existing.data(), svp_.data() + at, static_cast<size_t>(kSvpPartialRecordSize));
      const bool empty = GetIntLE(existing, 16) == -1 && GetIntLE(existing, 32) == -1 && GetIntLE(existing, 48) == -1 &&
                         GetIntLE(existing, 64) == -1;
      const int64_t keyEntry = XVPatchOffset(k) + kXVKeyTableOffset + kXVKeyEntrySize * i;
      const bool looped = z.OneShot == 0 && (z.wInfo.numLoops > 0 || z.wInfo.LoopEnable != 0);
      // The zone's own loop, when it names one (a SoundFont zone moves its sample's loop by offsets).
      int32_t loopStart = -1, loopEnd = -1;
      if (looped && z.wInfo.LS >= 0) {
        const int32_t le = z.wInfo.SE > 0 ? std::min(z.wInfo.LE, z.wInfo.SE - 1) : z.wInfo.LE;
        if (le > z.wInfo.LS && le < (1 << 24)) loopStart = z.wInfo.LS, loopEnd = le;
      }
      if (empty) {
        svp_.Write(at + 16, pt.View(16, 112));
        for (int c = 0; c < channels; ++c)
          xvSampleUses_[static_cast<int32_t>(GetIntLE(pt, 16 * (c + 1)))].push_back({idx, c, looped, loopStart, loopEnd});
        PutBE(svd_, keyEntry, idx + 1, 2);
        svd_[keyEntry + 7] = static_cast<uint8_t>(svd_[keyEntry + 7] | 8);
        if (k != commonSet) ConvertZone(z, nullptr, XVPatchOffset(k), 0, 2);
        commonSet = k;
        done = true;
        break;
      }
      if (ComparePartials(existing, pt)) {
        std::vector<int> blocks;
        for (int b = 0; b < 4 && static_cast<int>(blocks.size()) < channels; ++b)
          if (GetIntLE(existing, 16 * (b + 1)) == -1) blocks.push_back(b);
        if (static_cast<int>(blocks.size()) == channels && ComparePatchLevel(z, k)) {
          for (int c = 0; c < channels; ++c) {
            svp_.Write(at + 16 * (blocks[c] + 1), pt.View(16 * (c + 1), 10));
            xvSampleUses_[static_cast<int32_t>(GetIntLE(pt, 16 * (c + 1)))].push_back({idx, blocks[c], looped, loopStart, loopEnd});
          }
          PutBE(svd_, keyEntry, idx + 1, 2);
          svd_[keyEntry + 7] = static_cast<uint8_t>(svd_[keyEntry + 7] | 8);
          done = true;
          break;
        }
      }
      ++k;
      if (k >= kXVPatchCount) break;
      if (k > firstSlot_) {
        firstSlot_ = k;
        ClearXVPatch(k);
        records = PtRecordOffset(0);
      }
    }
    if (!done) ++unplaced;
  }
  if (unplaced > 0) {
    xvOverflow_ = true;
    NoteDropped(z, std::to_string(unplaced) + " of its keys found no place in patches up to 128");
  }
}

bool CXV::CompareField(const ByteBuffer& existing, ByteBuffer& incoming, int off, int lo, int hi, int mode,
                       const std::string& name) {
  const bool isSigned = lo < 0;
  int32_t cmp = isSigned ? ToSignedByte(existing[off]) : existing[off];
  int32_t in = isSigned ? ToSignedByte(incoming[off]) : incoming[off];
  // Equal values pass every comparison of a range (modes 1-3) at any tolerance of zero or more, and
  // change nothing: most fields of a placement's partials agree, and the comparison is not asked.
  if (cmp == in && tolerance_ >= 0 && mode >= 1 && mode <= 3) return true;
  const bool ok = services_->CompareValuesWithTolerance(cmp, in, lo, hi, mode, tolerance_, showComparisonErrors_,
                                                          compareState_.persistence, compareState_.remembered, name);
  incoming[off] = static_cast<uint8_t>(in & 0xFF);
  return ok;
}

bool CXV::ComparePartials(const ByteBuffer& ex, ByteBuffer& in) {
  const int bm = sampleTankCompareBitmap_;
  // The names are made once: a placement compares many partials, and a name is read only when a
  // comparison fails with alerts on.
  struct F {
    int off;
    std::string name;
    int lo, hi, mode, skip;  // mode 0: must be equal
  };
  auto numbered = [](const char* name, int first) {
    std::array<std::string, 4> names;
    for (int i = 0; i < 4; ++i) names[static_cast<size_t>(i)] = name + std::to_string(i + first);
    return names;
  };
  static const std::array<std::string, 4> ampLevel = numbered("AmpEnv Level ", 0), ampTime = numbered("AmpEnv Time ", 2),
                                          filterLevel = numbered("Filter Env Level ", 0),
                                          filterTime = numbered("Filter Env Time ", 1);
  static const F head[] = {{109, "Keyboard to Attack", -63, 63, 2, 0},   {98, "AmpEnv Vel to Attack", -63, 63, 2, 0},
                           {111, "Keyboard to Amplitude", -63, 63, 2, 0}, {122, "AmpEnv Vel to Release", -63, 63, 2, 0},
                           {108, "Amp KF Point", 0, 127, 1, 0},          {96, "", 0, 0, 0, 0},
                           {97, "Amp Vel Curve Sense", -63, 63, 2, 0}};
  // Both are whole partial records, so every field lies inside them. A field whose bytes agree passes at
  // once (as CompareField would pass it) without the call; the first field that disagrees decides, in order.
  if (ex.size() < static_cast<size_t>(kSvpPartialRecordSize) || in.size() < static_cast<size_t>(kSvpPartialRecordSize))
    throw Error(err::kInvalidCall, "a partial record is 128 bytes", "ComparePartials");
  const uint8_t* e = ex.data();
  const uint8_t* n = in.data();
  const bool equalPasses = tolerance_ >= 0;
  // Every field compared below lies in bytes 75-122: when they all agree, every comparison passes.
  if (equalPasses && std::memcmp(e + 75, n + 75, 48) == 0) return true;
  auto passes = [&](const F& f) {
    if (e[f.off] == n[f.off]) return f.mode == 0 || equalPasses || CompareField(ex, in, f.off, f.lo, f.hi, f.mode, f.name);
    return f.mode != 0 && CompareField(ex, in, f.off, f.lo, f.hi, f.mode, f.name);
  };
  auto range = [&](int off, const std::string& name) {
    return (e[off] == n[off] && equalPasses) || CompareField(ex, in, off, 0, 127, 1, name);
  };
  for (const F& f : head)
    if (!passes(f)) return false;
  if (!(bm & 16)) {
    for (int i = 0; i < 4; ++i)
      if (!range(99 + i, ampLevel[static_cast<size_t>(i)])) return false;
    for (int i = 0; i < 4; ++i)
      if (!range(103 + i, ampTime[static_cast<size_t>(i)])) return false;
  }
  if (!(bm & 64)) {
    static const F lfo[] = {{112, "", 0, 0, 0, 0},           {113, "LFO Rate", 0, 127, 1, 0},
                            {114, "", 0, 0, 0, 0},           {117, "LFO Detune", 0, 127, 1, 0},
                            {115, "LFO Delay", 0, 127, 1, 0}, {116, "LFO Delay KF", -63, 63, 2, 0},
                            {118, "LFO to Pitch", -63, 63, 2, 0}, {119, "LFO to FIlter", -63, 63, 2, 0},
                            {120, "LFO to Amp", -63, 63, 2, 0},   {121, "LFO to Pan", -63, 63, 2, 0}};
    for (const F& f : lfo)
      if (!passes(f)) return false;
  }
  if (!(bm & 8) && std::abs(ToSignedByte(ex[75]) - ToSignedByte(in[75])) > 1) return false;
  if (ToSignedByte(ex[75]) >= 0 && !(bm & 8)) {
    static const F filt[] = {{76, "Filter Cutoff", 0, 127, 1, 0},
                             {77, "Filter Rez", 0, 127, 1, 0},
                             {81, "Vel to FilterEnv to Cutoff", -63, 63, 2, 0},
                             {90, "FilterEnv to Cutoff", -63, 63, 2, 0},
                             {91, "FilterEnv to Pitch", -63, 63, 2, 0},
                             {80, "FilterEnv Vel to Attack", -63, 63, 2, 0},
                             {95, "Keyboard to Cutoff", -63, 63, 2, 0},
                             {121, "FilterEnv Vel to Release", -63, 63, 2, 0},
                             {80, "Filter KF Point", 0, 127, 1, 0},
                             {78, "", 0, 0, 0, 0},
                             {79, "Filter Vel Curve Sense", -63, 63, 2, 0}};
    for (const F& f : filt)
      if (!passes(f)) return false;
    if (bm & 32) return true;
    for (int i = 0; i < 4; ++i)
      if (!range(82 + i, filterLevel[static_cast<size_t>(i)])) return false;
    for (int i = 0; i < 4; ++i)
      if (!range(86 + i, filterTime[static_cast<size_t>(i)])) return false;
  }
  return true;
}

bool CXV::ShowComparisonFailure(const std::string& name) {
  if (!showComparisonErrors_) return false;
  const int answer = asker_->Vexa("\"Compare Values\" failed on " + name, 8);
  if (answer == 1) return true;
  if (answer == 2) {
    showComparisonErrors_ = false;
    SaveOption("SampleTankShowComparisonErrors", "1");
  } else if (answer == 7) {
    showComparisonErrors_ = false;
  }
  return false;
}

bool CXV::ComparePatchLevel(const CKontaktStruct& z, int k) {
  const int64_t p = XVPatchOffset(k);
  const bool patchMono = GetSvdParam(svd_, p, 332) == 0;
  const bool zoneMono = z.MonoMode != 0;
  if (patchMono != zoneMono) return ShowComparisonFailure("Mono Mode");
  if (patchMono && GetSvdParam(svd_, p, 333) != z.MonoMode - 1) return ShowComparisonFailure("Mono Mode Type");
  const bool glide = GetSvdParam(svd_, p, 335) == 1;
  if (glide != z.GlideEnable) return ShowComparisonFailure("Glide OnOff");
  if (glide && GetSvdParam(svd_, p, 336) != z.GlideMode) return ShowComparisonFailure("Glide Mode");
  if (GetSvdParam(svd_, p, 330) != static_cast<int32_t>(RoundHalfEven(z.BendUp))) return ShowComparisonFailure("Bend Up");
  if (GetSvdParam(svd_, p, 331) != static_cast<int32_t>(RoundHalfEven(z.BendDown))) return ShowComparisonFailure("Bend Down");
  return true;
}

std::string CXV::XVImageFolder(const std::string& dirPath) const {
  return xvImageFolder_.empty() ? dirPath : xvImageFolder_;
}

namespace {

// The entry (0-based) of a sample list of count entries whose file is named NNNN.wav; -1 for any other name.
int64_t SampleEntryOfFile(const std::string& name, size_t count) {
  if (name.size() != 8 || name.compare(4, 4, ".wav") != 0 ||
      !std::all_of(name.begin(), name.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  const int64_t n = std::stoi(name.substr(0, 4)) - 1;
  return n >= 0 && n < static_cast<int64_t>(count) ? n : -1;
}

// The names in a folder, in the order of its listing, and whether each is a regular .wav file (a link
// counts as what it points to). The listing's own file kinds serve where the file system gives them.
std::vector<std::pair<std::string, bool>> FolderEntries(const fs::path& folder) {
  std::vector<std::pair<std::string, bool>> names;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return names;
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    // The extension as a path has it: from the last dot, unless that dot begins the name.
    const size_t dot = name.rfind('.');
    bool wav = dot != std::string_view::npos && dot != 0 && LowerAscii(name.substr(dot)) == ".wav";
    if (wav && e->d_type != DT_REG) {
      struct stat st {};
      wav = (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) && ::fstatat(::dirfd(listing), e->d_name, &st, 0) == 0 &&
            S_ISREG(st.st_mode);
    }
    names.emplace_back(std::string(name), wav);
  }
  return names;
}

// A hard link (a copy where the file system has none) of the file name of folder from in folder to, there
// named as (the same name when empty).
void LinkSampleFile(int fromDir, int toDir, const fs::path& from, const fs::path& to, const std::string& name,
                    const std::string& as = {}) {
  const std::string& target = as.empty() ? name : as;
  if (fromDir >= 0 && toDir >= 0 && ::linkat(fromDir, name.c_str(), toDir, target.c_str(), 0) == 0) return;
  std::error_code linkError;
  if (fromDir < 0 || toDir < 0) {
    fs::create_hard_link(from / name, to / target, linkError);
    if (!linkError) return;
  }
  std::error_code copyError;
  fs::copy_file(from / name, to / target, fs::copy_options::overwrite_existing, copyError);
  if (copyError)
    throw Error(err::kDeviceIO, "cannot copy " + (from / name).string() + ": " + copyError.message(), "ReturnObject");
}

// Every .wav file of from linked into to, which exists. Links are made between the two open folders: each
// would otherwise cost two walks of its whole path.
void LinkSampleFilesOn(const fs::path& from, const fs::path& to) {
  const UniqueFd fromDir(::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const UniqueFd toDir(::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const auto& [name, wav] : FolderEntries(from))
    if (wav) LinkSampleFile(fromDir ? fromDir.get() : -1, toDir ? toDir.get() : -1, from, to, name);
}

// The sample folder of a full image handed on to the next image: the folder itself moves to to (which must
// not exist yet), and a fresh folder at from gets back the files the full image still plays (played, one
// flag per sample entry) as links, every other .wav file as a link and everything else as it was. A file of
// an entry the full image does not play stays with the next image only and is marked in handedOn. So a
// handover costs the files the full image plays, not every file of the list. With linkedAs (one number per
// sample entry), the file of a played entry is linked back as NNNN.wav of its number + 1. False, with
// nothing changed, when the folder cannot move as a whole.
bool MoveSampleFolderOn(const fs::path& from, const fs::path& to, const std::vector<bool>& played,
                        std::vector<bool>& handedOn, const std::vector<int64_t>* linkedAs) {
  // Only a folder of its own (a link to a folder elsewhere stays where it points).
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  if (ec) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return false;
  if (::mkdir(from.c_str(), st.st_mode & 07777) != 0) {
    const int e = errno;
    if (::renameat2(AT_FDCWD, to.c_str(), AT_FDCWD, from.c_str(), RENAME_NOREPLACE) == 0) return false;
    throw Error(err::kDeviceIO, "cannot create " + from.string() + ": " + std::generic_category().message(e),
                "ReturnObject");
  }
  const UniqueFd fromDir(::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const UniqueFd toDir(::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const auto& [name, wav] : FolderEntries(to)) {
    if (!wav) {
      // Not a sample file: it was never the next image's.
      if (fromDir && toDir && ::renameat2(toDir.get(), name.c_str(), fromDir.get(), name.c_str(), RENAME_NOREPLACE) == 0)
        continue;
      std::error_code moveError;
      fs::rename(to / name, from / name, moveError);
      if (moveError)
        throw Error(err::kDeviceIO, "cannot move " + (to / name).string() + " back: " + moveError.message(),
                    "ReturnObject");
      continue;
    }
    const int64_t entry = SampleEntryOfFile(name, played.size());
    if (entry >= 0 && !played[static_cast<size_t>(entry)]) {
      handedOn[static_cast<size_t>(entry)] = true;
      continue;
    }
    std::string as;
    if (entry >= 0 && linkedAs) as = FourDigits((*linkedAs)[static_cast<size_t>(entry)] + 1) + ".wav";
    LinkSampleFile(toDir ? toDir.get() : -1, fromDir ? fromDir.get() : -1, to, from, name, as);
  }
  return true;
}

}  // namespace

void CXV::StartNextXVImage(const std::string& dirPath) {
  if (targetType_ == kCxvS700) {
    // A full image goes onto the disk; the next objects start a fresh image for the same disk.
    WriteFiles(dirPath, "");
    svd_ = xvFreshSvd_;
    svp_ = xvFreshSvp_;
    curSlot_ = firstSlot_ = s700FirstPatch_ = xvFreshSlot_;
    perfSlot_ = 0;
    xvFull_ = false;
    usedPatchNames_ = UsedNames{};
    usedPerfNames_ = UsedNames{};
    return;
  }
  auto folderOf = [](const std::string& dir) {
    fs::path p = fs::path(dir).lexically_normal();
    return p.has_filename() ? p : p.parent_path();
  };
  // The images are NAME, NAME 2, NAME 3, ... beside each other, each with NAME.svd.
  const fs::path first = folderOf(dirPath), current = folderOf(XVImageFolder(dirPath));
  fs::path next;
  std::error_code ec;
  for (int n = 2;; ++n) {
    next = first.parent_path() / (first.filename().string() + " " + std::to_string(n));
    if (!fs::exists(next, ec)) break;
  }
  // The sample files go over first: writing the full image removes those it does not play.
  const fs::path from = current / "Sample", to = next / "Sample";
  const std::vector<bool> played = SvpEntriesPlayed(svp_);
  std::vector<bool> handedOn(played.size(), false);
  // When writing the full image needs none of its files by their present numbers (the data lengths are
  // known), the files it plays are linked back under the numbers compacting gives them, so that they are
  // not renamed again.
  std::vector<int64_t> linkedAs;
  const bool wordsKnown = xvWordsFolders_.contains(from.lexically_normal().string()) && [&] {
    for (size_t n = 0; n < played.size(); ++n)
      if (played[n] && (n >= xvEntryWords_.size() || xvEntryWords_[n] < 0)) return false;
    return true;
  }();
  if (wordsKnown) {
    linkedAs.assign(played.size(), -1);
    int64_t next = 0;
    for (size_t n = 0; n < played.size(); ++n)
      if (played[n]) linkedAs[n] = next++;
  }
  if (!MoveSampleFolderOn(from, to, played, handedOn, wordsKnown ? &linkedAs : nullptr)) {
    linkedAs.clear();
    fs::create_directories(to, ec);
    if (ec) throw Error(err::kDeviceIO, "cannot create " + to.string() + ": " + ec.message(), "ReturnObject");
    LinkSampleFilesOn(from, to);
  }
  // The next image's folder holds the files this one held under the same names.
  if (xvWordsFolders_.contains(from.lexically_normal().string())) xvWordsFolders_.insert(to.lexically_normal().string());
  const std::string imageName = first.filename().string();
  WriteLog("The XV-5080 image " + (current / imageName).string() + " is full (128 patches); the next image is " +
           next.string());
  xvHandedOn_ = std::move(handedOn);
  xvLinkedAs_ = std::move(linkedAs);
  WriteFiles(current.string(), imageName);
  xvHandedOn_.clear();
  xvLinkedAs_.clear();
  ++DuplicateCtr;
  svd_ = xvFreshSvd_;
  svp_ = xvFreshSvp_;
  curSlot_ = firstSlot_ = xvFreshSlot_;
  perfSlot_ = 0;
  xvFull_ = false;
  usedPatchNames_ = UsedNames{};
  usedPerfNames_ = UsedNames{};
  xvImageFolder_ = WithSlash(next.string());
}

void CXV::MakeXVOneShots(const fs::path& folder) {
  const fs::path sample = folder / "Sample";
  // How a block plays its entry: no loop (-1, -1) or the loop from..to.
  using Play = std::pair<int32_t, int32_t>;
  auto numbered = [&](int64_t n) {
    std::string t = std::to_string(n);
    return sample / (std::string(t.size() < 4 ? 4 - t.size() : 0, '0') + t);
  };
  for (const auto& [sm, uses] : xvSampleUses_) {
    auto dir = ReadSvpDirectory(svp_);
    int64_t count = (dir[kSvpChunkSMP].length - 16) / kSvpSampleRecordSize;
    if (sm < 0 || sm >= count) continue;
    const int64_t rec = dir[kSvpChunkSMP].offset + 16 + static_cast<int64_t>(sm) * kSvpSampleRecordSize;
    const bool entryLoops = rec::Get(svp_, rec, xsm::kLoopMode) != 2;
    // The points as unsigned 24-bit frames.
    const Play entry = entryLoops ? Play{static_cast<int32_t>(rec::Get(svp_, rec, xsm::kLoopStart) & 0xFFFFFF),
                                         static_cast<int32_t>(rec::Get(svp_, rec, xsm::kLoopEnd) & 0xFFFFFF)}
                                  : Play{-1, -1};
    // The ways the blocks that still play this entry play it (an object rolled back gave its blocks up), in
    // the order of their first zone. A looped zone without points of its own plays the entry's loop; on an
    // entry without a loop it plays the entry as it is.
    std::vector<std::pair<Play, std::vector<XVBlockUse>>> ways;
    for (const XVBlockUse& u : uses) {
      const int64_t pt = dir[kSvpChunkPTP].offset + 16 + u.pt * kSvpPartialRecordSize;  // the image is as read above
      if (GetIntLE(svp_, pt + 16 * (u.block + 1)) != sm) continue;
      const Play play = !u.looped ? Play{-1, -1} : u.loopEnd >= 0 ? Play{u.loopStart, u.loopEnd} : entry;
      auto it = std::find_if(ways.begin(), ways.end(), [&](const auto& w) { return w.first == play; });
      if (it == ways.end()) ways.push_back({play, {u}});
      else it->second.push_back(u);
    }
    if (ways.empty()) continue;
    // The entry itself keeps the way it already plays when a zone asks for it, else takes the first zone's.
    auto keep = std::find_if(ways.begin(), ways.end(), [&](const auto& w) { return w.first == entry; });
    if (keep == ways.end()) keep = ways.begin();
    auto setPlay = [](ByteBuffer& r, int64_t at, const Play& play) {
      if (play.second < 0) {
        rec::Put(r, at, xsm::kLoopMode, 2);
        return;
      }
      if (rec::Get(r, at, xsm::kLoopMode) == 2) rec::Put(r, at, xsm::kLoopMode, 0);
      for (const rec::Field& f : {xsm::kLoopStart, xsm::kReleaseLoopStart}) rec::Put(r, at, f, play.first);
      for (const rec::Field& f : {xsm::kLoopEnd, xsm::kReleaseLoopEnd}) rec::Put(r, at, f, play.second);
    };
    const ByteBuffer original = svp_.Slice(rec, kSvpSampleRecordSize);
    if (keep->first != entry) setPlay(svp_, rec, keep->first);
    for (auto w = ways.begin(); w != ways.end(); ++w) {
      if (w == keep) continue;
      // Another way of playing the file: a copy of it, the next numbered file of the folder, with its own entry.
      // The entry's file is under its own number, or under the one a handover linked it back as.
      const bool linked = static_cast<size_t>(sm) < xvLinkedAs_.size() && xvLinkedAs_[static_cast<size_t>(sm)] >= 0;
      const fs::path from = numbered(sm + 1), to = numbered(count + 1);
      const fs::path source = linked ? numbered(xvLinkedAs_[static_cast<size_t>(sm)] + 1) : from;
      std::error_code ec;
      fs::copy_file(source.string() + ".wav", to.string() + ".wav", fs::copy_options::overwrite_existing, ec);
      if (ec) {
        const std::string how = w->first.second < 0 ? "unlooped zones" : "zones with a loop of their own";
        WriteLog("A copy of " + from.string() + ".wav for its " + how + " could not be made (" + ec.message() +
                 "); they play it as its entry does");
        NoteRunItem(RunNote::kRepaired, "the " + how + " of " + from.filename().string() +
                                            ".wav play it as its entry does (no copy could be made)");
        continue;
      }
      written_.push_back(to.string() + ".wav");
      ByteBuffer copy = original;
      setPlay(copy, 0, w->first);
      AddSvpEntry(copy);
      for (const XVBlockUse& u : w->second) PutLE(svp_, PtRecordOffset(u.pt) + 16 * (u.block + 1), count, 2);
      ++count;
    }
  }
  xvSampleUses_.clear();
}

}  // namespace velunor::roland
