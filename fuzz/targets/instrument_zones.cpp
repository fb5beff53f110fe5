// The zone readers of the instrument translations over sampler objects. The first input byte picks the
// source: 0 the rest is an S-700 object image (.rol): every patch's key map walked and each used slot read
// as a zone (GetKZFromRoland); 1 the rest is an Ensoniq instrument (EFE): every layer of every patch select
// walked by key zone and each read as a zone (GetKZFromEnsoniq); 2 the rest is an Akai S1000/S3000
// volume image: every keygroup zone of every program read with GetKZFromAKP against the volume's sample
// headers; 3 the rest is an S5000/S6000 program file: every zone of every keygroup read (kind 232); 4 the
// rest is an MPC program image: the note walk and each of its zones (GetKZFromMPC). The wave maps name no
// files.
#include <algorithm>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akp.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/error.h"
#include "fuzz_support.h"
#include "roland/s700/s700_image.h"
#include "translate/drivers.h"
#include "zones/zone_akai.h"
#include "zones/zone_ensoniq.h"
#include "zones/zone_mpc.h"
#include "zones/zone_s700.h"

using namespace velunor;

namespace {

void RolandZones(const ByteBuffer& image) {
  const roland::RolandImageLayout l = roland::ReadRolandImageLayout(image);
  WaveMap map(std::max(l.samples, 1), 4);
  for (int32_t i = 0; i < l.samples; ++i) map.Set(static_cast<size_t>(i), 1, "S");
  for (int32_t p = 0; p < std::min(l.patches, 8); ++p) {
    const int64_t patch = l.PatchRecord(p);
    for (int32_t j = 0; j < 88; ++j) {
      const int32_t e = GetWordLE(image, patch + 256 + 2 * j);
      if (e >= l.partials) continue;
      for (int32_t s = 0; s < 4; ++s) {
        try {
          GetKZFromRoland(image, patch, l.PartialRecord(e), l.PartialRecord(e) + 16 + 16 * s, map, j, j);
        } catch (const Error&) {
        }
      }
    }
  }
}

void EnsoniqZones(const ByteBuffer& image) {
  WaveMap names(128, 4);
  for (int n = 1; n <= ensoniq::kWavesamples; ++n) names.Set(static_cast<size_t>(n), 0, "w.wav");
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < ensoniq::kLayers; ++k) {
      try {
        int64_t layer = 0;
        if (!ensoniq::IsEnsoniqLayerInPatch(image, layer, k, j)) continue;
        int32_t key = 0;
        EnsoniqKeyZone zone;
        int guard = 0;
        while (key <= 87 && guard++ < 88 &&
               ensoniq::GetNextEnsoniqKeyZone(image, layer, key, zone.hiKey, zone.rootKey, zone.fineTune)) {
          zone.loKey = key;
          const int v = image[layer + 48 + 2 * key];
          GetKZFromEnsoniq(image, names, layer, ensoniq::WavesampleOffset(image, v), v, zone);
          key = std::max(zone.hiKey, key) + 1;
        }
      } catch (const Error&) {
      }
    }
}

void VolumeZones(const ByteBuffer& image) {
  if (image.size() < 24) return;
  const int64_t dirSize = std::min<int64_t>(akai::GetAkaiDirSize(image), static_cast<int64_t>(image.size()));
  WaveMap names(4, 4);
  for (size_t r = 0; r < 4; ++r) names.Set(r, 1, "S");
  const int32_t kind = (image[16] & 0x80) != 0 ? kAkaiKindS3000 : kAkaiKindS1000;
  const int64_t block = kind == kAkaiKindS3000 ? 192 : 150;
  int programs = 0;
  for (int64_t e = 0; e + 24 <= dirSize && programs < 8; e += 24) {
    const uint8_t type = image[e + 16];
    if (type != 0x70 && type != 0xF0) continue;
    ++programs;
    const int64_t P = int64_t{GetWordLE(image, e + 20)} * 8192;
    if (!image.Contains(P, block)) continue;
    const int32_t keygroups = std::min<int32_t>(image[P + 42], 16);
    for (int32_t l = 1; l <= keygroups; ++l)
      for (int32_t m = 0; m < 4; ++m) {
        const int64_t S = int64_t{image[P + l * block + 34 + 24 * m + 13]} * 8192;
        GetKZFromAKP(image, P, P + l * block, m, kind, S, m, names);
      }
  }
}

void AkpZones(const ByteBuffer& akp) {
  const akai::AkpLayout layout = akai::ReadAkpLayout(akp);
  WaveMap names(1, 4);
  names.Set(0, 1, "S");
  for (size_t k = 0; k < std::min<size_t>(layout.keygroups.size(), 16); ++k)
    for (int32_t z = 0; z < 4; ++z) GetKZFromAKP(akp, 0, layout.keygroups[k].kgrp, z, kAkaiKindAkp, 0, 0, names);
}

void MpcZones(const ByteBuffer& image) {
  const MPCNoteBlock block = FindMPCNoteBlock(image);
  WaveMap map(4, 4);
  for (size_t r = 0; r < 4; ++r) map.Set(r, 2, std::to_string(r / 2));
  for (const MPCZoneSpan& s : WalkMPCNotes(image, block))
    GetKZFromMPC(image, map, s.record, s.loKey, s.hiKey, s.loVel, s.hiVel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  if (size < 1) return 0;
  const ByteBuffer image(data + 1, size - 1);
  try {
    if (data[0] == 0) RolandZones(image);
    else if (data[0] == 1) EnsoniqZones(image);
    else if (data[0] == 2) VolumeZones(image);
    else if (data[0] == 3) AkpZones(image);
    else if (data[0] == 4) MpcZones(image);
  } catch (const Error&) {
  }
  return 0;
}
