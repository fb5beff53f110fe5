/*
 * Collects instrument zones into programs of one or two oscillators and writes them as a .pcg bank
 * with its .KMP key maps, .KSF samples and .ksc script. The sample list has to be filled before
 * AddSample, which finds each zone's sample by row and merges the zone into a matching oscillator
 * or opens a new program. ReturnObject then copies the gathered programs into the bank image,
 * turns their velocity zones into key maps, writes the files if asked and empties the programs.
 * The bank image, its counters and the script lines outlive that call, so several sets can fill
 * one bank.
 */
#include "formats/korg/triton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/status.h"
#include "foundation/templates.h"
#include "model/cutoffscales.h"
#include "model/lfoscales.h"
#include "model/timescales.h"
#include "roland/cxv_services.h"
#include "roland/fantom/card_store.h"
#include "samples/writer.h"

namespace velunor::roland {

namespace fs = std::filesystem;

namespace {

constexpr int32_t kTritonScale = 215;  // the time and LFO scales of the Triton (0..99)
// Byte offsets in a full-size program record at which AddProgramsToPcg lays the two oscillator
// records, 154 bytes apart.
constexpr int64_t kOsc1 = 230, kOsc2 = 384;
constexpr int64_t kEffectBlock = 180, kEffectSwitch = 205;
// The effect block every program gets when reverb is added: type, dry/wet, then a hall of 2.5 s with
// 30 ms pre-delay, damping 40, low and high EQ flat, output full.
constexpr std::array<uint8_t, 24> kEffectTemplate = {0, 10, 25, 30, 40, 0, 0, 99, 0, 0, 0, 0,
                                                     0, 0,  0,  0,  0,  0, 0, 0,  0, 0, 0, 0};

// The byte ranges of an oscillator record that may differ by the tolerance.
bool IsToleranceByte(int i) {
  // These are the envelope and filter bytes, the LFO bytes, the seven modulation amounts and the
  // level. A few bytes inside the ranges are not set by GetOscChunk and keep the template's value.
  return (i >= 65 && i <= 85) || (i >= 94 && i <= 101) || (i >= 127 && i <= 133) || i == 149;
}

// Rescales 0..127 to 0..99 with rounding: 64 gives 49.89 and is stored as 50. Input outside the
// range ends at 0 or 99.
uint8_t To99(double v127) { return static_cast<uint8_t>(std::clamp<long>(std::lround(v127 * 99.0 / 127.0), 0, 99)); }
uint8_t Time99(float seconds) {
  return static_cast<uint8_t>(std::clamp(SecondsToTimeValue(seconds, kTritonScale), 0, 99));
}

// Zone LFO types 1, 2, 3, 0, 5, 8, 4, 6, 7 as Triton waveforms; -1 keeps the template's value.
int32_t TritonWaveform(int32_t type) {
  // The numbers are not in sequence, so a new type needs its own case. An unlisted type returns
  // -1, which GetOscChunk takes as leaving byte 12 alone.
  switch (type) {
    case 1: return 0;
    case 2: return 3;
    case 3: return 5;
    case 0: return 6;
    case 5: return 7;
    case 8: return 9;
    case 4: return 10;
    case 6: return 15;
    case 7: return 16;
    default: return -1;
  }
}

// The remainder keeps the text at three digits for counters past 999, so 1007 becomes "007";
// fixed-width names rely on this.
std::string Digits3(int32_t n) {
  char b[8];
  std::snprintf(b, sizeof b, "%03d", static_cast<int>(n % 1000));
  return b;
}

// Cuts as well as pads: text longer than the width loses its end, so the result has exactly the
// width of its field.
std::string Fixed(std::string s, size_t width, char pad = ' ') {
  s.resize(width, pad);
  return s;
}

// Writes neither a terminator nor padding and does not grow the buffer, so the caller must have
// sized it to hold pos plus the text.
void PutText(ByteBuffer& b, int64_t pos, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) b[static_cast<size_t>(pos) + i] = static_cast<uint8_t>(text[i]);
}

// The cast to unsigned char matters because toupper is undefined for negative values, which plain
// char can give for non-ASCII letters.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Looks at the last two characters: true for a name that ends in "-L" or "-l", the mark of a left
// channel.
bool StartsLeft(const std::string& name) {
  return name.size() >= 2 && (name.compare(name.size() - 2, 2, "-L") == 0 || name.compare(name.size() - 2, 2, "-l") == 0);
}

// Turns "Piano-L" into "Piano-R" and keeps the letter's case. A name without the mark comes back
// unchanged, so a two-channel file finds its own row again when the right side is looked up.
std::string RightName(std::string name) {
  if (StartsLeft(name)) name[name.size() - 1] = name.back() == 'L' ? 'R' : 'r';
  return name;
}

// Writes bytes through the caller's target check; false when it declined.
bool CheckedWrite(Asker& asker, std::string& path, const std::string& ext, int32_t flags, const ByteBuffer& bytes,
                  std::vector<std::string>& written) {
  // Only the answer 6 lets the write go ahead. The path is a reference that WriteFiles reads again
  // afterwards to derive its folder names, so a changed path carries through to them.
  const int check = DefaultCheckTargetFile(asker, path, ext, flags);
  if (check != 6) {
    WriteLog("Triton output: " + path + " was not written (target check " + std::to_string(check) + ")");
    return false;
  }
  ReplaceFileAtomically(path, bytes);
  written.push_back(path);
  AddNewFileToExplorer(path);
  return true;
}

}  // namespace

// Returns how many cents the rate lies above (positive) or below (negative) the nearest table
// rate, and passes that rate out through entry if it is not null. With 44100 and a nearest entry
// of 48000 the result is -146, cut toward zero from -146.7. Rates of zero or less, or below the
// table's last entry, give 0 and come back unchanged in entry.
int32_t TritonRateTuneOffset(int32_t rate, int32_t* entry) {
  const auto& t = KorgRates();
  if (entry) *entry = rate;
  if (rate <= 0 || rate < t.back()) return 0;
  const int32_t best = NearestKorgRate(rate);
  if (entry) *entry = best;
  return best == rate ? 0 : static_cast<int32_t>(std::trunc(1200.0 * std::log2(static_cast<double>(rate) / best)));
}

// Splits the tuning into octaves, semitones and a rest of -50..50 cents. For 1470 cents: 1 octave
// leaves 270, then 2 semitones leave 70, which is over 50 and so becomes 3 semitones and -30.
// Negative parts are stored in two's complement.
void PutTritonTune(ByteBuffer& block, int64_t base, int32_t cents) {
  if (block.size() < static_cast<size_t>(base + 36)) block.resize(static_cast<size_t>(base + 36));
  const int32_t octaves = cents / 1200;  // truncated toward zero
  int32_t rest = cents - octaves * 1200;
  int32_t semis = rest / 100;
  rest -= semis * 100;
  // Moving to the next semitone can bring the count to 12: 1170 cents is stored as 0 octaves, 12
  // semitones and -30 cents, without a carry into the octave.
  if (rest > 50) semis += 1, rest -= 100;
  else if (rest < -50) semis -= 1, rest += 100;
  block[static_cast<size_t>(base + 32)] = static_cast<uint8_t>(octaves);
  block[static_cast<size_t>(base + 33)] = static_cast<uint8_t>(semis);
  PutIntBE(block, base + 34, rest);
}

// A sample of -1 marks a free key, which Place and BuildKeyMaps test for. The other defaults are
// the same on every key, so neighbouring free keys merge into one range.
CTriton::KeyMap::KeyMap() {
  sample.fill(-1);
  root.fill(60);
  cents.fill(0);
  level.fill(127);
}

// The option is scaled by ten: a tolerance of 2 lets the tolerance bytes of two oscillators differ
// by up to 20.
CTriton::CTriton(const TritonOptions& options, Asker& asker)
    : asker_(asker), options_(options), tolerance_(options.tolerance * 10) {
  TritonInit();
}

// Clears only what belongs to one set. The sample list, the bank image, the queued key maps and
// the counters stay, so the next set continues the same bank.
void CTriton::TritonInit() {
  programs_ = {};
  incomplete_ = false;
}

// Replaces the whole list. Oscillators and queued key maps refer to samples by row index, so
// replacing it while they are pending would make them point at other samples.
void CTriton::AddWaves(const WaveMap& waveMap) { samples_ = waveMap; }

void CTriton::AddWave(const std::string& srcFileName, const std::string& sampleName,
                      const std::string& destFileName) {
  // The first empty row is reused before the list grows, so the indices of the other rows do not
  // move.
  for (WaveRow& r : samples_)
    if (r[0].empty()) {
      r = {srcFileName, sampleName, destFileName, ""};
      return;
    }
  samples_.push_back({srcFileName, sampleName, destFileName, ""});
}

// -1 steps to the next program; any other negative number becomes 0.
void CTriton::SetProgramNumber(int32_t n) { programCounter_ = n == -1 ? programCounter_ + 1 : std::max(0, n); }

// Returns the first row that matches by source path, by the file name of its destination or by
// sample name, or -1. Row order decides, not the kind of match, so an early row with the same
// sample name wins over a later one with the exact path. For the right side both the file stem and
// the sample name are first switched to their right-hand form.
int32_t CTriton::SampleNumberOf(const CKontaktStruct& zone, bool right) const {
  std::string file = zone.SampleFileName, name = zone.wInfo.Name;
  if (right) file = (fs::path(file).parent_path() / (RightName(fs::path(file).stem().string()) +
                                                     fs::path(file).extension().string())).string(),
             name = RightName(name);
  const std::string base = fs::path(file).filename().string();
  for (size_t i = 0; i < samples_.size(); ++i) {
    const WaveRow& r = samples_[i];
    if (r[0].empty()) continue;
    if (r[0] == file || (!base.empty() && fs::path(r[2]).filename().string() == base) ||
        (!name.empty() && r[1] == name))
      return static_cast<int32_t>(i);
  }
  return -1;
}

// Starts from the template's oscillator and overwrites the fields that the zone determines, so the
// others keep the template's values. When no sample matches it returns false and the record is
// still the bare template.
bool CTriton::GetOscChunk(const CKontaktStruct& zone, ByteBuffer& record, bool right) {
  ByteBuffer prg;
  // A template too short to contain the oscillator is treated like an absent one, since the slice
  // below would reach past its end.
  if (GetTemplate(prg, "TPRG") < 0 || prg.size() < static_cast<size_t>(kTritonOscTemplateOffset + kTritonOscRecordSize)) {
    prg = ByteBuffer(static_cast<size_t>(kTritonProgramSize));
    WriteLog("Triton output: the template record TPRG is missing; oscillators start from zeros");
  }
  record = prg.Slice(kTritonOscTemplateOffset, kTritonOscRecordSize);
  const int32_t sample = SampleNumberOf(zone, right);
  if (sample < 0) return false;

  int32_t lo = std::clamp(zone.wInfo.LoVel, 0, 127), hi = std::clamp(zone.wInfo.HiVel, 0, 127);
  if (options_.velAverage) {
    // Velocity averaging: the range's ends meet on an 8-step grid, so that the layers of sources whose
    // splits differ by a step or two still fall into the two velocity zones of one oscillator.
    lo = lo <= 1 ? lo : std::clamp((lo + 4) / 8 * 8, 1, 127);
    // Rounding hi + 1 instead of hi keeps neighbouring layers adjacent: 0..61 and 62..127 become
    // 0..63 and 64..127. Place depends on this when it looks for a range that borders the first
    // one.
    hi = hi >= 127 ? 127 : std::clamp((hi + 1 + 4) / 8 * 8 - 1, lo, 127);
  }
  const int32_t word = GetWordBE(record, 0);
  // The low 14 bits take the sample row and the top two bits keep the template's setting.
  PutBE(record, 0, (word & 0xC000) | (sample & 0x3FFF), 2);
  record[10] = static_cast<uint8_t>(lo);
  record[11] = static_cast<uint8_t>(hi);
  const int32_t wave = TritonWaveform(zone.LFO1Type);
  if (wave >= 0) record[12] = static_cast<uint8_t>(wave);

  // Amplitude envelope, filter, LFOs, level.
  record[65] = Time99(zone.AmpEnv_Attack);
  record[66] = Time99(zone.AmpEnv_Decay);
  record[67] = To99(zone.AmpEnv_Sustain);
  record[68] = Time99(zone.AmpEnv_Release);
  record[69] = To99(zone.VelAmp);
  record[70] = static_cast<uint8_t>(std::clamp(HzToCutoffValue(zone.Cutoff, 99), 0, 99));
  record[71] = To99(zone.Rez);
  // Only the size of the amount is stored, its sign is dropped. A disabled envelope gets depth 0,
  // while its times are still written and still count in EqualOsc.
  record[72] = zone.FilterEnv_Enable ? To99(std::abs(zone.FilterEnv_Amt)) : 0;
  record[73] = Time99(zone.FilterEnv_Attack);
  record[74] = Time99(zone.FilterEnv_Decay);
  record[75] = To99(zone.FilterEnv_Sustain);
  record[76] = Time99(zone.FilterEnv_Release);
  record[94] = static_cast<uint8_t>(std::clamp(HzToLfoValue(zone.LFO1Rate, kTritonScale), 0, 99));
  record[95] = zone.LFO1Enable ? To99(std::abs(zone.LFO1Depth)) : 0;
  record[96] = Time99(zone.LFO1Delay);
  record[97] = static_cast<uint8_t>(std::clamp(HzToLfoValue(zone.LFO2Rate, kTritonScale), 0, 99));
  record[98] = zone.LFO2Enable ? To99(std::abs(zone.LFO2Depth)) : 0;
  // The seven modulation amounts: each routing's signed amount, the gaps closed so that the set ones come
  // first in their order.
  std::vector<int32_t> amounts;
  // Routings with amount 0 take no place, and those after the seventh set one are dropped. Amounts
  // 0, 20, 0, -5 give 20, -5 and five zeros, with -5 stored as 251.
  for (const CMod& m : zone.GetAllMods()) {
    const int32_t a = RolandModAmount(m);
    if (a != 0 && amounts.size() < 7) amounts.push_back(a);
  }
  for (int i = 0; i < 7; ++i)
    record[static_cast<size_t>(127 + i)] = static_cast<uint8_t>(i < static_cast<int>(amounts.size()) ? amounts[i] : 0);
  // Volume is in decibels and a boost counts as 0 dB: -6 gives a gain of 0.501 and a level of 50.
  const double gain = std::pow(10.0, std::min(zone.Volume, 0) / 20.0);
  record[149] = static_cast<uint8_t>(std::clamp<long>(std::lround(99 * gain), 0, 99));
  return true;
}

// Decides whether two zones can share an oscillator. With a tolerance of 0 the first differing
// byte refuses; otherwise only the tolerance bytes may differ, each by no more than tolerance_.
bool CTriton::EqualOsc(const ByteBuffer& a, const ByteBuffer& b) const {
  const size_t n = std::min(a.size(), b.size());
  if (a.size() != b.size()) return false;
  // Starts at 12 because the bytes before it hold the sample number and the velocity range, which
  // may differ between zones that share an oscillator.
  for (size_t i = 12; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const int diff = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    const bool tolByte = IsToleranceByte(static_cast<int>(i));
    if (tolerance_ > 0 && !tolByte) return false;
    if (tolerance_ > 0 && diff <= tolerance_) continue;
    WriteLog("Failed in CompareTriton Test, at " + std::to_string(i));
    WriteLog("Incoming Value: " + std::to_string(a[i]));
    WriteLog("Compare Value: " + std::to_string(b[i]));
    WriteLog("Tolerence Value is " + std::to_string(tolerance_));
    return false;
  }
  return true;
}

// Writes the sample, tuning and level to each key from lo to hi, replacing what was there, so
// Place checks first that the keys are free.
void CTriton::FillKeys(KeyMap& map, const CKontaktStruct& zone, int32_t sample, int32_t lo, int32_t hi) const {
  int32_t rate = zone.wInfo.SampleRate;
  const int32_t total = TritonRateTuneOffset(rate) + zone.wInfo.FineTune;
  // Whole semitones move the root key and the remainder stays as cents. A total of -146 gives -1
  // semitone, so root 60 becomes 61 and -46 cents remain, which together lower the pitch by 146
  // cents.
  const int32_t semis = static_cast<int32_t>(std::lround(total / 100.0));
  const int32_t root = std::clamp(zone.wInfo.RootKey - semis, 0, 127);
  const int32_t cents = std::clamp(total - semis * 100, -50, 50);
  const double gain = std::pow(10.0, std::min(zone.Volume, 0) / 20.0);
  const int32_t level = static_cast<int32_t>(std::clamp<long>(std::lround(127 * gain), 0, 127));
  for (int32_t k = lo; k <= hi; ++k) {
    map.sample[k] = sample;
    map.root[k] = root;
    map.cents[k] = cents;
    map.level[k] = level;
  }
}

// Tries to put the zone into one oscillator and returns false, with nothing changed, if it does
// not fit. An unused oscillator takes the zone at once and keeps this first record; later zones
// are compared with it, so small differences do not add up from zone to zone.
bool CTriton::Place(const ByteBuffer& record, const CKontaktStruct& zone, int32_t sample, int32_t oscIndex,
                    int32_t program) {
  // The upper key is held at or above the lower one, so a reversed range covers one key.
  const int32_t lo = std::clamp(zone.wInfo.LoKey, 0, 127), hi = std::clamp(zone.wInfo.HiKey, lo, 127);
  const int32_t vlo = record[10], vhi = record[11];
  auto keysFree = [&](const KeyMap& m) {
    for (int32_t k = lo; k <= hi; ++k)
      if (m.sample[k] >= 0) return false;
    return true;
  };
  Oscillator& osc = programs_[program].osc[oscIndex];
  if (!osc.used) {
    osc.used = true;
    osc.record = record;
    osc.zones[0].loVel = vlo;
    osc.zones[0].hiVel = vhi;
    FillKeys(osc.zones[0], zone, sample, lo, hi);
    return true;
  }
  if (!EqualOsc(record, osc.record)) return false;
  // Zones of equal velocity range share a key map as long as their keys do not overlap, which is
  // how a multisample gathers in one oscillator.
  for (KeyMap& m : osc.zones)
    if (m.used() && m.loVel == vlo && m.hiVel == vhi && keysFree(m)) {
      FillKeys(m, zone, sample, lo, hi);
      return true;
    }
  // A free second velocity zone takes a range next to the first one's (the split between them).
  KeyMap& first = osc.zones[0];
  KeyMap& second = osc.zones[1];
  // The new range may lie above or below the first: with 0..63 in place, 64..127 fits because 64
  // is 63 + 1. A gap or an overlap is refused.
  if (!second.used() && (vlo == first.hiVel + 1 || vhi + 1 == first.loVel)) {
    second.loVel = vlo;
    second.hiVel = vhi;
    FillKeys(second, zone, sample, lo, hi);
    return true;
  }
  return false;
}

// Picks the placement for one zone: as a stereo pair in one program, or one side at a time. A zone
// whose sample is not in the list is logged and left out without marking the set incomplete.
void CTriton::AddSample(CKontaktStruct& zone) {
  const bool stereo = zone.wInfo.Channels == 2 || StartsLeft(zone.wInfo.Name) ||
                      StartsLeft(fs::path(zone.SampleFileName).stem().string());
  ByteBuffer left, right;
  if (!GetOscChunk(zone, left)) {
    WriteLog("Triton output: no sample file for the zone of " + zone.SampleFileName);
    return;
  }
  // If the right side has no sample, the zone goes on as mono with the left one.
  const bool withRight = stereo && GetOscChunk(zone, right, true);
  const int32_t sampleL = SampleNumberOf(zone, false), sampleR = withRight ? SampleNumberOf(zone, true) : -1;

  if (options_.leBanks || !withRight) {
    // One oscillator per zone (and a right side on its own on the LE, which has one per program).
    auto placeOne = [&](const ByteBuffer& rec, int32_t sample) {
      // Programs already in use are tried before a new one is opened, which keeps the set small.
      for (int32_t p = 0; p < kTritonProgramSlots; ++p)
        if (programs_[p].osc[0].used && Place(rec, zone, sample, 0, p)) return true;
      for (int32_t p = 0; p < kTritonProgramSlots; ++p)
        if (!programs_[p].used()) return Place(rec, zone, sample, 0, p);
      return false;
    };
    bool ok = placeOne(left, sampleL);
    // On the LE the right side lands in a different program, because the left has just taken the
    // same keys at the same velocity. If only the right fails, the left stays placed and the set
    // is marked incomplete.
    if (ok && withRight) ok = placeOne(right, sampleR);
    if (!ok) {
      incomplete_ = true;
      WriteLog("Triton output: no oscillator left for " + zone.wInfo.Name);
    }
    return;
  }
  // Stereo on the Triton: the left side in oscillator 1 and the right in oscillator 2 of one program.
  for (int32_t p = 0; p < kTritonProgramSlots; ++p) {
    Program& prog = programs_[p];
    // Both oscillators must already be in use; otherwise the right side would take the empty
    // second oscillator of a mono program, whose other zones have no right side.
    if (!prog.osc[0].used || !prog.osc[1].used) continue;
    // The left side may already have filled its keys when the right is refused, so the program is
    // restored as a whole before the next one is tried.
    const Program saved = prog;
    if (Place(left, zone, sampleL, 0, p) && Place(right, zone, sampleR, 1, p)) return;
    prog = saved;
  }
  // In an empty program both oscillators are free, so neither placement can fail and the results
  // need no check.
  for (int32_t p = 0; p < kTritonProgramSlots; ++p)
    if (!programs_[p].used()) {
      Place(left, zone, sampleL, 0, p);
      Place(right, zone, sampleR, 1, p);
      return;
    }
  incomplete_ = true;
  WriteLog("Triton output: no program left for " + zone.wInfo.Name);
}

// Program records lie back to back after the header, and the model's record size sets the step.
int64_t CTriton::ProgramOffset(int32_t n) const {
  return kTritonPcgHeaderSize + static_cast<int64_t>(n) * (options_.leBanks ? kTritonLEProgramSize : kTritonProgramSize);
}

// Builds a complete bank image with 128 initial programs, so slots that no set fills still hold
// valid names. The script lines and the .KSF numbering start again with it, but programCounter_
// does not: AddProgramsToPcg resets that itself.
void CTriton::StartPcg() {
  const int32_t progSize = options_.leBanks ? kTritonLEProgramSize : kTritonProgramSize;
  pcg_ = ByteBuffer(static_cast<size_t>(kTritonPcgHeaderSize + 128 * progSize));
  PutText(pcg_, 0, "KORG");
  pcg_[4] = 0x50, pcg_[5] = 0, pcg_[6] = 0, pcg_[7] = 1;
  PutText(pcg_, 16, "PCG1");
  PutText(pcg_, 24, "DIV1");
  PutBE(pcg_, 28, 44);
  static constexpr std::array<uint8_t, 44> kDiv = {0, 0, 0, 0, 0,    16,   0,    14,   0, 14, 0,
                                                   0, 0, 0, 0, 13,   0,    13,   0,    0, 0,  0,
                                                   0, 9, 0, 9, 0,    0,    0,    0,    0, 9,  0,
                                                   9, 0, 0, 0, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(kDiv.begin(), kDiv.end(), pcg_.begin() + 32);
  PutText(pcg_, 76, "PRG1");
  // Each chunk size counts everything after its own size field: this one covers the 8-byte PBK1
  // header, its 12 bytes of fields and the records.
  PutBE(pcg_, 80, 8 + 12 + 128 * progSize);
  PutText(pcg_, 84, "PBK1");
  PutBE(pcg_, 88, 12 + 128 * progSize);
  PutBE(pcg_, 92, 128);
  PutBE(pcg_, 96, progSize);
  PutBE(pcg_, 100, options_.progBankLetter);
  // The outer size counts from byte 24: 52 for DIV1 with its header, 8 for the PRG1 header, 8 for
  // the PBK1 header, 12 for its fields, then the records.
  PutBE(pcg_, 20, 52 + 8 + 8 + 12 + 128 * progSize);
  ByteBuffer prg, p64;
  if (GetTemplate(prg, "TPRG") < 0) prg = ByteBuffer(static_cast<size_t>(kTritonProgramSize));
  if (options_.leBanks && GetTemplate(p64, "TP64") < 0) p64 = ByteBuffer(static_cast<size_t>(kTritonLEProgramSize));
  for (int32_t n = 0; n < 128; ++n) {
    // On the LE the first 64 slots start from their own template and the rest from the common one,
    // cut or zero-filled to the LE size.
    ByteBuffer rec = (options_.leBanks && n < 64) ? p64 : prg;
    rec.resize(static_cast<size_t>(progSize));
    // The 13 letters and 3 digits fill the 16-byte name exactly, so nothing of the template's name
    // remains.
    PutText(rec, 0, "InitlProgramE" + Digits3(n));
    std::copy(rec.begin(), rec.end(), pcg_.begin() + ProgramOffset(n));
  }
  hasCombis_ = false;
  scriptLines_.clear();
  ksfCounter_ = 0;
}

void CTriton::AddProgramsToPcg(const std::string& masterName) {
  int32_t used = 0;
  for (const Program& p : programs_) used += p.used() ? 1 : 0;
  if (pcg_.empty()) StartPcg();
  // A set that does not fit moves as a whole to a new bank. From program 120, 8 programs still
  // fit, while 9 start the next bank at 0. The image held until then is replaced.
  if (programCounter_ + used > 128) {
    WriteLog("Over 128 Instruments for Triton");
    ++pcgNumber_;
    StartPcg();
    programCounter_ = 0;
  }
  const int32_t progSize = options_.leBanks ? kTritonLEProgramSize : kTritonProgramSize;
  ByteBuffer prg;
  if (GetTemplate(prg, "TPRG") < 0) prg = ByteBuffer(static_cast<size_t>(kTritonProgramSize));
  int32_t index = 0;
  for (const Program& p : programs_) {
    if (!p.used()) continue;
    ByteBuffer rec = prg;
    // The record is put together at the full size because the effect and oscillator offsets refer
    // to that layout; it is cut to the LE size only at the end.
    rec.resize(static_cast<size_t>(kTritonProgramSize));
    // With several programs the name is cut to 13 characters to leave room for the three-digit
    // index within the 16-byte field.
    std::string name = used > 1 ? masterName.substr(0, 13) + Digits3(index) : masterName;
    PutText(rec, 0, Fixed(name, 16));
    if (options_.addReverb) {
      std::array<uint8_t, 24> fx = kEffectTemplate;
      fx[0] = static_cast<uint8_t>(options_.effect);
      fx[1] = static_cast<uint8_t>(std::clamp(options_.effectDryWet, 0, 255));
      std::copy(fx.begin(), fx.end(), rec.begin() + kEffectBlock);
      rec[kEffectSwitch] = 1;
    }
    std::copy(p.osc[0].record.begin(), p.osc[0].record.end(), rec.begin() + kOsc1);
    if (!options_.leBanks && p.osc[1].used) std::copy(p.osc[1].record.begin(), p.osc[1].record.end(), rec.begin() + kOsc2);
    rec.resize(static_cast<size_t>(progSize));
    std::copy(rec.begin(), rec.end(), pcg_.begin() + ProgramOffset(programCounter_ + index));
    ++index;
  }
  programCounter_ += used;
  // Added at most once per bank image; StartPcg clears the flag. The chunk goes at the end, so the
  // program offsets stay as they are.
  if (used > 1 && !hasCombis_) {
    // A set of several programs brings the combination bank.
    const int32_t combSize = options_.leBanks ? kTritonLECombiSize : kTritonCombiSize;
    const int64_t at = static_cast<int64_t>(pcg_.size());
    pcg_.resize(static_cast<size_t>(at + 8 + 8 + 12 + 128 * combSize));
    PutText(pcg_, at, "CMB1");
    PutBE(pcg_, at + 4, 8 + 12 + 128 * combSize);
    PutText(pcg_, at + 8, "CBK1");
    PutBE(pcg_, at + 12, 12 + 128 * combSize);
    PutBE(pcg_, at + 16, 128);
    PutBE(pcg_, at + 20, combSize);
    PutBE(pcg_, at + 24, options_.combiBankLetter);
    ByteBuffer cmb;
    if (GetTemplate(cmb, "TCMB") < 0) cmb = ByteBuffer(static_cast<size_t>(kTritonCombiSize));
    cmb.resize(static_cast<size_t>(combSize));
    for (int32_t n = 0; n < 128; ++n) {
      PutText(cmb, 0, "InitialCombEA" + Digits3(n));
      std::copy(cmb.begin(), cmb.end(), pcg_.begin() + at + 28 + static_cast<int64_t>(n) * combSize);
    }
    // Byte 13 of the DIV1 body, which StartPcg leaves at 0, changes once the combination bank is
    // present.
    pcg_[45] = 16;
    // The outer size written by StartPcg does not include the new chunk, so it is taken again from
    // the image length, less the 24 bytes before the counted part.
    PutBE(pcg_, 20, static_cast<int64_t>(pcg_.size()) - 24);
    hasCombis_ = true;
  }
}

// After the first bank the name is cut to five characters to make room for the number: STRINGS in
// bank 1 becomes STRIN001. Trailing underscores are removed, and a name with nothing left becomes
// TRITON.
std::string CTriton::PcgName(const std::string& masterName) const {
  std::string name = MakeDosFileName(masterName);
  if (pcgNumber_ > 0) name = name.substr(0, 5) + Digits3(pcgNumber_);
  name = Fixed(name, 8, '_');
  while (!name.empty() && name.back() == '_') name.pop_back();
  if (name.empty()) name = "TRITON";
  return name;
}

std::string CTriton::KsfName(int32_t keyMap, int32_t sampleRow, int32_t number) const {
  // Key map 2 and sample 5 give MS002005.KSF. Without the conventions the name is the row's
  // destination file name, or its source file name if the destination is empty.
  if (options_.namingConventions) return "MS" + Digits3(keyMap) + Digits3(number) + ".KSF";
  return Upper(fs::path(samples_[static_cast<size_t>(sampleRow)][2].empty() ? samples_[static_cast<size_t>(sampleRow)][0]
                                                                            : samples_[static_cast<size_t>(sampleRow)][2])
                   .filename()
                   .string());
}

// Queues one .KMP image for each velocity zone in use. The number runs on across sets, so later
// key maps do not repeat earlier numbers.
void CTriton::BuildKeyMaps(const std::string& masterName) {
  for (const Program& p : programs_)
    for (const Oscillator& osc : p.osc) {
      if (!osc.used) continue;
      for (const KeyMap& m : osc.zones) {
        if (!m.used()) continue;
        const int32_t number = keyMapCounter_++;
        BuiltKeyMap km;
        const std::string stem = MakeDosFileName(masterName);
        km.name = Upper(options_.namingConventions ? stem.substr(0, 5) + Digits3(number) : stem.substr(0, 8));
        // Key ranges over the whole keyboard: runs of equal sample and values.
        struct Range { int32_t top, sample, root, cents, level; };
        std::vector<Range> ranges;
        // A range stores only its top key and begins after the one before it, so free keys need
        // ranges too. A sample on keys 36..60 alone gives three ranges with tops 35, 60 and 127.
        for (int32_t k = 0; k < 128; ++k) {
          if (!ranges.empty()) {
            Range& r = ranges.back();
            if (r.sample == m.sample[k] && r.root == m.root[k] && r.cents == m.cents[k] && r.level == m.level[k]) {
              r.top = k;
              continue;
            }
          }
          ranges.push_back({k, m.sample[k], m.root[k], m.cents[k], m.level[k]});
        }
        const int64_t n = static_cast<int64_t>(ranges.size());
        ByteBuffer& b = km.image;
        // The parts are MSP1, MNO1, the RLP1 header with 18 bytes per range, and the RLP2 header
        // with 4 bytes per range; three ranges make 120 bytes. The RLP2 entries stay zero.
        b = ByteBuffer(static_cast<size_t>(26 + 12 + 8 + 18 * n + 8 + 4 * n));
        PutText(b, 0, "MSP1");
        PutBE(b, 4, 18);
        PutText(b, 8, Fixed(masterName.substr(0, 16), 16));
        PutBE(b, 24, n, 2);
        PutText(b, 26, "MNO1");
        PutBE(b, 30, 4);
        PutBE(b, 34, 1);
        PutText(b, 38, "RLP1");
        PutBE(b, 42, 18 * n);
        int64_t at = 46;
        int32_t sampleNo = 0;
        for (const Range& r : ranges) {
          b[at] = static_cast<uint8_t>(r.root);
          b[at + 1] = static_cast<uint8_t>(r.top);
          b[at + 2] = static_cast<uint8_t>(static_cast<int8_t>(r.cents));
          b[at + 3] = static_cast<uint8_t>(r.level);
          if (r.sample < 0) {
            PutText(b, at + 6, "SKIPPEDSAMPL");
          } else {
            // Rows are queued in range order, without the skipped ranges; WriteFiles pairs them
            // with the names in the image by that order.
            km.samples.push_back(r.sample);
            PutText(b, at + 6, Fixed(KsfName(number, r.sample, sampleNo++), 12));
          }
          at += 18;
        }
        PutText(b, at, "RLP2");
        PutBE(b, at + 4, 4 * n);
        keyMaps_.push_back(std::move(km));
      }
    }
}

// Finishes one set. With writeFlag 0 the programs and key maps are only gathered for a later
// writing call; -1 also tells the user about an incomplete set. Returns 2, or 1 if the .pcg file
// was declined.
int32_t CTriton::ReturnObject(const std::string& folder, const std::string& masterName, int32_t writeFlag) {
  std::string status = StatusText();
  if (const size_t nl = status.find('\n'); nl != std::string::npos) status.resize(nl);
  SetStatusText(asker_, status + "\nAssembling \"" + masterName + "\"...");
  // Comes before the key maps and the writing because it may start a new bank, which empties the
  // script lines. Both steps read programs_, so TritonInit has to come last.
  AddProgramsToPcg(masterName);
  BuildKeyMaps(masterName);
  int32_t result = 2;
  if (writeFlag != 0) result = WriteFiles(folder, masterName);
  if (incomplete_ && writeFlag == -1)
    asker_.Vexa("This particular Triton Program Set (including \"" + masterName +
                    "\") was created as incomplete, due to the overcomplexity of the source Instrument. You "
                    "might consider trying again, with the Parameter Tolerance set to a higher level.",
                0);
  TritonInit();
  return result;
}

int32_t CTriton::WriteFiles(const std::string& folder, const std::string& masterName) {
  if (pcg_.empty()) StartPcg();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string pcgName = PcgName(masterName);
  std::string pcgPath = (fs::path(folder) / (pcgName + ".pcg")).string();
  // A declined bank file ends the call here, with the key maps still queued.
  if (!CheckedWrite(asker_, pcgPath, ".pcg", 1152, pcg_, written_)) return 1;
  const fs::path kmpFolder = fs::path(pcgPath).parent_path() / fs::path(pcgPath).stem();
  fs::create_directories(kmpFolder, ec);

  // The key maps of this set; the script lists every key map of the bank.
  std::map<int32_t, std::pair<std::string, int32_t>> firstUse;  // sample row -> (.KSF name, sample number)
  int32_t copies = 0;
  for (const BuiltKeyMap& km : keyMaps_) {
    std::string kmpPath = (kmpFolder / (km.name + ".KMP")).string();
    // A declined key map is left out of the script, and its samples are not written either.
    if (!CheckedWrite(asker_, kmpPath, ".KMP", 640, km.image, written_)) continue;
    scriptLines_.push_back(fs::path(kmpPath).filename().string());
    const fs::path ksfFolder = fs::path(kmpPath).parent_path() / fs::path(kmpPath).stem();
    fs::create_directories(ksfFolder, ec);
    // The .KSF names stand in the key map's ranges, in order.
    size_t r = 0;
    // The offset moves on with each range, but r only with ranges that have a sample, so the loop
    // ends after the last real one.
    for (int64_t at = 46; r < km.samples.size(); at += 18) {
      const std::string rangeName = km.image.Slice(at + 6, 12).ToString();
      if (rangeName == "SKIPPEDSAMPL") continue;
      // Advanced before the file is loaded, so an unreadable sample does not shift the pairing of
      // the ones after it.
      const int32_t row = km.samples[r++];
      std::string name = rangeName;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      const fs::path target = ksfFolder / name;
      ByteBuffer src;
      const std::string srcPath = samples_[static_cast<size_t>(row)][0];
      // The copy branch takes the first 72 bytes of the file, so anything shorter is skipped.
      if (LoadFile(asker_, srcPath, src) != 0 || src.size() < 72) {
        WriteLog("Triton output: the sample file " + srcPath + " could not be read");
        continue;
      }
      const int32_t number = ++ksfCounter_;
      ByteBuffer out;
      if (auto it = firstUse.find(row); it != firstUse.end()) {
        // A later use: a short file pointing at the first.
        out = src.Slice(0, 72);
        PutText(out, 8, Fixed("Copy Num " + std::to_string(++copies), 16));
        PutBE(out, 48, number);
        // Inserts a 20-byte chunk at byte 52 that names the first file. The source's bytes 52..71
        // move behind it to 72..91, and the sample data after them is left out.
        PutText(out, 52, "SMF1");
        PutBE(out, 56, 12);
        PutText(out, 60, Fixed(it->second.first, 12));
        out.resize(92);
        std::copy(src.begin() + 52, src.begin() + 72, out.begin() + 72);
      } else {
        out = src;
        PutBE(out, 48, number);
        firstUse[row] = {name, number};
      }
      ReplaceFileAtomically(target, out);
      written_.push_back(target.string());
    }
  }
  // Emptied so that the next set does not write these again; scriptLines_ stays, so the rewritten
  // script also lists the bank's earlier key maps.
  keyMaps_.clear();
  std::string script = "#KORG Script Version 1.0\r\n";
  for (const std::string& line : scriptLines_) script += line + "\r\n";
  std::string kscPath = (fs::path(pcgPath).parent_path() / (fs::path(pcgPath).stem().string() + ".ksc")).string();
  ReplaceFileAtomically(kscPath, ByteBuffer::FromString(script));
  written_.push_back(kscPath);
  AddNewFileToExplorer(kscPath);
  // The source files are deleted only after the last set, since later sets may still load them.
  // Errors go to ec and are ignored.
  if (!FurtherSetFollows) {
    for (const WaveRow& r : samples_)
      if (!r[0].empty()) fs::remove(r[0], ec);
  }
  return 2;
}

}  // namespace velunor::roland
