#include "formats/akai/akp_import.h"

#include <cmath>

#include "formats/akai/akai_names.h"
#include "formats/akai/akai_templates.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "model/timescales.h"

namespace velunor::akai {

namespace {

constexpr ScaleType kScaleAkp = ft::kAkaiS5000Program, kScaleS3000Program = ft::kAkaiS1000Image;
constexpr int kBlock = 192;
constexpr int kMaxS3000Keygroups = 99;

struct In {
  const ByteBuffer& a;
  int32_t U(int64_t at) const { return a[at]; }
  int32_t S(int64_t at) const { return ToSignedByte(a[at]); }
};

void Put(ByteBuffer& b, int64_t at, int64_t v) { b[at] = static_cast<uint8_t>(ToUnsigned(v) & 0xFF); }
// Undoes x * 100 / 99 (truncated): x * 99 / 100 rounded up.
int32_t UnPct(int32_t v) { return (v * 99 + 99) / 100; }
// Undoes 2 * s(x).
int32_t Half(int32_t v) { return v / 2; }
int32_t Tuning(int32_t semis, int32_t cents) { return static_cast<int32_t>((semis * 100 + cents) * 2.56); }
// The S3000 time value nearest in seconds to an .akp one. (A plain conversion takes the value at or below,
// so a time exported and read back would drift down by a step each way.)
int32_t Time(int32_t v) {
  const float seconds = TimeValueToSeconds(v, kScaleAkp);
  int32_t best = 0;
  float bestGap = -1;
  for (int32_t w = 0; w <= 99; ++w) {
    const float gap = std::fabs(TimeValueToSeconds(w, kScaleS3000Program) - seconds);
    if (bestGap < 0 || gap < bestGap) {
      best = w;
      bestGap = gap;
    }
  }
  return best;
}

// .akp source code to S3000; -1 keeps the record's byte (the auxiliary envelope has no S3000 source).
int32_t SourceCode(int32_t code) {
  if (code <= 10) return code;
  if (code >= 12 && code <= 14) return code - 1;
  return -1;
}

int32_t WaveCode(int32_t code) {
  switch (code) {
    case 1: return 0;
    case 5: return 1;
    case 2: return 2;
    case 8: return 3;
    default: return -1;
  }
}

void PutIfValid(ByteBuffer& b, int64_t at, int32_t v) {
  if (v >= 0) Put(b, at, v);
}

void FillHeader(ByteBuffer& p, const In& in, const AkpLayout& l) {
  const int64_t prg = l.prgData, out = l.out, tune = l.tune, lfo1 = l.lfo1, lfo2 = l.lfo2, mods = l.mods;
  Put(p, 15, in.U(prg + 1));
  Put(p, 42, static_cast<int64_t>(l.keygroups.size()));
  Put(p, 25, UnPct(in.U(out + 1)));
  const int outTo[] = {92, 93, 89, 90, 91};
  for (int i = 0; i < 5; ++i) Put(p, outTo[i], Half(in.S(out + 2 + i)));
  Put(p, 26, Half(in.S(out + 7)));
  PutIntLE(p, 65, Tuning(in.S(tune + 1), in.S(tune + 2)));
  for (int i = 0; i < 12; ++i) p[44 + i] = static_cast<uint8_t>(in.U(tune + 3 + i));
  Put(p, 39, in.U(tune + 15));
  Put(p, 73, in.U(tune + 16));
  Put(p, 74, in.U(tune + 17));
  Put(p, 40, in.U(tune + 18));
  if (l.tuneVersion == 2) {
    Put(p, 112, in.U(tune + 19));
    Put(p, 111, in.U(tune + 20));
    Put(p, 110, in.U(tune + 21) * 99 / 100);
    Put(p, 72, in.U(tune + 22));
  }
  PutIfValid(p, 97, WaveCode(in.U(lfo1 + 1)));
  Put(p, 33, UnPct(in.U(lfo1 + 2)));
  Put(p, 35, UnPct(in.U(lfo1 + 3)));
  Put(p, 34, UnPct(in.U(lfo1 + 4)));
  Put(p, 59, in.U(lfo1 + 6));
  Put(p, 36, UnPct(in.U(lfo1 + 7)));
  Put(p, 37, UnPct(in.U(lfo1 + 8)));
  Put(p, 94, Half(in.S(lfo1 + 9)));
  Put(p, 96, Half(in.S(lfo1 + 10)));
  Put(p, 95, Half(in.S(lfo1 + 11)));
  PutIfValid(p, 98, WaveCode(in.U(lfo2 + 1)));
  Put(p, 29, UnPct(in.U(lfo2 + 2)));
  Put(p, 31, UnPct(in.U(lfo2 + 3)));
  Put(p, 30, UnPct(in.U(lfo2 + 4)));
  Put(p, 102, in.U(lfo2 + 6));
  for (int i = 0; i < 3; ++i) Put(p, 103 + i, Half(in.S(lfo2 + 9 + i)));
  // S3000 program byte <- "mods" byte.
  static constexpr std::pair<int, int> kSources[] = {{79, 5},  {80, 7},  {76, 9},  {77, 11}, {78, 13},
                                                     {81, 15}, {83, 17}, {82, 19}, {87, 29}, {88, 31},
                                                     {84, 33}, {85, 35}, {86, 37}};
  for (auto [to, from] : kSources) PutIfValid(p, to, SourceCode(in.U(mods + from)));
}

void FillKeygroup(ByteBuffer& p, int64_t k, const In& in, const AkpKeygroupLayout& g) {
  const int64_t kloc = g.kloc, amp = g.env[0], fenv = g.env[1], filt = g.filt;
  Put(p, k + 3, in.U(kloc + 4));
  Put(p, k + 4, in.U(kloc + 5));
  PutIntLE(p, k + 5, Tuning(in.S(kloc + 6), in.S(kloc + 7)));
  Put(p, k + 150, in.S(kloc + 10));
  Put(p, k + 154, in.S(kloc + 11));
  Put(p, k + 155, in.S(kloc + 12));
  Put(p, k + 30, in.U(kloc + 13));
  Put(p, k + 160, in.U(kloc + 14) - 1);
  const int64_t envTo[2] = {12, 20}, envFrom[2] = {amp, fenv};
  for (int e = 0; e < 2; ++e) {
    const int64_t b = k + envTo[e], f = envFrom[e];
    Put(p, b, Time(in.U(f + 1)));
    Put(p, b + 1, Time(in.U(f + 3)));
    Put(p, b + 3, Time(in.U(f + 4)));
    Put(p, b + 2, UnPct(in.U(f + 7)));
    Put(p, b + 4, Half(-in.S(f + 10)));
    Put(p, b + 7, in.S(f + 12));
    Put(p, b + 5, Half(-in.S(f + 14)));
  }
  Put(p, k + 11, Half(in.S(fenv + 9)));
  Put(p, k + 7, UnPct(in.U(filt + 2)));
  Put(p, k + 149, (in.U(filt + 3) * 5 + 3) / 4);
  Put(p, k + 8, in.S(filt + 4));
  for (int i = 0; i < 3; ++i) Put(p, k + 151 + i, in.S(filt + 5 + i));

  for (int m = 0; m < 4; ++m) {
    const int64_t d = g.zone[m], z = k + 34 + 24 * m;
    const std::string name = GetAkpZoneName(in.a, d);
    PutAkaiName(p, z, name.empty() ? std::string() : MakeAkaiName(name));
    if (name.empty()) continue;
    Put(p, z + 12, in.U(d + kZoneLowVel));
    Put(p, z + 13, in.U(d + kZoneHighVel));
    PutIntLE(p, z + 14, Tuning(in.S(d + kZoneSemi), in.S(d + kZoneFine)));
    Put(p, z + 17, in.S(d + kZoneCutoff));
    Put(p, z + 18, in.S(d + kZonePan));
    static constexpr int32_t kV1[] = {3, 4, 1, 2, 0};
    static constexpr int32_t kV2[] = {3, 4, 1, 2, 1, 4, 0};
    const int32_t version = in.U(d + kZoneVersion), mode = in.U(d + kZonePlayback);
    if (version == 1 && mode < 5) Put(p, z + 19, kV1[mode]);
    if (version > 1 && mode < 7) Put(p, z + 19, kV2[mode]);
    Put(p, z + 16, in.S(d + kZoneLevel));
    Put(p, k + 136 + m, in.U(d + kZoneExtra));
    Put(p, k + 132 + m, in.U(d + kZoneKeyTrack) != 0 ? 0 : 1);
    Put(p, k + 140 + 2 * m, in.U(d + kZoneVelStart));
    Put(p, k + 141 + 2 * m, in.U(d + kZoneVelStart + 1));
  }
}

}  // namespace

ByteBuffer BuildS3000ProgramFromAkp(const ByteBuffer& akp, const AkpLayout& layout) {
  const int64_t count = static_cast<int64_t>(layout.keygroups.size());
  if (count > kMaxS3000Keygroups)
    ThrowFormat("the program file has " + std::to_string(count) + " keygroups; an S3000 program holds at most 99",
                "BuildS3000ProgramFromAkp");
  const In in{akp};
  ByteBuffer program = ReadAkaiTemplate("AS3P", kBlock);
  const ByteBuffer keygroup = ReadAkaiTemplate("AS3K", kBlock);
  FillHeader(program, in, layout);
  for (int64_t m = 0; m < count; ++m) {
    const int64_t k = static_cast<int64_t>(program.size());
    program.append(keygroup);
    FillKeygroup(program, k, in, layout.keygroups[static_cast<size_t>(m)]);
  }
  return program;
}

}  // namespace velunor::akai
