/*
 * Turns a HALion sample chunk into a zone by reading big-endian fields at positions that depend on
 * the chunk's version. GetKZFromHALion first finds the end of the sample strings, which anchors
 * the field positions, and builds a ChunkFields that checks positions against the chunk's end. It
 * then fills sample, range, loop and tuning; a quick read stops there, while a full read goes on
 * to volume, triggers, envelopes, filter and the modulation slots. The sample header has to be
 * read before the entry number, name and data size are set, and FinalAdjust runs last, on the
 * finished zone.
 */
#include "zones/zone_halion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "formats/soft/halion_chunks.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "zones/zone_options.h"
#include "model/cutoffscales.h"
#include "model/modmaps.h"
#include "model/timescales.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

constexpr int32_t kHalionModFormat = ft::kHalionProgram;
constexpr int32_t kNoSection = -1;  // version 0: offsets from the end of the sample strings

// The fields of one chunk: positions from the fixed version-0 layout or from the sections, each checked
// against the chunk before it is read.
class ChunkFields {
 public:
  // Keeps a reference to the image, so the image must outlive the object. The chunk position
  // serves just the log text; reads are bounded below by strings and above by end.
  ChunkFields(const ByteBuffer& image, int64_t chunk, int64_t strings, int32_t version, int64_t end)
      : image_(image), chunk_(chunk), strings_(strings), version_(version), end_(end) {}

  int32_t version() const { return version_; }
  int64_t end() const { return end_; }

  // The start of a section (kNoSection: the strings' end), or -1 when it lies outside the chunk.
  int64_t Section(int32_t code) {
    // For version 0 the strings' end comes back unchecked, so At and Fits have to test the final
    // position.
    if (version_ <= 0 || code == kNoSection) return strings_;
    int64_t at = -1;
    try {
      at = GetHALionFieldOffset(image_, strings_, version_, code);
    } catch (const Error&) {
      at = -1;  // a section count beyond the image
    }
    // A section that starts exactly at the chunk's end counts as outside, since not one byte of it
    // could be read.
    if (at < strings_ || at >= end_) {
      LeftOut(code);
      return -1;
    }
    return at;
  }
  // The position of a field (offsets for version 0 and for the section of versions 1 and 2) that is
  // width bytes long, or -1 when it does not fit inside the chunk.
  int64_t At(int32_t section, int64_t v0, int64_t v12, int64_t width) {
    // Version 0 ignores the section number and adds v0 to the strings' end; later versions add v12
    // to the section's start. At(6, 648, 192, 16) is thus strings + 648 or section 6 + 192.
    const bool fixed = version_ <= 0;
    const int64_t base = Section(fixed ? kNoSection : section);
    if (base < 0) return -1;
    const int64_t at = base + (fixed ? v0 : v12);
    // The width covers the whole group of fields the caller reads next, so one check serves
    // several reads. The accessors below do no check against the chunk themselves.
    if (at < strings_ || at + width > end_) {
      LeftOut(fixed ? kNoSection : section);
      return -1;
    }
    return at;
  }
  // For positions the caller worked out itself, such as the records behind a count. The section
  // number is needed just for the log line.
  bool Fits(int64_t at, int64_t width, int32_t section) {
    if (at >= strings_ && at + width <= end_) return true;
    LeftOut(section);
    return false;
  }

  double D(int64_t at) const { return GetDoubleBE(image_, at); }
  double F(int64_t at) const { return GetFloatBE(image_, at); }
  int32_t U(int64_t at) const { return GetBE(image_, at); }
  int32_t S(int64_t at) const { return GetIntBE(image_, at); }
  int32_t Byte(int64_t at) const { return image_.at(static_cast<size_t>(at)); }

 private:
  void LeftOut(int32_t section) {
    // The set lets each section be logged once per object, however many of its fields fail.
    if (!logged_.insert(section).second) return;
    WriteLog("HALion sample chunk at " + std::to_string(chunk_) +
             (section == kNoSection ? std::string(": a field") : ": section " + std::to_string(section)) +
             " lies outside the chunk; its values are left out");
  }

  const ByteBuffer& image_;
  int64_t chunk_, strings_;
  int32_t version_;
  int64_t end_;
  std::set<int32_t> logged_;
};

// The level table: HALion volume x 100 against decibels.
const std::vector<double>& VolumeX() {
  // Must stay ascending and keep as many entries as VolumeY, because the two are paired by index:
  // 25 here stands beside -12 there, 100 beside 0.
  static const std::vector<double> x{0,    0.005, 0.01, 0.03, 0.06, 0.08, 0.1,  0.14,  0.16, 0.3,  0.5,  2,
                                     4,    8.89,  9.6,  10.4, 11.2, 12.2, 13.3, 14.4,  15.5, 16.6, 17.7, 19.9,
                                     22.2, 25,    28,   31.7, 35.3, 39.8, 44.6, 50.2,  56.2, 63.4, 70,   79,
                                     89,   100,   107,  112,  117,  125,  141.7, 159, 169,  178.4, 190, 200};
  return x;
}
const std::vector<double>& VolumeY() {
  static const std::vector<double> y{-96, -90, -85, -80, -75, -70, -65, -60, -55.8, -50, -45, -40,
                                     -35, -33, -30, -25, -21, -20, -19, -18, -17,   -16, -15, -14,
                                     -13, -12, -11, -10, -9,  -8,  -7,  -6,  -5,    -4,  -3,  -2,
                                     -1,  0,   0.5, 1,   1.5, 2,   3,   4,   4.5,   5,   5.5, 6};
  return y;
}

int32_t Round(double v) { return ToInt32(v); }
// The fraction is cut off before the conversion, which then has nothing left to round: 63.9 gives
// 63 and -63.9 gives -63.
int32_t Trunc(double v) { return ToInt32(std::trunc(v)); }

// The envelope of a point section and its sustain point: attack up to where the level first falls, decay
// to the sustain point, release after it; each time added to the field's value.
void ReadEnvelope(ChunkFields& f, int32_t pointsSection, int32_t sustainSection, int32_t& sustain, float& attack,
                  float& decay, float& release) {
  // Both sections begin with a 4-byte number: the sustain point's index and the point count. The
  // callers come here for versions 1 and up, since version 0 would resolve both to the same
  // offset.
  const int64_t s = f.At(sustainSection, 0, 0, 4);
  const int64_t p = f.At(pointsSection, 0, 0, 4);
  if (s < 0 || p < 0) return;
  const int32_t point = f.U(s), count = f.U(p);
  // Points are 24 bytes each, a time at 0 and a level at 8, both doubles. The product is taken in
  // 64 bits so that a huge count can't wrap around and pass the check.
  if (count <= 0 || !f.Fits(p + 4, 24 * static_cast<int64_t>(count), pointsSection)) return;
  // Tested before the first output is written, so a rejected envelope leaves all four values as
  // the caller had them.
  if (point < 0 || point >= count) {
    WriteLog("HALion envelope: sustain point " + std::to_string(point) + " of " + std::to_string(count) +
             " points; the envelope is left out");
    return;
  }
  auto time = [&](int32_t k) { return static_cast<float>(f.D(p + 4 + 24 * static_cast<int64_t>(k))); };
  auto level = [&](int32_t k) { return f.D(p + 12 + 24 * static_cast<int64_t>(k)) * 127; };
  sustain = Round(level(point));
  int32_t a = 0;
  double prev = Round(level(0));
  for (int32_t k = 1; k <= point; ++k) {
    if (prev > level(k)) {
      a = k;
      break;
    }
    prev = Round(level(k));
  }
  // Point 0's time is not counted in any of the three sums. Points behind the sustain point make
  // up the release, so a sustain on the last point adds nothing to it.
  for (int32_t k = 1; k <= a; ++k) attack += time(k);
  for (int32_t k = a + 1; k <= point; ++k) decay += time(k);
  for (int32_t k = point + 1; k < count; ++k) release += time(k);
}

// The trigger table: release trigger, key switch and controller windows.
void ReadTriggers(CKontaktStruct& kz, ChunkFields& f, int32_t versionWord) {
  // This tests the raw version word from the chunk, not the 0 to 2 version that picks the layout.
  if (versionWord <= 4106) return;
  // Version 0 has three type slots and later versions four; they start 36 bytes into the table.
  // The single Fits call below covers them all, so both loops read them without another check.
  const int32_t n = f.version() <= 0 ? 3 : 4;
  const int64_t e = f.version() <= 0 ? f.At(kNoSection, 1260, 0, 0) : f.Section(7);
  if (e < 0 || !f.Fits(e + 36, 4 * static_cast<int64_t>(n), 7)) return;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t t = f.U(e + 36 + 4 * k);
    if (t == 2) kz.ReleaseTrigger = true;
    if (t < 3 || t > 7) continue;
    // Types 5, 6 and 7 have their 12-byte windows at 0, 12 and 24, just ahead of the type slots;
    // types 3 and 4 land 24 and 12 bytes before the table. A window is a low value, a high value
    // and a controller number.
    const int64_t at = e + 12 * t - 60;
    if (!f.Fits(at, 12, 7)) continue;
    const int32_t lo = Round(f.F(at)), hi = Round(f.F(at + 4));
    // Types 3 and 4 stand for controller 64 whatever their record holds. Type 4 takes its lower
    // half, 0..63, and type 3 keeps the limits the zone already has.
    const int32_t c = t <= 4 ? 64 : f.U(at + 8);
    if (c == 122) {
      kz.KeySwitchNumLo = lo;
      kz.KeySwitchNumHi = hi;
    } else if (c == 64) {
      kz.TriggerController = 64;
      if (t == 4) {
        kz.TriggerMin = 0;
        kz.TriggerMax = 63;
      }
    } else if (lo != 0 || hi != 127) {
      kz.TriggerController = c;
      kz.TriggerMin = lo;
      kz.TriggerMax = hi;
    }
  }
  // Needs a second pass, because a slot of type 1 may come before the slot of type 2 that sets
  // ReleaseTrigger.
  for (int32_t k = 0; k < n; ++k)
    if (f.U(e + 36 + 4 * k) == 1 && kz.ReleaseTrigger) kz.ReleaseTriggerAndTrigger = true;
}

// The sample's header, or the assumed format when samples are required and this one is missing.
void ReadSampleInfo(CKontaktStruct& kz, const std::string& path) {
  SampleInfo info;
  std::error_code ec;
  // The error code overload keeps a bad path from throwing; such a path counts as missing.
  const bool present = !path.empty() && fs::is_regular_file(path, ec);
  const ZoneOptions options = CurrentOptions<ZoneOptions>();
  if (options.requireSamples && !present) {
    info.Channels = static_cast<int32_t>(options.assumeStereo) + 1;
    // The option is an index: 0 gives 8 bits, 1 gives 16 and 2 gives 24. If samples are not
    // required and the file is missing, the defaults of SampleInfo are copied instead.
    info.Bits = (static_cast<int32_t>(options.assumeBits) + 1) * 8;
  } else if (present) {
    GetWAVInfo(path, info);
  }
  CopyInfoToWAVFileInfo(info, kz.wInfo);
}

}  // namespace

std::vector<int64_t> HALionSampleChunks(const ByteBuffer& image, int64_t reserve) {
  std::vector<int64_t> chunks;
  const auto size = static_cast<int64_t>(image.size());
  int64_t pos = kHalionFirstChunk;
  while (size - pos > reserve) {
    const std::string tag = image.Slice(pos, 4).ToString();
    if (tag != "HaPa" && tag != "HaSm") break;
    if (tag == "HaSm") chunks.push_back(pos);
    // The length leaves out the 8 bytes of tag and length, so a chunk at 60 with length 100 is
    // followed by one at 168.
    const int64_t length = GetDWordBE(image, pos + 4);
    pos += 8 + length;
  }
  return chunks;
}

int32_t HalionVolumeToDb(double volume) {
  // The table works in percent: 0.25 becomes 25 and gives -12 dB.
  const int32_t db = Round(InterpolateTableValue(VolumeX(), VolumeY(), volume * 100));
  return std::clamp(db, -96, 12);
}

CKontaktStruct GetKZFromHALion(const ByteBuffer& image, const SampleNameTable& waveMap, int64_t chunk,
                               int32_t quickMode, size_t sourceColumn) {
  CKontaktStruct kz;
  auto& w = kz.wInfo;
  const int32_t versionWord = GetBE(image, chunk + 8);
  const int32_t version = GetHALionVersion(image, chunk);
  std::string path, name;
  const int64_t strings = ReadHALionSampleStrings(image, chunk, path, name);
  // Without the end of the strings no field has a base, so this is an error and not a value left
  // out.
  if (strings > static_cast<int64_t>(image.size()))
    throw Error(err::kSubscriptOutOfRange,
                "The sample path of the HALion chunk at " + std::to_string(chunk) + " runs past the end of the file",
                "GetKZFromHALion");
  // A length that runs beyond the file is cut to the file's end, so fields that are present can
  // still be read.
  const int64_t end =
      std::min<int64_t>(static_cast<int64_t>(image.size()), chunk + 8 + static_cast<int64_t>(GetDWordBE(image, chunk + 4)));
  ChunkFields f(image, chunk, strings, version, end);
  kz.SampleFileName = path;

  ReadSampleInfo(kz, path);
  // Set after ReadSampleInfo, whose copy into wInfo would otherwise replace it. The row count
  // means that no row matched.
  w.SampleNum = static_cast<int32_t>(waveMap.rows());
  const std::string wanted = LowerAscii(path);
  const size_t other = sourceColumn == 0 ? 3 : 0;
  for (size_t r = 0; r < waveMap.rows(); ++r) {
    // An empty path is not compared, or it would match the first row with an empty column.
    if (wanted.empty() || LowerAscii(waveMap.Get(r, sourceColumn)) != wanted) continue;
    kz.SampleFileName = waveMap.Get(r, other);
    w.SampleNum = static_cast<int32_t>(r);
    break;
  }
  w.Name = name;

  // Range and loop.
  if (int64_t at = f.At(6, 686, 230, 14); at >= 0) {
    w.LoKey = f.S(at);
    w.HiKey = f.S(at + 4);
    w.LoVel = f.S(at + 8);
    w.HiVel = f.S(at + 12);
  }
  if (int64_t at = f.At(6, 648, 192, 16); at >= 0) {
    w.SS = Round(f.D(at));
    w.SE = Round(f.D(at + 8));
  }
  if (int64_t at = f.At(6, 0, 0, 96); at >= 0) {
    w.LS = Round(f.D(at));
    w.LE = Round(f.D(at + 8));
    const int32_t loopOn = f.U(at + 44), mode = f.U(at + 92);
    w.LoopEnable = loopOn;
    w.numLoops = std::clamp(loopOn, 0, 1);
    // A loop that is on becomes type 3 for a mode of 1 or more and type 2 otherwise; without a
    // loop the type is 0.
    w.LoopType = w.numLoops == 1 ? (mode >= 1 ? 3 : 2) : 0;
    // A missing sample end is taken from the loop: a loop end of 999 gives 1000. This must come
    // before DataSize, which uses SE.
    if (w.SE == 0) w.SE = Round(f.D(at + 8) + 1);
  }
  // Two channels, 1000 frames and 16 bits give 4000 bytes. Working in double keeps the product
  // from overflowing an integer.
  w.DataSize = Round(static_cast<double>(w.Channels) * w.SE * w.Bits / 8);

  // Fades and tuning.
  kz.FadeLoKey = kz.FadeHiKey = kz.FadeLoVel = kz.FadeHiVel = 0;
  if (int64_t at = f.At(0, 712, 36, 4); at >= 0) w.RootKey = f.U(at);
  if (int64_t at = f.At(0, 772, 44, 4); at >= 0) w.CoarseTune = f.U(at);
  if (int64_t at = f.At(0, 616, 48, 4); at >= 0) w.FineTune = Round(f.F(at) * 200 - 100);
  // The stored value counts the other way round: 0 gives KeyTrack 1 and 1 gives 0. The cap of 1000
  // keeps the later multiplication by 100 within range.
  if (int64_t at = f.At(0, 764, 52, 4); at >= 0) kz.KeyTrack = static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t{f.U(at)} - 1), 1000));
  if (int64_t at = f.At(0, 592, 8, 8); at >= 0) kz.Pan = Round(Trunc((f.D(at) - 0.5) * 254));
  kz.KeyTrackAmt = kz.KeyTrack * 100;
  kz.Reverse = 0;
  if (quickMode == kHalionQuickRead) return kz;

  if (int64_t at = f.At(0, 584, 0, 8); at >= 0) kz.Volume = HalionVolumeToDb(f.D(at));
  ReadTriggers(kz, f, versionWord);
  kz.BendDown = kz.BendUp = 2;
  kz.AmpEnv_Amt = 127;
  if (version >= 1) ReadEnvelope(f, 2, 10, kz.AmpEnv_Sustain, kz.AmpEnv_Attack, kz.AmpEnv_Decay, kz.AmpEnv_Release);

  // Filter and its envelope.
  if (int64_t at = f.At(5, 624, 0, 8); at >= 0 && std::isfinite(f.F(at))) {
    kz.Cutoff = CutoffValueToHz(f.F(at) * 127, 127);
    if (kz.Cutoff >= 20000) {
      kz.FilterEnable = 0;
    } else {
      kz.FilterEnable = 1;
      // Scales by 100/127 and truncates, so 64 becomes 50.
      kz.Rez = Trunc(f.F(at + 4) * 0.7874015748031497);
      if (int64_t type = f.At(5, 704, 12, 4); type >= 0) kz.FilterType = f.U(type);
      // A stored slope of 0 gives 2 poles and 1 gives 4; version 0 has no such field.
      if (version >= 1)
        if (int64_t slope = f.At(5, 0, 8, 4); slope >= 0) kz.Poles = Round(static_cast<double>(f.U(slope)) * 2 + 2);
    }
  }
  if (int64_t at = f.At(9, 632, 16, 4); at >= 0) kz.FilterEnv_Amt = Round(f.F(at) * 127);
  kz.FilterEnv_Enable = 0;
  if (version >= 1) {
    if (int64_t at = f.At(9, 0, 20, 4); at >= 0) kz.FilterEnv_Enable = f.U(at);
    ReadEnvelope(f, 1, 9, kz.FilterEnv_Sustain, kz.FilterEnv_Attack, kz.FilterEnv_Decay, kz.FilterEnv_Release);
  }

  // Nothing in the chunk is read for glide, LFOs or the pitch envelope, so they get fixed neutral
  // values, set before the modulation slots are added.
  kz.GlideEnable = false;
  kz.GlideTime = 0;
  kz.GlideMode = 0;
  kz.LFO1Type = 0, kz.LFO1Delay = 0, kz.LFO1Depth = 0, kz.LFO1Rate = 3;
  kz.LFO2Type = 0, kz.LFO2Delay = 0, kz.LFO2Depth = 0, kz.LFO2Rate = 3;
  kz.LFOSync = 0;
  kz.MonoMode = 0;
  kz.PitchEnv_Enable = 0, kz.PitchEnv_Amt = 0, kz.PitchEnv_Attack = 0, kz.PitchEnv_Decay = 0;
  kz.PitchEnv_Sustain = 127, kz.PitchEnv_Release = 0;

  ReadHALionMods(kz, image, strings, version, end);
  kz.FinalAdjust();
  return kz;
}

void ReadHALionMods(CKontaktStruct& zone, const ByteBuffer& image, int64_t strings, int32_t version, int64_t chunkEnd) {
  ChunkFields f(image, strings, strings, version, chunkEnd);
  for (int32_t i = 0; i < 12; ++i) {
    // A slot is three 4-byte numbers: source, selector and destination. Version 0 splits the
    // twelve into two runs, with slot 5 at 572 and slot 6 at 980.
    const int64_t slot = version <= 0 ? f.At(kNoSection, i < 6 ? 512 + 12 * i : 908 + 12 * i, 0, 12)
                                      : f.At(3, 0, 12 * i, 12);
    if (slot < 0) continue;
    const int32_t source = f.U(slot), selector = f.U(slot + 4), dest = f.U(slot + 8);
    // The selector picks one of twelve amounts, 22 being the first. Any other selector leaves the
    // amount at 0, and the slot is dropped below.
    const int64_t j = int64_t{selector} - 22;
    int32_t amount = 0;
    if (j >= 0 && j <= 11) {
      const int64_t at = version <= 0 ? f.At(kNoSection, j < 4 ? 732 + 4 * j : 932 + 4 * j, 0, 4) : f.At(4, 0, 4 * j, 4);
      if (at >= 0) {
        const double a = f.F(at);
        // The amount grows with the square of the setting and keeps its sign.
        const int32_t m = std::abs(Round(a * 100));
        amount = Round(static_cast<double>(Round(a * 1000)) * m / 100);
      }
    }
    bool curve = false;
    const int32_t r = GetHALionModIndex(source);
    if (version >= 1 && r >= 0 && (version == 2 || r >= 4)) {
      // In version 2 the first four records are 16 bytes long and the rest 12, and both formulas
      // meet at 208 for index 4. A negative value there marks the source as having a curve.
      const int64_t off = version == 2 ? (r < 4 ? 144 + 16 * r : 160 + 12 * r) : 112 + 12 * r;
      if (int64_t at = f.At(4, 0, off, 4); at >= 0) curve = Round(f.F(at) * 100) < 0;
    }
    if (source <= 0 || dest <= 0 || amount == 0) continue;
    CMod mod;
    int32_t second = 0;
    mod.SrcType = MapModSource(source, kHalionModFormat, second);
    mod.DestType = MapModDest(dest, kHalionModFormat, 0);
    // Covers -1000 to 1000, the span of amounts for settings from -1 to 1.
    mod.LoExt = -1000;
    mod.Range = 2001;
    mod.Amt = amount;
    if (curve) {
      const int64_t s = f.At(8, 0, 0, 4);
      const int32_t count = s < 0 ? 0 : f.U(s);
      if (count > 0 && f.Fits(s + 4, 28 * static_cast<int64_t>(count), 8)) {
        for (int32_t k = 0; k < count; ++k) {
          const int64_t rec = s + 4 + 28 * static_cast<int64_t>(k);
          // Records are 28 bytes. One counts if its byte 3 is 1 and its byte 1 matches the slot's
          // source; the search goes on after a match, so a later match is applied after it.
          if (f.Byte(rec + 3) != 1 || !MatchHALionModIndex(f.Byte(rec + 1), source)) continue;
          // The record holds four inner points, each a position byte followed by a level. The
          // outer points at 0 and 127 repeat the nearest inner level, which keeps the curve flat
          // towards both ends.
          std::array<int32_t, 6> positions{0, 0, 0, 0, 0, 127}, levels{};
          for (int32_t p = 0; p < 4; ++p) {
            positions[p + 1] = f.Byte(rec + 8 + 3 * p);
            levels[p + 1] = f.S(rec + 9 + 3 * p) * -127;
          }
          levels[0] = levels[1];
          levels[5] = levels[4];
          const std::array<double, 6> slopes{0, f.F(rec + 20), 0, f.F(rec + 24), 0, 0};
          mod.SetMiniCurves(levels, positions, slopes);
        }
      }
    }
    zone.SetMod(mod);
  }
}

}  // namespace velunor
