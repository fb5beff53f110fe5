/*
 * Keeps two separate stores over one grid, a full integer table and a sparse map of zones, both
 * addressed by the number Index computes. SetParams counts channels as zones come in and closes
 * the grid through Invalid, after which neither store takes writes, while reads go on working.
 */
#include "model/layergrid.h"

#include <string>

#include "foundation/error.h"

namespace velunor {

CiStruct::CiStruct() : table_(32 * 128 * 128, -1) {}

int32_t CiStruct::Limit(int32_t Dimen) {
  if (Dimen == 0) return 31;
  if (Dimen == 1 || Dimen == 2) return 127;
  return 0;
}

size_t CiStruct::Index(int32_t LayerNum, int32_t KeyNum, int32_t Vel) {
  if (LayerNum < 0 || LayerNum > 31 || KeyNum < 0 || KeyNum > 127 || Vel < 0 || Vel > 127)
    ThrowRange("layer grid place (" + std::to_string(LayerNum) + ", " + std::to_string(KeyNum) + ", " +
                   std::to_string(Vel) + ") outside the grid",
               "CiStruct");
  // Velocity varies fastest: layer 1, key 2, velocity 3 gives (128 + 2) * 128 + 3 = 16643.
  return (static_cast<size_t>(LayerNum) * 128 + static_cast<size_t>(KeyNum)) * 128 + static_cast<size_t>(Vel);
}

int32_t CiStruct::iStruct(int32_t LayerNum, int32_t KeyNum, int32_t Vel) const {
  return table_[Index(LayerNum, KeyNum, Vel)];
}

void CiStruct::SetiStruct(int32_t LayerNum, int32_t KeyNum, int32_t Vel, int32_t value) {
  // Computed before Invalid is looked at, so a place outside the grid throws even when the grid is
  // closed.
  const size_t i = Index(LayerNum, KeyNum, Vel);
  if (!Invalid) table_[i] = value;
}

CKontaktStruct CiStruct::Params(int32_t LayerNum, int32_t KeyNum, int32_t Vel) const {
  auto it = zones_.find(Index(LayerNum, KeyNum, Vel));
  return it == zones_.end() ? CKontaktStruct() : it->second;
}

void CiStruct::SetParams(int32_t LayerNum, int32_t KeyNum, int32_t Vel, const CKontaktStruct& zone) {
  const size_t i = Index(LayerNum, KeyNum, Vel);
  if (Invalid) return;
  channels_ += zone.wInfo.Channels;
  // At 127 a two-channel zone would make 129 and is turned away, while a one-channel zone still
  // fits and closes the grid.
  if (channels_ > 128) {
    channels_ -= zone.wInfo.Channels;
    return;
  }
  zones_.insert_or_assign(i, zone);
  if (channels_ == 128) Invalid = true;
  else if (channels_ == 127) NoStereoAllowed = true;
}

}  // namespace velunor
