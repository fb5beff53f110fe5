// Placing zones on the Fantom: tone zones (patches of four tones, each over one multisample) and rhythm
// zones (rhythm-kit keys of up to four waves), and tuning a zone's sample file for it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "foundation/fields.h"
#include "foundation/log.h"
#include "foundation/files.h"
#include "foundation/numbers.h"
#include "roland/cxv.h"
#include "roland/cxv_services.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "samples/fantom_rlnd_fields.h"
#include "samples/fileio.h"
#include "samples/wav_fmt_fields.h"
#include "samples/sampletools.h"
#include "model/tuning.h"

namespace velunor::roland {
namespace fs = std::filesystem;

namespace {

// The bytes of a Fantom sample file's header before its data.
constexpr int64_t kFantomSampleHeaderSize = rec::fantom_rlnd::kSize;

// NNNN - 1 of a file named smplNNNN.*, -1 for any other name.
int32_t SampleNumberOfFile(const std::string& path) {
  const std::string stem = fs::path(path).stem().string();
  if (stem.size() != 8 || (stem.compare(0, 4, "smpl") != 0 && stem.compare(0, 4, "SMPL") != 0)) return -1;
  for (size_t i = 4; i < 8; ++i)
    if (stem[i] < '0' || stem[i] > '9') return -1;
  return std::atoi(stem.c_str() + 4) - 1;
}

}  // namespace

int CXV::NextInitPatchAfter(int slot) const {
  for (int p = std::max(0, slot + 1); p < kFantomPatchCount; ++p)
    if (GetSvdName(svd_, FantomPatchOffset(svd_, p)) == "INIT PATCH") return p;
  return -1;
}

int CXV::NextInitKitAfter(int slot) const {
  for (int k = std::max(0, slot + 1); k < kFantomRhythmCount; ++k)
    if (GetSvdName(svd_, FantomRhythmOffset(svd_, k)) == "INIT RHYTHM") return k;
  return -1;
}

bool CXV::SurelyPlacesToneZones(const std::vector<CKontaktStruct>& zones) const {
  if (mode_ == 3 || curSlot_ >= firstSlot_ || firstSlot_ < 0 || firstSlot_ >= kFantomPatchCount) return false;
  // A tone zone takes at most one new multisample and one new patch: with room for as many as there are
  // zones, and Fantom sample files for all of them, every zone is placed.
  const auto free = static_cast<size_t>(std::count(msUsed_.begin(), msUsed_.end(), false));
  if (free < zones.size()) return false;
  if (!std::all_of(zones.begin(), zones.end(),
                   [](const CKontaktStruct& z) { return SampleNumberOfFile(z.SampleFileName) >= 0; }))
    return false;
  size_t patches = 1;  // the first slot
  for (int p = NextInitPatchAfter(firstSlot_); p >= 0 && patches < zones.size(); p = NextInitPatchAfter(p)) ++patches;
  return patches >= zones.size();
}

int CXV::AllocateMultisample() {
  for (int i = 0; i < kFantomMultisampleCount; ++i)
    if (!msUsed_[i]) {
      msUsed_[i] = true;
      return i;
    }
  return -1;
}

bool CXV::NextTone() {
  if (curTone_ >= 3) {
    const int p = NextInitPatchAfter(curSlot_);
    if (p < 0) return false;
    ClearFantomPatch(p);
    curSlot_ = p;
    curTone_ = 0;
    objectPatches_.push_back(p);
    return true;
  }
  ++curTone_;
  return true;
}

bool CXV::FindMatchingTone(const CKontaktStruct& z, std::vector<std::pair<int, int>>& found, int& matchType) {
  found.clear();
  const int lo = z.wInfo.LoVel, hi = z.wInfo.HiVel;
  const int loKey = std::clamp(z.wInfo.LoKey, 0, 127), hiKey = std::clamp(z.wInfo.HiKey, 0, 127);
  std::vector<std::pair<int, int>> candidates;
  for (int P : objectPatches_) {
    const int last = P == curSlot_ ? curTone_ : 3;
    for (int T = 0; T <= last; ++T) {
      const int64_t patch = FantomPatchOffset(svd_, P);
      const int64_t tone = patch + kFantomToneOffset + kFantomToneSize * T;
      if (GetSvdParam(svd_, patch + kFantomToneMixOffset, 6 + 9 * T) == 0) continue;
      if (!ignoreConflictChecks_) {
        if (compareBitmap_ & 2) {
          const int pan = std::clamp(2 * GetSvdParam(svd_, tone, 54) - 128, -127, 127);
          if (std::abs(pan - z.Pan) > 2) continue;
        }
        if (compareBitmap_ & 8) {
          const int ft = GetSvdParam(svd_, tone, 93);
          const int back = ft == 1 ? 0 : ft == 3 ? 1 : ft;
          const int cutoff = static_cast<int>(Fix(GetSvdParam(svd_, tone, 94) * 20000.0 / 127));
          if (ft == 0 && z.FilterEnable == 1) continue;
          if (z.FilterEnable == 1 && back != z.FilterType) continue;
          if (std::abs(cutoff - z.Cutoff) > 250) continue;
        }
      }
      candidates.emplace_back(P, T);
    }
  }
  // Only tones whose multisample is free on every key of the zone can take it.
  std::vector<std::pair<int, int>> usable;
  for (auto [P, T] : candidates) {
    const int64_t tone = FantomPatchOffset(svd_, P) + kFantomToneOffset + kFantomToneSize * T;
    const int M = GetSvdParam(svd_, tone, 74) - 1;
    if (M < 0 || M >= 128) continue;
    bool free = true;
    for (int k = loKey; k <= hiKey && free; ++k) free = msKeyMaps_[M].left[k] < 1;
    if (free) usable.emplace_back(P, T);
  }
  auto window = [&](std::pair<int, int> pt, int& tlo, int& thi) {
    const int64_t mix = FantomPatchOffset(svd_, pt.first) + kFantomToneMixOffset;
    tlo = GetSvdParam(svd_, mix, 11 + 9 * pt.second);
    thi = GetSvdParam(svd_, mix, 12 + 9 * pt.second);
  };
  for (auto pt : usable) {
    int tlo, thi;
    window(pt, tlo, thi);
    if (tlo == lo && thi == hi) {
      found.push_back(pt);
      matchType = 0;
      return true;
    }
  }
  bool noted = false;
  for (auto pt : usable) {
    int tlo, thi;
    window(pt, tlo, thi);
    if (tlo >= lo && thi <= hi) noted = true;
  }
  if (noted && FindVelocityTiling(usable, lo, hi, found)) {
    matchType = 1;
    return true;
  }
  for (auto pt : usable) {
    int tlo, thi;
    window(pt, tlo, thi);
    if ((hi < thi && tlo == lo) || (tlo < lo && thi == hi)) {
      found.push_back(pt);
      matchType = 2;
      return true;
    }
  }
  return false;
}

bool CXV::FindVelocityTiling(const std::vector<std::pair<int, int>>& candidates, int lo, int hi,
                             std::vector<std::pair<int, int>>& found) {
  // Every set of one to four candidates, in index order; the first that tiles lo..hi wins.
  const int n = static_cast<int>(std::min<size_t>(candidates.size(), 48));
  std::vector<int> pick;
  auto test = [&]() {
    std::array<bool, 128> covered{};
    for (int i : pick) {
      const int64_t mix = FantomPatchOffset(svd_, candidates[i].first) + kFantomToneMixOffset;
      const int tlo = GetSvdParam(svd_, mix, 11 + 9 * candidates[i].second);
      const int thi = GetSvdParam(svd_, mix, 12 + 9 * candidates[i].second);
      if (tlo < lo || thi > hi || tlo > thi) continue;
      for (int v = tlo; v <= thi; ++v)
        if (covered[v]) return false;
      for (int v = tlo; v <= thi; ++v) covered[v] = true;
    }
    for (int v = lo; v <= hi; ++v)
      if (!covered[v]) return false;
    return true;
  };
  for (int size = 1; size <= 4; ++size) {
    pick.assign(size, 0);
    for (int i = 0; i < size; ++i) pick[i] = i;
    if (size > n) break;
    while (true) {
      if (test()) {
        found.clear();
        for (int i : pick) found.push_back(candidates[i]);
        return true;
      }
      int i = size - 1;
      while (i >= 0 && pick[i] == n - size + i) --i;
      if (i < 0) break;
      ++pick[i];
      for (int j = i + 1; j < size; ++j) pick[j] = pick[j - 1] + 1;
    }
  }
  return false;
}

int32_t CXV::SampleFileChannels(const std::string& path) {
  const ByteBuffer head = sfio::LoadHead(path, 24);
  return head.size() >= 24 && rec::Get(head, rec::wav_fmt::kPlainFileStart, rec::wav_fmt::kChannels) == 2 ? 2 : 1;
}

ByteBuffer CXV::FantomHeaderForZone(CKontaktStruct& z) {
  const std::string path = z.SampleFileName;
  auto saved = originalHeaders_.find(path);
  if (saved == originalHeaders_.end())
    saved = originalHeaders_.emplace(path, sfio::LoadHead(path, 1024)).first;
  ByteBuffer bytes = saved->second.Slice(0, std::min<int64_t>(kFantomSampleHeaderSize, saved->second.size()));
  if (bytes.size() < kFantomSampleHeaderSize)
    throw Error(err::kBadFormat, path + " has no Fantom sample header", "AddSample");
  z.ConvertTo50FineTune();
  const int32_t tuning = ZoneTuneCents(z.wInfo, z.wInfo.RootKey);
  namespace rl = rec::fantom_rlnd;
  namespace wfm = rec::wav_fmt;
  constexpr int64_t fmt = wfm::kPlainFileStart;
  const int32_t oldRate = static_cast<int32_t>(rec::Get(bytes, fmt, wfm::kSampleRate));
  int32_t newRate;
  if (z.KeyTrack != 0) {
    rec::Put(bytes, 0, rl::kRootKey, std::clamp(ZoneFoldedRoot(z.wInfo), 0, 127));
    newRate = ShiftRateByCents(oldRate, z.wInfo.FineTune);
  } else {
    newRate = ShiftRateByCents(oldRate, tuning);
    rec::Put(bytes, 0, rl::kRootKey, std::clamp(z.wInfo.LoKey, 0, 127));
  }
  // The zone's loop: points in frames of the file at 44.1 kHz, as the header keeps them; a zone without a
  // loop plays the sample once. A zone loops as it does on the XV-5080: unless it is a one-shot, when its
  // loop count or its loop switch says so (an S-700 zone has its count from the loop mode, its switch from
  // the sample file).
  const bool looped = z.OneShot == 0 && (z.wInfo.numLoops > 0 || z.wInfo.LoopEnable != 0);
  if (looped) {
    const int64_t mode = rec::Get(bytes, 0, rl::kLoopMode);
    if (mode != 0 && mode != 2) rec::Put(bytes, 0, rl::kLoopMode, 0);
    // The loop end is the last frame played: never past the sample's last frame.
    const int32_t le = z.wInfo.SE > 0 ? std::min(z.wInfo.LE, z.wInfo.SE - 1) : z.wInfo.LE;
    if (oldRate > 0 && le > z.wInfo.LS) {
      const double k = 44100.0 / oldRate;
      rec::Put(bytes, 0, rl::kLoopStart, static_cast<int64_t>(z.wInfo.LS * k));
      rec::Put(bytes, 0, rl::kLoopEnd, static_cast<int64_t>(le * k));
    }
  } else {
    rec::Put(bytes, 0, rl::kLoopMode, 1);
  }
  if (oldRate > 0 && newRate > 0 && newRate != oldRate) {
    rec::Put(bytes, fmt, wfm::kSampleRate, newRate);
    const int64_t align = rec::Get(bytes, fmt, wfm::kBlockAlign) & 0xFF;  // bytes per frame (the low byte)
    rec::Put(bytes, fmt, wfm::kByteRate, static_cast<int64_t>(newRate) * align);
    for (const rec::Field& f : {rl::kSampleStart, rl::kLoopStart, rl::kLoopEnd, rl::kSampleEnd})
      rec::Put(bytes, 0, f, static_cast<int64_t>(Fix(static_cast<double>(rec::Get(bytes, 0, f)) * oldRate / newRate)));
  }
  return bytes;
}

// A zone plays a file whose header is exactly the one it needs: the file itself while no zone uses it (its
// header edited in place) or when it already has that header, else a copy that has it, else a new copy.
void CXV::PrepareFantomSample(CKontaktStruct& z, int32_t& w) {
  const int32_t sn = z.wInfo.SampleNum;
  if (sn < 0) throw Error(err::kSubscriptOutOfRange, "sample number " + std::to_string(sn), "AddSample");
  if (sampleRecords_.size() <= static_cast<size_t>(sn)) sampleRecords_.resize(static_cast<size_t>(sn) + 1);
  if (withoutFiles_) {
    // Placed without its file (the object will be refused): the zone's tuning as the header would take it.
    z.ConvertTo50FineTune();
    sampleRecords_[sn].inUse = true;
    return;
  }
  const fs::path file(z.SampleFileName);
  const ByteBuffer want = FantomHeaderForZone(z);
  const int64_t n = static_cast<int64_t>(want.size());
  const int32_t tuning = ZoneTuneCents(z.wInfo, z.wInfo.RootKey);
  const ByteBuffer current = sfio::LoadHead(file, n);
  if (!sampleRecords_[sn].inUse || current == want) {
    if (current != want) {
      objectHeaders_.emplace_back(file.string(), current);
      // An edit of the header in place: the sample data is never rewritten.
      sfio::PatchFile(file, 0, want.span());
    }
    sampleRecords_[sn] = {true, z.wInfo.RootKey, tuning, -1};
    return;
  }
  for (const SampleCopy& c : sampleCopies_)
    if (c.source == sn && sfio::LoadHead(c.path, n) == want) {
      w = c.number;
      z.SampleFileName = c.path;
      return;
    }
  ByteBuffer bytes = sfio::LoadWhole(file);
  bytes.Write(0, want.span());
  const fs::path folder = file.parent_path();
  const int32_t number = TakeSampleNumber(folder, GetLE(bytes, 22, 2)) - 1;
  if (number + 1 > 9999) throw Error(err::kDiskFull, "no Fantom sample numbers are left in " + folder.string(), "AddSample");
  w = number;
  z.SampleFileName = (folder / (FantomSampleName(number + 1) + file.extension().string())).string();
  sfio::WriteNewFile(z.SampleFileName, bytes.span());
  sampleCopies_.push_back({sn, number, z.SampleFileName});
  objectCopies_.push_back(z.SampleFileName);
  runCopies_.push_back(z.SampleFileName);
  sampleGains_.resize(std::max<size_t>(sampleGains_.size(), static_cast<size_t>(w) + 3), 0.0);
}

void CXV::AddFantomToneZone(CKontaktStruct& z) {
  const int32_t inLo = z.wInfo.LoVel, inHi = z.wInfo.HiVel;
  services_->QuantizeVelocityRange(velAverage_, z.wInfo, velQuantizeState_);
  // The velocity tiers are put on the Fantom's 16-step grid (the FantomVelAverage setting): tiers that
  // land on one step are merged, which the log says tier by tier.
  if (!trial_ && (z.wInfo.LoVel != inLo || z.wInfo.HiVel != inHi))
    NoteInLog("Velocity tier " + std::to_string(inLo) + "-" + std::to_string(inHi) + " of keys " +
             std::to_string(z.wInfo.LoKey) + "-" + std::to_string(z.wInfo.HiKey) + " (" +
             fs::path(z.SampleFileName).filename().string() + ") becomes " + std::to_string(z.wInfo.LoVel) + "-" +
             std::to_string(z.wInfo.HiVel) + " (FantomVelAverage)");
  z.wInfo.LoVel = std::clamp(z.wInfo.LoVel, 1, 127);
  z.wInfo.HiVel = std::clamp(z.wInfo.HiVel, z.wInfo.LoVel, 127);
  int32_t w = SampleNumberOfFile(z.SampleFileName);
  if (w < 0) {
    NoteDropped(z, "its sample file is not a Fantom sample file (smplNNNN.wav)");
    return;
  }
  // A zone that needs a new multisample when none is left goes with the reason the placing below would
  // give, before anything reads its sample file (which the driver has not written for such an object).
  if (objectPatches_.empty() && std::find(msUsed_.begin(), msUsed_.end(), false) == msUsed_.end()) {
    const bool noPatch = curSlot_ < firstSlot_ ? (firstSlot_ < 0 || firstSlot_ >= kFantomPatchCount)
                                               : (curTone_ >= 3 && NextInitPatchAfter(curSlot_) < 0);
    NoteDropped(z, noPatch ? "no patch named INIT PATCH is left" : "all 128 multisamples are in use");
    return;
  }
  SaveObjectStart();
  // A key entry is stereo exactly when its file has two channels (a zone of one half of a linked pair
  // plays a mono file).
  const bool stereo = !withoutFiles_ && SampleFileChannels(z.SampleFileName) == 2;
  const int loKey = std::clamp(z.wInfo.LoKey, 0, 127), hiKey = std::clamp(z.wInfo.HiKey, loKey, 127);
  auto writeKeys = [&](int M) {
    for (int k = loKey; k <= hiKey; ++k) {
      msKeyMaps_[M].left[k] = w + 1;
      msKeyMaps_[M].right[k] = stereo ? w + 2 : 0;
      msKeyMaps_[M].level[k] = z.Volume;
      msKeyMaps_[M].pan[k] = z.Pan;
    }
  };
  std::vector<std::pair<int, int>> found;
  int matchType = 0;
  if (curSlot_ >= firstSlot_ && !objectPatches_.empty() && FindMatchingTone(z, found, matchType)) {
    if (matchType == 2) {
      // The split needs a new tone and a new multisample before anything changes.
      const int savedSlot = curSlot_, savedTone = curTone_;
      if (!NextTone()) {
        NoteDropped(z, "no patch named INIT PATCH is left");
        return;
      }
      const int ms = AllocateMultisample();
      if (ms < 0) {
        curSlot_ = savedSlot, curTone_ = savedTone;
        NoteDropped(z, "all 128 multisamples are in use");
        return;
      }
      PrepareFantomSample(z, w);
      curMs_ = ms;
      auto [P, T] = found[0];
      const int64_t patch = FantomPatchOffset(svd_, P);
      const int64_t mix = patch + kFantomToneMixOffset;
      const int M = GetSvdParam(svd_, patch + kFantomToneOffset + kFantomToneSize * T, 74) - 1;
      std::string gggg = "GGGG";
      PackSvdName(svd_, FantomMultisampleOffset(svd_, curMs_), gggg);
      msKeyMaps_[curMs_] = msKeyMaps_[M];
      const int64_t newPatch = FantomPatchOffset(svd_, curSlot_);
      const int64_t newMix = newPatch + kFantomToneMixOffset;
      const int Tn = curTone_;
      SetSvdParam(svd_, newMix, 6 + 9 * Tn, 1);
      const int oldLo = GetSvdParam(svd_, mix, 11 + 9 * T), oldHi = GetSvdParam(svd_, mix, 12 + 9 * T);
      SetSvdParam(svd_, mix, 11 + 9 * T, z.wInfo.LoVel);
      SetSvdParam(svd_, mix, 12 + 9 * T, z.wInfo.HiVel);
      if (z.wInfo.LoVel == oldLo) {
        SetSvdParam(svd_, newMix, 11 + 9 * Tn, z.wInfo.HiVel + 1);
        SetSvdParam(svd_, newMix, 12 + 9 * Tn, oldHi);
      } else {
        SetSvdParam(svd_, newMix, 11 + 9 * Tn, oldLo);
        SetSvdParam(svd_, newMix, 12 + 9 * Tn, z.wInfo.LoVel - 1);
      }
      const int64_t from = patch + kFantomToneOffset + kFantomToneSize * T;
      const int64_t to = newPatch + kFantomToneOffset + kFantomToneSize * Tn;
      const ByteBuffer block = svd_.Slice(from, kFantomToneSize);
      svd_.Write(to, block.span());
      SetSvdParam(svd_, to, 72, 3);
      SetSvdParam(svd_, to, 73, 3);
      SetSvdParam(svd_, to, 74, curMs_ + 1);
      SetSvdParam(svd_, to, 75, curMs_ + 1);
      writeKeys(M);
      return;
    }
    PrepareFantomSample(z, w);
    for (auto [P, T] : found) {
      const int M = GetSvdParam(svd_, FantomPatchOffset(svd_, P) + kFantomToneOffset + kFantomToneSize * T, 74) - 1;
      if (M >= 0 && M < 128) writeKeys(M);
    }
    return;
  }
  // A new tone with a new multisample.
  const int savedSlot = curSlot_, savedTone = curTone_;
  if (curSlot_ < firstSlot_) {
    if (firstSlot_ < 0 || firstSlot_ >= kFantomPatchCount) {
      NoteDropped(z, "no patch named INIT PATCH is left");
      return;
    }
    curSlot_ = firstSlot_;
    curTone_ = 0;
    ClearFantomPatch(curSlot_);
    objectPatches_.push_back(curSlot_);
  } else if (!NextTone()) {
    NoteDropped(z, "no patch named INIT PATCH is left");
    return;
  }
  const int ms = AllocateMultisample();
  if (ms < 0) {
    if (curTone_ == 0 && curSlot_ != savedSlot && !objectPatches_.empty()) objectPatches_.pop_back();
    curSlot_ = savedSlot, curTone_ = savedTone;
    NoteDropped(z, "all 128 multisamples are in use");
    return;
  }
  curMs_ = ms;
  PrepareFantomSample(z, w);
  std::string gggg = "GGGG";
  PackSvdName(svd_, FantomMultisampleOffset(svd_, curMs_), gggg);
  const int64_t patch = FantomPatchOffset(svd_, curSlot_);
  const int64_t mix = patch + kFantomToneMixOffset;
  const int64_t tone = patch + kFantomToneOffset + kFantomToneSize * curTone_;
  SetSvdParam(svd_, mix, 6 + 9 * curTone_, 1);
  SetSvdParam(svd_, mix, 11 + 9 * curTone_, z.wInfo.LoVel);
  SetSvdParam(svd_, mix, 12 + 9 * curTone_, z.wInfo.HiVel);
  SetSvdParam(svd_, tone, 72, 3);
  SetSvdParam(svd_, tone, 73, 3);
  SetSvdParam(svd_, tone, 74, curMs_ + 1);
  SetSvdParam(svd_, tone, 75, curMs_ + 1);
  ConvertZone(z, nullptr, patch, tone, 3);
  writeKeys(curMs_);
}

void CXV::AddFantomRhythmZone(CKontaktStruct& z) {
  if (curSlot_ < firstSlot_ || rhythmKitOfObject_ < 0) {
    if (firstSlot_ < 0 || firstSlot_ >= kFantomRhythmCount) {
      NoteDropped(z, "no rhythm kit named INIT RHYTHM is left");
      return;
    }
    curSlot_ = firstSlot_;
    ClearFantomRhythm(curSlot_);
    rhythmKitOfObject_ = curSlot_;
    objectPatches_.assign(1, curSlot_);
  }
  const int32_t row = z.wInfo.SampleNum;
  int32_t s = -1;
  if (row >= 0 && static_cast<size_t>(row) < waveTable_.size()) s = SampleNumberOfFile(waveTable_[row].path);
  if (s < 0) s = SampleNumberOfFile(z.SampleFileName);
  if (s < 0) {
    NoteDropped(z, "its sample file is not a Fantom sample file (smplNNNN.wav)");
    return;
  }
  z.wInfo.LoVel = std::clamp(z.wInfo.LoVel, 1, 127);
  const int lo = std::clamp(z.wInfo.LoKey, kFantomFirstRhythmNote, kFantomLastRhythmNote);
  const int hi = std::clamp(z.wInfo.HiKey, lo, kFantomLastRhythmNote);
  for (int n = lo; n <= hi; ++n) {
    bool placed = false;
    for (size_t k = 0; k <= objectPatches_.size() && !placed; ++k) {
      if (k == objectPatches_.size()) {
        const int next = NextInitKitAfter(objectPatches_.back());
        if (next < 0) break;
        ClearFantomRhythm(next);
        objectPatches_.push_back(next);
      }
      const int64_t key = FantomRhythmKeyBase(FantomRhythmOffset(svd_, objectPatches_[k]), n);
      for (int W = 0; W < 4 && !placed; ++W) {
        const int sw = W < 3 ? 137 + 19 * W : 194;
        if (GetSvdParam(svd_, key, sw) != 0) continue;
        CKontaktStruct copy(z);
        ConvertRhythmKey(copy, key, W, n, s);
        placed = true;
      }
    }
    if (!placed) {
      CKontaktStruct one(z);
      one.wInfo.LoKey = one.wInfo.HiKey = n;
      NoteDropped(one, "every wave of the key is taken and no rhythm kit named INIT RHYTHM is left");
    }
  }
  curSlot_ = rhythmKitOfObject_;
}

}  // namespace velunor::roland
