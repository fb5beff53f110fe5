// The SampleCell driver: an instrument or a bank of parts (.ins) into the output object, one object per MIDI
// channel (channel 1 first; a part on channel 0 joins the first channel). Every part's instrument spreads its
// key samples over a map of 16 layers by key and velocity, and every rectangle of equal cells is one zone.
// The image's samples are converted in one step before the parts.
#include <filesystem>
#include <optional>

#include "formats/samplecell/samplecell.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/notes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "model/zonerects.h"
#include "samples/extract.h"
#include "samples/samplecell.h"
#include "translate/driver_frame.h"
#include "translate/driver_steps.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "zones/zone_samplecell.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

constexpr int32_t kType = ft::kSampleCell;

int32_t Word(const ByteBuffer& b, int64_t at) { return GetEndianInt(b, at); }
int32_t Long(const ByteBuffer& b, int64_t at) { return GetEndianValue(b, at); }

// The chunks of tag between from and end (sizes big-endian); -1 when none.
int64_t FindChunk(const ByteBuffer& b, int64_t from, int64_t end, std::string_view tag) {
  for (int64_t at = from; at + 8 <= end && b.Contains(at, 8);) {
    if (b.Slice(at, 4).ToString() == tag) return at;
    const int64_t size = GetDWordBE(b, at + 4);
    at += size + 8;
  }
  return -1;
}
int64_t NeedChunk(const ByteBuffer& b, int64_t from, int64_t end, std::string_view tag, const char* what) {
  const int64_t at = FindChunk(b, from, end, tag);
  if (at < 0) ThrowFormat(std::string(what) + " has no " + std::string(tag) + " chunk", "SampleCellToEXS");
  return at;
}

// The sample step's option and sample file type for the software samplers (0: not one of them).
int32_t SoftwareSampleOption(int32_t t, int32_t& sampleType) {
  sampleType = GetTargetSampleFileType(t);
  if (t == ft::kHalionProgram) return 7;
  if (t == ft::kMachFive) return 12;
  if (t == ft::kAkaiS5000Program) return sampleType = ft::kWav, 4;
  if (IsShortCircuitGroup(t) || InSet(t, TypeSet::kSoftSampleOption)) return 3;
  return 0;
}

// The row of the names table whose name ID (the entry's number) is id; -1 when none. A name ID written
// with a plus sign names no row.
int64_t RowOfIdentifier(const WaveMap& names, int64_t id) {
  for (size_t r = 0; r < names.rows(); ++r) {
    const SampleEntry& e = names.Entry(r);
    if (!e.numberText.starts_with('+') && e.number() == id) return static_cast<int64_t>(r);
  }
  return -1;
}

// A part's name as an object name: made legal, and "Part N" where nothing usable is left.
std::string PartObjectName(const std::string& name, int64_t part) {
  std::string legal = MakeLegalName(name.substr(0, name.find('\0')));
  if (legal.empty() || legal == "." || legal == "..") legal = "Part " + std::to_string(part + 1);
  return legal;
}

// One part's instrument sub-file and its chunks.
struct Instrument {
  int64_t at = -1;  // the "FORM" of the sub-file
  int64_t filp = 0, keyS = 0, keyP = 0, genP = 0;
  int64_t kind = 0;  // 0 "SCin", -1 "SCsi"
};

bool FindInstrument(const ByteBuffer& b, int64_t bankFilpEntry, Instrument& ins, int64_t& kind) {
  const std::string type = b.Slice(bankFilpEntry + 64, 4).ToString();
  const int64_t id = Long(b, bankFilpEntry + 28);
  const std::string name = GetSampleCellFILPName(b, bankFilpEntry, 68);
  ins.at = FindSampleCellSampleData(b, type, id, name);
  if (ins.at < 0 || !b.Contains(ins.at, 12)) return false;
  const std::string form = b.Slice(ins.at + 8, 4).ToString();
  if (form == "SCin") kind = 0;
  else if (form == "SCsi") kind = -1;
  ins.kind = kind;
  const int64_t end = std::min<int64_t>(ins.at + 8 + GetDWordBE(b, ins.at + 4), static_cast<int64_t>(b.size()));
  ins.filp = NeedChunk(b, ins.at + 12, end, "FILP", "The instrument");
  ins.keyS = NeedChunk(b, ins.at + 12, end, "KeyS", "The instrument");
  ins.keyP = NeedChunk(b, ins.at + 12, end, "KeyP", "The instrument");
  ins.genP = NeedChunk(b, ins.at + 12, end, "GenP", "The instrument");
  b.Check(ins.genP, kSampleCellGenPSpan);
  return true;
}

// Spreads the instrument's key samples over the map for keys low..high; true when a cell was filled.
bool FillKeyMap(const ByteBuffer& b, const Instrument& ins, int32_t low, int32_t high, const WaveMap& names,
                SampleCellKeyMap& map, const std::string& partName) {
  const int64_t G = ins.genP;
  low = std::clamp(std::max(low, Word(b, G + 12)), 0, 127);
  high = std::clamp(std::min(high, Word(b, G + 14)), 0, 127);
  const int32_t shift = 12 * Word(b, G + 16) + Word(b, G + 18);
  const int32_t entries = Word(b, ins.keyP + 8);
  const int64_t filpCount = Long(b, ins.filp + 8);
  const int64_t keySCount = Long(b, ins.keyS + 8);
  bool filled = false;
  int32_t k = low;
  int64_t e = ins.keyP + 14;
  for (int32_t n = 0; n < entries; ++n) {
    b.Check(e, 6);
    const int32_t splits = Word(b, e + 4);
    if (splits < 0) ThrowFormat("A key group of the instrument has a negative split count", "SampleCellToEXS");
    b.Check(e + 6, 18 * int64_t{splits});
    const int32_t top = std::clamp(Word(b, e) + shift, 0, high);
    if (top >= k) {
      for (int32_t m = 0; m < splits; ++m) {
        const int64_t P = e + 6 + 18 * int64_t{m};
        const int32_t loVel = std::clamp(8 * Word(b, P + 8), 0, 127);
        const int32_t hiVel = m + 1 == splits ? 127 : std::clamp(8 * Word(b, P + 18 + 8) - 1, 0, 127);
        if (hiVel < loVel) continue;
        int64_t firstFile = -1;
        for (int32_t slot = 0; slot < 2; ++slot) {
          const int32_t index = Long(b, P + 4 * slot);
          if (index < 0 || index >= keySCount) continue;
          const int64_t K = ins.keyS + 20 + 64 * int64_t{index};
          b.Check(K, 64);
          const int64_t f = Long(b, K);
          if (slot == 1 && f == firstFile) continue;
          if (slot == 0) firstFile = f;
          if (f < 0 || f >= filpCount) continue;
          const int64_t entry = ins.filp + 16 + 68 * f;
          b.Check(entry, 68);
          const int64_t row = RowOfIdentifier(names, Long(b, entry + 28));
          if (row < 0) continue;
          int32_t layer = 0;
          for (; layer < SampleCellKeyMap::kLayers; ++layer) {
            bool free = true;
            for (int32_t key = k; key <= top && free; ++key)
              for (int32_t v = loVel; v <= hiVel && free; ++v) free = !map.Filled(layer, key, v);
            if (free) break;
          }
          if (layer == SampleCellKeyMap::kLayers) {
            WriteLog("SampleCellToEXS: part \"" + partName + "\": no free layer for keys " + std::to_string(k) + "-" +
                     std::to_string(top) + ", velocities " + std::to_string(loVel) + "-" + std::to_string(hiVel) +
                     "; the split is left out");
            continue;
          }
          for (int32_t key = k; key <= top; ++key)
            for (int32_t v = loVel; v <= hiVel; ++v) map.at(layer, key, v) = {K, P, ins.filp, slot, row, ins.kind};
          filled = true;
        }
      }
      k = top + 1;
    }
    e += 6 + 18 * int64_t{splits};
  }
  return filled;
}

// The driver's own type: the image written back into the settled folder as an instrument file with its
// samples. 2 done, 3 when writing failed, 1 when no folder could be settled (reported).
int32_t WriteSampleCellBack(Asker& asker, const std::string& sourcePath, const std::string& source,
                            ByteBuffer& image, std::string& name, int32_t uniqueMode, const std::string& destPath,
                            std::unique_ptr<OutputObject>& out, bool showFinished) {
  std::string folder;
  try {
    folder = GetEXSDir(asker, source, image, name, kType, kType, uniqueMode, destPath);
  } catch (const Error& e) {
    ReportTranslationError(asker, "SampleCellToEXS", TargetDisplayName(kType), sourcePath, name, e);
    return kDriverStop;
  }
  out.reset();
  if (WriteSampleCellFiles(asker, folder, image) != 2) return 3;
  ShowTranslationFinished(asker, kType, name, showFinished);
  return kDriverDone;
}

// The zones of one part: each rectangle of its key map that plays one sample, handed over; the count handed.
// cancelled: the Cancel button was pressed; no zone is handed after it.
int32_t HandOverPartZones(OutputObject& out, const ByteBuffer& image, const SampleCellKeyMap& map,
                          const WaveMap& waveMap, const Instrument& ins, int64_t R, const std::string& name,
                          const std::string& statusText, const std::string& partName, bool& cancelled,
                          Asker& asker) {
  int32_t handed = 0;
  ZoneRectGrid grid;
  grid.slots = SampleCellKeyMap::kLayers;
  grid.filled = [&](int32_t s, int32_t k, int32_t v) { return map.Filled(s, k, v); };
  grid.same = [&](int32_t s, int32_t k0, int32_t v0, int32_t k, int32_t v) {
    return map.at(s, k, v)[1] == map.at(s, k0, v0)[1];
  };
  ScanZoneRectangles(grid, [&](int32_t layer, int32_t lk, int32_t hk, int32_t lv, int32_t hv) {
    if (cancelled) return;
    SetStatusText(asker, "Translating \"" + name + "\"" + statusText + "\nTranslating Instrument \"" + partName +
                  "\"\nAssembling Zone " + NoteName(lk) + "-" + NoteName(hk));
    CKontaktStruct kz = GetKZFromSampleCell(image, layer, lk, hk, map, waveMap, lv, hv, R, ins.genP);
    if (ZoneHasSample(kz)) {
      out.AddSample(kz);
      ++handed;
    }
    cancelled = CheckCancelPressed(asker);
  });
  return handed;
}

// The bank's part list: where its FILP and InsP chunks lie and how many parts of what size they hold.
struct SampleCellParts {
  int64_t bankFilp = 0, insP = 0;
  int64_t count = 0, partSize = 0, filpSize = 0;
};
SampleCellParts ListSampleCellParts(const ByteBuffer& image) {
  if (image.size() < 524) ThrowFormat("The SampleCell image is cut short", "SampleCellToEXS");
  SampleCellParts p;
  const int64_t bankEnd = std::min<int64_t>(520 + GetDWordBE(image, 516), static_cast<int64_t>(image.size()));
  p.bankFilp = NeedChunk(image, 524, bankEnd, "FILP", "The bank");
  p.insP = NeedChunk(image, 524, bankEnd, "InsP", "The bank");
  p.count = GetDWordBE(image, p.insP + 8);
  p.partSize = GetDWordBE(image, p.insP + 12) >= 14 ? GetDWordBE(image, p.insP + 12) : 18;
  p.filpSize = GetDWordBE(image, p.bankFilp + 12) >= 68 ? GetDWordBE(image, p.bankFilp + 12) : 68;
  const int64_t imageSize = static_cast<int64_t>(image.size());
  if (p.count > imageSize || p.partSize > imageSize || p.filpSize > imageSize ||
      !image.Contains(p.insP + 16, p.count * p.partSize) ||
      !image.Contains(p.bankFilp + 16, p.count * p.filpSize))
    ThrowFormat("The bank lists more parts than it holds", "SampleCellToEXS");
  return p;
}

// The image of a file source read (an image already given, a device path or a folder is read by no one
// here); name receives its name and source the folder it lies in. A driver number when the read did not
// succeed.
std::optional<int32_t> LoadSampleCellFile(Asker& asker, const std::string& sourcePath, ByteBuffer& image,
                                          std::string& name, std::string& source) {
  std::error_code ec;
  if (image.empty() && !IsDevicePath(sourcePath) && !fs::is_directory(sourcePath, ec)) {
    SampleCellSource s;
    s.pcPath = sourcePath;
    s.treePath = sourcePath;
    const int32_t read = ReadSampleCell(asker, s, image, name);
    if (read != 2) return read == 3 ? 3 : kDriverStop;
    source = fs::path(sourcePath).parent_path().string();
  }
  return std::nullopt;
}

// The SampleCell driver's steps in the driver frame, for a target other than its own type. Its objects
// are the 16 MIDI channels: the parts of a channel (and, on channel 1, those on channel 0) make one object.
class SampleCellDriver final : public DriverSteps {
 public:
  SampleCellDriver(const std::string& sourcePath, ByteBuffer& image)
      : sourcePath_(sourcePath), source_(sourcePath), image_(image),
        name_(StripExtension(fs::path(sourcePath).filename().string())) {}

  // The number of a file source's read that did not succeed (the run then ended as the read did).
  const std::optional<int32_t>& ReadNumber() const { return readNumber_; }

  std::string Name() const override { return "SampleCellToEXS"; }
  FrameShape Shape() const override { return {true, DriverClose::kNoteThenReset}; }

  DriverEnd Open(DriverRun& run) override {
    // A file source is read first. A read that did not succeed has told the user; nothing was made, so the
    // run ends without undo or note.
    readNumber_ = LoadSampleCellFile(run.asker, sourcePath_, image_, name_, source_);
    if (readNumber_) return DriverEnd::Kept();
    // The image's own byte order for every field read from here on, to the run's end.
    order_.emplace(image_.Contains(512, 4) && image_.Slice(512, 4).ToString() == "FORM" ? 1 : 0);
    run.name = name_;
    run.source = source_;
    run.image = &image_;
    run.folderType = run.createType = kType;
    run.uniqueMode = run.options.UniqueMode(3);
    parts_ = ListSampleCellParts(image_);
    return DriverEnd::Done();
  }

  // A bank of several parts gets a folder of its own (file targets only: the card and image folders keep
  // their layout).
  DriverEnd FoldersReady(DriverRun& run) override {
    outFolder_ = run.folders.out, sampleFolder_ = run.folders.samples;
    if (parts_.count > 1 && !run.folders.device && !IsFantomFile(run.target) && run.target != ft::kXv5080) {
      const std::string legal = MakeLegalName(run.name);
      if (!legal.empty() && legal != "." && legal != "..") {
        outFolder_ = WithSlash(SafeChildPath(outFolder_, legal));
        sampleFolder_ = SafeChildPath(sampleFolder_, legal);
        MakeFolder(outFolder_, true);
        MakeFolder(sampleFolder_, true);
      }
    }
    return DriverEnd::Done();
  }

  std::string StatusText(const DriverRun& run) const override { return "Translating " + run.name + run.statusText; }

  // The image's samples converted for a software sampler, or through the hardware sample step.
  DriverEnd PrepareSamples(DriverRun& run) override {
    run.sampleDir = sampleFolder_;
    run.before = FilesInFolder(sampleFolder_);
    int32_t sampleType = 0;
    const int32_t softOption = SoftwareSampleOption(run.target, sampleType);
    int32_t step = kExtractNothing;
    if (softOption != 0 && RolandSampleStepOption(run.target) == 0) {
      std::string folder = WithSlash(sampleFolder_);
      Asker& asker = run.asker;
      step = ConvertSampleCellSamples(asker, image_, 2, folder, run.waveMap, sampleType,
                                      SampleStepOptions(softOption));
      std::vector<int32_t> mods;
      if (step == kExtractWritten && IsWaveListTarget(run.target)) run.out->AddWaves(run.waveMap, mods);
    } else {
      step = RunHardwareSampleStep(run.asker, *run.out, sampleFolder_, run.target, run.waveMap,
                                   [&](Asker& asker, std::string& folder, WaveMap& map, int32_t& type,
                                       const ExtractOptions& o) {
                                     return ConvertSampleCellSamples(asker, image_, 2, folder, map, type, o);
                                   });
    }
    const std::vector<std::string> made = NewSampleFiles(run.waveMap, run.before);
    run.written.insert(run.written.end(), made.begin(), made.end());
    if (step == kExtractWritten) return DriverEnd::Done();
    return step == kExtractCancelled ? DriverEnd::Kept() : DriverEnd::Failed();
  }

  DriverEnd HandOver(DriverRun& run) override {
    std::vector<bool> taken(static_cast<size_t>(parts_.count), false);
    SampleCellKeyMap map;
    int64_t kind = 0;
    // Cancel ends the run keeping what was made.
    Asker& asker = run.asker;
    for (int32_t channel = 1; channel <= 16; ++channel)
      if (!ReadChannel(run, channel, taken, map, kind, asker)) return DriverEnd::Kept();
    return DriverEnd::Done();
  }

  void Finish(DriverRun& run) override {
    FinishObjectHandOver(run.asker, *run.out, run.target, run.options.kontaktMultis, run.options.motifMultis,
                         sampleFolder_, outFolder_, run.Decorated(run.name), run.waveMap, run.before, run.anyAccepted,
                         run.showFinished);
  }

  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    ReportTranslationError(run.asker, Name(), TargetDisplayName(run.target), sourcePath_, run.name, e);
    return DriverEnd::Failed();
  }

 private:
  // The parts of one channel handed over as one object (a Kontakt multi: one object per part); taken marks
  // the parts used. False when the Cancel button was pressed (the channel's object is not handed over).
  bool ReadChannel(DriverRun& run, int32_t channel, std::vector<bool>& taken, SampleCellKeyMap& map,
                   int64_t& kind, Asker& asker) {
    const ByteBuffer& image = image_;
    const bool km = run.options.kontaktMultis, mm = run.options.motifMultis;
    int32_t handed = 0;  // the zones of the channel's object so far
    std::string lastPart;
    for (int64_t j = 0; j < parts_.count; ++j) {
      const int64_t R = parts_.insP + 16 + parts_.partSize * j;
      const int32_t h = Word(image, R + 8);
      if (taken[static_cast<size_t>(j)] || (h != 0 && h != channel)) continue;
      taken[static_cast<size_t>(j)] = true;
      const int64_t filpEntry = parts_.bankFilp + 16 + parts_.filpSize * j;
      const std::string partName = GetSampleCellFILPName(image, filpEntry, parts_.filpSize);
      lastPart = PartObjectName(partName, j);
      Instrument ins;
      if (!FindInstrument(image, filpEntry, ins, kind)) {
        WriteLog("SampleCellToEXS: the instrument of part \"" + partName + "\" is not in the image");
        continue;
      }
      map.Clear();
      if (!FillKeyMap(image, ins, Word(image, R + 10), Word(image, R + 12), run.waveMap, map, partName)) continue;
      bool cancelled = false;
      handed +=
          HandOverPartZones(*run.out, image, map, run.waveMap, ins, R, run.name, run.statusText, partName, cancelled,
                            asker);
      if (cancelled) return false;
      if (run.target == ft::kKontaktInstrument && km && handed > 0) {
        const std::string object = run.Decorated(PartObjectName(partName, j));
        if (run.out->ReturnObject(outFolder_, object, false) != kReturnRefused) run.anyAccepted = true;
        handed = 0;
      }
    }
    SetStatusText(asker, "Cleaning up \"" + run.name + "\", please wait...");
    // A channel whose parts gave no zone makes no object.
    if (handed > 0 &&
        ReturnTranslatedObject(*run.out, run.target, km, mm, run.folders.device ? run.dest : outFolder_,
                               run.Decorated(lastPart)) != kReturnRefused)
      run.anyAccepted = true;
    return true;
  }

  const std::string& sourcePath_;
  std::string source_;  // the path the destination folder is named from: a file source's folder
  ByteBuffer& image_;
  std::string name_;
  std::optional<int32_t> readNumber_;
  std::optional<ScopedByteOrderMode> order_;
  SampleCellParts parts_;
  std::string outFolder_, sampleFolder_;  // the bank's own folders, or the run's
};

}  // namespace

int32_t SampleCellToEXS(const DriverServices& services, const std::string& sourcePath, ByteBuffer& image,
                        std::string& destPath, int32_t& fileLocation, int32_t targetType,
                        std::unique_ptr<OutputObject>& out, bool& showFinished) {
  if (targetType != kType) {
    SampleCellDriver driver(sourcePath, image);
    DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
    const DriverEnd end = RunDriverFrame(driver, run);
    return driver.ReadNumber().value_or(DriverEndNumber(end));
  }
  // The driver's own type: the image written back as an instrument file with its samples, read and written
  // with the caller's asker.
  Asker& asker = RunAsker(services);
  const int32_t uniqueMode = ReadDriverOptions(targetType).UniqueMode(3);
  std::string name = StripExtension(fs::path(sourcePath).filename().string());
  std::string source = sourcePath;
  if (const std::optional<int32_t> read = LoadSampleCellFile(asker, sourcePath, image, name, source)) {
    out.reset();
    return *read;
  }
  // The image's own byte order for every field read below; restored on every way out.
  const ScopedByteOrderMode order(image.Contains(512, 4) && image.Slice(512, 4).ToString() == "FORM" ? 1 : 0);
  return WriteSampleCellBack(asker, sourcePath, source, image, name, uniqueMode, destPath, out, showFinished);
}

}  // namespace velunor
