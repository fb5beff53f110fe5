/*
 * Picks the sample file out of one line of SFZ text and looks up opcode values for a region,
 * falling back to defaults. The two functions share no state. ParseSfzSampleLine works on the raw
 * line and empties it when it names no usable sample, while GetSfzOpcodeValue works on names and
 * values already split. Defaults for offset, end and the loop points come from the zone's wInfo,
 * which only a "loopmode" query refreshes, so ask for that first unless wInfo is already filled.
 */
#include "formats/sfz/sfz.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/casepath.h"
#include "samples/extract_util.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor::giga {

using namespace xutil;


bool ParseSfzSampleLine(const std::string& sfzFolder, std::string& line, std::string& samplePath,
                        std::string& sampleName) {
  const size_t at = line.find("sample=");
  if (at == std::string::npos) {
    line.clear();
    return false;
  }
  const size_t from = at + 7;
  // The name ends at its extension and not at a space: "sample=Kits\Kick 1.wav key=36" gives
  // "Kits/Kick 1.wav". ".ogg" is tried only when no ".wav" follows.
  size_t ext = line.find(".wav", from);
  if (ext == std::string::npos) ext = line.find(".ogg", from);
  if (ext == std::string::npos) {
    line.clear();
    samplePath.clear();
    sampleName.clear();
    return false;
  }
  std::string file = Trim(line.substr(from, ext + 4 - from));
  for (auto& c : file)
    if (c == '\\') c = '/';
  std::vector<std::string> parts;
  size_t p = 0;
  while (p <= file.size()) {
    size_t s = file.find('/', p);
    std::string part = file.substr(p, s == std::string::npos ? std::string::npos : s - p);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (s == std::string::npos) break;
    p = s + 1;
  }
  // Runs after the backslashes were turned, so "\a.wav" is refused like "/a.wav"; "C:/a.wav" fails
  // on its second character.
  bool safe = !file.empty() && file[0] != '/' && !parts.empty() && (file.size() < 2 || file[1] != ':');
  for (const auto& part : parts)
    if (part == "..") safe = false;
  if (!safe) {
    line.clear();
    samplePath.clear();
    sampleName.clear();
    return false;
  }
  // Exact case first; a component missing under its own case is matched ignoring case.
  samplePath = MatchPathIgnoringCase(WithSlash(sfzFolder), file).string();
  sampleName = StemOf(parts.back());
  return true;
}

SfzValue GetSfzOpcodeValue(const std::vector<std::string>& names, const std::vector<std::string>& values,
                           const std::string& opcodeIn, CKontaktStruct& zone) {
  const std::string opcode = Lower(opcodeIn);
  if (opcode == "loopmode") {
    // The file is read even if the region sets its own loopmode, since later queries use wInfo.
    // When it can't be read, wInfo stays as it was.
    SampleInfo r;
    if (GetWAVInfo(zone.SampleFileName, r)) CopyInfoToWAVFileInfo(r, zone.wInfo);
  }
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
    // The first match wins when an opcode is repeated, and case is ignored on both sides.
    if (Lower(names[i]) != opcode) continue;
    const std::string& v = values[i];
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    // The whole text must be numeric: "60" becomes 60.0, "c4" stays text. An opcode present but
    // empty returns the empty string, not the default.
    if (!v.empty() && end && *end == '\0') return d;
    return v;
  }
  if (opcode == "lokey" || opcode == "lovel") return 0.0;
  if (opcode == "hikey" || opcode == "hivel") return 127.0;
  if (opcode == "loopmode")
    return std::string(zone.wInfo.numLoops > 0 ? "loop_continuous" : "no_loop");
  if (opcode == "offset") return static_cast<double>(zone.wInfo.SS);
  if (opcode == "end") return static_cast<double>(zone.wInfo.SE);
  if (opcode == "loopstart") return static_cast<double>(zone.wInfo.LS);
  if (opcode == "loopend") return static_cast<double>(zone.wInfo.LE);
  if (opcode == "transpose" || opcode == "tune") return 0.0;
  if (opcode == "pitch_keycenter") return 60.0;
  if (opcode == "pitch_keytrack") return 100.0;
  if (opcode == "bendup" || opcode == "benddown") return 2.0;
  if (opcode == "filtype") return std::string("lpf_2p");
  if (opcode == "cutoff") return 20000.0;
  if (opcode == "resonance" || opcode == "volume" || opcode == "pan" || opcode == "amp_veltrack" ||
      opcode == "fil_veltrack")
    return 0.0;
  // The empty alternative tells the caller that the opcode was neither given nor has a default
  // here.
  return std::monostate{};
}

}  // namespace velunor::giga
