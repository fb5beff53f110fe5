// The Battery cell zone: one sample layer of one cell of a drum kit (.kit) becomes a zone. The kit is
// XML-like text; each value is the quoted text after the first occurrence of its key at or after a search
// position, so the document is never parsed whole. A missing key reads as 0.
//
// Key                          searched from            zone field
// status=                      cell                     bits: 2 amplitude envelope, 8 key tracking, 16 reverse,
//                                                       256 pitch envelope
// lowKey=, highKey=, rootKey=  cell                     LoKey, HiKey, RootKey
// lowVelo=, highVelo=          layer                    LoVel, HiVel
// pitch=                       cell                     tune: p >= 1: 514.2857 (p - 1) cents, else
//                                                       -4114.2857 (p - 0.125)
// volume= x layerVolume=       cell                     Volume: 3v dB (v >= 0), else -96v
// pan=                         cell                     Pan = 254 pan; the following keys are searched after it
// vattack=, vdecay=, vrelease=, vsustain=   after pan=  amplitude envelope (times on the kit's time scale)
// pamount=                     after pan=               pitch envelope amount: q >= 1: 18.142857 (q - 1), else
//                                                       -145.142857 (q - 0.125)
// The two products with a single-precision constant are computed in single precision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "model/zone.h"

namespace velunor {

// Calls layer(cellPosition, layerPosition) for each "<Sample file=" after a "<SampleSlot index=" and before
// the next one, in kit order (positions as GetKZFromBattery takes them).
void ForEachBatteryLayer(const std::string& kitText, const std::function<void(size_t cell, size_t layer)>& layer);
// The value of the layer's "<Sample file=" (entities decoded).
std::string BatteryLayerFile(const std::string& kitText, size_t layerPosition);

// cellPosition and layerPosition: one character past the start of the cell's "<SampleSlot index=" and of
// the layer's "<Sample file=" (0-based offsets into kitText).
CKontaktStruct GetKZFromBattery(const std::string& kitText, int32_t sampleNumber, const std::string& samplePath,
                                size_t cellPosition, size_t layerPosition);

// The tune in cents of a "pitch=" value and the pitch-envelope amount of a "pamount=" value.
int32_t BatteryPitchToCents(double pitch);
int32_t BatteryPitchEnvelopeAmount(double amount);

}  // namespace velunor
