/*
 * Builds, checks and reads S5000/S6000 program files, which are RIFF files of type APRG, and
 * answers questions about keygroups both in these and in the older block formats. Building starts
 * from default bytes for a head and one keygroup. Reading follows the chunks in file order and
 * yields offsets into the buffer, so a layout holds only while the chunks stay where they are.
 * Offset 0 means \"not found\", which is free for this use because the RIFF head lies there. The
 * overlap and modulation routines take tag offsets for chunk files and tell the formats apart by
 * the \"kgrp\" tag or the block size.
 */
#include "formats/akai/akp.h"

#include <algorithm>
#include <cmath>

#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/textfields.h"

namespace velunor::akai {

namespace {

constexpr int8_t kLeftPan = -50, kRightPan = 50;

// Writes a chunk head: the four letters without the string's closing zero, then the size with its
// lowest byte first, so 300 becomes 44, 1, 0, 0.
template <size_t N>
constexpr void PutTag(std::array<uint8_t, N>& a, size_t at, const char (&tag)[5], uint32_t size) {
  for (size_t i = 0; i < 4; ++i) a[at + i] = static_cast<uint8_t>(tag[i]);
  for (size_t i = 0; i < 4; ++i) a[at + 4 + i] = static_cast<uint8_t>(size >> (8 * i));
}

template <size_t N, size_t M>
constexpr void PutData(std::array<uint8_t, N>& a, size_t at, const std::array<uint8_t, M>& data) {
  for (size_t i = 0; i < M; ++i) a[at + i] = data[i];
}

constexpr std::array<uint8_t, kAkpHeadSize> BuildHead() {
  std::array<uint8_t, kAkpHeadSize> a{};
  // The RIFF size leaves out its own eight bytes and counts the head plus a single keygroup. A
  // file with more keygroups needs this field set again.
  PutTag(a, 0, "RIFF", kAkpHeadSize + kAkpKeygroupSize - 8);
  for (size_t i = 0; i < 4; ++i) a[8 + i] = static_cast<uint8_t>("APRG"[i]);
  PutTag(a, kAkpPrgAt, "prg ", kAkpPrgSize);
  // The third data byte is the keygroup count that ReadAkpLayout checks; its 1 agrees with the
  // RIFF size above.
  PutData(a, kAkpPrgAt + 8, std::array<uint8_t, 6>{1, 0, 1, 0, 2, 0});
  PutTag(a, kAkpOutAt, "out ", kAkpOutSize);
  PutData(a, kAkpOutAt + 8, std::array<uint8_t, 8>{1, 80, 0, 0, 0, 0, 0, 25});
  PutTag(a, kAkpTuneAt, "tune", kAkpTuneSize);
  // A first byte of 1 marks the short form; ReadAkpLayout looks for the longer one only when it
  // finds 2.
  a[kAkpTuneAt + 8] = 1;
  a[kAkpTuneAt + 8 + 15] = 2;
  a[kAkpTuneAt + 8 + 16] = 2;
  PutTag(a, kAkpLfo1At, "lfo ", kAkpLfoSize);
  PutData(a, kAkpLfo1At + 8, std::array<uint8_t, 14>{2, 1, 43, 0, 0, 0, 1, 15, 0, 0, 0, 0, 0, 0});
  // The two \"lfo \" chunks bear the same tag and are told apart only by order, so the second must
  // stand directly behind the first.
  PutTag(a, kAkpLfo2At, "lfo ", kAkpLfoSize);
  PutData(a, kAkpLfo2At + 8, std::array<uint8_t, 14>{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5});
  PutTag(a, kAkpModsAt, "mods", kAkpModsSize);
  PutData(a, kAkpModsAt + 8,
          std::array<uint8_t, 38>{1, 4, 17, 0, 2, 1, 2, 3, 1, 8, 1, 6, 1, 1, 4, 6, 5, 6, 3,
                                  6, 7, 0, 8, 0, 6, 0, 0, 7, 0, 11, 2, 5, 9, 5, 9, 3, 9, 10});
  return a;
}

constexpr std::array<uint8_t, kAkpKeygroupSize> BuildKeygroup() {
  std::array<uint8_t, kAkpKeygroupSize> a{};
  PutTag(a, 0, "kgrp", kAkpKgrpDataSize);
  PutTag(a, kKgrpKlocAt, "kloc", kAkpKlocSize);
  PutData(a, kKgrpKlocAt + 8, std::array<uint8_t, 16>{1, 3, 1, 4, 24, 127, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0});
  // The three envelopes also share one tag; their order identifies them to readers.
  for (int64_t at : kKgrpEnvAt) PutTag(a, static_cast<size_t>(at), "env ", kAkpEnvSize);
  PutData(a, kKgrpEnvAt[0] + 8, std::array<uint8_t, 8>{1, 24, 0, 33, 80, 0, 0, 99});
  PutData(a, kKgrpEnvAt[1] + 8, std::array<uint8_t, 8>{1, 0, 0, 50, 45, 0, 0, 99});
  PutData(a, kKgrpEnvAt[2] + 8, std::array<uint8_t, 8>{1, 0, 50, 50, 15, 100, 100, 100});
  a[kKgrpEnvAt[2] + 8 + 17] = 85;
  PutTag(a, kKgrpFiltAt, "filt", kAkpFiltSize);
  PutData(a, kKgrpFiltAt + 8, std::array<uint8_t, 5>{1, 0, 100, 0, 18});
  for (int z = 0; z < 4; ++z) {
    const size_t at = static_cast<size_t>(kKgrpZoneAt[z]);
    PutTag(a, at, "zone", kAkpZoneSize);
    // The last two zones keep their tag and size but zero data. They must exist all the same,
    // because ReadAkpLayout demands four zones in a keygroup.
    if (z >= 2) continue;
    a[at + 8 + kZoneVersion] = 1;
    a[at + 8 + kZoneHighVel] = 127;
    // The signed pan is stored as a byte, so -50 becomes 206.
    a[at + 8 + kZonePan] = static_cast<uint8_t>(z == 0 ? kLeftPan : kRightPan);
    a[at + 8 + kZonePlayback] = 4;
    a[at + 8 + kZoneKeyTrack] = 1;
  }
  return a;
}

// The data offset of a chunk found at tag offset `at`, checked to hold at least `need` bytes both by its
// size field and by the buffer.
int64_t CheckedData(const ByteBuffer& buf, int64_t at, int need, const char* what) {
  if (at <= 0) ThrowFormat(std::string("the program file has no \"") + what + "\" chunk", "ReadAkpLayout");
  const int64_t size = GetDWordLE(buf, at + 4);
  // Only the needed bytes have to lie in the buffer, not the whole declared size, so a longer
  // chunk passes when its known part is there.
  if (size < need || at + 8 + need > static_cast<int64_t>(buf.size()))
    ThrowFormat(std::string("the \"") + what + "\" chunk of the program file is cut short", "ReadAkpLayout");
  return at + 8;
}

// The tag offset of the chunk behind the one at `at`; 0 when it would leave the buffer.
int64_t NextChunk(const ByteBuffer& buf, int64_t at) {
  if (at < 0 || at + 8 > static_cast<int64_t>(buf.size())) return 0;
  const int64_t size = GetDWordLE(buf, at + 4);
  // An odd size is followed by a pad byte: a chunk at 100 with size 35 is followed by one at 144.
  // The tag found there is not examined, so callers rely on chunks of the same kind standing next
  // to each other.
  const int64_t next = at + 8 + size + (size & 1);
  return next + 8 <= static_cast<int64_t>(buf.size()) ? next : 0;
}

bool IsKgrp(const ByteBuffer& buf, int64_t at) {
  return at >= 0 && at + 4 <= static_cast<int64_t>(buf.size()) && BytesToText(buf, at, 4) == "kgrp";
}

// The low end is the byte at this offset and the high end the one behind it, for key ranges and
// velocity ranges alike.
struct Range {
  int64_t at;  // where the pair of bytes lies
  bool counts;
};

// Both passes over the other ranges: low and high are this range's ends; ranges give the others' bytes.
bool OverlapPasses(const ByteBuffer& buf, int32_t low, int32_t high, const std::vector<Range>& others,
                   int32_t& lowOverlap, int32_t& highOverlap) {
  lowOverlap = 0;
  highOverlap = 0;
  bool found = false;
  // The first range that strictly encloses the low end wins. For 40 to 60 against 30 to 45 the
  // overlap is 6; a range ending exactly at 40 does not count.
  for (const Range& r : others) {
    if (!r.counts) continue;
    const int32_t lo = buf[r.at], hi = buf[r.at + 1];
    if (lo < low && low < hi) {
      lowOverlap = hi - low + 1;
      found = true;
      break;
    }
  }
  // The high end is searched on its own, so one wide range can set both results: 30 to 70 around
  // 40 to 60 gives 31 at either end.
  for (const Range& r : others) {
    if (!r.counts) continue;
    const int32_t lo = buf[r.at], hi = buf[r.at + 1];
    if (lo < high && high < hi) {
      highOverlap = high - lo + 1;
      return true;
    }
  }
  return found;
}

bool InBuffer(const ByteBuffer& buf, int64_t at, int64_t n) {
  return at >= 0 && at + n <= static_cast<int64_t>(buf.size());
}

}  // namespace

const std::array<uint8_t, kAkpHeadSize> kAkpDefaultHead = BuildHead();
const std::array<uint8_t, kAkpKeygroupSize> kAkpDefaultKeygroup = BuildKeygroup();

ByteBuffer MakeAkpHead() { return ByteBuffer(kAkpDefaultHead.data(), kAkpDefaultHead.size()); }
ByteBuffer MakeAkpKeygroup() { return ByteBuffer(kAkpDefaultKeygroup.data(), kAkpDefaultKeygroup.size()); }

bool IsAkpData(const ByteBuffer& buf) {
  return buf.size() >= 12 && BytesToText(buf, 0, 4) == "RIFF" && BytesToText(buf, 8, 4) == "APRG";
}

int64_t FindAkpProgram(const ByteBuffer& buf) {
  if (buf.size() < 20) return 0;
  if (BytesToText(buf, 12, 4) == "z48") {
    // Like every chunk step, an odd size is followed by its pad byte.
    const int64_t size = GetDWordLE(buf, 16);
    // The search for the program starts behind the \"z48\" chunk, whose data begins at 20: with
    // size 5 that is offset 26.
    const int64_t behind = 20 + size + (size & 1);
    if (behind + 8 > static_cast<int64_t>(buf.size())) return 0;
    return FindChunk(buf, "prg", behind);
  }
  return FindChunk(buf, "prg", 12);
}

AkpLayout ReadAkpLayout(const ByteBuffer& buf) {
  if (!IsAkpData(buf)) ThrowFormat("not an S5000/S6000 program file (no RIFF APRG head)", "ReadAkpLayout");
  AkpLayout l;
  l.prg = FindAkpProgram(buf);
  l.prgData = CheckedData(buf, l.prg, kAkpPrgSize, "prg");
  l.out = CheckedData(buf, FindChunk(buf, "out", l.prg), kAkpOutSize, "out");
  l.tune = CheckedData(buf, FindChunk(buf, "tune", l.prg), 19, "tune");
  // The glide bytes of the longer form run to data byte 22; a chunk too short for them reads as the short form.
  l.tuneVersion = buf[l.tune] == 2 && GetDWordLE(buf, l.tune - 4) > kAkpTuneSize &&
                          l.tune + kAkpTuneSize + 1 <= static_cast<int64_t>(buf.size())
                      ? 2
                      : 1;
  const int64_t lfo1 = FindChunk(buf, "lfo", l.prg);
  // CheckedData turns a missing or short chunk into a format error, so a layout that is returned
  // has its required offsets filled in.
  l.lfo1 = CheckedData(buf, lfo1, kAkpLfoSize, "lfo");
  l.lfo2 = CheckedData(buf, NextChunk(buf, lfo1), kAkpLfoSize, "lfo");
  const int64_t mods = FindChunk(buf, "mods", l.prg);
  l.mods = CheckedData(buf, mods, kAkpModsSize, "mods");
  l.declaredKeygroups = buf[l.prgData + 2];

  int64_t from = l.prg;
  // The declared count limits the search, so further keygroups in the file are ignored; too few
  // end the loop early and raise the error below.
  for (int m = 0; m < l.declaredKeygroups; ++m) {
    const int64_t kgrp = FindChunk(buf, "kgrp", from);
    if (kgrp == 0) break;
    AkpKeygroupLayout k;
    k.kgrp = kgrp;
    // A need of 0 only checks that the chunk head is present, since the inner chunks are checked
    // one by one.
    CheckedData(buf, kgrp, 0, "kgrp");
    const int64_t inner = kgrp + 8;
    k.kloc = CheckedData(buf, FindChunk(buf, "kloc", inner), kAkpKlocSize, "kloc");
    int64_t env = FindChunk(buf, "env", inner);
    for (int e = 0; e < 3; ++e) {
      k.env[e] = CheckedData(buf, env, kAkpEnvSize, "env");
      // At the end of the buffer this gives 0, which the next CheckedData reports as a missing
      // chunk.
      env = NextChunk(buf, env);
    }
    k.filt = CheckedData(buf, FindChunk(buf, "filt", inner), kAkpFiltSize, "filt");
    int64_t zone = FindChunk(buf, "zone", inner);
    for (int z = 0; z < 4; ++z) {
      k.zone[z] = CheckedData(buf, zone, kAkpZoneSize, "zone");
      // Overwritten on each pass, so the fourth zone's end, pad byte included, remains as the
      // keygroup's end. Zone data at 1000 with size 47 ends at 1048.
      k.end = k.zone[z] + GetDWordLE(buf, zone + 4) + (GetDWordLE(buf, zone + 4) & 1);
      zone = NextChunk(buf, zone);
    }
    // Without progress the next search would find the same keygroup again.
    if (k.end <= from) break;
    from = k.end;
    l.keygroups.push_back(k);
  }
  if (static_cast<int>(l.keygroups.size()) < l.declaredKeygroups)
    ThrowFormat("the program file declares " + std::to_string(l.declaredKeygroups) + " keygroups but holds " +
                    std::to_string(l.keygroups.size()),
                "ReadAkpLayout");
  return l;
}

std::string GetAkpZoneName(const ByteBuffer& buf, int64_t zoneData) {
  // The length byte is capped at the field size, and a zero byte ends the name earlier.
  const int64_t n = std::min<int64_t>(buf[zoneData + kZoneNameLength], kAkpZoneNameMax);
  std::string name;
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t c = buf[zoneData + kZoneName + i];
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

void PutAkpZoneName(ByteBuffer& buf, int64_t zoneData, std::string_view name) {
  if (name.size() > kAkpZoneNameMax) name = name.substr(0, kAkpZoneNameMax);
  // The whole field is written, with zeros behind the name, so no letters of a longer old name
  // remain.
  for (int i = 0; i < kAkpZoneNameMax; ++i)
    buf[zoneData + kZoneName + i] = i < static_cast<int>(name.size()) ? static_cast<uint8_t>(name[i]) : 0;
  buf[zoneData + kZoneNameLength] = static_cast<uint8_t>(name.size());
}

void SplitAkaiTuning(int32_t value, int32_t& semitones, int32_t& cents) {
  // The factor is 100 / 256, so 256 units make one semitone. Integer division truncates toward
  // zero, so the cents carry the sign of the total.
  const int32_t total = static_cast<int32_t>(std::trunc(value * 0.390625));
  semitones = total / 100;
  cents = total % 100;
  // Cents are brought into -50 to 50 by going to the nearer semitone: 200 gives 78 cents and so 1
  // semitone and -22, while 128 stays at 0 and 50.
  if (cents > 50) {
    ++semitones;
    cents -= 100;
  } else if (cents < -50) {
    --semitones;
    cents += 100;
  }
}

bool GetAkaiKeygroupKeyOverlap(const ByteBuffer& buf, int64_t program, int64_t keygroup, int32_t& lowOverlap,
                               int32_t& highOverlap) {
  lowOverlap = 0;
  highOverlap = 0;
  std::vector<Range> others;
  int64_t keys = 0;  // offset of this keygroup's low key
  if (!IsKgrp(buf, keygroup)) {
    const int32_t count = buf[program + 42];
    int64_t block = 0;
    // The block size is not passed in, so it is found from the first keygroup, whose first byte is
    // 2 at offset 150 or 192. If neither fits, there is no overlap to report.
    if (InBuffer(buf, program + 150, 1) && buf[program + 150] == 2)
      block = 150;
    else if (InBuffer(buf, program + 192, 1) && buf[program + 192] == 2)
      block = 192;
    if (block == 0) return false;
    keys = keygroup + 3;
    for (int32_t i = 1; i <= count; ++i) {
      const int64_t at = program + block * i;
      if (!InBuffer(buf, at + 3, 2)) break;
      if (at != keygroup) others.push_back({at + 3, true});
    }
  } else {
    const int32_t count = buf[program + 10];
    // This keygroup's size serves as the distance between them all, so the result depends on
    // keygroups of equal length.
    const int64_t stride = int64_t{GetDWordLE(buf, keygroup + 4)} + 8;
    const int64_t first = FindChunk(buf, "kgrp", program);
    if (first == 0) return false;
    // Eight bytes of \"kgrp\" head, eight of \"kloc\" head and four data bytes lead to the low
    // key, provided \"kloc\" comes first. In the default keygroup the pair there is 24 and 127.
    keys = keygroup + 20;
    for (int32_t i = 0; i < count; ++i) {
      const int64_t at = first + stride * i;
      if (!InBuffer(buf, at + 20, 2)) break;
      if (at != keygroup) others.push_back({at + 20, true});
    }
  }
  return OverlapPasses(buf, buf[keys], buf[keys + 1], others, lowOverlap, highOverlap);
}

bool GetAkaiZoneVelOverlap(const ByteBuffer& buf, int64_t keygroup, int64_t zone, int zoneIndex,
                           int32_t& lowOverlap, int32_t& highOverlap) {
  lowOverlap = 0;
  highOverlap = 0;
  std::vector<Range> others;
  int64_t vel = 0;
  if (!IsKgrp(buf, keygroup)) {
    // The velocity pair follows the zone's twelve-character name.
    vel = zone + 12;
    for (int j = 0; j < 4; ++j) {
      const int64_t at = keygroup + 34 + 24 * j;
      if (j == zoneIndex || !InBuffer(buf, at, 24)) continue;
      std::string name = BytesToText(buf, at, 12);
      const bool named = name.find_first_not_of(' ') != std::string::npos;
      // A zone with a blank name, or with equal low and high velocity, is listed but does not
      // count as overlapping.
      others.push_back({at + 12, named && buf[at + 12] != buf[at + 13]});
    }
  } else {
    const int64_t first = FindChunk(buf, "zone", keygroup + 8);
    if (first == 0) return false;
    const int64_t stride = int64_t{GetDWordLE(buf, zone + 4)} + 8;
    // Here zone is the offset of the chunk's tag, not of its data as in GetAkpZoneName, hence the
    // extra 8.
    vel = zone + 8 + kZoneLowVel;
    for (int j = 0; j < 4; ++j) {
      const int64_t at = first + stride * j;
      if (j == zoneIndex || !InBuffer(buf, at + 8, kAkpZoneSize)) continue;
      const bool named = !GetAkpZoneName(buf, at + 8).empty();
      others.push_back({at + 8 + kZoneLowVel, named && buf[at + 8 + kZoneLowVel] != buf[at + 8 + kZoneHighVel]});
    }
  }
  return OverlapPasses(buf, buf[vel], buf[vel + 1], others, lowOverlap, highOverlap);
}

int32_t GetAkaiFilterModAmount(const ByteBuffer& buf, int64_t program, int64_t keygroup, int32_t blockSize,
                               int32_t source) {
  // This format has a fixed byte for four sources and gives 0 for others.
  if (blockSize == 150) {
    switch (source) {
      case 3: return ToSignedByte(buf[keygroup + 10]);
      case 5: return ToSignedByte(buf[keygroup + 9]);
      case 6: return ToSignedByte(buf[keygroup + 8]);
      case 10: return ToSignedByte(buf[keygroup + 11]);
      default: return 0;
    }
  }
  int32_t sum = 0;
  if (blockSize == 192) {
    // The program names the source of three slots and the keygroup holds their amounts. Slots with
    // the same source add up: sources 5, 3, 5 with amounts 10, 20, -4 give 6 for source 5.
    for (int i = 0; i < 3; ++i)
      if (buf[program + 84 + i] == source) sum += ToSignedByte(buf[keygroup + 151 + i]);
    return sum;
  }
  // Sources above 10 are numbered one higher in the chunk file, so 11 is looked up as 12 and code
  // 11 is not asked for.
  const int32_t code = source > 10 ? source + 1 : source;
  const int64_t mods = FindChunk(buf, "mods", program);
  const int64_t filt = FindChunk(buf, "filt", keygroup + 8);
  if (mods == 0 || filt == 0) return 0;
  // The slot sources are data bytes 33, 35 and 37 of \"mods\", which are 5, 3 and 10 in the
  // default head; their amounts are data bytes 5 to 7 of \"filt\".
  for (int i = 0; i < 3; ++i)
    if (buf[mods + 8 + 33 + 2 * i] == code) sum += ToSignedByte(buf[filt + 8 + 5 + i]);
  // Source 10 has a further amount in data byte 9 of the second envelope, added to whatever the
  // slots gave.
  if (code == 10) {
    const int64_t env = NextChunk(buf, FindChunk(buf, "env", keygroup + 8));
    if (env != 0) sum += ToSignedByte(buf[env + 8 + 9]);
  }
  return sum;
}

}  // namespace velunor::akai
