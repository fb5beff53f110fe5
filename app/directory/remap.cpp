/*
 * Shifts the key ranges of zones in Reason patch files by a list of from/to key pairs. The rule
 * text is parsed once, then each file is loaded whole, its zone records are changed in memory, and
 * the file is replaced only if some rule matched. Both arguments are emptied on the way out. An
 * unloadable file is skipped, but one without a zone list ends the run, leaving earlier files
 * already rewritten.
 */
#include "directory/remap.h"

#include <algorithm>

#include "devices/detect.h"
#include "formats/reason/reason.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/question.h"
#include "foundation/status.h"

namespace velunor {

std::vector<std::pair<int32_t, int32_t>> ParseRemapRules(const std::string& text) {
  std::vector<std::pair<int32_t, int32_t>> rules;
  auto number = [&](size_t from, size_t& nul) {
    nul = text.find('\0', from);
    const std::string digits = text.substr(from, nul == std::string::npos ? std::string::npos : nul - from);
    int32_t v = 0;
    for (char c : digits) {
      // Stopping above 100000 keeps v from overflowing; a text without leading digits gives 0.
      if (c < '0' || c > '9' || v > 100000) break;
      v = v * 10 + (c - '0');
    }
    return v;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nul1 = 0, nul2 = 0;
    const int32_t from = number(pos, nul1);
    if (nul1 == std::string::npos) break;
    const int32_t to = number(nul1 + 1, nul2);
    rules.emplace_back(from, to);
    if (nul2 == std::string::npos) break;
    // Steps over the closing NUL and one separator character after it.
    pos = nul2 + 2;
  }
  return rules;
}

int32_t RemapSamples(Asker& asker, std::vector<std::string>& files, std::string& rulesText) {
  const std::string text = rulesText;
  rulesText.clear();
  if (text.empty()) {
    files.clear();
    return 2;
  }
  const auto rules = ParseRemapRules(text);
  ShowStatus(asker, 1, "Remapping Samples...");
  for (const std::string& path : files) {
    ByteBuffer image;
    if (LoadFile(asker, path, image) != 0) continue;
    ReasonPatchBody body;
    if (!ReadReasonPatchBody(image, body)) {
      ShowStatus(asker, -1);
      files.clear();
      throw Error(err::kInputPastEnd, "No zone list in " + path, "RemapSamples");
    }
    bool changed = false;
    for (int32_t z = 0; z < body.zoneCount; ++z) {
      SetStatusText(asker, "Remapping " + StripPath(path) + "\nChecking Zone " + std::to_string(z + 1) + "...");
      const int64_t rec = body.zoneStart + z * kReasonZoneRecordSize;
      const bool rootFollows = static_cast<int16_t>(GetLE(image, rec + 181, 2)) > 0;
      // The range is read afresh for each rule, so rules chain: 36 to 48 moves zone 36-40 to
      // 48-52, and a later 50 to 60 then moves it to 58-62.
      for (const auto& [from, to] : rules) {
        const int lo = image[rec + 1], hi = image[rec + 2];
        if (!(lo <= from && from <= hi)) continue;
        const int shift = to - from;
        // Each end is clamped alone, so a zone pushed past 127 narrows: 120-125 shifted by 12
        // becomes 127-127.
        image[rec + 1] = static_cast<uint8_t>(std::clamp(lo + shift, 0, 127));
        image[rec + 2] = static_cast<uint8_t>(std::clamp(hi + shift, 0, 127));
        if (rootFollows) image[rec + 8] = static_cast<uint8_t>(std::clamp(image[rec + 8] + shift, 0, 127));
        changed = true;
      }
    }
    if (changed)
      WriteFileReplacing(path, [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "RemapSamples"); });
  }
  ShowStatus(asker, -1);
  files.clear();
  asker.Message("Finished remapping samples.");
  return 2;
}

}  // namespace velunor
