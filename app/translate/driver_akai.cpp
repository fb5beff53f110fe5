// The Akai S1000/S3000 volume driver: the volume's samples are extracted once, then every used zone of every
// program goes to the output object, one object per program; in bulk-file mode one object per MIDI channel
// and program number, an omni program joining every channel's object of its number.
#include <algorithm>
#include <filesystem>
#include <set>

#include "formats/akai/akai_extract.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_sample_export.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "roland/fantom/fantom_card.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/drivers.h"
#include "zones/zone_akai.h"

namespace velunor {

namespace {
// Channel byte that marks an omni program. Real channels are stored from 0, so bytes 0 to 15 stand
// for channels 1 to 16 and cannot collide with it.
constexpr int32_t kOmni = 255;

// One program as its directory entry and header give it. The offset counts bytes from the start of
// the image; number and channel stay zero-based as stored, and ByChannel adds 1 when it compares
// them.
struct AkaiProgram {
  int64_t offset = 0;
  std::string name;
  int32_t number = 0, channel = 0, keygroups = 0;
};

// Everything the walk over a program's keygroups needs. It holds references to the image, the wave
// map and the output object, so it must not outlive the HandOver call that builds it.
struct VolumeWalk {
  const ByteBuffer& image;
  WaveMap& waveMap;
  OutputObject& out;
  int32_t targetType;
  int32_t dirSize;
  int32_t kind;       // 112 or 240
  int64_t block;      // keygroup size
  bool usePan;
  std::vector<std::string> sampleNames;
  std::string statusText;

  // Looks a sample up by its name without trailing blanks and returns the byte offset of its
  // header, or -1. An entry takes 24 bytes: name first, type at +16, start block at +20. Block 3
  // gives 3 x 8192 = 24576. With duplicate names the first entry wins.
  int64_t SampleHeader(const std::string& name) const {
    // The smaller of directory and image size bounds the walk, so a cut-off image is not read past
    // its end.
    for (int64_t e = 0; e + 24 <= std::min<int64_t>(dirSize, static_cast<int64_t>(image.size())); e += 24) {
      if (!akai::IsAkaiSampleType(image[e + 16])) continue;
      if (xutil::RTrim(akai::GetAkaiName(image, e)) == name) return int64_t{GetWordLE(image, e + 20)} * 8192;
    }
    return -1;
  }

  // The zones of one program; true when one was handed over.
  bool Program(Asker& asker, const AkaiProgram& p) {
    bool added = false;
    for (int32_t l = 1; l <= p.keygroups; ++l) {
      // The program's own header fills the first block, so keygroups count from 1: with 150-byte
      // blocks they start at +150, +300 and so on.
      const int64_t K = p.offset + l * block;
      // Later keygroups lie still further on, so the loop ends here; zones already added from
      // earlier keygroups stay.
      if (!image.Contains(K, block)) {
        WriteLog("AkaiToEXS: keygroup " + std::to_string(l) + " of " + p.name + " lies outside the volume");
        break;
      }
      for (int32_t m = 0; m < 4; ++m) {
        // Four 24-byte zone records start at +34. The last begins at 34 + 72 = 106 and ends before
        // 130, inside even the 150-byte block checked above.
        const int64_t Z = K + 34 + 24 * m;
        // An upper velocity of zero marks an unused zone.
        if (image[Z + 13] == 0) continue;
        std::string sample = xutil::RTrim(akai::GetAkaiName(image, Z));
        // Both sides are stripped of trailing blanks, otherwise padded names would not match. A
        // zone whose sample is not in the volume is passed over.
        if (std::find(sampleNames.begin(), sampleNames.end(), sample) == sampleNames.end()) continue;
        bool stereoFile = false;
        int32_t split = 0;
        // The row returned here ties the zone to its sample in the wave map and goes on to
        // AddAkaiZone as the sample number; a negative row drops the zone.
        const int32_t row = akai::ExportAkaiSample(asker, waveMap, sample, stereoFile, usePan, image, m, K, split, {},
                                                    roland::FantomNumbering());
        if (row < 0) continue;
        const int64_t S = SampleHeader(sample);
        if (S < 0) continue;
        SetStatusText(asker, "Translating \"" + p.name + "\"" + statusText + "\r\nZone: KeyGroup " +
                                 std::to_string(l) + " " + std::to_string(image[K + 3]) + "-" +
                                 std::to_string(image[K + 4]) + " " + std::to_string(image[Z + 12]) + "-" +
                                 std::to_string(image[Z + 13]) + "; Zone " + std::to_string(m + 1));
        AddAkaiZone(out, targetType, image, p.offset, K, m, kind, S, row, waveMap);
        added = true;
      }
    }
    return added;
  }
};

// Collects the programs in directory order. One whose header lies outside the image is logged and
// left out, and the rest still convert.
std::vector<AkaiProgram> ListPrograms(Asker& asker, const ByteBuffer& image, int32_t dirSize, int64_t block) {
  std::vector<AkaiProgram> list;
  for (int64_t e = 0; e + 24 <= std::min<int64_t>(dirSize, static_cast<int64_t>(image.size())); e += 24) {
    const uint8_t type = image[e + 16];
    if (type != akai::kTypeS1000Program && type != akai::kTypeS3000Program) continue;
    AkaiProgram p;
    p.offset = int64_t{GetWordLE(image, e + 20)} * 8192;
    p.name = xutil::RTrim(akai::GetAkaiName(image, e));
    akai::ResolveAkaiTempName(asker, p.name);
    // This check covers the header bytes read below, up to +42; keygroups are checked one by one
    // later, in Program.
    if (!image.Contains(p.offset, block)) {
      WriteLog("AkaiToEXS: the program " + p.name + " lies outside the volume");
      continue;
    }
    p.number = image[p.offset + 15];
    p.channel = image[p.offset + 16];
    p.keygroups = image[p.offset + 42];
    list.push_back(p);
  }
  return list;
}

}  // namespace

// Turns one zone into the common zone structure and adds it only if it has a sample. The program,
// keygroup and sampleHeader arguments are byte offsets in the image; zone counts from 0.
void AddAkaiZone(OutputObject& out, int32_t targetType, const ByteBuffer& image, int64_t program, int64_t keygroup,
                 int32_t zone, int32_t kind, int64_t sampleHeader, int32_t sampleNum, const WaveMap& waveMap) {
  (void)targetType;
  CKontaktStruct kz = GetKZFromAKP(image, program, keygroup, zone, kind, sampleHeader, sampleNum, waveMap);
  if (ZoneHasSample(kz)) out.AddSample(kz);
}

namespace {

// The Akai volume driver's steps in the frame.
class AkaiVolumeDriver final : public DriverSteps {
 public:
  // Path and image are kept by reference, so both must live until the frame has finished.
  AkaiVolumeDriver(const std::string& sourcePath, ByteBuffer& image) : sourcePath_(sourcePath), image_(image) {}

  std::string Name() const override { return "AkaiToEXS"; }

  DriverEnd Open(DriverRun& run) override {
    // One whole directory entry must be there, because its name and its type byte at +16 are read
    // without further checks.
    if (image_.size() < 24) ThrowFormat("not an Akai volume", "AkaiToEXS");
    dirSize_ = akai::GetAkaiDirSize(image_);
    if (dirSize_ == 0) ThrowFormat("not an Akai volume", "AkaiToEXS");
    // A name given by the caller wins; otherwise the name in the first directory entry is used.
    if (run.name.empty()) {
      run.name = xutil::RTrim(akai::GetAkaiName(image_, 0));
      akai::ResolveAkaiTempName(run.asker, run.name);
    }
    run.source = sourcePath_;
    run.image = &image_;
    run.folderType = run.createType = ft::kAkaiS1000Image;
    run.uniqueMode = run.options.UniqueMode(8);
    return DriverEnd::Done();
  }

  std::string StatusText(const DriverRun& run) const override { return "Convert Akai" + run.statusText; }

  DriverEnd PrepareSamples(DriverRun& run) override {
    run.waveMap.Set(0, 0, run.name);  // the extraction's display name
    // The volume holds all its sample data: nothing detached.
    const BankExtract extract = [](Asker& asker, const ByteBuffer& volume, int32_t mode, std::string& folder,
                                   WaveMap& map, int32_t& type, const ExtractOptions& o) {
      return akai::ExtractAkaiSamples(asker, volume, mode, folder, map, type, o);
    };
    return RunBankSampleStep(run, image_, extract, {.hardwareLog = true});
  }

  DriverEnd HandOver(DriverRun& run) override {
    // The first entry's type byte decides for the whole volume. For example 0xF3 has the top bit
    // set, so blocks are 192 bytes and the kind is 0xF0 = 240; 0x73 gives 150 bytes and 0x70 =
    // 112.
    const bool s3000 = (image_[16] & 0x80) != 0;
    const int64_t block = s3000 ? 192 : 150;
    VolumeWalk walk{image_, run.waveMap, *run.out, run.target, dirSize_, image_[16] & 0xF0, block,
                    run.options.akaiConsiderPan, {}, run.statusText};
    // Any other high half falls back on the top bit: 0xC0 counts as S3000.
    if (walk.kind != kAkaiKindS1000 && walk.kind != kAkaiKindS3000) walk.kind = s3000 ? kAkaiKindS3000 : kAkaiKindS1000;
    akai::ListAkaiSampleNames(image_, walk.sampleNames, dirSize_);
    // Program compares against names without trailing blanks.
    for (std::string& n : walk.sampleNames) n = xutil::RTrim(n);
    const std::vector<AkaiProgram> programs = ListPrograms(run.asker, image_, dirSize_, block);
    return run.options.akaiBulkFile ? ByChannel(run, walk, programs) : ByProgram(run, walk, programs);
  }

 private:
  // Hands the zones collected so far over as one object; false when the user cancelled.
  bool HandOverZones(DriverRun& run, const std::string& objectName) {
    if (ClaimsTarget(run)) {
      const int32_t answer = ClaimObjectTarget(run, objectName);
      if (answer == tfc::kCancel) return false;
      // Any other answer skips just this object, and returning true lets the walk go on.
      if (answer != tfc::kWrite && answer != tfc::kYesToAll) return true;
    }
    // A device destination (an Akai partition) is the object's own place; the temporary folder holds the samples.
    HandOverObject(run, objectName);
    return true;
  }

  // A program that yields no zones makes no object. Cancelling at the target question ends with
  // Kept, a cancel noticed between programs with Stopped.
  DriverEnd ByProgram(DriverRun& run, VolumeWalk& walk, const std::vector<AkaiProgram>& programs) {
    Asker& asker = run.asker;
    for (const AkaiProgram& p : programs) {
      if (walk.Program(asker, p) && !HandOverZones(run, p.name)) return DriverEnd::Kept();
      if (CheckCancelPressed(asker)) return DriverEnd::Stopped();
    }
    return DriverEnd::Done();
  }

  // One object per MIDI channel and program number; an omni program joins every channel's object of its number.
  DriverEnd ByChannel(DriverRun& run, VolumeWalk& walk, const std::vector<AkaiProgram>& programs) {
    Asker& asker = run.asker;
    for (int32_t j = 1; j <= 128; ++j) {
      bool channelled = false;
      // True when at least one program of this number has a channel of its own; only then are the
      // objects split by channel.
      for (const AkaiProgram& p : programs) channelled |= p.number + 1 == j && p.channel != kOmni;
      for (int32_t c = 1; c <= 16; ++c) {
        // An omni program of a number that no channel uses becomes one object of its own.
        if (!channelled && c > 1) break;
        bool any = false, own = false;
        std::string last;
        for (const AkaiProgram& p : programs) {
          // Number byte 4 with channel byte 2 is taken at j = 5, c = 3. Without channelled
          // programs the channel test is skipped, so all omni programs of the number share one
          // object.
          if (p.number + 1 != j || (channelled && p.channel + 1 != c && p.channel != kOmni)) continue;
          if (channelled && p.channel == kOmni) {
            bool peer = false;
            // An omni program joins only channels that have a program of this number. With channel
            // bytes 0 and 9 in use, its zones go into the objects for c = 1 and c = 10; without
            // this test, the other 14 channels would get objects holding omni zones alone.
            for (const AkaiProgram& q : programs) peer |= q.number + 1 == j && q.channel + 1 == c;
            if (!peer) continue;
          }
          // The commas keep all three assignments under the if, so the object takes the name of
          // the last program that gave zones.
          if (walk.Program(asker, p)) any = true, own |= p.channel != kOmni, last = p.name;
        }
        if (any && !HandOverZones(run, last)) return DriverEnd::Kept();
      }
      if (CheckCancelPressed(asker)) return DriverEnd::Stopped();
    }
    return DriverEnd::Done();
  }

  const std::string& sourcePath_;
  ByteBuffer& image_;
  int32_t dirSize_ = 0;
};

}  // namespace

// Runs the volume driver in the shared frame and returns its end as a number. An empty name makes
// Open take the volume's own.
int32_t AkaiToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                  ByteBuffer& image, int32_t fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out,
                  std::string name, bool showFinished) {
  AkaiVolumeDriver driver(sourcePath, image);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  run.name = std::move(name);
  return DriverEndNumber(RunDriverFrame(driver, run));
}

}  // namespace velunor
