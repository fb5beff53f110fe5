/*
 * Keeps one EXS24 parameter chunk as raw bytes and serves it as slots: a table of one-byte ids and
 * a parallel table of 16-bit values. Values stay in the byte order they were loaded in, and
 * ReadChunk converts on the way out. WriteParam changes ids that already have a slot, while AddMod
 * and MatchChunks add ids at the first slot whose id is 0, so the used slots must form an unbroken
 * run. NewEXSDefaultParams fills a chunk from tables and loads it through WriteChunk, which also
 * sets MarkII.
 */
#include "formats/soft/exs_params.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "model/modmaps.h"

namespace velunor {

namespace {

// Modulation k (0 to 9) owns six ids from 173 + 6k: the destination, then the source at +1 and the
// amount at +3. Its invert flag is 233 + k and its bypass flag 244 + k; id 243 lies between the
// two runs and belongs to neither.
constexpr int32_t kModDestFirst = 173, kModDestEnd = 233, kModInvert = 233, kModBypass = 244;

// Rewrites the head and the slot count but not the slots, so ReadChunk can use it on a filled
// chunk. Any earlier chunk name is replaced.
void PutHead(ByteBuffer& c, bool big) {
  c[0] = big ? 0 : 1;
  c[1] = 1;
  c[2] = 0;
  c[3] = 4;
  auto put = [&](int64_t pos, int64_t v) { big ? PutBE(c, pos, v) : PutLE(c, pos, v); };
  put(4, kExsParamsSize - 84);
  const std::string_view tag = big ? "SOBT" : "TBOS";
  std::copy(tag.begin(), tag.end(), c.MutableView(16, 4).begin());
  auto name = c.MutableView(20, 64);
  std::fill(name.begin(), name.end(), 0);
  const std::string_view text = "Default Param";
  std::copy(text.begin(), text.end(), name.begin());
  put(84, kExsParamSlots);
}

}  // namespace

CEXSParams::CEXSParams(bool bigEndian) : chunk_(static_cast<size_t>(kExsParamsSize)), bigEndian_(bigEndian) {
  PutHead(chunk_, bigEndian);
}

void CEXSParams::WriteChunk(const ByteBuffer& chunk) {
  chunk_ = ByteBuffer(static_cast<size_t>(kExsParamsSize));
  // A longer chunk is cut and a shorter one fills only the start of the fresh buffer, so the slot
  // tables always exist.
  const size_t n = std::min(chunk.size(), static_cast<size_t>(kExsParamsSize));
  if (n) chunk_.Write(0, chunk.View(0, static_cast<int64_t>(n)));
  if (chunk_[0] == 1) bigEndian_ = false;
  else if (chunk_[0] == 0) bigEndian_ = true;
  else bigEndian_ = chunk_[16] == 'S' && chunk_[17] == 'O' && chunk_[18] == 'B' && chunk_[19] == 'T';
  MarkII = false;
  for (int32_t k = 0; k < kExsParamSlots; ++k) {
    const int id = chunk_[kExsParamIds + k];
    // Whichever id comes first decides: 28 means not MarkII, 165 or 243 means MarkII. With the ids
    // 7, 165, 28 the flag is set.
    if (id == 28) break;
    if (id == 165 || id == 243) {
      MarkII = true;
      break;
    }
  }
}

ByteBuffer CEXSParams::ReadChunk(bool bigEndian) const {
  ByteBuffer out = chunk_;
  PutHead(out, bigEndian);
  // Only values need swapping, as ids are single bytes: 1000 goes from 03 E8 to E8 03.
  if (bigEndian != bigEndian_)
    for (int32_t k = 0; k < kExsParamSlots; ++k) std::swap(out[kExsParamValues + 2 * k], out[kExsParamValues + 2 * k + 1]);
  return out;
}

int32_t CEXSParams::SlotOf(int32_t id) const {
  // Id 0 marks a free slot and so can't be looked up.
  if (id <= 0 || id > 255) return -1;
  for (int32_t k = 0; k < kExsParamSlots; ++k)
    if (chunk_[kExsParamIds + k] == id) return k;
  return -1;
}

int32_t CEXSParams::SlotValue(int32_t slot) const {
  const int64_t pos = kExsParamValues + 2 * slot;
  return bigEndian_ ? GetIntBE(chunk_, pos) : GetIntLE(chunk_, pos);
}

void CEXSParams::SetSlot(int32_t slot, int32_t id, int32_t value) {
  chunk_[kExsParamIds + slot] = static_cast<uint8_t>(id);
  const int64_t pos = kExsParamValues + 2 * slot;
  if (bigEndian_) PutIntBE(chunk_, pos, value);
  else PutIntLE(chunk_, pos, value);
}

// The number of used slots is also the index of the first free one, which is how the adding
// methods use it.
int32_t CEXSParams::Count() const {
  int32_t n = 0;
  while (n < kExsParamSlots && chunk_[kExsParamIds + n] != 0) ++n;
  return n;
}

int32_t CEXSParams::ReadParam(int32_t id) const {
  if (id == 28 && MarkII) id = 243;
  const int32_t slot = SlotOf(id);
  if (slot >= 0) return SlotValue(slot);
  // An absent id reads as -1 for 47 to 49 and as 0 otherwise, so the result alone can't tell
  // absent from stored.
  return id >= 47 && id <= 49 ? -1 : 0;
}

void CEXSParams::WriteParam(int32_t id, int32_t value) {
  if (id == 28 && MarkII) id = 243;
  if (id <= 0) return;
  // Only an id that already has a slot is changed; a write to an absent one is dropped silently.
  for (int32_t k = 0; k < kExsParamSlots && chunk_[kExsParamIds + k] != 0; ++k)
    if (chunk_[kExsParamIds + k] == id) {
      SetSlot(k, id, value);
      return;
    }
}

int32_t CEXSParams::ReadParamFromOffset(int32_t offset) const {
  // The offset is that of the id byte in the chunk, not of the value.
  const int32_t slot = offset - kExsParamIds;
  if (slot < 0 || slot >= kExsParamSlots) return 0;
  return SlotValue(slot);
}

void CEXSParams::WriteParamToOffset(int32_t offset, int32_t value) {
  const int32_t slot = offset - kExsParamIds;
  if (slot < 0 || slot >= kExsParamSlots) return;
  SetSlot(slot, chunk_[kExsParamIds + slot], value);
}

void CEXSParams::GetModVals(int32_t modVal, int32_t dirType, std::vector<int32_t>& paramNums,
                            std::vector<int32_t>& paramVals) const {
  for (int32_t k = 0; k < 10; ++k) {
    const int32_t dest = kModDestFirst + 6 * k;
    if (SlotOf(dest) < 0 || ReadParam(kModBypass + k) != 0) continue;
    // With dirType 0, modVal is a source and the destinations are collected; otherwise it is a
    // destination and the sources are. Results are appended to whatever the vectors hold.
    const int32_t wanted = dirType == 0 ? ReadParam(dest + 1) : ReadParam(dest);
    if (wanted != modVal) continue;
    paramNums.push_back(dirType == 0 ? ReadParam(dest) : ReadParam(dest + 1));
    paramVals.push_back(ReadParam(dest + 3));
  }
}

void CEXSParams::ReadMod(int32_t& srcType, int32_t destType, int32_t& modAmt, int32_t& invert,
                         int32_t modFlag) const {
  // The flag bits reset values before the search: 1 the source, 4 the amount. 2 drops the
  // destination, which ends the call at once.
  if (modFlag & 1) srcType = -1;
  if (modFlag & 4) modAmt = -1;
  if (modFlag & 2) destType = -1;
  if (destType == -1) return;
  for (int32_t slot = 0; slot < kExsParamSlots; ++slot) {
    const int32_t id = chunk_[kExsParamIds + slot];
    // Lets through destination ids only: 179 gives (179 - 173) / 6 = 1, while 180 is a source and
    // is passed over.
    if (id < kModDestFirst || id >= kModDestEnd || (id - kModDestFirst) % 6 != 0) continue;
    const int32_t k = (id - kModDestFirst) / 6;
    if (MapModDest(SlotValue(slot), kModFormatExs) != destType) continue;
    modAmt = ReadParam(id + 3);
    const int32_t bypass = ReadParam(kModBypass + k);
    int32_t second = 0;
    // The source is taken from the next slot, not looked up by id, so a source must directly
    // follow its destination, as AddMod writes them.
    srcType = slot + 1 < kExsParamSlots ? MapModSource(SlotValue(slot + 1), kModFormatExs, second) : 0;
    // A modulation that is bypassed or lacks an amount or source doesn't end the search, but its
    // amount and source stay in the outputs unless a later match replaces them.
    if (modAmt != 0 && bypass == 0 && srcType != 0) {
      invert = ReadParam(kModInvert + k);
      return;
    }
  }
}

bool CEXSParams::AddMod(int32_t source, int32_t destination, int32_t amount) {
  for (int32_t k = 0; k < 10; ++k) {
    const int32_t dest = kModDestFirst + 6 * k;
    if (SlotOf(dest) >= 0) continue;
    const int32_t free = Count();
    // Room for all four slots is tested before the first write, so no partial modulation is left.
    // No bypass or invert slot is added; both then read as 0.
    if (free + 4 > kExsParamSlots) break;
    SetSlot(free, dest, destination);
    SetSlot(free + 1, dest + 1, source);
    SetSlot(free + 2, dest + 2, -1);
    SetSlot(free + 3, dest + 3, amount);
    return true;
  }
  WriteLog("No more mods in EXSParams");
  return false;
}

void CEXSParams::MatchChunks(const CEXSParams& other) {
  for (int32_t k = 0; k < kExsParamSlots; ++k) {
    const int32_t id = other.chunk_[kExsParamIds + k];
    if (id == 0) break;
    // Ids already present keep their own values; only missing ones are copied. SlotValue and
    // SetSlot each use their own object's byte order, so the two may differ.
    if (SlotOf(id) >= 0) continue;
    const int32_t free = Count();
    if (free >= kExsParamSlots) return;
    SetSlot(free, id, other.SlotValue(k));
  }
}

CEXSParams NewEXSDefaultParams() { return NewEXSDefaultParams(SoftOptions::Current()); }

CEXSParams NewEXSDefaultParams(const SoftOptions& options) {
  using Pair = std::pair<uint8_t, int16_t>;
  static constexpr Pair kMarkI[] = {
      {1, 0},   {65, 0}, {66, 0},  {7, -6},    {8, 0},  {3, 2},    {4, -1},  {10, 0}, {5, 64},  {94, 0},
      {93, 0},  {45, 0}, {14, 0},  {15, 0},    {20, 0}, {72, 0},   {73, 0},  {47, 0}, {70, 0},  {71, 44},
      {44, 0},  {28, 0}, {48, 1},  {53, 0},    {52, 0}, {30, 1000}, {29, 0}, {75, 100}, {46, 0}, {86, 0},
      {55, 0},  {54, 0}, {90, -60}, {89, 0},   {49, 1}, {59, 0},   {58, 0},  {60, 0}, {61, 98}, {62, 0},
      {64, 0},  {63, 34}, {76, 0}, {77, 0},    {78, 0}, {79, 0},   {80, 0},  {92, 0}, {91, 0},  {82, 0},
      {83, 0},  {84, 0}, {81, 127}, {85, 0},   {95, 0}};
  static constexpr Pair kMarkII[] = {
      {7, -4},  {8, 0},  {3, 2},   {4, -1},    {10, 0}, {5, 64},   {20, 0},  {72, 0}, {73, 0},  {44, 0},
      {243, 0}, {30, 1000}, {29, 0}, {75, 100}, {46, 0}, {90, -60}, {89, 0}, {60, 0}, {61, 98}, {62, 0},
      {64, 0},  {63, 34}, {76, 0}, {77, 0},    {78, 0}, {79, 0},   {80, 9},  {92, 0}, {91, 0},  {82, 0},
      {83, 55}, {84, 0}, {81, 127}, {85, 17},  {95, 33}, {98, 0},  {97, 0},  {165, 1}, {167, 98}, {166, -1},
      {172, 64}};
  const bool markII = options.exsType == 2;
  std::vector<Pair> ids;
  if (markII) {
    ids.assign(std::begin(kMarkII), std::end(kMarkII));
    // Adds eight modulations, of which only the first is preset. The last omits its sixth id, so
    // 41 + 55 = 96 slots are used, and AddMod's next free modulation is k = 8, id 221.
    for (int k = 0; k < 8; ++k) {
      const int d = kModDestFirst + 6 * k;
      const bool first = k == 0;
      ids.push_back({static_cast<uint8_t>(d), static_cast<int16_t>(first ? 2 : -1)});
      ids.push_back({static_cast<uint8_t>(d + 1), static_cast<int16_t>(first ? -3 : -1)});
      ids.push_back({static_cast<uint8_t>(d + 2), static_cast<int16_t>(first ? -1 : 0)});
      ids.push_back({static_cast<uint8_t>(d + 3), static_cast<int16_t>(first ? 1000 : 0)});
      ids.push_back({static_cast<uint8_t>(d + 4), static_cast<int16_t>(first ? 1000 : 0)});
      ids.push_back({static_cast<uint8_t>(kModInvert + k), 0});
      if (k < 7) ids.push_back({static_cast<uint8_t>(d + 5), 0});
    }
  } else {
    ids.assign(std::begin(kMarkI), std::end(kMarkI));
  }
  ByteBuffer chunk(static_cast<size_t>(kExsParamsSize));
  // The head must say little-endian because the values below are stored that way and WriteChunk
  // takes the order from byte 0.
  PutHead(chunk, false);
  for (size_t k = 0; k < ids.size(); ++k) {
    chunk[kExsParamIds + static_cast<int64_t>(k)] = ids[k].first;
    PutIntLE(chunk, kExsParamValues + 2 * static_cast<int64_t>(k), ids[k].second);
  }
  CEXSParams params;
  params.WriteChunk(chunk);
  params.MarkII = markII;
  const int32_t v = options.voices;
  // Id 5 is in both tables, so this write finds its slot. Voices 0 gives 32, 1 gives 64, 17 gives
  // 16, and 100 is held at 64.
  params.WriteParam(5, v == 0 ? 32 : v == 1 ? 64 : std::clamp(v - 1, 1, 64));
  return params;
}

}  // namespace velunor
