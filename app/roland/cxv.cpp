// The output object: creation, SetType with the preparation of the destination, taking in samples, and the
// bookkeeping of one translated object (its start state, rolling it back, zones it could not place).
#include "roland/cxv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/filetype_codes.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "foundation/text.h"
#include "roland/cxv_services.h"
#include "roland/fantom_copy.h"
#include "roland/fantom/card_store.h"
#include "roland/fantom/fantom_card.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "roland/svd/svp_file.h"
#include "samples/fantom_rlnd_fields.h"
#include "samples/fileio.h"
#include "samples/reader.h"

namespace velunor::roland {

namespace fkey = rec::fantom_key;
namespace fs = std::filesystem;

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && EqualNoCase(std::string_view(s).substr(s.size() - tail.size()), tail);
}

// "fansNNNN.svd" -> "NNNN".
bool ArchiveFileDigits(const std::string& destDir, std::string& digits) {
  const std::string name = fs::path(destDir).filename().string();
  if (name.size() != 12 || !EqualNoCase(name.substr(0, 4), "fans") || !EqualNoCase(name.substr(8), ".svd")) return false;
  digits = name.substr(4, 4);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const struct {
  const char* code;
  int32_t number;
} kCategories[] = {{"ATK", 34}, {"BRS", 19}, {"BS", 12},  {"BTS", 36}, {"CHD", 27}, {"CLP", 34}, {"CMB", 38},
                   {"CYM", 37}, {"DJ", 36},  {"DRM", 37}, {"ENV", 27}, {"ETH", 32}, {"FLT", 18}, {"FRT", 33},
                   {"FX", 26},  {"GTR", 10}, {"HAT", 37}, {"HIT", 16}, {"HRP", 31}, {"HUM", 30}, {"KEY", 3},
                   {"KIT", 37}, {"KIK", 37}, {"MLT", 5},  {"MOI", 1},  {"ORG", 6},  {"PAD", 29}, {"PLK", 31},
                   {"PNO", 1},  {"PRC", 34}, {"REV", 26}, {"SAX", 21}, {"SBS", 13}, {"SCI", 35}, {"SEQ", 25},
                   {"SFX", 35}, {"SNG", 1},  {"SNP", 34}, {"SNR", 37}, {"STR", 14}, {"SWP", 37}, {"SYN", 27},
                   {"S50", 27}, {"TEK", 24}, {"TLK", 30}, {"TOM", 37}, {"VOX", 30}, {"WND", 17}, {"CLV", 3},
                   {"B-3", 6}};

}  // namespace

bool IsFantomCode(int32_t code) {
  return code == ft::kFantom || code == ft::kFantomArchiveRoot ||
         (code >= ft::kFantomPerformancesFolder && code <= ft::kFantomSample);
}

FantomArchiveRun& CurrentArchiveRun() {
  static FantomArchiveRun run;
  return run;
}

int32_t FantomCategoryOf(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (t.empty()) return 0;
  if (std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return 36;
  for (const auto& c : kCategories)
    if (t == c.code) return c.number;
  return 0;
}

void SplitMasterName(const std::string& masterName, std::string& prefix, std::string& name) {
  const size_t colon = masterName.find(':');
  if (colon != std::string::npos && colon < 4) {
    prefix = masterName.substr(0, colon);
    name = masterName.substr(colon + 1);
  } else {
    prefix.clear();
    name = masterName;
  }
}

std::string& WaveRow::operator[](size_t column) {
  switch (column) {
    case 0: return path;
    case 1: return name;
    case 2: return destName;
    case 3: return channelMark;
  }
  throw Error(err::kInvalidCall, "a wave-map row has no column " + std::to_string(column), "WaveRow");
}

const std::string& WaveRow::operator[](size_t column) const { return const_cast<WaveRow&>(*this)[column]; }

CXV::CXV(const RolandOptions& options, Asker& asker, const CxvServices& services)
    : options_(options), asker_(&asker), services_(&services) {
  // New sample files take numbers above every one the destination's .svd names.
  sampleNumbers_ = FantomSampleNumbers(FantomNumbering());
  ignoreConflictChecks_ = options_.fantomIgnoreConflictChecks;
  compareBitmap_ = options_.fantomCompareBitmap;
  sampleTankCompareBitmap_ = options_.sampleTankCompareBitmap;
  tolerance_ = options_.rolandTolerance * 10;
  showComparisonErrors_ = options_.rolandShowComparisonErrors;
  customArchiveName_ = options_.fantomCustomArchiveName;
}

CXV::~CXV() {
  FlushLogNotes();
  // Temporary files never outlive the object, written or not; nor do new sample files that the .svd as
  // written does not name.
  DeleteTempFiles();
  sampleRun_.reset();
}

bool CXV::SetType(int32_t& rolandType, std::string& destDir, int32_t enterPatchNum, const ByteBuffer& efe) {
  curSlot_ = 0;
  const int32_t code = rolandType;
  const bool fantom = IsFantomCode(code);
  if (!fantom && code != kCxvXV5080 && code != kCxvS700) {
    // Nothing is prepared or created for a target this object does not write.
    writable_ = false;
    asker_->Message("The Roland output cannot write objects of file type " + std::to_string(code) + ". Nothing was written.",
                    kOKOnly | kExclamation);
    return false;
  }
  velAverage_ = fantom && options_.fantomVelAverage;
  noParams_ = fantom && options_.fantomNoParams;
  const bool rhythmCategory = options_.fantomEnableRhythmKitCategory;

  if (code >= ft::kFantomPerformancesFolder && code <= ft::kFantomRhythmKitsFolder)
    mode_ = (code - ft::kFantomPerformancesFolder) % 3 + 1;
  else if (code >= ft::kFantomPerformance && code <= ft::kFantomRhythmKit)
    mode_ = (code - ft::kFantomPerformance) % 3 + 1;
  else if (code == ft::kFantom) mode_ = options_.fantomDefaultType;
  else mode_ = 2;
  if (mode_ < 1 || mode_ > 3) mode_ = 2;

  if (code == ft::kFantom && rhythmCategory && efe.size() > 16 && efe[3] == ':' && (efe[16] == 'A' || efe[16] == 'B')) {
    std::vector<std::string> parts;
    SplitText(options_.fantomRhythmKitCategories, " ", parts);
    const std::string head(reinterpret_cast<const char*>(efe.data()), 3);
    for (std::string p : parts) {
      for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!p.empty() && head == p) mode_ = 3;
    }
  }
  velQuantizeState_ = -3;

  // Archive number (only the Fantom uses it).
  archiveNumber_.clear();
  if (fantom && !IsFantomCardDestination(destDir)) {
    FantomArchiveRun& run = CurrentArchiveRun();
    std::string digits;
    const fs::path sndFolder = EndsWithNoCase(destDir, ".svd") ? fs::path(destDir).parent_path() : fs::path(destDir);
    if (run.active && !run.number.empty()) {
      archiveNumber_ = run.number;
    } else if (ArchiveFileDigits(destDir, digits)) {
      archiveNumber_ = digits;
    } else {
      const int n = NextArchiveNumber(sndFolder);
      if (n == 0) {
        asker_->Message("Every archive number from 0001 to 9999 is in use in " + sndFolder.string() +
                            ". Please remove an archive to make room.",
                        kOKOnly | kExclamation);
        return false;
      }
      archiveNumber_ = FourDigits(n);
    }
    if (run.active) {
      if (run.number.empty()) run.number = archiveNumber_;
      const int num = std::atoi(archiveNumber_.c_str());
      const fs::path samples = SampleFolderOfDestination(sndFolder, num);
      if (ArchiveWouldOverflow(samples, efe.size())) {
        archiveNumber_ = FourDigits(num + 1);
        run.number = archiveNumber_;
      }
    }
  }

  int32_t slot = enterPatchNum;
  if (code == ft::kFantomPatch && slot >= 0) slot = static_cast<int32_t>(RoundHalfEven((slot - 78384) / 664.0));
  const bool ok = PrepareDestination(code, destDir, slot);
  targetType_ = fantom ? kCxvFantom : code;
  rolandType = targetType_;
  writable_ = ok;
  destDir_ = destDir;
  // The sample files this object makes are listed until the .svd that names them is written; the end of
  // the object removes those that it does not name (a failed or cancelled write, a refused object).
  if (ok && fantom && !sampleRun_)
    sampleRun_ = std::make_unique<FantomSampleRun>(*asker_, FantomSampleFolder().string(), FantomNumbering());
  return ok;
}

bool CXV::NoSlotMessage(const std::string& singular, const std::string& plural) {
  asker_->Message("There are no available " + plural + " on this Card or Archive. Please initialize a desired " + singular +
                      " to make room, or drop this object on a sepecific " + singular + " to overwrite that existing " +
                      singular + ".",
                  kOKOnly);
  return false;
}

void CXV::ResetXVImage() {
  BuildEmptySvdImage(svd_, kCxvXV5080);
  for (int p = 0; p < kXVPerformanceCount; ++p) {
    std::string n = "INIT PERFORM";
    PackSvdName(svd_, XVPerformanceOffset(p), n);
  }
  for (int p = 0; p < kXVPatchCount; ++p) {
    std::string n = "INIT PATCH";
    PackSvdName(svd_, XVPatchOffset(p), n);
  }
}

bool CXV::PrepareDestination(int32_t code, std::string& destDir, int32_t slot) {
  curMs_ = -1;
  curTone_ = 3;
  firstSlot_ = 0;
  complexWarned_ = false;
  perfSlotChosen_ = false;
  if (code == kCxvXV5080 || code == kCxvS700) {
    ResetXVImage();
    curSlot_ = slot >= 0 && slot < kXVPatchCount ? slot : 0;
    firstSlot_ = curSlot_;
    perfSlot_ = 0;
    svppTemplate_.clear();
    GetTemplate(svppTemplate_, "SVPP");
    svppTemplate_.resize(kSvpPartialRecordSize);
    svp_ = BuildEmptySvpImage();
    xvEntryWords_.clear();
    xvWordsFolder_.clear();
    xvWordsFolders_.clear();
    // The key entries of the patches before the first one keep the PT numbering k x 88 + i.
    for (int p = 0; p < curSlot_; ++p) AddXVKeyEntries();
    ClearXVPatch(curSlot_);
    s700FirstPatch_ = curSlot_;
    return true;
  }

  // Fantom: load the image.
  std::string svdPath;
  const FantomArchiveRun& run = CurrentArchiveRun();
  if (EndsWithNoCase(destDir, ".svd")) {
    svdPath = destDir;
    destDir = fs::path(destDir).parent_path().string();
  } else if (!archiveNumber_.empty()) {
    svdPath = (fs::path(destDir) / ("fans" + archiveNumber_ + ".svd")).string();
  } else {
    svdPath = (fs::path(destDir) / "fans.svd").string();
  }
  (void)run;
  svd_.clear();
  std::error_code ec;
  if (fs::exists(svdPath, ec)) {
    ByteBuffer image;
    if (LoadFile(*asker_, svdPath, image) == 0 && image.size() == static_cast<size_t>(kFantomImageSize)) svd_ = std::move(image);
    else {
      asker_->Message("The file " + svdPath + " is not a Fantom .svd file. Nothing was written.", kOKOnly | kExclamation);
      return false;
    }
  } else {
    BuildEmptySvdImage(svd_, kCxvFantom);
  }

  if (slot < 0) {
    if (code == ft::kFantomPerformancesFolder || (code == ft::kFantom && mode_ == 1) ||
        code == ft::kFantomPerformance) {
      perfSlot_ = FindFantomInitSlot(svd_, ft::kFantomPerformance);
      if (perfSlot_ < 0) return NoSlotMessage("Performance", "Performances");
    }
    if (mode_ == 1 || mode_ == 2) {
      const int p = FindFantomInitSlot(svd_, ft::kFantomPatch);
      if (p < 0) return NoSlotMessage("Patch", "Patches");
      firstSlot_ = p;
      curSlot_ = p - 1;
      ClearFantomPatch(p);
    } else {
      const int k = FindFantomInitSlot(svd_, ft::kFantomRhythmKit);
      if (k < 0) return NoSlotMessage("Rhythm Kit", "Rhythm Kits");
      firstSlot_ = curSlot_ = k;
      ClearFantomRhythm(k);
    }
  } else if (code == ft::kFantomPerformance) {
    // Dropped on a performance: the performance is the one chosen; its patches go to free patch slots.
    if (slot >= kFantomPerformanceCount) return NoSlotMessage("Performance", "Performances");
    perfSlot_ = slot;
    perfSlotChosen_ = true;
    mode_ = 1;
    const int p = FindFantomInitSlot(svd_, ft::kFantomPatch);
    if (p < 0) return NoSlotMessage("Patch", "Patches");
    firstSlot_ = p;
    curSlot_ = p - 1;
    ClearFantomPatch(p);
  } else if (mode_ == 3 || code == ft::kFantomRhythmKit) {
    if (slot >= kFantomRhythmCount) return NoSlotMessage("Rhythm Kit", "Rhythm Kits");
    mode_ = 3;
    firstSlot_ = curSlot_ = slot;
    ClearFantomRhythm(slot);
  } else {
    if (slot >= kFantomPatchCount) return NoSlotMessage("Patch", "Patches");
    if (mode_ == 1) {
      perfSlot_ = FindFantomInitSlot(svd_, ft::kFantomPerformance);
      if (perfSlot_ < 0) return NoSlotMessage("Performance", "Performances");
    }
    firstSlot_ = slot;
    curSlot_ = slot - 1;
    // The user chose this patch: it is overwritten, so none of its old tones play on.
    ClearFantomPatch(slot);
  }
  ReadMultisampleMaps();
  return true;
}

void CXV::ReadMultisampleMaps() {
  int firstFree = 128;
  for (int i = 0; i < kFantomMultisampleCount; ++i) {
    const int64_t rec = FantomMultisampleOffset(svd_, i);
    msKeyMaps_[i] = MsKeyMap{};
    msUsed_[i] = false;
    for (int j = 0; j < 128; ++j) {
      const int64_t e = rec + kFantomMultisampleKeyOffset + kFantomMultisampleKeySize * j;
      msKeyMaps_[i].left[j] = static_cast<int32_t>(rec::Get(svd_, e, fkey::kLeftSample));
      msKeyMaps_[i].right[j] = static_cast<int32_t>(rec::Get(svd_, e, fkey::kRightSample));
      if (msKeyMaps_[i].left[j] > 0 && rec::Get(svd_, e, fkey::kKind) == 3) msUsed_[i] = true;
    }
    // A multisample that a patch of the image plays is taken too, whatever its key entries hold.
  }
  for (int p = 0; p < kFantomPatchCount; ++p) {
    const int64_t rec = FantomPatchOffset(svd_, p);
    for (int t = 0; t < 4; ++t) {
      const int64_t tone = rec + kFantomToneOffset + kFantomToneSize * t;
      if (GetSvdParam(svd_, rec + kFantomToneMixOffset, 6 + 9 * t) > 0 && GetSvdParam(svd_, tone, 72) == 3)
        for (int n : {GetSvdParam(svd_, tone, 74), GetSvdParam(svd_, tone, 75)})
          if (n >= 1 && n <= 128) msUsed_[n - 1] = true;
    }
  }
  msUsedAtLoad_ = msUsed_;
  for (int i = 0; i < 128; ++i)
    if (!msUsed_[i]) {
      firstFree = i;
      break;
    }
  curMs_ = firstFree - 1;
}

// ---- Taking in samples ----------------------------------------------------------------------------

void CXV::AddSmEntry(const std::string& path, const std::string& name, size_t row) {
  SampleInfo info;
  ByteBuffer rec(kSvpSampleRecordSize);
  if (!GetWAVInfo(path, info)) throw Error(err::kFileNotFound, "cannot read the sample file " + path, "AddWaves");
  std::string n = "MPH:" + name;
  n.resize(16, ' ');
  for (int i = 0; i < 16; ++i) rec[i] = static_cast<uint8_t>(n[static_cast<size_t>(i)]);
  PutLE(rec, 17, info.SS, 3);
  PutLE(rec, 21, info.LS, 3);
  PutLE(rec, 25, info.LE, 3);
  PutLE(rec, 29, info.LS, 3);
  PutLE(rec, 33, info.LE, 3);
  rec[36] = HasLoop(info) ? 0 : 2;
  int32_t offset = 0;
  rec[44] = static_cast<uint8_t>(RolandRateCode(info.SampleRate, offset));
  rec[45] = info.RootKey;
  if (wavePitchOffsets_.size() <= row) wavePitchOffsets_.resize(row + 1, 0);
  wavePitchOffsets_[row] = offset;
  const int32_t entry = AddSvpEntry(rec) - 1;
  // The file's data length, kept for writing the image, when the file is the entry's NNNN.wav and is laid
  // out as the sample writer lays it out: "fmt " at 12, the one "data" chunk right after it and "smpl"
  // right after the data (so the length was not cut to the file's). Any other file is read again then.
  const fs::path file = fs::path(path).lexically_normal();
  const bool plain = info.fmtChunkStart == 12 && info.DataChunkStart == 36 && info.DataSize > 0 &&
                     info.DataSize < 0x7FFFFFFF &&
                     static_cast<int64_t>(info.SmplChunkStart) ==
                         int64_t{info.DataStart} + info.DataSize + (info.DataSize & 1);
  if (entry < 0 || !plain || file.filename().string() != FourDigits(entry + 1) + ".wav") return;
  if (xvWordsFolder_.empty()) {
    xvWordsFolder_ = file.parent_path().string();
    xvWordsFolders_.insert(xvWordsFolder_);
  }
  if (file.parent_path().string() != xvWordsFolder_) return;
  if (xvEntryWords_.size() <= static_cast<size_t>(entry)) xvEntryWords_.resize(static_cast<size_t>(entry) + 1, -1);
  xvEntryWords_[static_cast<size_t>(entry)] = info.DataSize / 2;
}

void CXV::AddWaves(WaveMap& waveMap, std::vector<int32_t>* mods) {
  if (!writable_) return;
  if (XVLike()) {
    if (!mods) {
      const Error noList(err::kInvalidCall, "AddWaves needs the pitch-offset list for the XV-5080", "AddWaves");
      HandleErrorThrowingCancel(*asker_, noList, "AddWaves");
      return;
    }
    wavePitchOffsets_ = *mods;
    // The right halves already taken with their left halves: a source that also lists a right half in a
    // row of its own (the E-mu and Kurzweil sample steps do) must not give it a second sample entry.
    std::set<std::string> rightHalves;
    for (const WaveRow& row : waveMap) {
      if (row.path.empty() || rightHalves.count(fs::path(row.path).lexically_normal().string())) continue;
      GuardStep(*asker_, "AddWaves", [&] {
        std::string name = row.name;
        const bool stereo = row.StereoPair();
        if (stereo) name += "-L";
        ShortenUniqueName(name, usedSampleNames_, 12);
        waveTable_.push_back(row);
        AddSmEntry(row.path, name, waveTable_.size() - 1);
        if (stereo) {
          xvPairLefts_.insert(static_cast<int32_t>(waveTable_.size() - 1));
          std::string right = row.name + "-R";
          ShortenUniqueName(right, usedSampleNames_, 12);
          // The right half is the file with the next number in the same folder.
          const fs::path left(row.path);
          const std::string stem = left.stem().string();
          std::string rightPath = row.path;
          if (stem.size() >= 4) {
            const int num = std::atoi(stem.substr(stem.size() - 4).c_str());
            rightPath = (left.parent_path() / (stem.substr(0, stem.size() - 4) + FourDigits(num + 1) + left.extension().string())).string();
          }
          rightHalves.insert(fs::path(rightPath).lexically_normal().string());
          WaveRow r = row;
          r.path = rightPath;
          waveTable_.push_back(r);
          AddSmEntry(rightPath, right, waveTable_.size() - 1);
        }
      });
    }
    mods->assign(wavePitchOffsets_.begin(), wavePitchOffsets_.end());
    xvFreshSvd_ = svd_;
    xvFreshSvp_ = svp_;
    xvFreshSlot_ = curSlot_;
  } else if (targetType_ == kCxvFantom) {
    for (const WaveRow& row : waveMap) {
      if (row.path.empty()) continue;
      AddWave(row.path, row.name, row.destName);
      waveTable_.back().channelMark = row.channelMark;
    }
  }
  // Sources whose drivers read the table back (Akai images and programs, MESA, Pulsar/STS, S-700).
  const int32_t t = SrcFileType;
  const bool copyBack = t == ft::kRolandImage || t == ft::kAkaiS3000Image || t == ft::kAkaiS1000Image ||
                        t == ft::kMesaS3p || t == ft::kMesaPrg || t == ft::kMesaSp || t == ft::kPulsarProgram ||
                        t == ft::kStsProgram;
  if (copyBack)
    for (size_t i = 0; i < waveMap.size() && i < waveTable_.size(); ++i) waveMap[i] = waveTable_[i];
}

void CXV::AddWave(const std::string& srcFileName, const std::string& sampleName, const std::string& destFileName) {
  if (!writable_ || targetType_ != kCxvFantom) return;
  waveTable_.push_back({srcFileName, sampleName, destFileName, ""});
  sampleRootKeys_.push_back(kRootUnread);
  sampleRecords_.push_back(SampleRecord{});
}

int32_t CXV::SampleRootKey(int32_t row) {
  int32_t& root = sampleRootKeys_[static_cast<size_t>(row)];
  if (root != kRootUnread) return root;
  root = 60;
  const std::string& file = waveTable_[static_cast<size_t>(row)].path;
  GuardStep(*asker_, "AddWaves", [&] {
    const ByteBuffer head = sfio::LoadHead(file, 256);
    if (head.size() <= rec::fantom_rlnd::kRootKey.offset)
      throw Error(err::kBadFormat, "the sample file " + file + " is too short", "AddWaves");
    root = static_cast<int32_t>(rec::Get(head, 0, rec::fantom_rlnd::kRootKey));
  });
  return root;
}

bool CXV::CanPlaceObject(const std::vector<CKontaktStruct>& zones) {
  withoutFiles_ = false;
  if (!writable_ || targetType_ != kCxvFantom || start_.open || zones.empty()) return true;
  if (SurelyPlacesToneZones(zones)) return true;
  // What placing changes beyond the object's start state, which RollBackObject restores.
  const int32_t droppedTotal = droppedTotal_, velQuantizeState = velQuantizeState_;
  const auto matrixSources = matrixSources_;
  const auto matrixDests = matrixDests_;
  trial_ = withoutFiles_ = true;
  bool fits = true;
  try {
    OpenObjectIfNeeded();
    for (const CKontaktStruct& handed : zones) {
      CKontaktStruct zone = handed;
      PlaceZone(zone);
      if (droppedInObject_ > 0) break;  // one zone left out refuses the object
    }
    fits = droppedInObject_ == 0;
  } catch (const Error&) {
    fits = true;  // the trial cannot tell: the object is placed with its files as usual
  }
  RollBackObject();
  droppedTotal_ = droppedTotal;
  velQuantizeState_ = velQuantizeState;
  matrixSources_ = matrixSources;
  matrixDests_ = matrixDests;
  trial_ = false;
  withoutFiles_ = !fits;
  return fits;
}

int32_t CXV::AddSvpEntry(const ByteBuffer& record) {
  constexpr int64_t kRoom = 256;
  return AddSvpSamples(svp_, std::span<const ByteBuffer>(&record, 1), kRoom);
}

void CXV::AddXVKeyEntries() {
  if (svppTemplate_.empty()) {
    GetTemplate(svppTemplate_, "SVPP");
    svppTemplate_.resize(kSvpPartialRecordSize);
  }
  // The 88 records are the same for every patch: made again only when the template changed.
  if (xvKeyRecords_.size() != 88 || xvKeyRecordsTemplate_ != svppTemplate_) {
    xvKeyRecordsTemplate_ = svppTemplate_;
    xvKeyRecords_.clear();
    xvKeyRecords_.reserve(88);
    for (int i = 0; i < 88; ++i) {
      ByteBuffer rec = svppTemplate_;
      rec.resize(kSvpPartialRecordSize);
      const std::string note = NoteName(i + 21);
      std::string name = "MPH: " + note + "-" + note;
      name.resize(16, ' ');
      for (int k = 0; k < 16; ++k) rec[k] = static_cast<uint8_t>(name[static_cast<size_t>(k)]);
      xvKeyRecords_.push_back(std::move(rec));
    }
  }
  // Space is kept for the partials of every later patch of the image, so that opening a patch writes its
  // entries in place instead of moving the partial records of the patches before it.
  AddSvpSamples(svp_, xvKeyRecords_, static_cast<int64_t>(kXVPatchCount - 1) * kXVKeyCount);
}

// ---- One object -------------------------------------------------------------------------------------

void CXV::AddSample(CKontaktStruct& zone) {
  if (!writable_) return;
  OpenObjectIfNeeded();
  const bool ok = GuardStep(*asker_, "AddSample", [&] { PlaceZone(zone); });
  if (!ok) NoteDropped(zone, "an error occurred while placing it");
}

void CXV::PlaceZone(CKontaktStruct& zone) {
  // A tone zone saves the start state itself, after the checks that may drop it unchanged (a large source
  // hands many zones that find no multisample left).
  const bool toneZone = targetType_ == kCxvFantom && mode_ != 3;
  if (!toneZone) SaveObjectStart();
  if (targetType_ == kCxvFantom) {
    if (mode_ == 3) AddFantomRhythmZone(zone);
    else AddFantomToneZone(zone);
  } else if (XVLike()) {
    objectZones_.push_back(zone);
    AddXVZone(zone);
  }
}

void CXV::BeginObjectIfNeeded() {
  OpenObjectIfNeeded();
  SaveObjectStart();
}

void CXV::OpenObjectIfNeeded() {
  if (start_.open) return;
  start_.open = true;
  start_.saved = false;
  objectPatches_.clear();
  objectCopies_.clear();
  objectHeaders_.clear();
  objectZones_.clear();
  xvOverflow_ = false;
  droppedInObject_ = 0;
  droppedNotes_.clear();
  rhythmKitOfObject_ = -1;
}

template <class Step>
void CXV::ForEachStartField(Step&& step) {
  step(svd_, start_.svd);
  step(perfSlot_, start_.perfSlot);
  step(firstSlot_, start_.firstSlot);
  step(curSlot_, start_.curSlot);
  step(curTone_, start_.curTone);
  step(curMs_, start_.curMs);
  step(msKeyMaps_, start_.msKeyMaps);
  step(msUsed_, start_.msUsed);
  step(sampleRecords_, start_.sampleRecords);
  step(sampleRootKeys_, start_.sampleRootKeys);
  step(sampleCopies_, start_.sampleCopies);
}

void CXV::SaveObjectStart() {
  if (!start_.open || start_.saved) return;
  start_.saved = true;
  start_.svpPartial = targetType_ == kCxvXV5080;
  if (start_.svpPartial) {
    // Placing an object on the XV-5080 changes the sample-parameter image only by writing into the partial
    // records of the patches from the current one on and by appending partials (the key entries of each
    // patch it opens). The start keeps the directory, the chunk heads and those records, not the whole
    // image, which grows to megabytes while the object is one of hundreds.
    const auto dir = ReadSvpDirectory(svp_);
    const int64_t partials = (dir[kSvpChunkPTP].length - 16) / kSvpPartialRecordSize;
    const int64_t from = std::clamp<int64_t>(static_cast<int64_t>(curSlot_) * kXVKeyCount, 0, partials);
    start_.svpSize = static_cast<int64_t>(svp_.size());
    start_.svpPartials = partials;
    start_.svpFromPartial = from;
    auto& saved = start_.svp.vec();
    saved.assign(svp_.data(), svp_.data() + 80);
    for (int c = 0; c < 4; ++c) {
      start_.svpChunkAt[c] = dir[c].offset;
      start_.svpChunkLength[c] = dir[c].length;
      saved.insert(saved.end(), svp_.data() + dir[c].offset, svp_.data() + dir[c].offset + 16);
    }
    const uint8_t* list = svp_.data() + dir[kSvpChunkPTL].offset + 16;
    saved.insert(saved.end(), list + from * kSvpListEntrySize, list + partials * kSvpListEntrySize);
    const uint8_t* records = svp_.data() + dir[kSvpChunkPTP].offset + 16;
    saved.insert(saved.end(), records + from * kSvpPartialRecordSize, records + partials * kSvpPartialRecordSize);
  } else {
    start_.svp = svp_;
  }
  ForEachStartField([](const auto& live, auto& kept) { kept = live; });
  start_.tempFiles = tempFiles_.size();
}

void CXV::RollBackObject() {
  if (!start_.open) return;
  // The start state is taken anew when the next object begins: swapped back, not copied, so the next
  // start state is copied into the buffers the object leaves, without allocating them again. An object
  // that never saved it changed none of it.
  if (start_.saved) {
    if (start_.svpPartial) RestoreXVSvpStart();
    else std::swap(svp_, start_.svp);
    ForEachStartField([](auto& live, auto& kept) { std::swap(live, kept); });
    start_.saved = false;
  }
  // Restore the sample headers this object retuned (latest first) and remove the copies it made.
  for (auto it = objectHeaders_.rbegin(); it != objectHeaders_.rend(); ++it)
    GuardStep(*asker_, "ReturnObject", [&] { sfio::PatchFile(it->first, 0, it->second.span()); });
  std::error_code ec;
  for (const std::string& c : objectCopies_) {
    fs::remove(c, ec);
    sfio::ForgetHead(c);
    runCopies_.erase(std::remove(runCopies_.begin(), runCopies_.end(), c), runCopies_.end());
  }
  if (!objectCopies_.empty()) sampleNumbers_.Forget();  // their numbers are free again
  objectCopies_.clear();
  objectHeaders_.clear();
  objectPatches_.clear();
  start_.open = false;
}

void CXV::RestoreXVSvpStart() {
  const auto dir = ReadSvpDirectory(svp_);
  const int64_t partials = (dir[kSvpChunkPTP].length - 16) / kSvpPartialRecordSize;
  const int64_t added = partials - start_.svpPartials;
  const int64_t from = start_.svpFromPartial;
  const size_t listBytes = static_cast<size_t>((start_.svpPartials - from) * kSvpListEntrySize);
  const size_t recordBytes = static_cast<size_t>((start_.svpPartials - from) * kSvpPartialRecordSize);
  // Only appended partials may have changed the layout since the start: the chunks grew by them, or moved up
  // to make room for them.
  bool asExpected =
      added >= 0 && dir[kSvpChunkPTL].length == start_.svpChunkLength[kSvpChunkPTL] + added * kSvpListEntrySize &&
      dir[kSvpChunkPTP].length == start_.svpChunkLength[kSvpChunkPTP] + added * kSvpPartialRecordSize &&
      dir[kSvpChunkSML].length == start_.svpChunkLength[kSvpChunkSML] &&
      dir[kSvpChunkSMP].length == start_.svpChunkLength[kSvpChunkSMP] &&
      static_cast<int64_t>(svp_.size()) >= start_.svpSize &&
      start_.svp.size() == 80 + 4 * 16 + listBytes + recordBytes;
  for (int c = 0; c < 4; ++c) asExpected = asExpected && dir[c].offset >= start_.svpChunkAt[c];
  if (!asExpected)
    throw Error(err::kInvalidCall, "the sample-parameter image changed in a way an object cannot undo",
                "ReturnObject");
  // Each chunk goes back to where it was, with the length it had (the appended partials go: they are the
  // ends of the two growing chunks), the earlier chunk first so that none overwrites one still to move.
  // Then the directory, the chunk heads and the partials from the start's patch on are put back.
  auto& bytes = svp_.vec();
  for (int c = 0; c < 4; ++c)
    if (dir[c].offset != start_.svpChunkAt[c])
      std::memmove(bytes.data() + start_.svpChunkAt[c], bytes.data() + dir[c].offset,
                   static_cast<size_t>(start_.svpChunkLength[c]));
  bytes.resize(static_cast<size_t>(start_.svpSize));
  const uint8_t* saved = start_.svp.data();
  std::memcpy(bytes.data(), saved, 80);
  for (int c = 0; c < 4; ++c) std::memcpy(bytes.data() + start_.svpChunkAt[c], saved + 80 + 16 * c, 16);
  const uint8_t* savedList = saved + 80 + 4 * 16;
  std::memcpy(bytes.data() + start_.svpChunkAt[kSvpChunkPTL] + 16 + from * kSvpListEntrySize, savedList, listBytes);
  std::memcpy(bytes.data() + start_.svpChunkAt[kSvpChunkPTP] + 16 + from * kSvpPartialRecordSize,
              savedList + listBytes, recordBytes);
}

void CXV::NoteInLog(std::string text) {
  logNotes_.push_back(std::move(text));
  if (logNotes_.size() >= 256) FlushLogNotes();
}

void CXV::FlushLogNotes() {
  WriteLogEntries(logNotes_);
  logNotes_.clear();
}

void CXV::ReportDroppedZones() {
  FlushLogNotes();
  for (const std::string& n : droppedNotes_) NoteRunItem(RunNote::kZoneLeftOut, n);
  droppedNotes_.clear();
}

void CXV::NoteDropped(const CKontaktStruct& zone, const std::string& why) {
  ++droppedInObject_;
  ++droppedTotal_;
  if (trial_) return;
  const std::string keys = std::to_string(zone.wInfo.LoKey) + "-" + std::to_string(zone.wInfo.HiKey) + " velocity " +
                           std::to_string(zone.wInfo.LoVel) + "-" + std::to_string(zone.wInfo.HiVel);
  NoteInLog("Zone " + keys + " of " + zone.SampleFileName + " was not placed: " + why);
  const std::string sample = zone.wInfo.Name.empty() ? fs::path(zone.SampleFileName).filename().string() : zone.wInfo.Name;
  droppedNotes_.push_back("keys " + keys + " of " + sample + " (" + why + ")");
}

int32_t CXV::TakeSampleNumber(const fs::path& folder, int32_t channels) {
  if (sampleNumbers_.folder() != folder.string()) sampleNumbers_.SetFolder(folder.string());
  sampleNumbers_.TakenUpTo(reservedNumbers_);
  return sampleNumbers_.Take(channels);
}

fs::path CXV::FantomSampleFolder() const {
  return SampleFolderOfDestination(destDir_, archiveNumber_.empty() ? 0 : std::atoi(archiveNumber_.c_str()));
}

void CXV::DeleteTempFiles() {
  std::error_code ec;
  for (const std::string& f : tempFiles_) fs::remove(f, ec);
  tempFiles_.clear();
}

}  // namespace velunor::roland
