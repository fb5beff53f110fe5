// The MPC driver: one MPC program (a .pgm file with its samples beside it, or the image a disk walk
// gathered) into the output object. The samples are extracted once; the 64 note records of notes 35..98
// are walked, runs of identical records merged into one key range, and one zone per sample layer handed
// over.
#include <algorithm>
#include <filesystem>
#include <set>

#include "formats/akai/mpc_extract.h"
#include "formats/akai/mpc_read.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "samples/extract.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/drivers.h"
#include "zones/zone_mpc.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr int32_t kFirstNote = 35, kLastNote = 98;

// Targets for which AddMPCZone hands a stereo sample over as two mono zones instead of one stereo
// zone.
bool SplitsStereo(int32_t targetType) {
  return targetType == ft::kTritonInstrument || targetType == ft::kXv5080 || targetType == ft::kPulsarProgram ||
         targetType == ft::kAkaiS1000Image || targetType == ft::kAsrxSound;
}

}  // namespace

// Finds where the note records start, how long each is and where the program ends. The first MPCP
// record is used and later ones are ignored. It throws when there is no such record, when the
// program ends too early or when the record length is too small, so a returned block has a length
// of at least 7.
MPCNoteBlock FindMPCNoteBlock(const ByteBuffer& image) {
  MPCNoteBlock b;
  int64_t program = -1;
  for (const akai::MPCRecord& r : akai::ListMPCRecords(image))
    if (r.tag == "MPCP") {
      program = r.dataOffset;
      b.programEnd = r.dataOffset + r.dataSize;
      break;
    }
  if (program < 0 || !image.Contains(program, 4)) ThrowFormat("the MPC image holds no program", "MPCToEXS");
  const int64_t count = GetWordLE(image, program + 2);
  // The note records follow a table whose size depends on the count. With a count of 3 the block
  // starts at program + 34 + 51 = program + 85, its length byte is at program + 87 and the first
  // note record at program + 88.
  const int64_t block = program + 34 + 17 * count;
  // The first test keeps the read of the length byte inside the image, the second keeps the header
  // inside the program's own data.
  if (!image.Contains(block, 3) || block + 3 > b.programEnd)
    ThrowFormat("the MPC program is cut short before its note records", "MPCToEXS");
  b.length = image[block + 2];
  b.first = block + 3;
  // WalkMPCNotes reads a record up to its byte 6, so anything shorter than 7 bytes would be read
  // past its end.
  if (b.length < 7) ThrowFormat("the MPC program's note records are too short", "MPCToEXS");
  return b;
}

// Offset of a note's record, or -1 when the note is outside 35..98 or its record would run past
// the program's end. Callers must test for -1 before reading.
int64_t MPCNoteBlock::Record(int32_t note) const {
  if (note < kFirstNote || note > kLastNote) return -1;
  const int64_t at = first + int64_t{length} * (note - kFirstNote);
  return at + length <= programEnd ? at : -1;
}

std::vector<MPCZoneSpan> WalkMPCNotes(const ByteBuffer& image, const MPCNoteBlock& block) {
  std::vector<MPCZoneSpan> spans;
  // The sample number is a signed byte: 0 and the values 128..255 (negative) mean no sample. A
  // record of -1 is rejected before the image is read.
  const auto named = [&](int64_t rec) { return rec >= 0 && static_cast<int8_t>(image[rec + 1]) > 0; };
  const auto same = [&](int64_t a, int64_t b) {
    return a >= 0 && b >= 0 && std::equal(image.data() + a, image.data() + a + block.length, image.data() + b);
  };
  for (int32_t i = kFirstNote; i <= kLastNote; ++i) {
    const int64_t rec = block.Record(i);
    // Records lie one after another, so once one is cut off all later ones are too.
    if (rec < 0) break;
    if (!named(rec)) continue;
    // If notes 40, 41 and 42 hold identical bytes, hi ends at 42 and the three become one range.
    // Setting i to hi below makes the loop resume at 43.
    int32_t hi = i;
    while (hi < kLastNote && same(rec, block.Record(hi + 1))) ++hi;
    // A layer byte is a note number: the sample comes from that note's record, while the keys stay
    // those of the current run. The other record's own mode and layers are not followed. Notes
    // without a usable record and empty velocity ranges add nothing.
    const auto layer = [&](int32_t note, int32_t loVel, int32_t hiVel) {
      const int64_t other = note > 34 ? block.Record(note) : -1;
      if (named(other) && loVel <= hiVel) spans.push_back({other, i, hi, loVel, hiVel});
    };
    // Mode 1 sounds the pad and its layers together at full velocity range, mode 2 divides the
    // velocities among them, and other values play the pad alone.
    switch (image[rec + 2]) {
      case 1:
        spans.push_back({rec, i, hi, 0, 127});
        layer(image[rec + 4], 0, 127);
        layer(image[rec + 6], 0, 127);
        break;
      case 2: {
        // Splits of 40 and 90 give the pad 0..40, the first layer 41..90 and the second 91..127.
        // With both at 127 the layers would start at 128, and the range test in layer drops them.
        const int32_t split1 = std::min<int32_t>(image[rec + 3], 127), split2 = std::min<int32_t>(image[rec + 5], 127);
        spans.push_back({rec, i, hi, 0, split1});
        layer(image[rec + 4], split1 + 1, split2);
        layer(image[rec + 6], split2 + 1, 127);
        break;
      }
      default:
        spans.push_back({rec, i, hi, 0, 127});
        break;
    }
    i = hi;
  }
  return spans;
}

// Adds one span as a zone, or as two for a split stereo sample. Returns false, after logging, when
// the record's sample is not there.
bool AddMPCZone(OutputObject& out, const ByteBuffer& image, int32_t targetType, const WaveMap& waveMap,
                int64_t record, int32_t loKey, int32_t hiKey, int32_t loVel, int32_t hiVel) {
  CKontaktStruct kz = GetKZFromMPC(image, waveMap, record, loKey, hiKey, loVel, hiVel);
  if (!ZoneHasSample(kz)) {
    WriteLog("MPCToEXS: the pad on notes " + std::to_string(loKey) + "-" + std::to_string(hiKey) + " names sample " +
             std::to_string(image.Contains(record, 2) ? static_cast<int8_t>(image[record + 1]) : 0) +
             ", which the program does not hold; the pad is left out");
    return false;
  }
  // The second channel is taken from the wave-map row after the sample's own, so sample 4 uses
  // rows 4 and 5. If that row does not exist, the sample goes over as a single zone.
  const size_t next = static_cast<size_t>(kz.wInfo.SampleNum) + 1;
  if (kz.wInfo.Channels == 2 && SplitsStereo(targetType) && next < waveMap.rows()) {
    kz.Pan = -127;
    kz.wInfo.Channels = 1;
    out.AddSample(kz);
    kz.wInfo.SampleNum = static_cast<int32_t>(next);
    kz.SampleFileName = waveMap.Get(next, 0);
    kz.Pan = 127;
  }
  out.AddSample(kz);
  return true;
}

namespace {

// The MPC driver's steps in the frame: one object.
class MPCDriver final : public DriverSteps {
 public:
  MPCDriver(std::string sourcePath, ByteBuffer& image, const std::string& objectPath)
      : sourcePath_(std::move(sourcePath)), image_(image), objectPath_(objectPath) {}

  std::string Name() const override { return "MPCToEXS"; }

  DriverEnd Open(DriverRun& run) override {
    // An empty source path or a folder means the caller has already filled the image; otherwise
    // the program file is read into the caller's buffer here.
    if (sourcePath_.empty()) sourcePath_ = objectPath_;
    else if (!fs::is_directory(sourcePath_)) akai::ReadMPCProgram(run.asker, sourcePath_, image_);
    run.name = StripExtension(fs::path(sourcePath_).filename().string());
    // A name stored in the program takes precedence over the one derived from the path.
    for (const akai::MPCRecord& r : akai::ListMPCRecords(image_))
      if (r.tag == "MPCP") {
        if (!r.name.empty()) run.name = StripExtension(r.name);
        break;
      }
    block_ = FindMPCNoteBlock(image_);
    run.source = sourcePath_;
    run.image = &image_;
    run.folderType = run.createType = ft::kAkaiMpcProgram;
    run.uniqueMode = run.options.UniqueMode(8);
    return DriverEnd::Done();
  }

  FrameShape Shape() const override { return {.settleName = true, .close = DriverClose::kNoteThenReset}; }

  std::string StatusText(const DriverRun& run) const override { return "Converting MPC Program \"" + run.name + "\""; }

  DriverEnd PrepareSamples(DriverRun& run) override {
    run.waveMap.Set(0, 0, run.name);
    return RunBankSampleStep(run, image_, akai::ExtractMPCSamples, {.hardwareLog = true});
  }

  DriverEnd HandOver(DriverRun& run) override {
    bool any = false;
    // The |= does not short-circuit, so later spans are still added after one has succeeded.
    for (const MPCZoneSpan& s : WalkMPCNotes(image_, block_))
      any |= AddMPCZone(*run.out, image_, run.target, run.waveMap, s.record, s.loKey, s.hiKey, s.loVel, s.hiVel);
    if (any) HandOverObject(run, run.name);
    if (!any) WriteLog("MPCToEXS: \"" + run.name + "\" has no pad with a sample; nothing is written");
    return DriverEnd::Done();
  }

  // The drop goes on after an error (the box has told the user), but what this run made goes.
  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    ReportTranslationError(run.asker, Name(), TargetDisplayName(run.target), sourcePath_, run.name, e);
    return {Outcome::Failed, true};
  }

 private:
  std::string sourcePath_;
  ByteBuffer& image_;
  const std::string& objectPath_;
  // Set in Open and needed by HandOver to walk the notes.
  MPCNoteBlock block_;
};

}  // namespace

// The driver keeps references to image and objectPath, so both must outlive the frame's run, as
// these parameters do.
int32_t MPCToEXS(const DriverServices& services, std::string sourcePath, ByteBuffer& image, std::string& objectPath,
                 int32_t fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out, bool showFinished) {
  MPCDriver driver(std::move(sourcePath), image, objectPath);
  DriverRun run(services, targetType, objectPath, fileLocation, showFinished, out);
  return DriverEndNumber(RunDriverFrame(driver, run));
}

}  // namespace velunor
