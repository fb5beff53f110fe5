// CiStruct: a layer grid of zones indexed by (layer 0..31, key 0..127, velocity 0..127), with an integer
// table over the same places and a running channel count that stops the grid at 128 channels. Nothing in
// the program creates one yet; it is offered for the layer-building writers.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "model/zone.h"

namespace velunor {

class CiStruct {
 public:
  CiStruct();

  bool Invalid = false;
  bool NoStereoAllowed = false;

  // Upper bound of dimension Dimen: 31 for 0 (layers), 127 for 1 (keys) and 2 (velocities), 0 otherwise.
  static int32_t Limit(int32_t Dimen);

  // Reads an entry (-1 when never written). Indices outside the bounds throw the range error.
  int32_t iStruct(int32_t LayerNum, int32_t KeyNum, int32_t Vel) const;
  // Writes an entry; ignored once Invalid is set.
  void SetiStruct(int32_t LayerNum, int32_t KeyNum, int32_t Vel, int32_t value);

  // The zone at a place (a fresh zone when none is stored there).
  CKontaktStruct Params(int32_t LayerNum, int32_t KeyNum, int32_t Vel) const;
  // Stores a zone unless Invalid is set. Its channels are added to the running count: above 128 they are
  // taken back and the zone is not stored; at exactly 128 the zone is stored and Invalid set; at exactly
  // 127 NoStereoAllowed is set.
  void SetParams(int32_t LayerNum, int32_t KeyNum, int32_t Vel, const CKontaktStruct& zone);

  int32_t ChannelCount() const { return channels_; }

 private:
  static size_t Index(int32_t LayerNum, int32_t KeyNum, int32_t Vel);
  std::vector<int32_t> table_;
  std::map<size_t, CKontaktStruct> zones_;
  int32_t channels_ = 0;
};

}  // namespace velunor
