/*
 * Turns the comma-separated lines of an LM4 kit into sampler zones. SplitLM4Kit yields the fields
 * of each line; AddLM4Zone takes one such line, lets GetKZFromLM4 match its sample against the
 * wave map by file name, and adds the zone to the output. A line whose sample is not in the map is
 * skipped, while a matched sample whose header can't be read throws.
 */
#include "translate/zone_lm4.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "foundation/casepath.h"
#include "foundation/error.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "model/zone_frame.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"
#include "translate/driver_samples.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

// A missing or non-numeric field counts as 0, and text after a number is ignored. The clamp comes
// before the cast because converting an out-of-range double is undefined.
int32_t FieldNumber(const std::vector<std::string>& f, size_t i) {
  if (i >= f.size()) return 0;
  char* end = nullptr;
  const double v = std::strtod(f[i].c_str(), &end);
  if (end == f[i].c_str() || !std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(RoundHalfEven(v), -2147483648.0, 2147483647.0));
}

// Kit paths may use backslashes, which a POSIX host would take as part of the name.
std::string FileNameOf(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return fs::path(path).filename().string();
}
}  // namespace

// Quotes have no special meaning. CR LF counts as one break, an empty line yields a single empty
// field, and a final break adds no extra line.
std::vector<std::vector<std::string>> SplitLM4Kit(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields;
    size_t from = pos;
    for (;;) {
      const size_t comma = text.find(',', from);
      // The search runs over the whole text, so a comma past the end belongs to a later line.
      if (comma == std::string::npos || comma >= end) {
        fields.push_back(text.substr(from, end - from));
        break;
      }
      fields.push_back(text.substr(from, comma - from));
      from = comma + 1;
    }
    lines.push_back(std::move(fields));
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

std::string LM4SamplePath(const std::vector<std::string>& fields, const std::string& kitFolder) {
  if (fields.size() <= 5 || fields[5].empty()) return {};
  const std::string path = ResolveRelativePath(WithSlash(kitFolder), fields[5]);
  std::error_code ec;
  if (!IsHostPath(path) || fs::exists(path, ec)) return path;
  bool all = false;
  // Only a match of the complete path is used; otherwise the path comes back as the kit gave it,
  // resolved.
  const fs::path matched = MatchPathIgnoringCase("/", path.substr(1), &all);
  return all ? matched.string() : path;
}

CKontaktStruct GetKZFromLM4(const std::vector<std::string>& fields, const WaveMap& waveMap,
                            const std::string& kitFolder, size_t sourceColumn) {
  CKontaktStruct kz = NewZone();
  kz.SampleFileName = fields.size() > 5 ? fields[5] : std::string();
  const std::string path = LM4SamplePath(fields, kitFolder);
  const std::string name = LowerAscii(FileNameOf(kz.SampleFileName));
  int32_t entry = -1;
  std::string source;
  for (size_t r : waveMap.FilledRows()) {
    // Folders and letter case are ignored and the first matching row wins, so two samples sharing
    // a file name both resolve to the earlier row.
    if (name.empty() || LowerAscii(FileNameOf(waveMap.Get(r, sourceColumn))) != name) continue;
    entry = static_cast<int32_t>(r);
    source = waveMap.Get(r, sourceColumn);
    break;
  }
  if (entry < 0) {
    kz.wInfo.SampleNum = -1;
    return kz;
  }
  std::error_code ec;
  // The kit's own file is preferred for the header; the wave map's file stands in when it is
  // absent.
  const std::string header = fs::is_regular_file(path, ec) ? path : source;
  SampleInfo info;
  if (!GetWAVInfo(header, info))
    throw Error(err::kFileNotFound, "The sample " + header + " could not be read", "GetKZFromLM4");
  CopyInfoToWAVFileInfo(info, kz.wInfo);
  kz.SampleFileName = source;
  kz.wInfo.SampleNum = entry;
  kz.wInfo.Name = StripExtension(FileNameOf(source));
  kz.wInfo.RootKey = std::clamp(FieldNumber(fields, 3), 0, 127);
  const int32_t lowVel = FieldNumber(fields, 6);
  // Velocities below 4 open the zone down to 0: 3 gives 0, while 4 stays 4.
  kz.wInfo.LoVel = lowVel < 4 ? 0 : std::min(lowVel, 127);
  kz.wInfo.HiVel = std::clamp(FieldNumber(fields, 7), 0, 127);
  kz.wInfo.LoKey = std::clamp(FieldNumber(fields, 8), 0, 127);
  kz.wInfo.HiKey = std::clamp(FieldNumber(fields, 9), 0, 127);
  kz.FinalAdjust();
  return kz;
}

bool AddLM4Zone(OutputObject& out, int32_t targetType, const std::vector<std::string>& fields,
                const WaveMap& waveMap, const std::string& kitFolder) {
  CKontaktStruct zone = GetKZFromLM4(fields, waveMap, kitFolder, IsConvertingTarget(targetType) ? 0 : 3);
  if (!ZoneHasSample(zone)) return false;
  UseConvertedSample(zone, waveMap, targetType);
  out.AddSample(zone);
  return true;
}

}  // namespace velunor
