// Fitting names to the fixed-width name fields of sampler formats, numbering names that would collide, the
// Akai S1000 character set, the Macintosh apostrophe fix and the Ensoniq wavesample pointer decoder.
//
// Numbered names fit inside their width: the counter and its space replace the end of the name (for a name
// with a stereo side mark "-L"/"-R", the end before the mark), so a name cut to its field stays unique.
// Only when the counter alone needs more than the width is a numbered name longer than the width.
//
// Akai S1000 character codes:  0..9 "0".."9"   10 space   11..36 "A".."Z"   37 "#"   38 "+"   39 "-"   40 "."
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

// The names a writer has used for one kind of object, in the order they were added. Lookups are by hash,
// so that numbering thousands of equal names stays fast. Entries are only ever added (or all cleared).
class UsedNames {
 public:
  UsedNames() = default;
  UsedNames(std::initializer_list<std::string> names);

  void Add(std::string name);                 // appends, even when the name is there already
  bool AddIfAbsent(const std::string& name);  // true when it was added
  bool Contains(std::string_view name) const;        // exact case
  bool ContainsNoCase(std::string_view name) const;  // ASCII letters folded
  void clear();

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const std::string& operator[](size_t i) const { return items_.at(i); }
  const std::vector<std::string>& items() const { return items_; }
  std::vector<std::string>::const_iterator begin() const { return items_.begin(); }
  std::vector<std::string>::const_iterator end() const { return items_.end(); }

  // Where an earlier numbering of the same name stopped; every name before it is in the list, and stays
  // there because entries are never removed. Used by the numbering routines only.
  struct Resume {
    std::string name;
    std::string head;
    std::string base;
    int64_t counter = 1;
  };
  Resume* FindResume(const std::string& key) const;
  void SaveResume(const std::string& key, Resume r) const;

 private:
  std::vector<std::string> items_;
  std::unordered_set<std::string> exact_;
  std::unordered_set<std::string> folded_;
  mutable std::unordered_map<std::string, Resume> resume_;
};

// The name width of a target type: 12 for the Ensoniq family code 1 and 192; 8 for 215, 217, 220 and 237;
// 16 for the Roland family code 5 and 211; 0 (no limit) for every other target.
int32_t NameWidthForTarget(int32_t target);

// Shortens a name to its target's width: a code-127 next-to-last character becomes "-"; a longer name
// loses its spaces, and then its end, keeping a final "-L"/"-R".
void FitNameToTarget(std::string& name, int32_t target);

// Numbers the name ("Piano 1", "Piano 2", ...) until no entry of the list equals it (exact case). The list
// is not changed. width <= 0: the counter follows the name after a space; width > 0: see the file comment.
void MakeNameUnique(std::string& name, const UsedNames& used, int32_t width);

// Shortens the name to width (spaces go first; a final "-L"/"-R" and a trailing note name such as " C4" or
// " F#2" are kept), numbers it until unique, and adds it to the list. With pairing, a left-side name
// ("-L" or " L") also counts as taken when its right-side partner is in the list.
void ShortenUniqueName(std::string& name, UsedNames& used, int32_t width, bool pairing = false);

// Numbers a file name, keeping its last suffixLength characters (its extension), until no entry equals it
// ignoring case, then adds it to the list. width > 0: the counter is appended to the stem cut so that the
// whole name fits the width ("KICK1.WAV"); width <= 0: " 1", " 2", ... follow the stem ("Kick 1.wav").
void MakeUniqueFileName(std::string& name, UsedNames& used, int32_t width, int32_t suffixLength);

// The character of an Akai code; "" for codes above 40.
std::string AkaiCharToText(uint8_t code);
// The Akai code of a character: digits, space, letters of either case, "#", "+", "-", "."; 10 otherwise.
uint8_t TextToAkaiChar(uint8_t ch);
inline uint8_t AsciiToAkaiChar(uint8_t ch) { return TextToAkaiChar(ch); }
// count Akai codes at offset decoded and trimmed of spaces at both ends (checked reads).
std::string AkaiCodesToText(const ByteBuffer& buf, int64_t offset, int64_t count = 12);

// The text with its first byte 213 (the Macintosh right single quote in the Windows code page) turned
// into "'"; later ones stay.
std::string FixMacApostrophe(std::string text);

// Ensoniq packed numbers, spread over the high bytes of big-endian 16-bit words (positions 0-based):
//   length   4 bytes, 24 bits: v bits 4-11 | bits 0-3 << 4 | bits 16-23 | bits 12-15 << 4
//   pointer  4 bytes, a multiple of 16 below 2^24: bits 12-19 | 0 | bits 4-11 | bits 20-23 << 4
//   address  8 bytes, sample v < 2^23 and fraction f in sixteenths: c = 16v + f; c bits 19-26 | 0 |
//            bits 11-18 | 0 | bits 3-10 | 0 | bits 0-2 << 5 | 0
// GetEnsoniqLength gives 0 for a position outside the buffer; the others throw the range error there, and the
// writers throw err::kOverflow for a pointer of 2^24 or more or an address of 2^23 or more.
int32_t GetEnsoniqLength(const ByteBuffer& buf, int64_t pos);
void PutEnsoniqLength(ByteBuffer& buf, int64_t pos, int32_t value);
int32_t GetEnsoniqPointer(const ByteBuffer& buf, int64_t pos);  // without the 512 of the EFE header
void PutEnsoniqPointer(ByteBuffer& buf, int64_t pos, int32_t value);
int32_t GetEnsoniqSampleAddress(const ByteBuffer& buf, int64_t pos, float* fraction = nullptr);
void PutEnsoniqSampleAddress(ByteBuffer& buf, int64_t pos, int32_t value, float fraction = 0);

// The image offset of Ensoniq wavesample n: the packed pointer at 644 + 4n, plus 512 (checked read).
int64_t EnsoniqWavesampleOffset(const ByteBuffer& buf, int32_t n);
// The byte offsets of Ensoniq wavesample n of an instrument image and of the wavesample it is linked to.
// The pointer at 644 + 4n gives b0 * 4096 + b2 * 16 + b3 * 65536 + 512; the link is the byte at that
// offset + 34 (0: no link, linked = n). Reads are checked: a pointer outside the buffer throws Error.
void GetEnsoniqWavesamplePair(const ByteBuffer& buf, int32_t n, int32_t& linked, int64_t& offset,
                              int64_t& linkedOffset);

}  // namespace velunor
