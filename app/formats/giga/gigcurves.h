// Velocity curves of .gig sub-regions: the curve-type byte and the curve-scaling byte of an articulation
// chunk as 128 levels, one per key velocity, from 0 to 1.
//
//   type  0..4 nonlinear (depth 0..4), 5..9 linear (depth 0..4), 10..13 special (depth 0..3), 14 as 2;
//         any other type is 0 throughout before scaling
//   scaling s  lifts each level by s / 127 of its distance to 1 (127: all 1)
#pragma once

#include <cstdint>
#include <vector>

namespace velunor::giga {

void BuildGigaVelocityCurve(std::vector<double>& curve, int32_t type, uint8_t scaling);

}  // namespace velunor::giga
