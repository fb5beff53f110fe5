// Reality banks (.bnk): the writer both converters share.
//
// All numbers are little-endian. A tagged field is a 32-bit tag, a 32-bit length and that many bytes; a value
// pair is 8 bytes, the value as a signed 32-bit integer and then value / 1000 as an IEEE single.
//
// File order (0-based offsets):
//   0      header block (template RFSH, 740 bytes); its 32-bit field at 584 holds R
//   740    sample data part: RSTD (72 bytes), then per sample a tagged field 2 with the 16-bit data
//   B      sample header part (8 zero bytes after the data part): RHDR, then per sample a name field (tag 2,
//          "<name>.wav" NUL-terminated) and a 92-byte body (tag 3)
//   C      patch part (8 zero bytes after the headers): RMPG, then per patch its header and zone records
//          (3512 bytes each), then the combined patch when there are two patches or more
//   C+S+7  chorus block (template RCHR, 784 bytes; its chunk proper starts at Q = C + S + 8), one zero byte
//   R      index record (template RICH, Q + 784): 152 Q + 136, 244 B, 276 C, 280 S - 52, 308 Q, 340 R
// Byte 68 of RSTD and RHDR counts the samples, that of RMPG the patches (+1 for the combined patch).
//
// Sample header body: 0 identifier (16) | 16 data field offset | 20 start | 24 end | 28 loop start |
// 32 loop length | 36 loop-end fraction | 44 loop flag | 52 rate | 56 frames | 64 root key | 68 50.
// Zone record: the template pieces RZMN at 0, RAMP 28, RENV 140 + 204i, RLFO 956 + 136i, RFIN 1532,
// RFLT 1624 + 156i and ROSC 2284 + 288i (i = 0..3). One record serves every zone of a bank: a field a
// converter leaves alone keeps the previous zone's value.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::reality {

// Results of a conversion: the bank was written, it failed, or nothing was made (no destination chosen).
inline constexpr int32_t kRealityDone = 2;
inline constexpr int32_t kRealityFailed = 1;
inline constexpr int32_t kRealityNothing = 0;

// What one call of a converter did: its result, the banks it put in place, the one-line reason of a failure.
struct RealityRun {
  int32_t result = kRealityNothing;
  std::vector<std::string> written;
  std::string error;
};

inline constexpr int64_t kRealityHeaderBlock = 740;
inline constexpr int64_t kRealityCountedRecord = 72;
inline constexpr int64_t kRealityZoneRecord = 3512;
inline constexpr int64_t kRealityChorusBlock = 784;
inline constexpr int64_t kRealityIndexRecord = 348;
inline constexpr int64_t kRealitySampleBody = 92;

// The records a bank is built from, read from the template file. A record that is missing, shorter than the
// writer needs or longer than its slot is an error naming it.
struct RealityTemplates {
  ByteBuffer header, rstd, rhdr, rmpg, zone, chorus, rich;
};
void LoadRealityTemplates(RealityTemplates& t);

// The value pair of value at pos .. pos + 7.
void PutRealityValue(int32_t value, ByteBuffer& buf, int64_t pos);

// Envelope values 0..99 as Reality time-table indexes (values above 99 count as 99).
int32_t AkaiTimeToReality(int32_t value);
int32_t EnsoniqTimeToReality(int32_t value);

enum class RealitySource { kAkai, kEnsoniq };

// The combined patch that layers the first n patches of the patch part (found by walking it from 72).
ByteBuffer BuildRealityMultiPatch(const ByteBuffer& patchPart, const std::string& sourceName, int32_t n,
                                  RealitySource kind);

// What a converter knows of a new sample: the body fields of its header.
struct RealitySampleSpec {
  std::string name;  // without ".wav"
  int32_t start = 0, end = 0, loopStart = 0, loopLength = 0, fraction = 1000;
  bool looped = false;
  int32_t rate = 44100, frames = 0, root = 60;
};

// One bank being built in memory.
class RealityBank {
 public:
  RealityBank();  // loads the templates

  // The zone record every zone is filled in and appended from.
  ByteBuffer& zone() { return templates_.zone; }

  // A patch header; pan 1000 is the centre (0 left, 2000 right).
  void BeginPatch(int32_t number, const std::string& name, const std::string& comment, int32_t level = 700,
                  int32_t pan = 1000);
  void AppendZone();
  // Writes the zones appended since BeginPatch into the header's tag 9.
  void EndPatch();
  int32_t patches() const { return patches_; }
  int32_t zonesInPatch() const { return zones_; }

  // Registers a sample under key: a known key only puts its identifier into the zone record and gives
  // false; a new one stores the header and the data field (tag 2, data padded with zeros to fieldLength)
  // first and gives true.
  bool HasSample(const std::string& key) const { return ids_.count(key) != 0; }
  void UseSample(const std::string& key);
  void AddSample(const std::string& key, const RealitySampleSpec& spec, std::span<const uint8_t> data,
                 int64_t fieldLength);
  int32_t samples() const { return static_cast<int32_t>(ids_.size()); }

  // The whole bank; the combined patch is appended when there are two patches or more.
  ByteBuffer Assemble(const std::string& sourceName, RealitySource kind);

 private:
  RealityTemplates templates_;
  ByteBuffer data_, headers_, patchPart_;
  std::map<std::string, ByteBuffer> ids_;
  int64_t countAt_ = -1;  // of the open patch's tag-9 value
  int32_t patches_ = 0, zones_ = 0;
};

// The bank's path for a source named name in folder: name made legal + ".bnk", checked against an existing
// file; "" when the user declines.
std::string RealityTargetPath(Asker& asker, const std::string& folder, const std::string& name);

// Writes the bank through a temporary file in the target's folder and puts it in place.
void WriteRealityBank(const std::string& path, const ByteBuffer& bank);

// One conversion of one source into one bank, under its own status level: open reads the source and gives
// its name (the bank's name; fallback when empty), build fills the bank (and the alerts text, reported with
// the finished message). An error anywhere is logged under routine and shown, and leaves no bank.
int32_t RunRealityConversion(Asker& asker, RealityRun& run, const std::string& routine, const std::string& fallback,
                             const std::string& folder, bool showFinished, const std::function<std::string()>& open,
                             const std::function<void(RealityBank&, std::string& alerts)>& build,
                             RealitySource kind);

}  // namespace velunor::reality
