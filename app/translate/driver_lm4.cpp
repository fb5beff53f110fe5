// LM4 drum kits (.txt): every line of exactly 15 comma-separated fields places one sample on a key range.
#include <filesystem>

#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "translate/driver_kits.h"
#include "translate/drivers.h"
#include "translate/zone_lm4.h"

namespace velunor {

namespace {

// A kit path with no folder part gives an empty string.
std::string KitFolder(const std::string& kitPath) { return std::filesystem::path(kitPath).parent_path().string(); }

// One path for each full line, in the order of the lines; a sample named on two lines is listed
// twice.
std::vector<std::string> KitSamples(const std::string& text, const std::string& kitPath) {
  std::vector<std::string> paths;
  for (const auto& fields : SplitLM4Kit(text))
    if (fields.size() == kLM4Fields) paths.push_back(LM4SamplePath(fields, KitFolder(kitPath)));
  return paths;
}

// Splits the text again and applies the same field count as KitSamples, so both work from the same
// lines and the same folder. The result counts the zones added, not the lines read.
size_t KitZones(Asker& /*asker*/, OutputObject& out, int32_t targetType, const std::string& text,
                const std::string& kitPath, const WaveMap& waveMap, const std::map<std::string, int32_t>& /*rowOf*/) {
  size_t handed = 0;
  for (const auto& fields : SplitLM4Kit(text)) {
    // A line of 14 or 16 fields is passed over without a log entry; the test also keeps fields[5]
    // below in range.
    if (fields.size() != kLM4Fields) continue;
    // A line whose zone is not added is logged and the next one follows, so one missing sample
    // does not end the kit.
    if (AddLM4Zone(out, targetType, fields, waveMap, KitFolder(kitPath))) ++handed;
    else WriteLog("A line of " + kitPath + " is left out: its sample " + fields[5] + " was not found");
  }
  return handed;
}

}  // namespace

int32_t LM4ToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                 std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                 SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  const KitFormat format{"LM4ToEXS", ft::kVstSamplesText, KitSamples, KitZones};
  return KitToEXS(services, format, sourcePath, destPath, selection, fileLocation, targetType, catalogue, out,
                  showFinished);
}

}  // namespace velunor
