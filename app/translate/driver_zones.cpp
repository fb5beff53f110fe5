// The generic zone driver: a source type whose folder registered a zone reader (model/zone_readers.h) but
// no driver of its own. It runs in the frame of the drum-kit drivers: the files of a folder go into one
// output object, each file's samples are searched for and prepared first, then its zones are handed over.
// A zone names its sample by path (a relative path lies beside the source file); it takes the prepared
// sample's header, and keeps the key and velocity ranges, the root key and the tuning its reader gave it.
#include "translate/driver_zones.h"

#include <filesystem>
#include <map>

#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"
#include "translate/driver_kits.h"
#include "translate/driver_samples.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

std::vector<CKontaktStruct> ReadZones(const ZoneReaderFn& reader, int32_t sourceType, const std::string& path) {
  std::vector<CKontaktStruct> zones;
  reader(ZoneSource{path, nullptr, sourceType}, zones);
  return zones;
}

// The sample a zone names, as a path; "" when it names none.
std::string SampleReference(const CKontaktStruct& zone, const std::string& sourcePath) {
  if (zone.SampleFileName.empty()) return {};
  const fs::path sample(zone.SampleFileName);
  if (sample.is_absolute()) return sample.string();
  return (fs::path(sourcePath).parent_path() / sample).lexically_normal().string();
}

// The zone over its prepared sample (row of the wave map); the reader's ranges, root and tuning kept.
void PlaceZoneOnSample(CKontaktStruct& zone, const std::string& reference, const WaveMap& waveMap, int32_t row,
                       int32_t targetType) {
  const std::string source = waveMap.Get(static_cast<size_t>(row), IsConvertingTarget(targetType) ? 0 : 3);
  std::error_code ec;
  const std::string header = fs::is_regular_file(reference, ec) ? reference : source;
  SampleInfo info;
  if (!GetWAVInfo(header, info))
    throw Error(err::kFileNotFound, "The sample " + header + " could not be read", "ZoneReaderToEXS");
  const CWAVFileInfo read = zone.wInfo;
  CopyInfoToWAVFileInfo(info, zone.wInfo);
  zone.wInfo.LoKey = read.LoKey;
  zone.wInfo.HiKey = read.HiKey;
  zone.wInfo.LoVel = read.LoVel;
  zone.wInfo.HiVel = read.HiVel;
  zone.wInfo.RootKey = read.RootKey;
  zone.wInfo.CoarseTune = read.CoarseTune;
  zone.wInfo.FineTune = read.FineTune;
  zone.wInfo.Name = StripExtension(fs::path(source).filename().string());
  zone.wInfo.SampleNum = row;
  zone.SampleFileName = source;
  zone.FinalAdjust();
  UseConvertedSample(zone, waveMap, targetType);
}

size_t HandOverReadZones(const ZoneReaderFn& reader, int32_t sourceType, OutputObject& out, int32_t targetType,
                         const std::string& path, const WaveMap& waveMap, const std::map<std::string, int32_t>& rowOf) {
  size_t handed = 0;
  for (CKontaktStruct& zone : ReadZones(reader, sourceType, path)) {
    const std::string reference = SampleReference(zone, path);
    const auto row = rowOf.find(reference);
    if (row == rowOf.end()) {
      WriteLog("A zone of " + path + " is left out: its sample " + zone.SampleFileName + " was not found");
      continue;
    }
    PlaceZoneOnSample(zone, reference, waveMap, row->second, targetType);
    out.AddSample(zone);
    ++handed;
  }
  return handed;
}

}  // namespace

int32_t ZoneReaderToEXS(const DriverServices& services, int32_t sourceType, const std::string& sourcePath,
                        std::string& destPath, std::vector<std::string>& selection, int32_t& fileLocation,
                        int32_t targetType, SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out,
                        bool& showFinished) {
  const ZoneReaderFn* found = FindZoneReader(sourceType);
  if (!found) throw Error(err::kInvalidCall, "no zone reader for file type " + std::to_string(sourceType), "ZoneReaderToEXS");
  const ZoneReaderFn reader = *found;
  KitFormat format;
  format.driverName = "ZoneReaderToEXS";
  format.sourceType = sourceType;
  format.samples = [reader, sourceType](const std::string&, const std::string& path) {
    std::vector<std::string> references;
    for (const CKontaktStruct& zone : ReadZones(reader, sourceType, path))
      references.push_back(SampleReference(zone, path));
    return references;
  };
  format.zones = [reader, sourceType](Asker&, OutputObject& o, int32_t t, const std::string&, const std::string& path,
                                      const WaveMap& waveMap, const std::map<std::string, int32_t>& rowOf) {
    return HandOverReadZones(reader, sourceType, o, t, path, waveMap, rowOf);
  };
  return KitToEXS(services, format, sourcePath, destPath, selection, fileLocation, targetType, catalogue, out,
                  showFinished);
}

}  // namespace velunor
