// Completing an object: naming patches, performance, kits and multisamples, categories, merging
// multisamples that came out identical, key ranges, and moving the slots on for the next object.
#include <algorithm>

#include "foundation/fields.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/run_notes.h"
#include "foundation/settings.h"
#include "roland/cxv.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"

namespace velunor::roland {

namespace fkey = rec::fantom_key;

// Dispatches on the target: Fantom objects go to ReturnFantom, XV-like ones to ReturnXV. Both name
// what the zones were placed into, then move curSlot_ and firstSlot_ on for the next object. An
// unwritable image drops its temp files and gives 2, the value that also stands when no files were
// asked for.
int32_t CXV::ReturnObject(const std::string& dirPath, const std::string& masterName, bool writeFile) {
  FlushLogNotes();
  // Files written from here are not the end of the run: later objects may still play this run's samples.
  struct Returning {
    bool& flag;
    bool old;
    // Saving the old value instead of clearing the flag keeps it right if calls nest, and the
    // destructor restores it on early returns and exceptions too.
    explicit Returning(bool& f) : flag(f), old(f) { flag = true; }
    ~Returning() { flag = old; }
  } returning(returningObject_);
  if (!writable_) {
    DeleteTempFiles();
    return 2;
  }
  int32_t result = 2;
  if (targetType_ == kCxvFantom) result = ReturnFantom(dirPath, masterName, writeFile);
  else if (XVLike()) result = ReturnXV(dirPath, masterName, writeFile);
  // Placing without files holds for one object; left set, PrepareFantomSample would skip the
  // sample headers of the next one.
  withoutFiles_ = false;
  return result;
}

void CXV::LeaveOutFantomObject(const std::string& masterName) {
  const int32_t n = droppedInObject_;
  // The whole object is left out: the closing message names it once, with the first zone's reason.
  const std::string first = droppedNotes_.empty() ? std::string() : droppedNotes_.front();
  // The note's tail after its last " (" is reused with its own closing bracket, which also closes
  // the one opened below. A note without " (" adds just ")".
  const size_t why = first.rfind(" (");
  droppedNotes_.clear();
  NoteRunItem(RunNote::kZoneLeftOut, "every zone of \"" + masterName + "\" (" + std::to_string(n) +
                                         " of them found no place" +
                                         (why == std::string::npos ? std::string(")")
                                                                   : ": " + first.substr(why + 2)));
  RollBackObject();
  NoteObjectProblem(*asker_,
                    "\"" + masterName + "\" does not fit on this Card or Archive: " + std::to_string(n) +
                        " of its zones could not be placed (see the log). Nothing of it was written. Please "
                        "initialize patches, rhythm kits or multisamples to make room.",
                    kOKOnly | kExclamation);
}

// Here objectPatches_ holds kit numbers. The first kit takes the plain name and later ones are
// numbered: "Orchestral Hits" gives "Orchestral 2" for the second kit.
void CXV::CloseFantomRhythmKit(const std::string& name) {
  for (size_t k = 0; k < objectPatches_.size(); ++k) {
    std::string kitName = k == 0 ? name : name.substr(0, 10) + " " + std::to_string(k + 1);
    PackSvdName(svd_, FantomRhythmOffset(svd_, objectPatches_[k]), kitName);
  }
  const int last = objectPatches_.empty() ? curSlot_ : *std::max_element(objectPatches_.begin(), objectPatches_.end());
  allPatches_.insert(allPatches_.end(), objectPatches_.begin(), objectPatches_.end());
  curSlot_ = last;
  const int next = NextInitKitAfter(last);
  // curSlot_ below firstSlot_ tells AddFantomRhythmZone to open a fresh kit. With no free kit
  // left, the count itself is stored, which is out of range, so that method drops its zones.
  firstSlot_ = next < 0 ? kFantomRhythmCount : next;
  rhythmKitOfObject_ = -1;
  start_.open = false;
}

// Returns a table from each multisample number to the one that now holds its keys, itself if not
// merged. PointFantomTones needs it because tones still name the old numbers.
std::array<int, 128> CXV::MergeFantomMultisamples(const std::string& name) {
  // Multisamples of this object that equal an earlier one are merged into it.
  std::array<int, 128> replacement{};
  for (int i = 0; i < 128; ++i) replacement[i] = i;
  // "GGGG" is the working name AddFantomToneZone gives a new multisample. The final names below
  // replace it, so the next object does not take these for its own.
  auto isNew = [&](int i) { return msUsed_[i] && GetSvdName(svd_, FantomMultisampleOffset(svd_, i)) == "GGGG"; };
  std::vector<int> remaining;
  for (int i = 0; i < 128; ++i) {
    if (!isNew(i)) continue;
    bool merged = false;
    // The search covers every used lower number, so a multisample of an earlier object can be the
    // target too. Targets are never merged ones, since those are marked unused: if 5 and 7 both
    // equal 2, both map straight to 2.
    for (int j = 0; j < i && !merged; ++j) {
      if (!msUsed_[j] || !(msKeyMaps_[j] == msKeyMaps_[i])) continue;
      msKeyMaps_[i] = MsKeyMap{};
      std::string empty;
      PackSvdName(svd_, FantomMultisampleOffset(svd_, i), empty);
      const int64_t rec = FantomMultisampleOffset(svd_, i);
      for (int k = 0; k < 128; ++k) {
        const int64_t e = rec + kFantomMultisampleKeyOffset + kFantomMultisampleKeySize * k;
        rec::Put(svd_, e, fkey::kKind, 0);
        rec::Put(svd_, e, fkey::kLeftSample, 0);
        rec::Put(svd_, e, fkey::kRightSample, 0);
      }
      // Frees the number, so AllocateMultisample can hand it out again.
      msUsed_[i] = false;
      replacement[i] = j;
      merged = true;
    }
    if (!merged) remaining.push_back(i);
  }
  // Names of the multisamples left.
  for (size_t k = 0; k < remaining.size(); ++k) {
    std::string n;
    if (remaining.size() == 1) {
      n = name.substr(0, 12);
    } else {
      const std::string digits = std::to_string(k + 1);
      // The name gives way to the number within 12 characters: the tenth multisample of "Grand
      // Piano Soft" becomes "Grand Pian10".
      n = name.substr(0, 12 - digits.size()) + digits;
    }
    PackSvdName(svd_, FantomMultisampleOffset(svd_, remaining[k]), n);
  }
  return replacement;
}

// Several patches, or a forced performance, are joined by one performance; a lone patch just gets
// its name and category. Patches are named before the performance is checked, so they stay usable
// when none can be written.
void CXV::NameFantomPatches(const std::string& prefix, const std::string& name) {
  const int32_t category = FantomCategoryOf(prefix);
  if (objectPatches_.size() > 1 || ForcePerformanceWrite) {
    for (size_t p = 0; p < objectPatches_.size(); ++p) {
      const int64_t rec = FantomPatchOffset(svd_, objectPatches_[p]);
      // The star marks patches that belong together: "Grand Piano" gives "*Grand Pian1", "*Grand
      // Pian2".
      std::string n = objectPatches_.size() == 1 ? name : "*" + name.substr(0, 10) + std::to_string(p + 1);
      PackSvdName(svd_, rec, n);
      SetSvdParam(svd_, rec, 233, category);
    }
    // A performance slot chosen beforehand is kept for this object; otherwise the first one with
    // an initial name is taken, and -1 means there is none.
    if (!perfSlotChosen_) {
      perfSlot_ = -1;
      for (int q = 0; q < kFantomPerformanceCount && perfSlot_ < 0; ++q)
        if (IsInitPerformanceName(GetSvdName(svd_, FantomPerformanceOffset(svd_, q)))) perfSlot_ = q;
    }
    const bool fits = objectPatches_.size() <= static_cast<size_t>(kFantomPerfPartCount) &&
                      std::all_of(objectPatches_.begin(), objectPatches_.end(), [](int p) { return p < 128; });
    if (perfSlot_ < 0) {
      asker_->Message("There is no free performance on this Card or Archive for \"" + name +
                          "\"; its patches are written without a performance.",
                      kOKOnly | kExclamation);
    } else if (!fits) {
      asker_->Message("The patches of \"" + name + "\" cannot all be named by one performance (at most 16 parts, patches 1 to 128); "
                      "they are written without a performance.",
                      kOKOnly | kExclamation);
    } else {
      const int64_t perf = FantomPerformanceOffset(svd_, perfSlot_);
      // Every part is switched off first, so parts beyond this object's patches do not keep an
      // earlier setting.
      for (int p = 0; p < kFantomPerfPartCount; ++p) SetSvdParam(svd_, perf + kFantomPerfPart11Offset + 11 * p, 132, 0);
      for (size_t p = 0; p < objectPatches_.size(); ++p) {
        SetSvdParam(svd_, perf + kFantomPerfPart36Offset + 36 * static_cast<int64_t>(p), 130, 32);
        SetSvdParam(svd_, perf + kFantomPerfPart36Offset + 36 * static_cast<int64_t>(p), 131, objectPatches_[p]);
        SetSvdParam(svd_, perf + kFantomPerfPart11Offset + 11 * static_cast<int64_t>(p), 132, 1);
      }
      std::string n = name;
      PackSvdName(svd_, perf, n);
    }
  } else if (!objectPatches_.empty()) {
    const int64_t rec = FantomPatchOffset(svd_, objectPatches_.front());
    std::string n = name;
    PackSvdName(svd_, rec, n);
    SetSvdParam(svd_, rec, 233, category);
  }
}

// Must run after the merge: a merged multisample's own key map is already empty, so the key range
// has to come from its replacement.
void CXV::PointFantomTones(const std::array<int, 128>& replacement) {
  for (int P : objectPatches_) {
    const int64_t patch = FantomPatchOffset(svd_, P);
    for (int T = 0; T < 4; ++T) {
      const int64_t tone = patch + kFantomToneOffset + kFantomToneSize * T;
      // AddFantomToneZone sets both parameters to 3 on the tones it points at a multisample; other
      // tones are left alone.
      if (GetSvdParam(svd_, tone, 72) != 3 || GetSvdParam(svd_, tone, 73) != 3) continue;
      // Tones store the number plus one, with 0 for none. A stored 8 means multisample 7; if that
      // was merged into 2, 3 is written back.
      const int old = GetSvdParam(svd_, tone, 74) - 1;
      if (old < 0 || old >= 128) continue;
      const int M = replacement[old];
      SetSvdParam(svd_, tone, 74, M + 1);
      SetSvdParam(svd_, tone, 75, M + 1);
      // The range runs from the first to the last key with a sample, gaps included: samples on
      // 36-48 and 60-72 give 36 to 72.
      int first = 128, last = -1;
      for (int k = 0; k < 128; ++k)
        if (msKeyMaps_[M].left[k] >= 1) first = std::min(first, k), last = k;
      SetSvdParam(svd_, patch + kFantomToneMixOffset, 7 + 9 * T, first);
      SetSvdParam(svd_, patch + kFantomToneMixOffset, 8 + 9 * T, last);
    }
  }
}

int32_t CXV::ReturnFantom(const std::string& dirPath, const std::string& masterName, bool writeFile) {
  std::string prefix, name;
  SplitMasterName(masterName, prefix, name);
  if (!start_.open) return writeFile ? WriteFiles(dirPath, masterName) : 2;

  // A Fantom object is written whole or not at all, unlike an XV object, which keeps the zones
  // that fitted.
  if (droppedInObject_ > 0) {
    LeaveOutFantomObject(masterName);
    return 1;
  }

  if (mode_ == 3) {
    CloseFantomRhythmKit(name);
    return writeFile ? WriteFiles(dirPath, masterName) : 2;
  }

  // 1. A translation into three or more patches is asked about once.
  if (objectPatches_.size() >= 3 && !complexWarned_ && options_.fantomWarnIfComplexPatch) {
    complexWarned_ = true;
    const int answer = asker_->Message(
        "This translation is complex, and will result in writing two or more Patches connected by a Performance.\r\n"
        "\r\nPlease retranslate into a Rhythm Kit for better results.\r\n\r\n(You can turn off this warning off in "
        "Options.)\r\n\r\nClick Yes to accept the Perf/Patch translation, Click No to refuse it.",
        kYesNo | kCritical, "Complex Translation");
    // Refusing must undo the placed patches and multisamples before they are named, and gives 1
    // like an object left out.
    if (answer == kNo) {
      RollBackObject();
      DeleteTempFiles();
      return 1;
    }
  }

  // 2-3. Multisamples of this object that equal an earlier one are merged into it; the others are named.
  const std::array<int, 128> replacement = MergeFantomMultisamples(name);

  // 4-6. Patch names, categories and the performance.
  NameFantomPatches(prefix, name);

  // 7. Each tone plays its multisample's replacement, over the keys that hold samples.
  PointFantomTones(replacement);

  // 8. The next object starts on a free patch after this one.
  allPatches_.insert(allPatches_.end(), objectPatches_.begin(), objectPatches_.end());
  const int last = objectPatches_.empty() ? curSlot_ : *std::max_element(objectPatches_.begin(), objectPatches_.end());
  curSlot_ = last;
  const int next = NextInitPatchAfter(last);
  // With patches 4 and 5 used and 7 the next free one, curSlot_ is 5 and firstSlot_ 7, so the next
  // zone opens patch 7. The count stands for no free patch.
  firstSlot_ = next < 0 ? kFantomPatchCount : next;
  curTone_ = 3;
  perfSlotChosen_ = false;
  start_.open = false;
  return writeFile ? WriteFiles(dirPath, masterName) : 2;
}

int32_t CXV::ReturnXV(const std::string& dirPath, const std::string& masterName, bool writeFile) {
  std::string prefix, name;
  SplitMasterName(masterName, prefix, name);
  // An object that found the image full, after earlier objects filled it, goes whole into the next image.
  if (xvOverflow_ && start_.open && start_.firstSlot > xvFreshSlot_ && !objectZones_.empty()) {
    // The zones are moved out before the rollback so they can be replayed through AddSample. An
    // object that began at xvFreshSlot_ is not retried, as a new image would give it no more room.
    std::vector<CKontaktStruct> zones = std::move(objectZones_);
    const int32_t dropped = droppedInObject_;
    droppedNotes_.clear();  // placed again in the next image; what fails there is noted anew
    RollBackObject();
    // The replay counts its own dropped zones, so the first attempt's must not stay in the total.
    droppedTotal_ -= dropped;
    WriteLog("\"" + masterName + "\" does not fit in the rest of the XV-5080 image; it goes whole into the next "
             "image (its zones logged as not placed are placed there)");
    StartNextXVImage(dirPath);
    for (CKontaktStruct& z : zones) AddSample(z);
  }
  start_.open = false;
  int32_t result = 2;
  if (curSlot_ < kXVPatchCount && firstSlot_ < kXVPatchCount && !xvFull_) {
    // On the XV the object's patches are the unbroken run curSlot_ to firstSlot_; equal values
    // mean a single patch.
    if (firstSlot_ == curSlot_) {
      std::string n = name;
      ShortenUniqueName(n, usedPatchNames_, 12);
      PackSvdName(svd_, XVPatchOffset(curSlot_), n);
      SetSvdFlag(svd_, XVPatchOffset(curSlot_), 11);
    } else {
      for (int i = curSlot_; i <= firstSlot_; ++i) {
        std::string n = "*" + name.substr(0, 8) + " " + std::to_string(i - curSlot_ + 1);
        ShortenUniqueName(n, usedPatchNames_, 12);
        PackSvdName(svd_, XVPatchOffset(i), n);
        SetSvdFlag(svd_, XVPatchOffset(i), 11);
      }
      const int parts = firstSlot_ - curSlot_ + 1;
      if (perfSlot_ >= kXVPerformanceCount || parts > kXVPerfPartCount) {
        asker_->Message("The patches of \"" + name + "\" are written without a performance: no performance can join them.",
                        kOKOnly | kExclamation);
      } else {
        std::string pn = name;
        ShortenUniqueName(pn, usedPerfNames_, 12);
        const int64_t perf = XVPerformanceOffset(perfSlot_);
        PackSvdName(svd_, perf, pn);
        for (int j = curSlot_; j <= firstSlot_; ++j) {
          const int64_t part = perf + kXVPerfPartOffset + kXVPerfPartSize * (j - curSlot_);
          svd_[part] = 131;
          svd_[part + 1] = 215;
          // The patch goes in as 4 * j + 3 in two bytes, high byte first: patch 70 gives 283,
          // stored as 1 and 27.
          PutBE(svd_, part + 2, 4 * j + 3, 2);
        }
        ++perfSlot_;
      }
    }
    // Both slots meet on the next patch, which is cleared now so the next object does not inherit
    // old contents.
    curSlot_ = firstSlot_ = firstSlot_ + 1;
    if (curSlot_ < kXVPatchCount) ClearXVPatch(curSlot_);
  }
  ReportDroppedZones();
  if (droppedInObject_ > 0)
    asker_->Message("\"" + masterName + "\" was translated incompletely: " + std::to_string(droppedInObject_) +
                        " of its zones could not be placed (see the log).",
                    kOKOnly | kExclamation);
  droppedInObject_ = 0;
  // Checked after the slots moved on, so an object that took the last patch closes the image at
  // once, even when writeFile is false.
  if (curSlot_ >= kXVPatchCount || firstSlot_ >= kXVPatchCount) {
    // The image is full: it is written into its folder and the next objects go to a new image.
    StartNextXVImage(dirPath);
    return 0;
  }
  if (writeFile) result = WriteFiles(dirPath, masterName);
  return result;
}

}  // namespace velunor::roland
