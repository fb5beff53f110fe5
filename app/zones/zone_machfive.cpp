/*
 * Reads keygroup records from a big-endian MachFive image and turns each into a zone.
 * MachFiveKeygroups walks the variable-length records and yields their offsets; GetKZFromMachFive
 * takes such an offset and fills the sample, key range, level, envelopes and filter. It then has
 * AddMachFiveModsToKZ add the modulation routes, which hand out the zone's three LFOs as sources
 * ask for them. That bookkeeping lives for one keygroup only.
 */
#include "zones/zone_machfive.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "formats/soft/machfive_mods.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

// Offsets from the start of a keygroup. A record with the sample tag ends right after its name, so
// a 20-byte name puts the next record at 884; a record without the tag has the fixed length.
constexpr int64_t kSampleTag = 840, kNameLength = 860, kName = 864, kPlainRecord = 968;

int32_t Trunc(double v) { return ToInt32(std::trunc(v)); }
float F(const ByteBuffer& b, int64_t at) { return GetFloatBE(b, at); }
int32_t I(const ByteBuffer& b, int64_t at) { return GetBE(b, at); }
// False, not an error, when the four bytes do not lie inside the buffer, so callers may probe past
// the end.
bool Tag(const ByteBuffer& b, int64_t at, const char* tag) {
  return b.Contains(at, 4) && b.Slice(at, 4).ToString() == tag;
}

// Adds a slot's route when the slot holds one and its source may stay.
bool SlotRoute(CKontaktStruct& zone, const ByteBuffer& image, int64_t keygroup, int64_t slot,
               std::array<int32_t, 4>& lfoOfKind, int32_t& lfoCount, CMod& route) {
  // The read delivers the source code that the resolve step needs. A true result may already have
  // claimed and filled an LFO in the zone.
  int32_t code = 0;
  if (!ReadMachFiveMod(image, keygroup + slot, route, code)) return false;
  return ResolveMachFiveModSource(zone, image, route, keygroup, lfoOfKind, lfoCount, code);
}

// A slot route to its destination on the scale loExt .. loExt + range - 1 (the second source's too).
void AddSlotRoute(CKontaktStruct& zone, CMod route, int32_t dest, int32_t loExt, int32_t range) {
  // The route is a copy, so the caller can reuse its own for the next slot. A start of -127 with a
  // range of 255 ends at 127.
  route.DestType = dest;
  route.LoExt = loExt;
  route.Range = range;
  if (route.ViaType != 0) {
    route.LoExt_Via = loExt;
    route.Range_Via = range;
    route.Amt_Via = route.Amt;
  }
  zone.SetMod(route);
}

// Velocity as source on the scale -127 to 127; a zero amount adds no route.
void AddVelocityRoute(CKontaktStruct& zone, int32_t amount, int32_t dest) {
  if (amount == 0) return;
  CMod m;
  m.SrcType = modsrc::kVel;
  m.DestType = dest;
  m.Amt = amount;
  m.LoExt = -127;
  m.Range = 255;
  zone.SetMod(m);
}

}  // namespace

// A negative count means "read until the tag stops". With a count, a record that would start
// beyond the file throws, but a missing "keyg" tag ends the walk quietly in both cases.
std::vector<MachFiveKeygroup> MachFiveKeygroups(const ByteBuffer& image, int64_t start, int32_t count) {
  std::vector<MachFiveKeygroup> out;
  const auto size = static_cast<int64_t>(image.size());
  int64_t pos = start;
  for (int64_t i = 0; count < 0 || i < count; ++i) {
    if (count >= 0 && !image.Contains(pos, 4))
      throw Error(err::kBadFormat, "Keygroup " + std::to_string(i + 1) + " of " + std::to_string(count) +
                                       " lies beyond the end of the file", "MachFiveKeygroups");
    if (!Tag(image, pos, "keyg")) break;
    MachFiveKeygroup k{pos, {}};
    if (Tag(image, pos + kSampleTag, "SRf1")) {
      // -1 stands for a length field that is itself cut off, so both cases meet the same error.
      const int64_t length = image.Contains(pos + kNameLength, 4) ? GetBE(image, pos + kNameLength) : -1;
      if (length < 0 || !image.Contains(pos + kName, length))
        throw Error(err::kBadFormat, "The sample name of keygroup " + std::to_string(i + 1) +
                                         " runs past the end of the file", "MachFiveKeygroups");
      std::string name = image.Slice(pos + kName, length).ToString();
      // The name ends at the first zero byte and loses its trailing blanks; one of blanks alone
      // becomes empty. The step to the next record uses the stored length, not the shortened name.
      name = name.substr(0, name.find('\0'));
      name.erase(name.find_last_not_of(' ') + 1);
      k.sample = name;
      pos += kName + length;
    } else {
      pos += kPlainRecord;
    }
    out.push_back(std::move(k));
    if (count < 0 && pos + 4 > size) break;
  }
  return out;
}

// "Drums\Kick.wav" under "/lib" becomes "/lib/Drums/Kick.wav". GetKZFromMachFive looks this very
// string up in the WaveMap, so the source column must spell it alike, apart from ASCII case.
std::string MachFiveSamplePath(const std::string& baseFolder, const std::string& sample) {
  std::string name = sample;
  std::replace(name.begin(), name.end(), '\\', '/');
  return WithSlash(baseFolder) + name;
}

CKontaktStruct GetKZFromMachFive(const ByteBuffer& image, const ByteBuffer& performance, const SampleNameTable& waveMap,
                                 const std::string& baseFolder, int64_t kg, int64_t perf, size_t sourceColumn) {
  CKontaktStruct kz;
  auto& w = kz.wInfo;
  std::string sample;
  if (Tag(image, kg + kSampleTag, "SRf1")) {
    const int32_t length = I(image, kg + kNameLength);
    if (length < 0) throw Error(err::kBadFormat, "A keygroup's sample name has a negative length", "GetKZFromMachFive");
    sample = image.Slice(kg + kName, length).ToString();
    sample = sample.substr(0, sample.find('\0'));
    sample.erase(sample.find_last_not_of(' ') + 1);
  }
  kz.SampleFileName = sample.empty() ? std::string() : MachFiveSamplePath(baseFolder, sample);
  std::error_code ec;
  // The file is read before the lookup below swaps the path. Keys, velocities, root and tuning are
  // assigned later and replace whatever was copied here.
  if (!kz.SampleFileName.empty() && fs::is_regular_file(kz.SampleFileName, ec)) {
    SampleInfo info;
    if (GetWAVInfo(kz.SampleFileName, info)) CopyInfoToWAVFileInfo(info, w);
  }
  w.Name = StripExtension(fs::path(kz.SampleFileName).filename().string());
  // The row count, one past the last row, marks a sample that matches no entry. The loop is
  // skipped for an empty path, which could otherwise match an empty cell.
  w.SampleNum = static_cast<int32_t>(waveMap.rows());
  // A match replaces the path with the row's opposite column: 0 when the source is elsewhere, 3
  // when the source is column 0.
  const size_t other = sourceColumn == 0 ? 3 : 0;
  for (size_t r = 0; r < waveMap.rows() && !kz.SampleFileName.empty(); ++r) {
    if (LowerAscii(waveMap.Get(r, sourceColumn)) != LowerAscii(kz.SampleFileName)) continue;
    kz.SampleFileName = waveMap.Get(r, other);
    w.SampleNum = static_cast<int32_t>(r);
    break;
  }

  // Without a "perf" tag at this offset, fades and key switch keep their defaults. The switch is a
  // single key, so both ends get it.
  if (Tag(performance, perf, "perf")) {
    if (GetIntBE(performance, perf + 816) > 0) {
      kz.FadeLoKey = GetIntBE(performance, perf + 822);
      kz.FadeHiKey = GetIntBE(performance, perf + 824);
    }
    if (GetIntBE(performance, perf + 840) > 0) kz.KeySwitchNumLo = kz.KeySwitchNumHi = GetIntBE(performance, perf + 842);
  }

  // One octave offset for the whole image: with 1, key 60 becomes 48. The 64-bit sum and the clamp
  // keep extreme values from overflowing.
  const int64_t octave = I(image, 60);
  auto shifted = [&](int64_t key) {
    return static_cast<int32_t>(std::clamp<int64_t>(key - 12 * octave, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  w.LoKey = shifted(I(image, kg + 4));
  w.HiKey = shifted(I(image, kg + 8));
  w.LoVel = I(image, kg + 12);
  w.HiVel = I(image, kg + 16);
  // A low key under 4, negative ones included, is opened down to 0, and a low velocity of 1
  // likewise.
  if (w.LoKey < 4) w.LoKey = 0;
  if (w.LoVel == 1) w.LoVel = 0;
  w.RootKey = I(image, kg + 20);
  const int32_t cents = I(image, 68);
  w.CoarseTune = cents / 100;
  w.FineTune = cents % 100;
  // The distance from 1 is stored: 1 gives 0, while 0 and 2 give 1. Only a result of 1 sets the
  // amount.
  kz.KeyTrack = static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t{I(image, kg + 48)} - 1), 1000));
  if (kz.KeyTrack == 1) kz.KeyTrackAmt = 100;
  kz.ReleaseTrigger = GetIntBE(image, kg + 594) != 0;

  // Two slopes meet at gain 1, which gives 0: 0.5 gives -48 and 0 gives -96, but 2 gives only 4.
  const double v = F(image, kg + 72);
  kz.Volume = v >= 1 ? Trunc((v - 1) * 4) : Trunc((v - 1) * 96);
  kz.Pan = Trunc(F(image, kg + 88) * 127.0);
  kz.BendUp = kz.BendDown = static_cast<float>(I(image, 72));
  if (const float glide = F(image, 2684); glide != 0) {
    kz.GlideEnable = true;
    kz.GlideTime = glide;
  }
  kz.PitchEnv_Attack = F(image, kg + 180);
  kz.PitchEnv_Hold = F(image, kg + 216);
  kz.PitchEnv_Decay = F(image, kg + 188);
  kz.PitchEnv_Sustain = Trunc(F(image, kg + 192) * 127.0);
  kz.PitchEnv_Release = F(image, kg + 196);
  kz.AmpEnv_Attack = F(image, kg + 272);
  kz.AmpEnv_Hold = F(image, kg + 308);
  kz.AmpEnv_Decay = F(image, kg + 280);
  kz.AmpEnv_Sustain = Trunc(F(image, kg + 284) * 127.0);
  kz.AmpEnv_Release = F(image, kg + 288);

  // On unless type 0 or a cutoff of exactly 20000 turns it off. An unlisted type leaves FilterType
  // alone with the filter on.
  kz.FilterEnable = 1;
  switch (I(image, kg + 100)) {
    case 0: kz.FilterEnable = 0; kz.FilterType = 0; break;
    case 1: case 2: case 3: case 7: case 8: kz.FilterType = 0; break;
    case 4: kz.FilterType = 1; break;
    case 5: kz.FilterType = 3; break;
    case 6: kz.FilterType = 2; break;
    default: break;
  }
  kz.Cutoff = Trunc(F(image, kg + 104));
  if (kz.Cutoff == 20000) kz.FilterEnable = 0;
  kz.Rez = Trunc(F(image, kg + 108) * 127.0);
  kz.FilterEnv_Amt = Trunc(F(image, kg + 120) * 127.0);
  // Must follow both places that can clear FilterEnable, or the envelope would stay on without a
  // filter.
  kz.FilterEnv_Enable = kz.FilterEnv_Amt != 0 && kz.FilterEnable ? 1 : 0;
  kz.FilterEnv_Attack = F(image, kg + 364);
  kz.FilterEnv_Hold = F(image, kg + 400);
  kz.FilterEnv_Decay = F(image, kg + 372);
  kz.FilterEnv_Sustain = Trunc(F(image, kg + 376) * 127.0);
  kz.FilterEnv_Release = F(image, kg + 380);

  AddMachFiveModsToKZ(kz, image, kg);
  kz.FinalAdjust();
  return kz;
}

void AddMachFiveModsToKZ(CKontaktStruct& zone, const ByteBuffer& image, int64_t kg) {
  // Indexed by modulator kind: 0 means no LFO yet, otherwise its number 1 to 3. The order of the
  // slots decides who gets the LFOs: pitch, volume, pan, cutoff, then resonance.
  std::array<int32_t, 4> lfoOfKind{};
  int32_t lfoCount = 0;
  CMod route;
  if (SlotRoute(zone, image, kg, 64, lfoOfKind, lfoCount, route)) {
    // An amount of 1524 is 12 semitones, hence 1200. The conversion to a whole number comes before
    // the factor 100.
    route.Amt = ToInt32(route.Amt / 127.0) * 100;  // whole semitones, in cents
    AddSlotRoute(zone, route, moddest::kPitch, -4800, 9601);
  }
  const std::pair<int64_t, int32_t> slots[] = {
      {80, moddest::kVolume}, {92, moddest::kPan}, {124, moddest::kCutoff}, {132, moddest::kRez}};
  for (const auto& [slot, dest] : slots)
    if (SlotRoute(zone, image, kg, slot, lfoOfKind, lfoCount, route)) AddSlotRoute(zone, route, dest, -127, 255);
  const std::pair<int64_t, int32_t> velocity[] = {
      {200, moddest::kAuxEnvAttack}, {204, moddest::kAuxEnvDecay},  {208, moddest::kAuxEnvAmt},
      {292, moddest::kAmpEnvAttack}, {296, moddest::kAmpEnvDecay},  {300, moddest::kAmpEnvAmt},
      {384, moddest::kFiltEnvAttack}, {388, moddest::kFiltEnvDecay}, {392, moddest::kFiltEnvAmt}};
  for (const auto& [at, dest] : velocity) AddVelocityRoute(zone, Trunc(F(image, kg + at) * 127.0), dest);
  const std::pair<int64_t, int32_t> release[] = {
      {212, moddest::kAuxEnvRelease}, {304, moddest::kAmpEnvRelease}, {396, moddest::kFiltEnvRelease}};
  // Release has half the reach of the others: 1.0 gives 63 here but 127 above.
  for (const auto& [at, dest] : release) AddVelocityRoute(zone, Trunc(F(image, kg + at) * 63.999), dest);
}

bool ResolveMachFiveModSource(CKontaktStruct& zone, const ByteBuffer& image, CMod& route, int64_t kg,
                              std::array<int32_t, 4>& lfoOfKind, int32_t& lfoCount, int32_t code) {
  // Other sources keep the SrcType they were read with and use up no LFO.
  if (!IsMachFiveModSource(code)) return true;
  int32_t kind = 0;
  const int64_t record = GetMachFiveModOffset(code, kg, kind);
  // A kind met before shares its LFO, even when all three are taken. LFOs 1 to 3 are the source
  // types 7 to 9.
  if (lfoOfKind[kind] != 0) {
    route.SrcType = 6 + lfoOfKind[kind];
    return true;
  }
  if (lfoCount >= 3) {
    WriteLog("MachFive keygroup at " + std::to_string(kg) + ": a route from modulator " + std::to_string(code) +
             " would need a fourth LFO; it is left out");
    return false;
  }
  lfoOfKind[kind] = ++lfoCount;
  route.SrcType = 6 + lfoCount;
  ReadMachFiveLFO(zone, image, record, lfoCount);
  return true;
}

// n is 1 to 3; any value but 1 and 2 addresses the third LFO.
void ReadMachFiveLFO(CKontaktStruct& zone, const ByteBuffer& image, int64_t offset, int32_t n) {
  int32_t* type = n == 1 ? &zone.LFO1Type : n == 2 ? &zone.LFO2Type : &zone.LFO3Type;
  float* rate = n == 1 ? &zone.LFO1Rate : n == 2 ? &zone.LFO2Rate : &zone.LFO3Rate;
  float* delay = n == 1 ? &zone.LFO1Delay : n == 2 ? &zone.LFO2Delay : &zone.LFO3Delay;
  int32_t* retrigger = n == 1 ? &zone.LFO1Retrigger : n == 2 ? &zone.LFO2Retrigger : &zone.LFO3Retrigger;
  int32_t* sync = n == 1 ? &zone.LFO1Sync : n == 2 ? &zone.LFO2Sync : &zone.LFO3Sync;
  // Shapes 2 and 3 fall together on type 3; an unlisted shape leaves the type as it was.
  switch (I(image, offset + 4)) {
    case 0: *type = 0; break;
    case 1: *type = 1; break;
    case 2: case 3: *type = 3; break;
    case 4: *type = 4; break;
    case 5: *type = 8; break;
    case 6: *type = 6; break;
    default: break;
  }
  *rate = F(image, offset + 8);
  *delay = F(image, offset + 12);
  // Two switches in one code: from 2 upward it retriggers, and odd codes sync. Code 2 therefore
  // retriggers without sync; codes outside 0 to 3 change neither.
  switch (I(image, offset + 20)) {
    case 0: *retrigger = 0; *sync = 0; break;
    case 1: *retrigger = 0; *sync = 1; break;
    case 2: *retrigger = 1; *sync = 0; break;
    case 3: *retrigger = 1; *sync = 1; break;
    default: break;
  }
}

}  // namespace velunor
