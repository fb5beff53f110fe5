/*
 * Turns a bank image into .gig files in two passes: first the sample headers go into a shared
 * pool, then each preset that places a voice becomes one instrument. PresetWalk follows a preset's
 * link, key table and entries and fills a GigaKeyMap with pool waves and the offsets of their
 * voices. BuildGigaKeyRunRegions then groups equal keys and has RegionSound read each voice again
 * through its stored offset. So the image must not change between the walk and the last region.
 */
#include "converters/togiga/esi_to_giga.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "converters/converter_options.h"
#include "converters/togiga/eos_to_giga.h"
#include "converters/togiga/giga_errors.h"
#include "converters/togiga/giga_series.h"
#include "formats/emu/e3_bank.h"
#include "formats/giga/gigartic.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/objectbuffers.h"
#include "foundation/status.h"
#include "samples/eos_points.h"
#include "samples/extract_util.h"

namespace fs = std::filesystem;

namespace velunor::togiga {

using namespace velunor::giga;

namespace {

const char* const kSource = "ESiToGigasampler";
// The region builder relies on this order: plane 0 tells whether a cell is taken, plane 1 keeps
// zones with one wave but different voices apart, and plane 2 marks the stereo waves.
constexpr int32_t kPlaneWave = 0, kPlaneVoice = 1, kPlaneStereo = 2, kPlanePreset = 3;
constexpr int64_t kVoiceLength = 48;
constexpr int32_t kE3 = 1;

std::string Text16(const ByteBuffer& b, int64_t at) {
  return b.Contains(at, 16) ? xutil::RTrim(xutil::CutNul(b.Slice(at, 16).ToString())) : std::string();
}

struct PresetWalk {
  const ByteBuffer& image;
  const emu::EmuBankLayout& layout;
  const EmuGigaSamples& samples;
  GigaKeyMap& map;
  // Numbers of the presets already followed. The caller starts it with the preset's own number, so
  // a link back to it ends the walk.
  std::vector<int32_t> visited;
  bool placed = false;

  void Enter(int64_t preset) {
    // 142 bytes cover the link at 49, the entry count at 53 and the 88 key bytes from 54 to 141,
    // so the reads below stay inside the image.
    if (!image.Contains(preset, 142)) return;
    const int32_t link = image[preset + 49];
    if (link != 0) {
      // A linking preset plays the voices of the one it names; each is followed once.
      const int64_t target = emu::GetE3ObjectOffset(image, link, 0, layout);
      if (target <= 0 || std::find(visited.begin(), visited.end(), link) != visited.end()) return;
      visited.push_back(link);
      Enter(target);
      return;
    }
    const int32_t entries = image[preset + 53];
    // Neighbouring keys with the same entry number form one zone; 255 means no entry. With the
    // same byte at c = 39, 40 and 41 the zone is keys 60 to 62, and the scan goes on at c = 42.
    for (int32_t c = 0; c < 88;) {
      const int32_t d = image[preset + 54 + c];
      int32_t k = c;
      while (k < 87 && image[preset + 54 + k + 1] == d) ++k;
      if (d != 255) EnterZone(preset, entries, d, 21 + c, 21 + k);
      c = k + 1;
    }
  }

  void EnterZone(int64_t preset, int32_t entries, int32_t d, int32_t loKey, int32_t hiKey) {
    for (int32_t i = 0; i < 2; ++i) {
      // Layer i of the entry names its voice at byte 2 + i, as the E-mu drivers read it.
      const int64_t slot = preset + 144 + 4 * int64_t{d} + i;
      if (d >= entries || !image.Contains(slot, 1)) return;
      const int32_t e = image[slot];
      if (e == 255) continue;
      const int64_t v = preset + 142 + 4 * int64_t{entries} + kVoiceLength * e;
      if (!image.Contains(v, kVoiceLength)) {
        WriteLog("ESiPresetToGiga: a voice of the preset at " + std::to_string(preset) + " lies past the end of the bank");
        continue;
      }
      const int32_t n = emu::GetE3SampleNumber(image, v, layout.BankType);
      if (n < 0 || n >= kEmuSampleNumbers || samples.pool[static_cast<size_t>(n)] < 0) continue;
      int32_t lo = 0, hi = 127;
      emu::GetE3VoiceVelRange(image, preset, d, i, layout.BankType, lo, hi);
      lo = std::clamp(lo, 0, 127);
      // Clamped against lo, so a reversed range shrinks to the single velocity lo instead of
      // placing nothing.
      hi = std::clamp(hi, lo, 127);
      const int32_t wave = samples.pool[static_cast<size_t>(n)];
      const int32_t stereo = samples.channels[static_cast<size_t>(n)] == 2 ? 1 : 0;
      placed = true;
      // Cell by cell on the first free layer; a cell with none keeps what it holds.
      for (int32_t key = loKey; key <= hiKey; ++key)
        for (int32_t vel = lo; vel <= hi; ++vel)
          for (int32_t m = 0; m < map.layers(); ++m) {
            // Plane 0 alone tells whether a layer is free, so the planes are written together.
            // When every layer is taken at this key and velocity, the wave is dropped there.
            if (map.at(kPlaneWave, vel, key, m) >= 0) continue;
            map.at(kPlaneWave, vel, key, m) = wave;
            map.at(kPlaneVoice, vel, key, m) = static_cast<int32_t>(v);
            map.at(kPlaneStereo, vel, key, m) = stereo;
            map.at(kPlanePreset, vel, key, m) = static_cast<int32_t>(preset);
            break;
          }
    }
  }
};

struct RegionSound {
  const ByteBuffer& image;
  const emu::EmuBankLayout& layout;
  bool perKey = false;

  void Fill(const GigaKeyMap& map, int32_t key, int32_t layer, int32_t velocity, ByteBuffer&, ByteBuffer& sub) {
    const int64_t v = map.at(kPlaneVoice, velocity, key, layer);
    sub[172] = static_cast<uint8_t>((image[v + 47] >> 2) & 1);
    // 1.5625 cents a step, cut towards zero: 32 gives 50 and -32 gives -50. With bit 2 of voice
    // byte 47 set, 50 is still in range and byte 172 becomes 2, while -50 is outside and asks for
    // perKey instead.
    const int32_t fine = static_cast<int32_t>(SignedByteAt(image, v + 41) * 1.5625);
    if (sub[172] == 1) {
      if (fine >= -49 && fine <= 50) sub[172] = 2;
      else perKey = true;
    }
    const int32_t n = emu::GetE3SampleNumber(image, v, layout.BankType);
    const int64_t header = emu::GetE3ObjectOffset(image, n, 1, layout);
    bool looped = false;
    EOSSamplePoints p;
    if (header > 0 && image.Contains(header, 61)) {
      p = GetEOSSamplePoints(image, header);
      // The sound loops only when bit 5 of voice byte 47 is clear and bit 0 of header byte 59 is
      // set; without a readable header it stays unlooped.
      looped = (image[v + 47] & 0x20) == 0 && (image[header + 59] & 1) != 0;
    }
    // Voice byte 0 counts keys from 21, as the key table does: 39 gives root 60. The end is never
    // below the start, which keeps the loop length at 1 or more.
    SetGigaSubRegionWave(sub, image[v] + 21, fine, looped, static_cast<int32_t>(p.loopStart),
                         static_cast<int32_t>(std::max(p.loopStart, p.loopEnd)));
    sub[40] = looped ? 16 : 0;
    PutLE(sub, 30, GetGigaVelocityDepth(image[v + 40]), 2);
    auto times = [&](std::initializer_list<int64_t> fields, int64_t at) {
      ByteBuffer codes;
      for (int64_t f : fields) codes.push_back(image[v + f]);
      PutTotalTimeAsTimecents(codes, sub, at);
    };
    // Voice bytes 4 and 8, each into its time field and the word that goes with it: the byte's time and 0,
    // or, when the byte is 0, the shortest time and 1000.
    const int32_t shortest = SecondsToTimecents(0.001f);
    for (const auto& [field, time, level] : {std::array<int64_t, 3>{4, 92, 150}, std::array<int64_t, 3>{8, 104, 158}}) {
      if (image[v + field] != 0) {
        times({field}, time);
        PutLE(sub, level, 0, 2);
      } else {
        PutLE(sub, time, shortest);
        PutLE(sub, level, 1000, 2);
      }
    }
    // Byte 7 decides where the times of bytes 5 and 6 go: together into the field at 96 when it is
    // not 0, otherwise into two fields. Its own level is scaled to percent, 127 giving 100.
    if (image[v + 7] != 0) {
      float percent = static_cast<float>(image[v + 7] * 0.7874015748031497);
      PutLE(sub, 100, PercentToGigaLevel(percent), 2);
      times({5, 6}, 96);
    } else {
      PutLE(sub, 102, 1000, 2);
      times({5}, 96);
      times({6}, 144);
    }
    const int32_t pan = image[v + 44];
    // The two halves of the range are mapped separately: 0 gives 127, 63 gives 64, 64 gives 0 and
    // 127 gives 63.
    sub[173] = static_cast<uint8_t>(pan < 64 ? 127 - pan : pan - 64);
    sub[160] = 9;
    // Values from 17 up fall from 4 to 0: 17 gives 4, 41 gives 3 and 127 gives 0. Bytes from 128
    // up are negative when signed and end at 4.
    if (image[v + 28] >= 17)
      sub[160] = static_cast<uint8_t>(
          std::clamp(4 - static_cast<int32_t>((SignedByteAt(image, v + 28) - 19) * 0.045871559633027525), 0, 4));
  }
};

}  // namespace

int32_t ESiToGigasampler(const std::string& source, ByteBuffer& image, const std::string& destFolder,
                         GigaConversionRun& run, bool showFinished) {
  const GigaImageFrame frame{run.questions(), image, "Converting E3/ESi to Giga..."};
  std::string name = fs::path(source).stem().string();
  return ConvertIntoGiga(run, kSource, name, source, destFolder, showFinished, source,
                         [&](std::string& target) -> std::optional<int32_t> {
    // A bare bank file gains the 512-byte block that the layout counts from.
    if (emu::GetEmuBankType(image) == 12) InsertNameBlock(image, name.substr(0, 16));
    // Asked again after the insertion, since type 12 itself would be refused by the check below.
    const int32_t type = emu::GetEmuBankType(image);
    if (type < 1 || type > 3) throw Error(err::kBadFormat, source + " is not an Emulator III, E3X or ESi bank", kSource);
    const emu::EmuBankLayout layout = emu::SetE3BankLayout(image);
    const std::string bankName = Text16(image, 528);
    const int32_t lastSample = type == kE3 ? 99 : kEmuSampleNumbers - 1;
    const int32_t presets = type == kE3 ? 100 : layout.MaxPresets;

    GigaPool pool(run.questions());
    EmuGigaSamples samples;
    std::string alerts;
    bool any = false;
    for (int32_t n = 0; n <= lastSample; ++n) {
      const int64_t header = emu::GetE3ObjectOffset(image, n, 1, layout);
      if (header <= 0) continue;
      SetStatusText(run.questions(),
                    "Converting Emu Sample " + std::to_string(n) + ": \"" + Text16(image, header + 1) + "\"");
      ShowProgressPercent(run.questions(), n, lastSample);
      // The call stands first in the ||, so it is made for every sample even when any is already
      // true.
      any = AddEmuSampleToGigaPool(pool, image, header, n, samples, alerts) || any;
    }
    if (!any) {
      run.error = source + ": the bank holds no samples";
      WriteLog(run.error);
      // ConvertIntoGiga hands an early result on untouched, so run.result has to be set here as
      // well.
      return run.result = kGigaNoSamples;
    }

    GigaFileSeries series(run.questions(), destFolder, name, pool, Text16(image, 0));
    series.alerts() = alerts;
    const GigaKeyMap blank(kGigaKeyMapPlanes, GigaLayerCount());
    bool cancelled = false;
    for (int32_t j = 0; j < presets && !cancelled; ++j) {
      const int64_t preset = emu::GetE3ObjectOffset(image, j, 0, layout);
      ShowProgressPercent(run.questions(), j, presets);
      if (preset > 0) {
        const std::string presetName = Text16(image, preset);
        GigaKeyMap map = blank;
        PresetWalk walk{image, layout, samples, map, {j}};
        walk.Enter(preset);
        if (walk.placed) {
          // A refusal ends the conversion as failed; any other failure to begin only leaves the
          // loop, so the series is still closed below.
          if (!series.BeginInstrument(presetName)) {
            if (series.refused()) return run.result = kGigaFailed;
            break;
          }
          RegionSound sound{image, layout};
          // Keys share a region only when their voices match as well as their waves, because the
          // sound is filled in from the run's first key alone.
          const std::array<int32_t, 1> same{kPlaneVoice};
          BuildGigaKeyRunRegions(
              map, pool, series.out(), series.alerts(), same,
              [&](int32_t lo, int32_t hi) {
                SetStatusText(run.questions(), "Bank: \"" + bankName + "\"\r\nPreset #" + std::to_string(j) + ": \"" +
                              presetName + "\"; Translating Region " + NoteName(lo) + " to " + NoteName(hi));
              },
              GigaSoundFill(sound));
          series.out().EndInstrument(0, 0, j);
        }
      }
      // Cancel is looked at between presets, so it leaves no instrument half written.
      if (CheckCancelPressed(run.questions())) cancelled = true;
    }
    // Set before Close, so that an Error thrown there is reported with this file's name.
    target = series.current();
    if (series.Close(run, cancelled, kGigaCancelled) != kGigaDone) return run.result;
    return std::nullopt;
  });
}

}  // namespace velunor::togiga
