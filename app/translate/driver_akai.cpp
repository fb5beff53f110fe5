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
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "translate/driver_frame.h"
#include "translate/driver_run.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "zones/zone_akai.h"

namespace velunor {

namespace {
constexpr int32_t kOmni = 255;

struct AkaiProgram {
  int64_t offset = 0;
  std::string name;
  int32_t number = 0, channel = 0, keygroups = 0;
};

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

  int64_t SampleHeader(const std::string& name) const {
    for (int64_t e = 0; e + 24 <= std::min<int64_t>(dirSize, static_cast<int64_t>(image.size())); e += 24) {
      if (!akai::IsAkaiSampleType(image[e + 16])) continue;
      if (xutil::RTrim(akai::GetAkaiName(image, e)) == name) return int64_t{GetWordLE(image, e + 20)} * 8192;
    }
    return -1;
  }

  // The zones of one program; true when one was handed over.
  bool Program(const AkaiProgram& p) {
    bool added = false;
    for (int32_t l = 1; l <= p.keygroups; ++l) {
      const int64_t K = p.offset + l * block;
      if (!image.Contains(K, block)) {
        WriteLog("AkaiToEXS: keygroup " + std::to_string(l) + " of " + p.name + " lies outside the volume");
        break;
      }
      for (int32_t m = 0; m < 4; ++m) {
        const int64_t Z = K + 34 + 24 * m;
        if (image[Z + 13] == 0) continue;
        std::string sample = xutil::RTrim(akai::GetAkaiName(image, Z));
        if (std::find(sampleNames.begin(), sampleNames.end(), sample) == sampleNames.end()) continue;
        bool stereoFile = false;
        int32_t split = 0;
        const int32_t row = akai::ExportAkaiSample(waveMap, sample, stereoFile, usePan, image, m, K, split);
        if (row < 0) continue;
        const int64_t S = SampleHeader(sample);
        if (S < 0) continue;
        SetStatusText("Translating \"" + p.name + "\"" + statusText + "\r\nZone: KeyGroup " + std::to_string(l) + " " +
                      std::to_string(image[K + 3]) + "-" + std::to_string(image[K + 4]) + " " +
                      std::to_string(image[Z + 12]) + "-" + std::to_string(image[Z + 13]) + "; Zone " +
                      std::to_string(m + 1));
        AddAkaiZone(out, targetType, image, p.offset, K, m, kind, S, row, waveMap);
        added = true;
      }
    }
    return added;
  }
};

std::vector<AkaiProgram> ListPrograms(const ByteBuffer& image, int32_t dirSize, int64_t block) {
  std::vector<AkaiProgram> list;
  for (int64_t e = 0; e + 24 <= std::min<int64_t>(dirSize, static_cast<int64_t>(image.size())); e += 24) {
    const uint8_t type = image[e + 16];
    if (type != akai::kTypeS1000Program && type != akai::kTypeS3000Program) continue;
    AkaiProgram p;
    p.offset = int64_t{GetWordLE(image, e + 20)} * 8192;
    p.name = xutil::RTrim(akai::GetAkaiName(image, e));
    akai::ResolveAkaiTempName(p.name);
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

void AddAkaiZone(OutputObject& out, int32_t targetType, const ByteBuffer& image, int64_t program, int64_t keygroup,
                 int32_t zone, int32_t kind, int64_t sampleHeader, int32_t sampleNum, const WaveMap& waveMap) {
  (void)targetType;
  CKontaktStruct kz = GetKZFromAKP(image, program, keygroup, zone, kind, sampleHeader, sampleNum, waveMap);
  if (ZoneHasSample(kz)) out.AddSample(kz);
}

int32_t AkaiToEXS(const std::string& sourcePath, std::string& destPath, ByteBuffer& image, int32_t fileLocation,
                  int32_t targetType, std::unique_ptr<OutputObject>& out, std::string name, bool showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  ObjectDriverRun run;  // the multis flags, the name prefix and suffix, the status window
  int32_t result = kDriverDone;
  DriverFolders folders;
  std::vector<std::string> written;
  bool anyAccepted = false;
  try {
    if (image.size() < 24) ThrowFormat("not an Akai volume", "AkaiToEXS");
    const int32_t dirSize = akai::GetAkaiDirSize(image);
    if (dirSize == 0) ThrowFormat("not an Akai volume", "AkaiToEXS");
    if (name.empty()) {
      name = xutil::RTrim(akai::GetAkaiName(image, 0));
      akai::ResolveAkaiTempName(name);
    }
    const bool km = run.kontaktMultis, mm = run.motifMultis;
    const std::string& prefix = run.prefix;
    const std::string& suffix = run.suffix;
    const bool bulk = GetOptionInt("AkaiBulkFile", 0) == 1;
    const int32_t uniqueMode = GetOptionInt("ForceEXSUnique", 1) == 1 ? 128 : 8;
    std::string ext, statusText;
    GetTargetExtensionAndStatus(targetType, ext, statusText);
    if (!PrepareDriverFolders(sourcePath, image, name, ft::kAkaiS1000Image, ft::kAkaiS1000Image, targetType, uniqueMode,
                              fileLocation, destPath, out, folders)) {
      result = kDriverStop;
      throw Cancelled();
    }
    const std::string& outFolder = folders.out;
    run.OpenStatus("Convert Akai" + statusText);

    WaveMap waveMap(1, 4);
    waveMap.Set(0, 0, name);  // the extraction's display name
    const std::string folder = WithSlash(folders.samples);
    const std::set<std::string> before = FilesInFolder(folder);
    const int32_t step = RunHardwareSampleStep(
        *out, folders.samples, targetType, waveMap,
        [&](std::string& f, WaveMap& map, int32_t& type, const ExtractOptions& o) {
          return akai::ExtractAkaiSamples(image, 2, f, map, type, o);
        });
    written = NewSampleFiles(waveMap, before);
    if (step != kExtractWritten) {
      result = step == kExtractCancelled ? kDriverDone : kDriverStop;
      throw Cancelled();
    }

    const bool s3000 = (image[16] & 0x80) != 0;
    const int64_t block = s3000 ? 192 : 150;
    VolumeWalk walk{image, waveMap, *out, targetType, dirSize, image[16] & 0xF0, block,
                    GetOptionInt("AkaiConsiderPan", 1) != 0, {}, statusText};
    if (walk.kind != kAkaiKindS1000 && walk.kind != kAkaiKindS3000) walk.kind = s3000 ? kAkaiKindS3000 : kAkaiKindS1000;
    akai::ListAkaiSampleNames(image, walk.sampleNames, dirSize);
    for (std::string& n : walk.sampleNames) n = xutil::RTrim(n);
    const std::vector<AkaiProgram> programs = ListPrograms(image, dirSize, block);

    int32_t lastAnswer = 0;
    // Hands the zones collected so far over as one object; false when the user cancelled.
    const auto handOver = [&](const std::string& objectName) {
      if (!ext.empty() && targetType != ft::kXv5080) {
        std::string target = outFolder + xutil::Trim(MakeLegalName(objectName)) + ext;
        const int32_t answer = ClaimTargetFile(target, ext, uniqueMode, lastAnswer);
        if (answer == tfc::kCancel) return false;
        if (answer != tfc::kWrite && answer != tfc::kYesToAll) return true;
      }
      // A device destination (an Akai partition) is the object's own place; the temporary folder holds the samples.
      if (ReturnTranslatedObject(*out, targetType, km, mm, folders.device ? destPath : outFolder,
                                 prefix + objectName + suffix) != kReturnRefused)
        anyAccepted = true;
      return true;
    };
    if (!bulk) {
      for (const AkaiProgram& p : programs) {
        if (walk.Program(p) && !handOver(p.name)) throw Cancelled();
        if (CheckCancelPressed()) {
          result = kDriverStop;
          throw Cancelled();
        }
      }
    } else {
      for (int32_t j = 1; j <= 128; ++j) {
        bool channelled = false;
        for (const AkaiProgram& p : programs) channelled |= p.number + 1 == j && p.channel != kOmni;
        for (int32_t c = 1; c <= 16; ++c) {
          // An omni program of a number that no channel uses becomes one object of its own.
          if (!channelled && c > 1) break;
          bool any = false, own = false;
          std::string last;
          for (const AkaiProgram& p : programs) {
            if (p.number + 1 != j || (channelled && p.channel + 1 != c && p.channel != kOmni)) continue;
            if (channelled && p.channel == kOmni) {
              bool peer = false;
              for (const AkaiProgram& q : programs) peer |= q.number + 1 == j && q.channel + 1 == c;
              if (!peer) continue;
            }
            if (walk.Program(p)) any = true, own |= p.channel != kOmni, last = p.name;
          }
          if (any && !handOver(last)) throw Cancelled();
        }
        if (CheckCancelPressed()) {
          result = kDriverStop;
          throw Cancelled();
        }
      }
    }
    FinishObjectHandOver(*out, targetType, km, mm, folder, outFolder, prefix + name + suffix, waveMap, before,
                         anyAccepted, showFinished);
  } catch (const Cancelled&) {
  } catch (const Error& e) {
    ReportTranslationError("AkaiToEXS", TargetDisplayName(targetType), folders.out, name, e);
    result = kDriverStop;
  }
  return EndDriverRun(result, anyAccepted, folders, written, out);
}

}  // namespace velunor
