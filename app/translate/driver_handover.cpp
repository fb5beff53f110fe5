/*
 * Passes a list of zones to an output object and reports whether it took any object made from
 * them; a separate part works out the tuning bytes of a sample record. Targets that take zones as
 * objects get one object holding every zone, while the others get one object per group of matching
 * zones, each group led by the first zone not yet handled. On both routes an object's zones are
 * added before the object is returned.
 */
#include "translate/driver_handover.h"

#include <algorithm>

#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/status.h"
#include "model/tuning.h"

namespace velunor {

namespace {
std::string RightTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
void Progress(Asker& asker, const std::string& statusLine, size_t i, size_t n) {
  SetStatusText(asker, statusLine + "\r\nWriting Reference " + std::to_string(i + 1) + "...");
  SetStatusPercent(asker, n ? static_cast<int>(i * 100 / n) : 0);
}
}  // namespace

bool HandOverZones(Asker& asker, OutputObject& out, const std::string& destFolder,
                   const std::string& folderName, const std::string& objectName, std::vector<CKontaktStruct>& zones,
                   int32_t t, int32_t objectIndex, int32_t lastObjectIndex, const std::string& prefix,
                   const std::string& suffix, bool km, bool mm, const std::string& statusLine) {
  ShowStatus(asker, 1);
  const StatusCloser close{asker};
  const bool last = objectIndex == lastObjectIndex;
  bool taken = false;
  // Once one object is accepted, taken stays true, so a refusal of a later group does not undo it.
  auto give = [&](const std::string& name, bool write) {
    if (out.ReturnObject(destFolder, name, write) != kReturnRefused) taken = true;
  };
  const bool separate = WritesSeparateSamples(t, km, mm), embedded = WritesEmbeddedSamples(t, km, mm);
  if (AddsZonesAsObjects(t)) {
    for (size_t i = 0; i < zones.size(); ++i) {
      Progress(asker, statusLine, i, zones.size());
      out.AddSample(zones[i]);
    }
    if (separate) {
      give(prefix + objectName + suffix, true);
    } else if (embedded) {
      give(prefix + objectName + suffix, false);
      if (last) out.WriteFiles(destFolder, prefix + folderName + suffix);
    }
    return taken;
  }
  // Marks zones that are left out or already added, so none is added twice. If zones 0 and 2 match
  // and zone 1 differs, the first pass adds 0 and 2 and the second adds 1.
  std::vector<bool> handled(zones.size(), false);
  size_t n = zones.size();
  if (t != ft::kEmulatorXBank)
    for (size_t i = 0; i < zones.size(); ++i)
      if (zones[i].ReleaseTrigger || zones[i].ReleaseTriggerAndTrigger) {
        handled[i] = true;
        --n;
      }
  const int32_t compareType = t == ft::kEmulatorXBank ? cmp::kKeySwitch : cmp::kTriggers;
  for (size_t i = 0; i < zones.size(); ++i) {
    if (handled[i]) continue;
    out.AddSample(zones[i]);
    handled[i] = true;
    for (size_t j = i + 1; j < zones.size(); ++j) {
      if (handled[j] || !zones[i].Compare(zones[j], compareType)) continue;
      Progress(asker, statusLine, j, n);
      out.AddSample(zones[j]);
      handled[j] = true;
    }
    // An empty dimension text leaves the bare name, since the joining space is trimmed off again.
    const std::string dim = RightTrim(zones[i].GetDimText());
    const std::string group = RightTrim(objectName + " " + dim), file = RightTrim(folderName + " " + dim);
    // Becomes true only with the final group, so WriteFiles runs at most once, after that group's
    // object was returned.
    const bool allHandled = std::all_of(handled.begin(), handled.end(), [](bool h) { return h; });
    if (separate) {
      give(prefix + group + suffix, last);
    } else if (embedded) {
      give(prefix + group + suffix, false);
      if (last && allHandled) out.WriteFiles(destFolder, prefix + file + suffix);
    }
  }
  return taken;
}

void CoarseFineOfCents(int32_t cents, int32_t& coarse, int32_t& fine) {
  const CoarseFine t = SplitTuneCents(cents, 48);
  coarse = t.coarse;
  fine = t.fine;
}

void ComputeCoarseFineTune(const ByteBuffer& sampleParams, int32_t sampleIndex, ByteBuffer& record,
                           int64_t recordOffset, int32_t rootKey, int32_t cents) {
  // Widened before shifting, because a byte of 128 or more shifted by 24 does not fit a 32-bit
  // int. Bytes 0, 0, 1, 0 give 256, and sample 2 then has its key at 256 + 96 + 61 = 413.
  const int64_t base = (int64_t{sampleParams[72]} << 24) | (int64_t{sampleParams[73]} << 16) |
                       (int64_t{sampleParams[74]} << 8) | int64_t{sampleParams[75]};
  const int32_t key = sampleParams[base + int64_t{sampleIndex} * 48 + 61];
  int32_t coarse = 0, fine = 0;
  CoarseFineOfCents(cents + (key - rootKey) * 100, coarse, fine);
  // Negative values are stored as two's complement bytes: -3 becomes 253.
  record[recordOffset + 5] = static_cast<uint8_t>(coarse < 0 ? coarse + 256 : coarse);
  record[recordOffset + 6] = static_cast<uint8_t>(fine < 0 ? fine + 256 : fine);
}

}  // namespace velunor
