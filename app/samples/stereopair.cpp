/*
 * Decides whether a sampler sample is one half of a stereo pair, and copies the words of an Akai
 * sample together with its loop. The pairing first asks the options and the list of names already
 * taken, then follows a SoundFont header's own link, and only then searches the source's directory
 * for a name with the opposite ending. A candidate found by name must also pass the header
 * comparison of its format unless the options waive that. The name of an accepted partner joins
 * the caller's list, so samples have to be handed in one after another with the same list. The
 * Akai copy works separately on one header and edits that header and the caller's loop chunk in
 * place.
 */
#include "samples/stereopair.h"

#include <algorithm>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/text.h"
#include "samples/sample_options.h"

namespace velunor {

namespace {

// The type bytes of an Akai directory entry that holds a sample: S1000 and S3000.
constexpr uint8_t kAkaiS1000SampleEntry = 0x73, kAkaiS3000SampleEntry = 0xF3;

// Strips blanks and null bytes from the end only; leading blanks belong to the name. Names are
// compared in this form because fixed-width name fields are padded.
std::string RTrimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

// Trims both sides of the comparison, so entries may be stored padded or not. The list knows names
// only, not positions: a name once taken counts as taken for every sample that bears it.
bool InList(const std::vector<std::string>& list, std::string_view name) {
  const std::string n = RTrimmed(name);
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return RTrimmed(s) == n; });
}

// A name shorter than two characters gives an empty tail, which matches neither side's endings.
std::string Tail(std::string_view s) { return s.size() >= 2 ? std::string(s.substr(s.size() - 2)) : std::string(); }

// The blank forms count for Akai alone; in the other formats a name ending in " L" is an ordinary
// mono name.
bool IsLeft(std::string_view two, bool akai) { return two == "-L" || (akai && two == " L"); }
bool IsRight(std::string_view two, bool akai) { return two == "-R" || (akai && two == " R"); }

// A candidate name that could be the partner of name: the same text but for the last two characters, which
// are an ending of the other side.
bool NamesPair(std::string_view name, std::string_view cand, bool akai) {
  // The length test comes first because the substr calls below subtract 2 from an unsigned size,
  // which would wrap for a shorter name.
  if (name.size() < 2 || cand.size() != name.size() || cand == name) return false;
  if (name.substr(0, name.size() - 2) != cand.substr(0, cand.size() - 2)) return false;
  // For "Piano-L" the partner "Piano-R" passes: the stems are equal and the sides differ. With
  // akai set "Piano R" passes too, since the two ending styles may be mixed.
  const std::string a = Tail(name), b = Tail(cand);
  return (IsLeft(a, akai) && IsRight(b, akai)) || (IsRight(a, akai) && IsLeft(b, akai));
}

std::string AkaiEntryName(const ByteBuffer& img, int64_t entry) {
  std::string out;
  // The 12 name bytes are in Akai's own character code and have to be turned into text before they
  // can be compared with an ending.
  for (uint8_t c : img.View(entry, 12)) out += AkaiCharToText(c);
  return RTrimmed(out);
}

bool AkaiLoopOn(const ByteBuffer& img, int64_t h) {
  return img[h + 19] > 1 && GetWordLE(img, h + 48) != 0 && img[h + 16] != 0;
}

// The Akai checks; logs the reason of a refusal.
bool AkaiHeadersMatch(const ByteBuffer& img, std::string_view name, int64_t a, int64_t b) {
  const std::string who(name);
  // From here on a and b are header offsets, not directory entries. The first difference found is
  // logged and ends the comparison, so the log shows one reason per refused candidate.
  if (GetDWordLE(img, a + 26) != GetDWordLE(img, b + 26)) {
    WriteLog(who + " failed stereo sample matching because of unequal amounts of samples.", true);
    return false;
  }
  if (GetDWordLE(img, a + 30) != GetDWordLE(img, b + 30)) {
    WriteLog(who + " failed stereo sample matching because of unequal sample start.", true);
    return false;
  }
  if (GetWordLE(img, a + 138) != GetWordLE(img, b + 138)) {
    WriteLog(who + " failed stereo sample matching because of unequal sample rate.", true);
    return false;
  }
  if (AkaiLoopOn(img, a)) {
    if (!AkaiLoopOn(img, b)) {
      WriteLog(who + " failed stereo sample matching because of unequal loop on-off (on) settings.", true);
      return false;
    }
  } else if (img[b + 19] > 1 && GetWordLE(img, b + 48) == 9999 && img[b + 16] != 0) {
    WriteLog(who + " failed stereo sample matching because of unequal loop on-off (off) settings.", true);
    return false;
  }
  // The loop point and loop length are compared only if the first sample has loops and its
  // playback mode is 0 or 1; otherwise differing values do not matter.
  if (img[a + 16] != 0 && img[a + 19] < 2 &&
      (GetDWordLE(img, a + 38) != GetDWordLE(img, b + 38) || GetDWordLE(img, a + 44) != GetDWordLE(img, b + 44))) {
    WriteLog(who + " failed stereo sample matching because of unequal loop point settings.", true);
    WriteLog(std::to_string(GetDWordLE(img, a + 38)) + "\r\n" + std::to_string(GetDWordLE(img, b + 38)) + "\r\n" +
                 std::to_string(GetDWordLE(img, a + 44)) + "\r\n" + std::to_string(GetDWordLE(img, b + 44)),
             true);
    return false;
  }
  return true;
}

// The distance to the header is stored inside the object and is signed, so it must be read for
// each object rather than assumed equal for both halves.
int64_t KurzweilHead(const ByteBuffer& img, int64_t o) { return o + GetIntBE(img, o + 8); }

bool KurzweilHeadersMatch(const ByteBuffer& img, int64_t a, int64_t b) {
  const int64_t ha = KurzweilHead(img, a), hb = KurzweilHead(img, b);
  // Byte 21, the flags, is among the four compared here, so the loop test below may look at the
  // first sample alone and still speak for both.
  for (int i = 20; i < 24; ++i)
    if (img[ha + i] != img[hb + i]) return false;
  if (GetBE(img, ha + 48) != GetBE(img, hb + 48)) return false;
  // Looped samples (flags bit 7 clear) also agree on the loop start and end relative to the start.
  if (img[ha + 21] < 128) {
    // Positions are compared as distances from each half's own start, because the two halves lie
    // at different places in sample memory.
    const int64_t sa = GetBE(img, ha + 28), sb = GetBE(img, hb + 28);
    if (GetBE(img, ha + 36) - sa != GetBE(img, hb + 36) - sb) return false;
    if (GetBE(img, ha + 40) - sa != GetBE(img, hb + 40) - sb) return false;
  }
  return true;
}

bool RolandRecordsMatch(const ByteBuffer& img, int64_t a, int64_t b) {
  const int32_t mode = img[a + 36];
  if (mode != img[b + 36] || GetDWordLE(img, a + 16) != GetDWordLE(img, b + 16)) return false;
  // Compares a 24-bit point together with the single byte just before it, so same(21) covers bytes
  // 20 to 23.
  auto same = [&](int64_t at) { return GetLE(img, a + at, 3) == GetLE(img, b + at, 3) && img[a + at - 1] == img[b + at - 1]; };
  // The loop mode decides which points count: modes 2 and 5 skip the first two, and only modes 1
  // and 3 look at the last two.
  if (mode != 2 && mode != 5 && (!same(21) || !same(25))) return false;
  if ((mode == 1 || mode == 3) && (!same(29) || !same(33))) return false;
  return true;
}

// The 20-byte name field is cut at its first null before trimming, so leftover bytes behind the
// terminator cannot spoil a comparison.
std::string SoundFontName(const ByteBuffer& img, int64_t h) { return RTrimmed(CutAtNull(img.Slice(h, 20).ToString())); }

bool SoundFontHeadersMatch(const ByteBuffer& img, int64_t a, int64_t b) {
  if (img[a + 40] != img[b + 40] || img[a + 41] != img[b + 41] || GetDWordLE(img, a + 36) != GetDWordLE(img, b + 36))
    return false;
  // The points are made relative to each start: starts 1000 and 5000 with ends 1500 and 5500 both
  // give 500 and agree. The 64-bit type lets a point before the start give a negative distance
  // instead of wrapping.
  const int64_t sa = GetDWordLE(img, a + 20), sb = GetDWordLE(img, b + 20);
  for (int64_t at : {24, 28, 32})
    if (int64_t{GetDWordLE(img, a + at)} - sa != int64_t{GetDWordLE(img, b + at)} - sb) return false;
  return true;
}

}  // namespace

// The early returns are ordered: pairing switched off leaves the sample mono, a name already taken
// sets skip, and only then does a search begin. Without a partner the result stays at one channel
// with the name as given.
StereoPartner CombineStereoSamples(const ByteBuffer& image, std::string_view rawName, int64_t own, int64_t ownHeader,
                                   std::vector<std::string>& used, int32_t kind, int32_t dirSize,
                                   const std::vector<std::string>& names) {
  StereoPartner p;
  p.ownName = std::string(rawName);
  const SampleOptions options = CurrentOptions<SampleOptions>();
  if (!options.combineStereo) return p;
  const std::string name = RTrimmed(rawName);
  if (InList(used, name)) {
    p.skip = true;
    return p;
  }
  // A SoundFont pair the file links itself is one stereo sample, whatever the names say.
  if (kind == stereokind::kSoundFont && image.Contains(ownHeader, 46) && image.Contains(own, 8)) {
    const int32_t type = GetWordLE(image, ownHeader + 44);
    // The link is a header index, counted from the first header behind the 8-byte chunk head: link
    // 3 gives own + 8 + 138 = own + 146. A header linked to itself, or a link beyond the chunk,
    // falls through to the search by name.
    const int64_t linked = own + 8 + int64_t{GetWordLE(image, ownHeader + 42)} * 46;
    if ((type == 2 || type == 4) && linked != ownHeader && linked + 46 <= own + 8 + GetDWordLE(image, own + 4) &&
        image.Contains(linked, 46) && !InList(used, SoundFontName(image, linked))) {
      p.channels = 2, p.header = linked, p.name = SoundFontName(image, linked);
      // This branch returns before the common push at the end, so it has to record the partner
      // itself.
      used.push_back(p.name);
      return p;
    }
  }
  const bool akai = kind == stereokind::kAkai;
  const std::string tail = Tail(name);
  // Without a left or right ending no candidate can pair by name, so the directory is not searched
  // at all.
  if (!IsLeft(tail, akai) && !IsRight(tail, akai)) return p;
  const bool unconditional = options.combineStereoUnconditional;
  try {
    if (akai) {
      const bool full12 = options.akai12Char;
      const uint8_t ownType = image[own + 16];
      // Only whole 24-byte entries inside dirSize are visited; with the default of 0 there are no
      // candidates.
      for (int64_t e = 0; e + 24 <= dirSize; e += 24) {
        if (e == own || !image.Contains(e, 24)) continue;
        const uint8_t t = image[e + 16];
        // Both halves must carry the same type byte, so an S1000 sample never pairs with an S3000
        // one.
        if ((t != kAkaiS1000SampleEntry && t != kAkaiS3000SampleEntry) || t != ownType) continue;
        const std::string cand = AkaiEntryName(image, e);
        // The length is taken after trimming, so this asks for a name whose twelfth character is
        // not blank.
        if (full12 && cand.size() != 12) continue;
        if (!NamesPair(name, cand, true) || InList(used, cand)) continue;
        // A first cluster of 3 puts the header at 24576. The 150 bytes demanded next cover all
        // fields the header check reads, up to the rate at 138.
        const int64_t h = int64_t{GetWordLE(image, e + 20)} * 8192;
        if (!image.Contains(h, 150)) continue;
        if (!unconditional && !AkaiHeadersMatch(image, name, ownHeader, h)) continue;
        p.channels = 2, p.header = h, p.entry = e, p.name = cand;
        break;
      }
    } else if (kind == stereokind::kKurzweil) {
      const int64_t limit = GetBE(image, 4);
      for (int64_t o = 32; o + 5 < limit && image.Contains(o, 28);) {
        // Stored lengths are negative, so a valid object yields a positive step. Zero or a
        // positive stored value would stall the walk or turn it back, and therefore ends it.
        const int64_t len = -static_cast<int64_t>(GetBE(image, o));
        if (len <= 0) break;
        // Masking the low two bits accepts the values 0x98 to 0x9B.
        if (o != own && (image[o + 4] & ~3) == 0x98) {
          const std::string cand = RTrimmed(image.Slice(o + 10, 18).ToString());
          if (NamesPair(name, cand, false) && !InList(used, cand) &&
              (unconditional || KurzweilHeadersMatch(image, own, o))) {
            p.channels = 2, p.header = o, p.name = cand;
            break;
          }
        }
        o += len;
      }
    } else if (kind == stereokind::kRoland) {
      const int64_t base = GetLE(image, 68, 4) * 512;
      const int64_t count = GetLE(image, 84, 2);
      // For Roland, own and the partner's header are sample numbers; they become record offsets
      // only for the comparison.
      const int64_t mine = base + own * 48;
      for (int64_t i = 0; i < count && i < static_cast<int64_t>(names.size()); ++i) {
        if (i == own) continue;
        const std::string cand = RTrimmed(names[static_cast<size_t>(i)]);
        if (!NamesPair(name, cand, false) || InList(used, cand)) continue;
        if (!unconditional && !RolandRecordsMatch(image, mine, base + i * 48)) continue;
        p.channels = 2, p.header = i, p.name = cand;
        break;
      }
    } else if (kind == stereokind::kSoundFont) {
      // With a chunk size of 138, three headers, the loop visits own + 8 and own + 54 and leaves
      // out the third.
      const int64_t end = own + 8 + GetDWordLE(image, own + 4);
      // Every header but the terminal one.
      for (int64_t h = own + 8; h + 2 * 46 <= end; h += 46) {
        if (h == ownHeader) continue;
        const std::string cand = SoundFontName(image, h);
        if (!NamesPair(name, cand, false) || InList(used, cand)) continue;
        if (!unconditional && !SoundFontHeadersMatch(image, ownHeader, h)) continue;
        p.channels = 2, p.header = h, p.name = cand;
        // Only here does the joined sample lose its ending: "Piano-L" becomes "Piano". A pair
        // found by its link keeps the given name.
        p.ownName = RTrimmed(name.substr(0, name.size() - 2));
        break;
      }
    }
  } catch (const Error& e) {
    WriteLog(name + ": stereo partner search stopped: " + e.description(), true);
    // A failed read gives up the whole search, so the result goes back to the mono default, with
    // the own name restored because the reset cleared it.
    p = StereoPartner{};
    p.ownName = std::string(rawName);
  }
  if (p.channels == 2) used.push_back(p.name);
  return p;
}

// The header must reach 50 bytes, the end of the hold field. data has to be another buffer than
// image, because it is emptied before the words are read.
int64_t ExtractAkaiSampleData(ByteBuffer& image, ByteBuffer& data, int64_t header, ByteBuffer& chunk,
                              int64_t dataOffset, int32_t formatCode, bool agree) {
  if (!image.Contains(header, 50))
    throw Error(err::kBadFormat, "Akai sample header outside the image", "ExtractAkaiSampleData");
  const int64_t words = GetDWordLE(image, header + 26);
  const int64_t base = header + dataOffset;
  if (dataOffset < 0 || !image.Contains(base, words * 2))
    throw Error(err::kBadFormat, "Akai sample data outside the image", "ExtractAkaiSampleData");
  // The start is read as signed so that a negative one becomes 0; it is later limited to the end,
  // which makes an oversized start copy nothing.
  int64_t start = std::max<int64_t>(0, static_cast<int32_t>(GetDWordLE(image, header + 30)));
  // The play end is the last word played: the copy runs up to and with it.
  const int64_t end = std::min<int64_t>(int64_t{GetDWordLE(image, header + 34)} + 1, words);
  const int64_t block = formatCode == 112 ? 64 : formatCode == ft::kAkaiS5000Program ? 8 : 16;
  // Rounds the loop point down to its block: point 1000 becomes 992 with blocks of 16, 960 with 64
  // and stays 1000 with 8.
  int64_t loopEnd = std::min<int64_t>(GetDWordLE(image, header + 38) / block * block, end);
  const int64_t loopLength = GetDWordLE(image, header + 44);
  int64_t loopStart = loopLength <= loopEnd ? loopEnd - loopLength : 0;
  const bool loop = image[header + 16] != 0;
  start = std::min(start, end);
  auto copy = [&](int64_t from, int64_t to) {
    if (to > from) data.append(image.View(base + 2 * from, 2 * (to - from)));
  };
  data = ByteBuffer{};
  if (loop && loopStart < start && agree) {
    // Plays into the loop once, then lays down the loop from its true start. With start 500, loop
    // end 992 and length 800, words 500 to 991 come first, then words from 192 on; the new loop
    // runs from 492 to 1292.
    copy(start, loopEnd);
    copy(loopStart, end);
    PutLE(image, header + 30, 0);
    loopStart = loopEnd - start;
    loopEnd = loopStart + loopLength;
  } else if (loop && loopStart < start) {
    // The data begin at word 0 here, so the loop points already fit and need no shift.
    copy(0, end);
  } else {
    if (!agree || loopStart < start) {
      start = 0;
      PutLE(image, header + 30, 0);
    }
    copy(start, end);
    // Both points move with the start: a kept start of 100 turns a loop start of 600 into 500.
    // When the start was set to 0 this changes nothing.
    loopStart -= start;
    loopEnd -= start;
  }
  const bool looping = loop && image[header + 19] <= 1 && GetWordLE(image, header + 48) != 0;
  // An unlooped sample gets the whole copy as its range: 2000 bytes are 1000 frames and give 0 to
  // 999.
  if (!looping) loopStart = 0, loopEnd = static_cast<int64_t>(data.size()) / 2 - 1;
  if (chunk.size() > 36) chunk[36] = looping ? 1 : 0;
  if (chunk.size() >= 60) {
    PutLE(chunk, 52, std::max<int64_t>(0, loopStart));
    PutLE(chunk, 56, std::max<int64_t>(0, loopEnd));
  }
  return static_cast<int64_t>(data.size());
}

}  // namespace velunor
