#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "formats/giga/extractors.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/notes.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/reporttext.h"
#include "foundation/status.h"
#include "foundation/temp_folder.h"
#include "model/zone_frame.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "translate/driver_frame.h"
#include "translate/driver_steps.h"
#include "translate/early_end.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "zones/roland_output.h"
#include "zones/zone_giga.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr int32_t kDimSampleChannel = 128, kDimVelocity = 130;

// Targets whose zones keep their key switches: one pass per instrument.
bool OnePassTarget(int32_t t) { return InSet(t, TypeSet::kGigaOnePassTarget); }

// The sample step of a target: where the files go, their file type and the extraction flavour.
struct GigaSampleStep {
  enum Folder { kNone, kSampleFolder, kTempFolder } folder = kNone;
  int32_t fileType = 0;
  int32_t flavour = 0;
  int32_t target = 0;              // the target type the extraction is told
  bool instrumentNameFirst = false;  // the instrument name goes into row 0 column 0 first
  bool eraseTemps = false;
};
GigaSampleStep SampleStepOf(int32_t t, bool kontaktRef) {
  GigaSampleStep s;
  s.target = t;
  const int32_t common = GetTargetSampleFileType(t);
  auto set = [&](GigaSampleStep::Folder f, int32_t type, int32_t flavour) {
    s.folder = f, s.fileType = type, s.flavour = flavour;
  };
  if (IsShortCircuitGroup(t) || (t == ft::kKontaktInstrument && !kontaktRef) ||
      InSet(t, TypeSet::kGigaOwnSampleFolder))
    set(s.kSampleFolder, common, 3);
  else if (t == ft::kKontaktInstrument) set(s.kSampleFolder, common, ft::kKontaktInstrument);
  else if (t == ft::kHalionProgram) set(s.kSampleFolder, common, 7);
  else if (t == ft::kAkaiS5000Program) set(s.kSampleFolder, ft::kWav, 4);
  else if (t == ft::kFusionProgram) set(s.kSampleFolder, ft::kWav, 3), s.target = ft::kFusionSample;
  else if (t == ft::kMachFive) set(s.kSampleFolder, common, 12);
  else if (IsAkaiFile(t)) set(s.kTempFolder, ft::kPulsarSample, 4099);
  else if (IsPulsarOrStsFile(t)) set(s.kSampleFolder, ft::kPulsarSample, 4099);
  else if (IsMesaFile(t)) set(s.kSampleFolder, common, 11);
  else if (t == ft::kXv5080 || t == ft::kRolandImage) set(s.kSampleFolder, ft::kWav, 4102);
  else if (IsFantomFile(t)) set(s.kSampleFolder, common, 10);
  else if (t == ft::kTritonInstrument) set(s.kSampleFolder, ft::kTritonSample, 4098);
  else if (t == ft::kEmulatorXBank) set(s.kSampleFolder, t, 3);
  else if (t == ft::kEosFile || t == ft::kEsiBank) set(s.kTempFolder, t, 3);
  else if (IsEmuFile(t)) return s;
  else if (t == ft::kAkaiMpcProgram) set(s.kSampleFolder, ft::kAkaiMpcSample, 2);
  else if (t == ft::kAsrxSound) set(s.kSampleFolder, ft::kAif, 4104);
  else if (t == ft::kSampleTankInstrument || t == ft::kSoundFont)
    set(s.kSampleFolder, t == ft::kSampleTankInstrument ? ft::kSampleTankSample : ft::kSoundFont, 0),
        s.instrumentNameFirst = true;
  else if (IsUnityFile(t) || IsKurzweilFile(t) || InSet(t, TypeSet::kGigaTemporaryWav))
    set(s.kTempFolder, ft::kWav, 3), s.instrumentNameFirst = true, s.eraseTemps = true;
  return s;
}

// The key-switch name limit of a target (0: the whole name with " KSW n").
int32_t PassNameLimit(int32_t t) {
  if (t == ft::kAkaiS5000Program) return 20;
  if (IsAkaiFile(t) || t == ft::kXv5080 || t == ft::kFantom || IsFantomFile(t) || t == ft::kTritonInstrument) return 12;
  if (t == ft::kEmulatorXBank) return 32;
  if (IsEmuFile(t) || t == ft::kRolandImage) return 16;
  return 0;
}

// The chunk or LIST of the tag inside [start, end), or -1.
int64_t FindIn(const ByteBuffer& b, const std::string& tag, int64_t start, int64_t end) {
  int64_t found = -1;
  giga::ForGigaChunks(b, start, end, [&](int64_t at, int64_t) {
    const bool list = b.Contains(at + 8, 4) && b.Slice(at, 4).ToString() == "LIST";
    if (b.Slice(at, 4).ToString() == tag || (list && b.Slice(at + 8, 4).ToString() == tag)) {
      found = at;
      return false;
    }
    return true;
  });
  return found;
}

int64_t ListEnd(const ByteBuffer& b, int64_t list) {
  return list + 8 + static_cast<uint32_t>(GetLE(b, list + 4));
}

struct GigaRun {
  const ByteBuffer& lins;
  int32_t targetType = 0;
  int32_t poolIndexOffset = 52;
  int32_t entrySize = 8;
  WaveMap& waveMap;
  const std::vector<SampleInfo>& records;
  const std::vector<int32_t>& trims;
  OutputObject& out;
  const std::vector<std::string>* rightFiles = nullptr;  // XV-5080: each stereo row's right half
};

// Hands over the dimension regions of one region that belong to the pass; true when one was handed over.
bool TranslateRegion(Asker& asker, GigaRun& run, const giga::GigaRegionView& view, int64_t G, int32_t pass,
                     int32_t passes, int32_t instrument, int32_t regionNumber, const std::string& statusText) {
  const ByteBuffer& b = run.lins;
  const int64_t R = view.region;
  if (view.lnk < 0) {
    WriteLog("Giga region " + std::to_string(regionNumber) + " of instrument " + std::to_string(instrument + 1) +
             " has no dimension table; left out");
    return false;
  }
  // The dimension table and its pool indices must lie in the file.
  const int64_t lnk = view.lnk;
  const uint32_t n = static_cast<uint32_t>(GetLE(b, lnk + 8));
  if (n > 32 || !b.Contains(lnk + 12, 40) || !b.Contains(lnk + run.poolIndexOffset, 4 * int64_t{n}) ||
      ListEnd(b, lnk) > static_cast<int64_t>(b.size()))
    throw Error(err::kBadFormat,
                "the dimension table of region " + std::to_string(regionNumber) + " runs past the file", "GigaToEXS");
  int32_t loKey = b[R + 20], hiKey = b[R + 22];
  if (hiKey < loKey) std::swap(loKey, hiKey);

  int32_t U = 1;
  for (int d = 0; d < 5; ++d)
    if (b[lnk + 12 + 8 * d] == kDimVelocity) U = 1 << std::min<int>(b[lnk + 13 + 8 * d], 5);
  giga::CDimMap map;
  std::vector<int32_t> types, counts;
  map.SetDimensions(b, R, types, counts);
  std::vector<int64_t> strides(types.size(), 1);
  for (size_t l = 1; l < types.size(); ++l) strides[l] = strides[l - 1] * counts[l - 1];

  // The key-switch dimension decides the pass of each dimension region.
  int64_t ksStride = 0;
  int32_t ksCount = 1;
  if (!OnePassTarget(run.targetType))
    for (size_t l = 0; l < types.size(); ++l)
      if (types[l] == giga::kDimKeySwitch) ksStride = strides[l], ksCount = counts[l];

  const bool firstIsChannel = !types.empty() && types[0] == kDimSampleChannel;
  bool handed = false;
  for (uint32_t k = 0; k < n; ++k) {
    if (firstIsChannel && (k & 1)) continue;
    GigaZoneDims dims;
    int32_t loVel = 0, hiVel = 127;
    for (size_t l = 0; l < types.size(); ++l) {
      const int32_t count = std::max(counts[l], 1);
      const int32_t a = static_cast<int32_t>((k / strides[l]) % count);
      const int32_t low = 128 / count * a, high = 128 / count * (a + 1) - 1;
      dims.types.push_back(types[l]);
      dims.counts.push_back(count);
      dims.lows.push_back(low);
      dims.highs.push_back(high);
      if (types[l] != kDimVelocity || U <= 1) continue;
      // Velocity windows: the dimension regions' own upper limits where they give one.
      auto upperLimit = [&](int64_t sub) -> int32_t {
        if (sub < 0 || static_cast<size_t>(sub) >= view.subRegions.size()) return 0;
        const int64_t at = giga::GigaSubRegionField(b, view.subRegions[static_cast<size_t>(sub)], 188, 1);
        return at < 0 ? 0 : b[at];
      };
      loVel = low;
      if (a > 0) {
        const int32_t before = upperLimit(static_cast<int64_t>(k) - strides[l]);
        if (before != 0) loVel = std::clamp(before + 1, 0, 127);
      }
      const int32_t own = upperLimit(k);
      hiVel = own != 0 ? own : high;
    }
    if (U > 1 && loVel >= hiVel) continue;
    const int32_t pool = static_cast<int32_t>(GetLE(b, lnk + run.poolIndexOffset + 4 * int64_t{k}));
    bool inPass = true;
    if (passes > 1 && ksStride > 0) inPass = static_cast<int32_t>((k / ksStride) % ksCount) == pass * ksCount / passes;
    WriteLog("Instrument " + std::to_string(instrument + 1) + "\r\nKeySwitch " + std::to_string(pass + 1) +
             "\r\nRegion " + std::to_string(regionNumber) + "\r\nKeyRange " + NoteName(loKey) + "-" +
             NoteName(hiKey) + "\r\nVel " + std::to_string(loVel) + "-" + std::to_string(hiVel) +
             "\r\nSubRegionAmt " + std::to_string(n) + "\r\nSubRegionNum " + std::to_string(k + 1) + "\r\n" +
             (inPass ? "True" : "False"));
    if (!inPass || pool < 0 || run.waveMap.Get(static_cast<size_t>(pool), 0).empty()) continue;
    if (k >= view.subRegions.size()) {
      WriteLog("Giga dimension region " + std::to_string(k + 1) + " of region " + std::to_string(regionNumber) +
               " lies outside its list; left out");
      continue;
    }
    SetStatusText(asker, statusText + "\r\nZone " + NoteName(loKey) + "-" + NoteName(hiKey));
    SampleInfo record;
    record.SampleNum = pool;
    record.LoKey = static_cast<uint8_t>(loKey);
    record.HiKey = static_cast<uint8_t>(hiKey);
    record.LoVel = static_cast<uint8_t>(loVel);
    record.HiVel = static_cast<uint8_t>(hiVel);
    const int64_t B = view.subRegions[k];
    try {
      if (IsRolandFile(run.targetType)) {
        const bool twice = run.waveMap.Entry(static_cast<size_t>(pool)).channels() == 2 &&
                           run.targetType != ft::kFantom && !IsFantomFile(run.targetType);
        AddGigaZone(run.out, b, B, R, G, run.waveMap, record, dims, run.trims, run.records, run.entrySize,
                    twice ? 0 : -1, run.rightFiles);
        if (twice)
          AddGigaZone(run.out, b, B, R, G, run.waveMap, record, dims, run.trims, run.records, run.entrySize, 1,
                      run.rightFiles);
        handed = true;
      } else if (AddGigaZoneFiltered(run.out, run.targetType, b, B, R, G, run.waveMap, record, dims, run.trims,
                                     run.records, run.entrySize) == 2) {
        handed = true;
      }
    } catch (const Error& e) {
      // A dimension region whose fields do not fit its list is left out; the rest of the region goes on.
      WriteLog("Giga dimension region " + std::to_string(k + 1) + " of region " + std::to_string(regionNumber) +
               " left out: " + e.description());
    }
  }
  return handed;
}
}  // namespace

void AddGigaZone(OutputObject& out, const ByteBuffer& image, int64_t B, int64_t R, int64_t G, const WaveMap& waveMap,
                 const SampleInfo& record, const GigaZoneDims& dims, const std::vector<int32_t>& trims,
                 const std::vector<SampleInfo>& records, int32_t entrySize, int32_t channel,
                 const std::vector<std::string>* rightFiles) {
  CKontaktStruct zone = GetKZFromGiga(image, B, R, G, waveMap, record, dims, trims, records, entrySize);
  if (channel >= 0) {
    // One half of a stereo sample: its own file, placed at its side.
    zone.Side = channel + 1;
    zone.Pan = channel == 0 ? -127 : 127;
    const size_t row = static_cast<size_t>(record.SampleNum);
    if (channel == 1 && rightFiles && row < rightFiles->size() && !(*rightFiles)[row].empty())
      zone.SampleFileName = (*rightFiles)[row];
  }
  out.AddSample(zone);
}

int32_t AddGigaZoneFiltered(OutputObject& out, int32_t targetType, const ByteBuffer& image, int64_t B, int64_t R,
                            int64_t G, const WaveMap& waveMap, const SampleInfo& record, const GigaZoneDims& dims,
                            const std::vector<int32_t>& trims, const std::vector<SampleInfo>& records,
                            int32_t entrySize) {
  CKontaktStruct zone = GetKZFromGiga(image, B, R, G, waveMap, record, dims, trims, records, entrySize);
  if (zone.Volume < -95 || zone.SampleFileName.empty()) return 0;
  const bool keepsRelease = InSet(targetType, TypeSet::kGigaKeepsRelease);
  if (!zone.ReleaseTrigger || keepsRelease) out.AddSample(zone);
  return 2;
}

namespace {

// The file that holds the samples: an articulation file reads them from the .gig of the same name beside it.
std::string GigaSamplesFile(const std::string& sourcePath) {
  if (LowerAscii(GetExtension(sourcePath)) == ".art") {
    const std::string gig = StripExtension(sourcePath) + ".gig";
    if (FileExists(gig)) return gig;
  }
  return sourcePath;
}

// The list positions of the instruments of an instrument block, in order.
std::vector<int64_t> GigaInstrumentLists(const ByteBuffer& lins) {
  std::vector<int64_t> instruments;
  giga::ForGigaChunks(lins, 12, ListEnd(lins, 0), [&](int64_t at, int64_t) {
    if (lins.Slice(at, 4).ToString() == "LIST" && lins.Contains(at + 8, 4) && lins.Slice(at + 8, 4).ToString() == "ins ")
      instruments.push_back(at);
    return true;
  });
  return instruments;
}

// The one instrument at a file position: its index (an error when none lies there); every pool sample is
// skipped but those it plays, and name becomes its name.
int32_t SelectGigaInstrument(const std::string& sourcePath, const std::string& gigPath, const ByteBuffer& lins,
                             const std::vector<int64_t>& instruments, int64_t linsOffset, int64_t instrumentPosition,
                             int32_t targetType, std::vector<uint8_t>& skip, std::string& name) {
  int32_t only = -1;
  for (size_t j = 0; j < instruments.size(); ++j)
    if (linsOffset + instruments[j] == instrumentPosition) only = static_cast<int32_t>(j);
  if (only < 0)
    throw Error(err::kBadFormat, "no instrument of " + sourcePath + " lies at " + std::to_string(instrumentPosition),
                "GigaToEXS");
  std::fill(skip.begin(), skip.end(), 1);
  std::vector<int32_t> used;
  std::vector<uint8_t> flags;
  giga::GetGigaInstrumentSampleList(gigPath, lins, instruments[static_cast<size_t>(only)], used, flags, targetType);
  for (int32_t p : used)
    if (p >= 0 && static_cast<size_t>(p) < skip.size()) skip[static_cast<size_t>(p)] = 0;
  name = giga::GetGigaInstrumentName(lins, instruments[static_cast<size_t>(only)]);
  return only;
}

// The folder the sample step writes into: a private temporary folder of this run (privateTemp receives it)
// or the run's sample folder.
std::string GigaSampleFolder(const GigaSampleStep& step, const std::string& sampleFolder, std::string& privateTemp) {
  if (step.folder == GigaSampleStep::kTempFolder) {
    privateTemp = MakeTempSubfolder("giga", err::kPathNotFound, "cannot make a temporary folder", "GigaToEXS");
    return WithSlash(privateTemp);
  }
  return WithSlash(sampleFolder);
}

// The waves handed to the output object. The XV-5080 takes the halves of a stereo sample as two mono
// samples, one zone each; rightFiles receives each stereo row's right file.
void HandGigaWaves(OutputObject& out, int32_t targetType, WaveMap& waveMap, std::vector<std::string>& rightFiles) {
  std::vector<int32_t> mods;
  if (targetType == ft::kXv5080) {
    WaveMap xvMap(0, 4);
    size_t row = 0;
    rightFiles.resize(waveMap.rows());
    for (size_t r : waveMap.FilledRows()) {
      const SampleEntry& entry = waveMap.Entry(r);
      const bool stereo = entry.channels() == 2;
      const std::string left = entry.path;
      xvMap.Set(row, 0, left);
      xvMap.Set(row, 1, entry.name + (stereo ? "-L" : ""));
      xvMap.Set(row, 2, std::to_string(row + 1));
      ++row;
      if (stereo) {
        const fs::path lp(left);
        const std::string stem = lp.stem().string();
        const std::string right =
            (lp.parent_path() / (xutil::ZeroPad(std::atoi(stem.c_str()) + 1, 4) + lp.extension().string())).string();
        rightFiles[r] = right;
        xvMap.Set(row, 0, right);
        xvMap.Set(row, 1, entry.name + "-R");
        xvMap.Set(row, 2, std::to_string(row + 1));
        ++row;
      }
    }
    out.AddWaves(xvMap, mods);
  } else if (IsRolandFile(targetType) || IsWaveListTarget(targetType)) {
    out.AddWaves(waveMap, mods);
  }
}

// The object name of instrument j: for the Akai S-5000 and EOS targets the legal instrument name made unique
// within their limits, else its entry in the name list. A long name is shortened (MacNameLengths) or, with
// Giga2831, written without extension (ext emptied).
std::string GigaObjectName(const ByteBuffer& lins, int64_t ins, size_t j, int32_t targetType,
                           const std::vector<std::string>& instrumentNames, const std::string& name, bool giga2831,
                           bool macNames, UsedNames& usedNames, std::string& ext) {
  std::string objName;
  if (targetType == ft::kAkaiS5000Program || targetType == ft::kEosFile) {
    objName = xutil::Trim(MakeLegalName(giga::GetGigaInstrumentName(lins, ins), true));
    ShortenUniqueName(objName, usedNames, targetType == ft::kAkaiS5000Program ? 20 : 16);
  } else {
    objName = j < instrumentNames.size() ? instrumentNames[j] : giga::GetGigaInstrumentName(lins, ins);
  }
  if (objName.empty()) objName = name;
  if (objName.size() > 27) {
    if (giga2831 && objName.size() < 32) ext.clear();
    else if (macNames) ShortenUniqueName(objName, usedNames, 27);
  }
  return objName;
}

// The target file check of an object (once for the XV-5080 folder, never for the Korg bank); target receives
// the file checked. False when the user cancelled.
bool ClaimGigaTargetFile(Asker& asker, int32_t targetType, const std::string& outFolder,
                         const std::string& name, const std::string& objName, const std::string& ext,
                         int32_t uniqueMode, bool& checkedOnce, int32_t& lastAnswer, std::string& target) {
  if (ext.empty() || targetType == ft::kTritonInstrument || (targetType == ft::kXv5080 && checkedOnce)) return true;
  target = targetType == ft::kXv5080 ? outFolder + MakeLegalName(name) + ext
                             : FitMacNameLength(outFolder + MakeLegalName(objName) + ext);
  checkedOnce = true;
  const int32_t answer = ClaimTargetFile(asker, target, ext, uniqueMode, lastAnswer);
  return answer != tfc::kCancel;
}

// The status lines of instrument j of count; returns its text, which the zones' status lines extend.
std::string ShowGigaInstrumentStatus(Asker& asker, const std::string& sourcePath, const std::string& statusText,
                                     size_t j, size_t count, const std::string& objName) {
  const std::string insText = "Translating \"" + fs::path(sourcePath).filename().string() + "\"" + statusText +
                              "\r\nInstrument " + std::to_string(j + 1) + ": \"" + objName + "\"";
  SetStatusText(asker, insText);
  SetStatusPercent(asker, static_cast<int>(j * 100 / std::max<size_t>(count, 1)));
  return insText;
}

// The instrument's 3ewg chunk inside its articulation list (an error when it has none).
int64_t GigaArticulationChunk(const ByteBuffer& lins, int64_t ins, const std::string& objName) {
  const int64_t end = ListEnd(lins, ins);
  const int64_t lart = FindIn(lins, "lart", ins + 12, end);
  const int64_t G = lart < 0 ? -1 : FindIn(lins, "3ewg", lart + 12, ListEnd(lins, lart));
  if (G < 0 || !lins.Contains(G + 8, 12))
    throw Error(err::kBadFormat, "the instrument \"" + objName + "\" has no 3ewg chunk", "GigaToEXS");
  return G;
}

// The passes of an instrument: one per key-switch position of its regions, one for the targets that keep
// key switches.
int32_t GigaKeySwitchPasses(const ByteBuffer& lins, const std::vector<giga::GigaRegionView>& regions,
                            int32_t targetType) {
  int32_t passes = 1;
  if (!OnePassTarget(targetType))
    for (const auto& v : regions) {
      giga::CDimMap map;
      std::vector<int32_t> types, counts;
      map.SetDimensions(lins, v.region, types, counts);
      for (size_t l = 0; l < types.size(); ++l)
        if (types[l] == giga::kDimKeySwitch) passes = std::max(passes, counts[l]);
    }
  return passes;
}

// The object name of one key-switch pass.
std::string GigaPassName(const std::string& objName, int32_t pass, int32_t passes, int32_t limit,
                         UsedNames& usedNames) {
  std::string passName = objName;
  if (passes > 1) {
    const std::string number = std::to_string(pass + 1);
    if (limit > 0) {
      // The instrument name cut so that it, " KS" and the number fit the limit.
      std::string stem =
          objName.substr(0, static_cast<size_t>(std::max<int32_t>(0, limit - 3 - static_cast<int32_t>(number.size()))));
      while (!stem.empty() && stem.back() == ' ') stem.pop_back();
      passName = stem + " KS" + number;
      MakeUniqueFileName(passName, usedNames, limit, static_cast<int32_t>(number.size()) + 1);
    } else {
      passName = objName + " KSW " + number;
      MakeUniqueFileName(passName, usedNames, 0, static_cast<int32_t>(number.size()) + 1);
    }
  }
  return passName;
}

// The log line and run note of an error, and the lead of its box (what failed and the report paragraph).
std::string NoteGigaError(const Error& e, const std::string& sourcePath, const std::string& target,
                          const std::string& outFolder, const std::string& name) {
  WriteLog("GigaToEXSError; Last Error: " + std::to_string(e.systemError()) + "  Description: " + e.description());
  NoteReportedError(e.description());
  return ConversionErrorLead(NamedObject("Giga file", fs::path(sourcePath).filename().string()),
                             target.empty() ? outFolder : target) +
         "\r\n\r\n" + ErrorReportText(name);
}

// One run of the Giga driver: its source and what its steps hand on to each other.
struct GigaDriver {
  GigaDriver(const std::string& source, ByteBuffer& instrumentBlock, int64_t position, DriverRun& driverRun)
      : sourcePath(source), lins(instrumentBlock), instrumentPosition(position), run(driverRun) {}

  const std::string& sourcePath;
  ByteBuffer& lins;
  const int64_t instrumentPosition;
  DriverRun& run;

  bool objectsWrittenSeparately = false;
  std::set<std::string> named;
  std::string target;
  std::string privateTemp;  // a folder of this run's own for the temporary sample files
  std::string gigPath;
  giga::GigaPoolTables pools;
  std::vector<int64_t> instruments;
  std::vector<uint8_t> skip;
  int32_t only = -1;  // the one instrument asked for, or -1 for all
  std::string ext;
  bool giga2831 = false, macNames = false;
  std::vector<std::string> instrumentNames;
  std::vector<int32_t> trims;
  WaveMap waveMap{0, 4};
  std::vector<SampleInfo> records;
  std::set<std::string> before;
  std::vector<std::string> rightFiles;
};

// The objects of the file: its instrument lists, and the one instrument at the asked position (its name
// then names the run; else the file's name does).
void ListGigaObjects(GigaDriver& d) {
  d.gigPath = GigaSamplesFile(d.sourcePath);
  int64_t linsOffset = 0;
  const int32_t count = giga::GetGigaInstBlock(d.sourcePath, d.lins, linsOffset);
  d.pools = giga::ReadGigaPoolTables(d.gigPath);

  d.instruments = GigaInstrumentLists(d.lins);
  if (d.instruments.size() < static_cast<size_t>(std::max(count, 0)))
    throw Error(err::kBadFormat, "the instrument list of " + d.sourcePath + " runs past the file", "GigaToEXS");
  d.skip.assign(static_cast<size_t>(d.pools.count), 0);
  if (d.instrumentPosition > 0)
    d.only = SelectGigaInstrument(d.sourcePath, d.gigPath, d.lins, d.instruments, linsOffset, d.instrumentPosition,
                                  d.run.target, d.skip, d.run.name);
  if (d.run.name.empty()) d.run.name = StripExtension(fs::path(d.sourcePath).filename().string());
}

// The sample step: the pool samples the objects play, extracted for the target and handed to the output
// object as its waves. Ends the run when the target takes no samples (0 for the callers) or the extraction
// wrote nothing.
DriverEnd PrepareGigaSamples(GigaDriver& d) {
  DriverRun& run = d.run;
  d.giga2831 = run.options.giga2831;
  d.macNames = run.options.samples.macNameLengths;
  const bool kontaktRef = run.options.kontaktGigaSfRef;
  std::string nameText;
  std::vector<std::string> groupNames, sampleNames;
  giga::GetGigaNameLists(run.asker, d.gigPath, nameText, d.instrumentNames, groupNames, sampleNames);
  giga::ScanGigaDimensionSamples(d.gigPath, d.trims);

  const GigaSampleStep step = SampleStepOf(run.target, kontaktRef);
  if (step.folder == GigaSampleStep::kNone) return EarlyEnd(0);
  std::string folder = GigaSampleFolder(step, run.folders.samples, d.privateTemp);
  if (step.instrumentNameFirst) d.waveMap.Set(0, 0, run.name);
  d.before = FilesInFolder(folder);
  int32_t fileType = step.fileType;
  const ExtractOptions options =
      step.flavour == 0 ? SampleStepBankOptions(run.name) : SampleStepOptions(step.flavour);
  const int32_t extracted = giga::ExtractGigaSamples(run.asker, d.gigPath, folder, 2, d.waveMap, d.records, fileType,
                                                     groupNames, d.trims, d.skip, step.target, options);
  const std::vector<std::string> made = NewSampleFiles(d.waveMap, d.before);
  run.written.insert(run.written.end(), made.begin(), made.end());
  if (extracted != kExtractWritten)
    return extracted == kExtractCancelled ? DriverEnd::Stopped() : DriverEnd::Failed();
  if (step.eraseTemps) {
    if (RolandOutput* roland = run.out->AsRoland()) roland->SetEraseTempSamples(true);
  }
  SyncFolderFileSystem(folder);

  HandGigaWaves(*run.out, run.target, d.waveMap, d.rightFiles);
  return DriverEnd::Done();
}

// What the instruments of one run share: the pool layout, the names used and the target-file answers.
struct GigaInstrumentPass {
  explicit GigaInstrumentPass(const GigaRun& run) : gr(run) {}
  GigaRun gr;
  UsedNames usedNames;
  int32_t lastAnswer = 0;
  bool checkedOnce = false;
};

// The zones of instrument j, one object per key-switch pass, handed over and returned. An error leaves the
// instrument out when the user says OK, and ends the run when the user cancels (1 for the callers, as a
// Cancel at the target-file check).
DriverEnd ReadGigaInstrument(GigaDriver& d, GigaInstrumentPass& p, size_t j) {
  DriverRun& run = d.run;
  const int64_t ins = d.instruments[j];
  try {
    const std::string objName = GigaObjectName(d.lins, ins, j, run.target, d.instrumentNames, run.name, d.giga2831,
                                               d.macNames, p.usedNames, d.ext);
    if (!ClaimGigaTargetFile(run.asker, run.target, run.folders.out, run.name, objName, d.ext, run.uniqueMode,
                             p.checkedOnce, p.lastAnswer, d.target))
      return DriverEnd::Failed();
    const int64_t G = GigaArticulationChunk(d.lins, ins, objName);
    std::vector<giga::GigaRegionView> regions;
    giga::WalkGigaRegions(d.lins, [&](const giga::GigaRegionView& v) { regions.push_back(v); }, ins);

    const std::string insText =
        ShowGigaInstrumentStatus(run.asker, d.sourcePath, run.statusText, j, d.instruments.size(), objName);

    const int32_t passes = GigaKeySwitchPasses(d.lins, regions, run.target);
    const int32_t limit = PassNameLimit(run.target);
    for (int32_t pass = 0; pass < passes; ++pass) {
      const std::string passName = GigaPassName(objName, pass, passes, limit, p.usedNames);
      bool handed = false;
      int32_t regionNumber = 0;
      for (const auto& v : regions)
        handed = TranslateRegion(run.asker, p.gr, v, G, pass, passes, static_cast<int32_t>(j), ++regionNumber,
                                 insText) ||
                 handed;
      if (!handed) continue;
      if (ReturnTranslatedObject(*run.out, run.target, run.options.kontaktMultis, run.options.motifMultis,
                                 run.folders.out, run.Decorated(passName)) != kReturnRefused) {
        run.anyAccepted = true;
      }
    }
  } catch (const Error& e) {
    // OK leaves this instrument out and goes on with the next; Cancel ends the translation.
    const std::string lead = NoteGigaError(e, d.sourcePath, d.target, run.folders.out, run.name);
    const int32_t answer =
        run.asker.Message(lead +
                              "\r\n\r\nClick OK to leave this instrument out and go on with the translation, or "
                              "Cancel to abort.\r\nError: " + std::to_string(e.number()),
                          kOKCancel | kCritical, "Translation Error");
    if (answer == kCancel) return DriverEnd::Failed();
  }
  return DriverEnd::Done();
}

// Every instrument of the run (or the one asked for), with a cancel check after each.
DriverEnd ReadGigaInstruments(GigaDriver& d) {
  Asker& asker = d.run.asker;
  GigaInstrumentPass p(GigaRun{d.lins, d.run.target, d.pools.layout.poolIndexOffset, d.pools.layout.entrySize,
                               d.waveMap, d.records, d.trims, *d.run.out,
                               d.run.target == ft::kXv5080 ? &d.rightFiles : nullptr});
  for (size_t j = 0; j < d.instruments.size(); ++j) {
    if (d.only >= 0 && static_cast<int32_t>(j) != d.only) continue;
    const DriverEnd end = ReadGigaInstrument(d, p, j);
    if (!end.Continues()) return end;
    if (CheckCancelPressed(asker)) return DriverEnd::Stopped();
  }
  return DriverEnd::Done();
}

// The files written once for the whole run, the sample files no object took removed, the closing message.
void FinishGigaRun(GigaDriver& d) {
  DriverRun& run = d.run;
  const std::string objectName = run.Decorated(run.name);
  if (WritesEmbeddedSamples(run.target, run.options.kontaktMultis, run.options.motifMultis) ||
      (run.target == ft::kXv5080 && run.anyAccepted))
    run.out->WriteFiles(run.folders.out, objectName);
  RemoveUnusedSampleFiles(*run.out, d.waveMap, 0, run.target, d.before);
  if (run.anyAccepted) ShowTranslationFinished(run.asker, run.target, objectName, run.showFinished);
}

// The Giga driver's steps in the driver frame: the instruments of a .gig (or of an articulation file
// beside its .gig) are its objects, each key-switch pass of one an object of its own.
class GigaSteps final : public EarlyEndSteps<GigaDriver> {
 public:
  GigaSteps(const std::string& sourcePath, ByteBuffer& lins, int64_t instrumentPosition, DriverRun& run)
      : EarlyEndSteps(sourcePath, lins, instrumentPosition, run) {}

  std::string Name() const override { return "GigaToEXS"; }
  FrameShape Shape() const override { return {true, DriverClose::kResetThenNote}; }

  DriverEnd Open(DriverRun& run) override {
    OpenSource(run, &d_.lins, ft::kGig);
    return Guarded([&] {
      ListGigaObjects(d_);
      return DriverEnd::Done();
    });
  }
  DriverEnd FoldersReady(DriverRun& run) override {
    d_.ext = run.ext;
    return DriverEnd::Done();
  }
  std::string StatusText(const DriverRun& run) const override { return "Translating Giga" + run.statusText; }
  DriverEnd PrepareSamples(DriverRun&) override {
    return Guarded([&] { return PrepareGigaSamples(d_); });
  }
  DriverEnd HandOver(DriverRun&) override {
    return Guarded([&] { return ReadGigaInstruments(d_); });
  }
  void Finish(DriverRun&) override {
    (void)Guarded([&] {
      FinishGigaRun(d_);
      RemoveTemporaryFolder();
      return DriverEnd::Done();
    });
  }
  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    RemoveUnnamedSamples();
    const std::string lead = NoteGigaError(e, d_.sourcePath, d_.target, run.folders.out, run.name);
    run.asker.Message(lead + "\r\n\r\nError: " + std::to_string(e.number()), kOKOnly | kCritical, "Translation Error");
    RemoveTemporaryFolder();
    return DriverEnd::Failed();
  }

 private:
  // A step that ends the run early takes the temporary folder with it too.
  void EndedEarly() override {
    RemoveUnnamedSamples();
    RemoveTemporaryFolder();
  }
  void RemoveTemporaryFolder() {
    if (!d_.privateTemp.empty()) RemoveTempSubfolder(d_.privateTemp);
    d_.privateTemp.clear();
  }
};

}  // namespace

int32_t GigaToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                  ByteBuffer& lins, int32_t fileLocation, int64_t instrumentPosition, int32_t targetType,
                  std::unique_ptr<OutputObject>& out, bool showFinished) {
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  GigaSteps steps(sourcePath, lins, instrumentPosition, run);
  return steps.Number(RunDriverFrame(steps, run));
}

}  // namespace velunor
