/*
 * Fits names to the length a target allows, makes them unique against a list of used names, and
 * converts Akai characters and packed Ensoniq numbers to and from byte buffers. The three
 * numbering routines work alike: they build a key from their inputs, take up the state saved under
 * it, count on until the name is free, and save the state again. MakeNameUnique leaves it to the
 * caller to add the result to the list; the other two add it themselves. The Ensoniq readers and
 * writers come in pairs whose bit layouts must stay in step.
 */
#include "foundation/names.h"

#include "foundation/filetype_codes.h"

#include <algorithm>
#include <cmath>

namespace velunor {

namespace {

// Changes ASCII letters alone and ignores the locale, so the bytes of UTF-8 sequences pass through
// untouched.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string Left(std::string_view s, int64_t n) {
  // Callers subtract counters and marks from a width, so n may be zero or negative; the result is
  // then empty.
  if (n <= 0) return {};
  return std::string(s.substr(0, static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(s.size())))));
}

std::string DropRight(std::string_view s, size_t n) {
  // The comparison keeps the unsigned subtraction from wrapping when the text is shorter than n.
  return std::string(s.substr(0, s.size() > n ? s.size() - n : 0));
}

int64_t Digits(int64_t n) { return static_cast<int64_t>(std::to_string(n).size()); }

// The last two characters in upper case ("" for shorter names).
std::string Tail(std::string_view s) { return s.size() >= 2 ? UpperText(s.substr(s.size() - 2)) : std::string(); }

// Expects upper case, which Tail supplies; a name ending in "-l" thus counts as a left side and
// gets "-L" when numbered.
bool IsSideMark(std::string_view tail) { return tail == "-L" || tail == "-R"; }

bool IsNoteLetter(char c) { return c >= 'A' && c <= 'G'; }

// The name padded with spaces to width and cut so that " <counter>" ends it at the width.
std::string NumberPlain(std::string_view name, int32_t width, int64_t counter) {
  // Padding puts the counter in the last columns: "Kick" at width 8 with counter 1 is filled to 8,
  // cut to 6 and ends as "Kick", three spaces and "1".
  std::string s(name);
  if (static_cast<int64_t>(s.size()) < width) s.resize(static_cast<size_t>(width), ' ');
  return Left(s, width - Digits(counter) - 1) + " " + std::to_string(counter);
}

// The name without its side mark, cut so that " <counter>" and the mark end it at the width.
std::string NumberSide(std::string_view name, int32_t width, int64_t counter, std::string_view mark) {
  // The 3 stands for the space and the two-character mark: "Piano-L" at width 8 with counter 2 is
  // cut to "Pian" and becomes "Pian 2-L". Shorter names are not padded.
  return Left(DropRight(name, 2), width - Digits(counter) - 3) + " " + std::to_string(counter) + std::string(mark);
}

std::string ResumeKey(char routine, int64_t a, int64_t b, std::string_view name) {
  // The letter keeps the routines' states apart. The name comes last, so a '|' inside it cannot be
  // confused with the separators.
  std::string key(1, routine);
  key += std::to_string(a);
  key += '|';
  key += std::to_string(b);
  key += '|';
  key += name;
  return key;
}

}  // namespace

// ---- UsedNames ----------------------------------------------------------------------------------------

UsedNames::UsedNames(std::initializer_list<std::string> names) {
  for (const auto& n : names) Add(n);
}

void UsedNames::Add(std::string name) {
  // Both sets take their copies before the name is moved into the list; moving it first would
  // leave them an emptied string.
  exact_.insert(name);
  folded_.insert(Fold(name));
  items_.push_back(std::move(name));
}

bool UsedNames::AddIfAbsent(const std::string& name) {
  // Compares with case, so "Kick" and "KICK" can both be in the list.
  if (Contains(name)) return false;
  Add(name);
  return true;
}

bool UsedNames::Contains(std::string_view name) const { return exact_.count(std::string(name)) != 0; }

bool UsedNames::ContainsNoCase(std::string_view name) const { return folded_.count(Fold(name)) != 0; }

void UsedNames::clear() {
  items_.clear();
  exact_.clear();
  folded_.clear();
  // The saved counters are valid only while the names they skipped are still in use, so they go
  // together with the names.
  resume_.clear();
}

UsedNames::Resume* UsedNames::FindResume(const std::string& key) const {
  auto it = resume_.find(key);
  return it == resume_.end() ? nullptr : &it->second;
}

// Const, as is FindResume, so that MakeNameUnique can keep its progress in a list it may not
// otherwise change.
void UsedNames::SaveResume(const std::string& key, Resume r) const { resume_[key] = std::move(r); }

// ---- Fitting and numbering ----------------------------------------------------------------------------

int32_t NameWidthForTarget(int32_t target) {
  switch (target) {
    case ft::kEnsoniqFamily:
    case ft::kEnsoniqEfe:
      return 12;
    case ft::kTritonInstrument:
    case ft::kTritonSample:
    case ft::kAsrxSound:
    case ft::kXv5080:
      return 8;
    case ft::kRolandFamily:
    case ft::kRolandImage:
      return 16;
    default:
      // 0 stands for no limit: FitNameToTarget then leaves the length alone, and the numbering
      // routines append the counter without cutting.
      return 0;
  }
}

void FitNameToTarget(std::string& name, int32_t target) {
  // Done for every target and before the length test, so that a name with byte 127 before its L or
  // R is then seen as side-marked.
  if (name.size() >= 2 && static_cast<unsigned char>(name[name.size() - 2]) == 127) name[name.size() - 2] = '-';
  const int32_t width = NameWidthForTarget(target);
  if (width <= 0 || static_cast<int64_t>(name.size()) <= width) return;
  // Dropping the spaces may be enough: "Grand Piano 1" has 13 characters and fits a width of 12 as
  // "GrandPiano1".
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  if (static_cast<int64_t>(name.size()) <= width) return;
  const std::string_view s = name;
  const std::string_view last2 = s.substr(s.size() - 2);
  // The mark survives the cut: "GrandPiano-L" at width 8 becomes "GrandP-L".
  if (last2 == "-L" || last2 == "-R")
    name = Left(s, width - 2) + std::string(last2);
  else
    name = Left(s, width);
}

void MakeNameUnique(std::string& name, const UsedNames& used, int32_t width) {
  const std::string key = ResumeKey('M', width, 0, name);
  UsedNames::Resume state;
  state.name = name;
  state.base = name;
  // Many equal names would otherwise try every earlier counter again. The saved name is the last
  // one handed out; if the caller did not add it to the list, it is handed out again.
  if (const auto* r = used.FindResume(key)) state = *r;
  while (used.Contains(state.name)) {
    if (width <= 0) {
      // Built from the base, not from the last try, so counters do not pile up: "Kick 1", then
      // "Kick 2".
      state.name = state.base + " " + std::to_string(state.counter);
    } else {
      // Here the last try is numbered again. The cut removes the old counter from a padded name,
      // but a short side-marked name can keep it: at width 8, "Ab-L" gives "Ab 1-L" and then "Ab 1
      // 2-L".
      const std::string tail = Tail(state.name);
      state.name = IsSideMark(tail) ? NumberSide(state.name, width, state.counter, tail)
                                    : NumberPlain(state.name, width, state.counter);
    }
    ++state.counter;
  }
  name = state.name;
  used.SaveResume(key, std::move(state));
}

void ShortenUniqueName(std::string& name, UsedNames& used, int32_t width, bool pairing) {
  // 1. Shortening: spaces go first, then the end; a side mark and a trailing note name are kept.
  if (width > 0 && width < static_cast<int64_t>(name.size())) {
    // s refers to name itself, so name must not change until out is complete.
    const std::string& s = name;
    size_t keep = 0;
    size_t end = s.size();
    if (s.ends_with("-L") || s.ends_with("-R")) {
      keep = 2;
      end -= 2;
    }
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Looks for a note such as " C3" or " F#3" before the mark. "Grand Piano C3-L" at width 12
    // keeps the 5 characters " C3-L", leaving 7 for the rest: "GrandPi C3-L".
    if (end >= 1 && digit(s[end - 1])) {
      if (end >= 3 && IsNoteLetter(s[end - 2]) && s[end - 3] == ' ') {
        keep += 3;
        end -= 3;
      } else if (end >= 4 && s[end - 2] == '#' && IsNoteLetter(s[end - 3]) && s[end - 4] == ' ') {
        keep += 4;
        end -= 4;
      }
    }
    const int64_t want = static_cast<int64_t>(width) - static_cast<int64_t>(keep);
    std::string out;
    for (size_t i = 0; i < end && static_cast<int64_t>(out.size()) < want; ++i)
      if (s[i] != ' ') out += s[i];
    out += s.substr(s.size() - keep);
    name = std::move(out);
  }

  // 2. Pairing: a left-side name is also taken when its right-side partner is in the list.
  const std::string tail = Tail(name);
  const bool paired = pairing && (tail == "-L" || tail == " L");
  std::string partner;
  std::string head;
  if (paired) {
    partner = std::string(1, tail[0]) + "R";
    const std::string stem = UpperText(DropRight(name, 2));
    head = width <= 0 ? stem : Left(stem, width - 2);
  }

  // 3. Numbering.
  const std::string key = ResumeKey('S', width, paired ? 1 : 0, name);
  UsedNames::Resume state;
  state.name = name;
  state.base = name;
  state.head = head;
  if (const auto* r = used.FindResume(key)) state = *r;
  auto collides = [&](const UsedNames::Resume& st) {
    return used.Contains(st.name) || (paired && used.Contains(st.head + partner));
  };
  while (collides(state)) {
    if (width <= 0) {
      state.name = state.base + " " + std::to_string(state.counter);
      state.head = DropRight(state.name, 2);
    } else if (!IsSideMark(tail)) {
      state.name = NumberPlain(state.name, width, state.counter);
    } else {
      state.name = NumberSide(state.name, width, state.counter, tail);
      // The head follows the new number, so that "Pian 2-L" is tested together with "PIAN 2-R".
      state.head = UpperText(DropRight(state.name, 2));
    }
    ++state.counter;
  }
  name = state.name;
  used.SaveResume(key, std::move(state));

  // 4. Remember it.
  used.AddIfAbsent(name);
}

void MakeUniqueFileName(std::string& name, UsedNames& used, int32_t width, int32_t suffixLength) {
  // Clamped to the name's length, since the subtractions below would wrap for a longer suffix.
  const size_t suffixLen = static_cast<size_t>(std::clamp<int64_t>(suffixLength, 0, static_cast<int64_t>(name.size())));
  const std::string suffix = name.substr(name.size() - suffixLen);
  const std::string key = ResumeKey('F', width, static_cast<int64_t>(suffixLen), name);
  UsedNames::Resume state;
  state.name = name;
  state.base = name.substr(0, name.size() - suffixLen);
  if (const auto* r = used.FindResume(key)) state = *r;
  const std::string stem = name.substr(0, name.size() - suffixLen);
  // Ignores case, so "Kick.wav" and "KICK.WAV" count as the same file name.
  while (used.ContainsNoCase(state.name)) {
    const std::string n = std::to_string(state.counter);
    // The width includes the suffix: "KICKDRUM.WAV" at width 12 with a 4-character suffix and
    // counter 1 has room for 7 characters and becomes "KICKDRU1.WAV".
    if (width > 0) {
      // The counter follows the stem cut to what the width leaves (a second numbering of a short stem
      // appends behind the first counter: KICK1, KICK12, ...).
      state.base = Left(state.base, width - static_cast<int64_t>(suffixLen) - static_cast<int64_t>(n.size())) + n;
      state.name = state.base + suffix;
    } else {
      state.name = stem + " " + n + suffix;
    }
    ++state.counter;
  }
  name = state.name;
  used.SaveResume(key, std::move(state));
  used.AddIfAbsent(name);
}

// ---- Character sets -----------------------------------------------------------------------------------

std::string AkaiCharToText(uint8_t code) {
  if (code <= 9) return std::string(1, static_cast<char>('0' + code));
  if (code == 10) return " ";
  if (code <= 36) return std::string(1, static_cast<char>('A' + code - 11));
  switch (code) {
    case 37: return "#";
    case 38: return "+";
    case 39: return "-";
    case 40: return ".";
    // An unknown code adds nothing, so the text can be shorter than the number of codes.
    default: return {};
  }
}

uint8_t TextToAkaiChar(uint8_t ch) {
  if (ch >= '0' && ch <= '9') return static_cast<uint8_t>(ch - '0');
  if (ch >= 'A' && ch <= 'Z') return static_cast<uint8_t>(ch - 'A' + 11);
  // The code set has no lower case: 'k' becomes 21, which reads back as 'K'.
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 11);
  switch (ch) {
    case '#': return 37;
    case '+': return 38;
    case '-': return 39;
    case '.': return 40;
    // Other characters become a space, so each byte still yields one code.
    default: return 10;
  }
}

std::string AkaiCodesToText(const ByteBuffer& buf, int64_t offset, int64_t count) {
  std::string out;
  for (uint8_t c : buf.View(offset, count)) out += AkaiCharToText(c);
  // Spaces are trimmed at both ends and kept inside; a field of nothing but spaces gives "".
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string FixMacApostrophe(std::string text) {
  // Replaces the first such byte only; 213 is the curly apostrophe in Mac Roman.
  const size_t p = text.find(static_cast<char>(213));
  if (p != std::string::npos) text[p] = '\'';
  return text;
}

// ---- Ensoniq wavesample pointers ----------------------------------------------------------------------

int32_t GetEnsoniqLength(const ByteBuffer& buf, int64_t pos) {
  if (!buf.Contains(pos, 4)) return 0;
  // The bytes are out of order: 34 50 01 20 (hex) reads as 340 + 5 + 10000 + 2000 = 12345 hex.
  return buf[pos] * 16 + buf[pos + 1] / 16 + buf[pos + 2] * 65536 + buf[pos + 3] * 256;
}

void PutEnsoniqLength(ByteBuffer& buf, int64_t pos, int32_t value) {
  buf.Check(pos, 4);
  // Bits above the 24th are dropped silently, whereas the pointer and address writers throw.
  const uint32_t v = static_cast<uint32_t>(value) & 0xFFFFFF;
  buf[pos] = static_cast<uint8_t>(v >> 4);
  buf[pos + 1] = static_cast<uint8_t>((v & 0xF) << 4);
  buf[pos + 2] = static_cast<uint8_t>(v >> 16);
  // The low half stays 0 because byte 0 already holds bits 8 to 11, and the reader adds both
  // bytes.
  buf[pos + 3] = static_cast<uint8_t>(((v >> 12) & 0xF) << 4);
}

int32_t GetEnsoniqPointer(const ByteBuffer& buf, int64_t pos) {
  buf.Check(pos, 4);
  // Byte 1 is not used and the lowest unit is 16, so pointers are multiples of 16: 23 00 45 10
  // (hex) reads as 123450 hex.
  return buf[pos] * 4096 + buf[pos + 2] * 16 + buf[pos + 3] * 65536;
}

void PutEnsoniqPointer(ByteBuffer& buf, int64_t pos, int32_t value) {
  buf.Check(pos, 4);
  if (value < 0 || value >= (1 << 24))
    throw Error(err::kOverflow, "Ensoniq pointer " + std::to_string(value) + " does not fit", "PutEnsoniqPointer");
  const uint32_t v = static_cast<uint32_t>(value);
  // The low four bits have no place in the layout: 123457 hex is stored as 123450.
  buf[pos] = static_cast<uint8_t>(v >> 12);
  buf[pos + 1] = 0;
  buf[pos + 2] = static_cast<uint8_t>(v >> 4);
  buf[pos + 3] = static_cast<uint8_t>((v >> 20) << 4);
}

int32_t GetEnsoniqSampleAddress(const ByteBuffer& buf, int64_t pos, float* fraction) {
  buf.Check(pos, 8);
  // The low bit of byte 4 counts 8 and byte 6 counts in steps of 32: a set bit with byte 6 at 64
  // gives 8 + 2 = 10.
  if (fraction) *fraction = static_cast<float>((buf[pos + 4] & 1) * 8) + static_cast<float>(buf[pos + 6]) / 32.0f;
  return buf[pos] * 32768 + buf[pos + 2] * 128 + (buf[pos + 4] & 0xFE) / 2;
}

void PutEnsoniqSampleAddress(ByteBuffer& buf, int64_t pos, int32_t value, float fraction) {
  buf.Check(pos, 8);
  // The layout has room for 8 + 8 + 7 = 23 address bits.
  if (value < 0 || value >= (1 << 23))
    throw Error(err::kOverflow, "Ensoniq sample address " + std::to_string(value) + " does not fit",
                "PutEnsoniqSampleAddress");
  const uint32_t v = static_cast<uint32_t>(value);
  const int low = static_cast<int>(std::nearbyint(fraction)) & 7;  // halves to even in the default rounding
  buf[pos] = static_cast<uint8_t>(v >> 15);
  buf[pos + 1] = 0;
  buf[pos + 2] = static_cast<uint8_t>((v >> 7) & 0xFF);
  buf[pos + 3] = 0;
  // The fraction has to stay below 16: its eighth goes into bit 0, and a 2 there would be added to
  // the address bits above it.
  buf[pos + 4] = static_cast<uint8_t>(((v & 0x7F) << 1) + static_cast<uint32_t>(fraction / 8));
  buf[pos + 5] = 0;
  buf[pos + 6] = static_cast<uint8_t>(low * 32);
  buf[pos + 7] = 0;
}

int64_t EnsoniqWavesampleOffset(const ByteBuffer& buf, int32_t n) {
  // The table of 4-byte pointers starts at byte 644, so number 2 is at 652. The pointers count
  // from byte 512 of the buffer.
  return static_cast<int64_t>(GetEnsoniqPointer(buf, 644 + 4 * static_cast<int64_t>(n))) + 512;
}

void GetEnsoniqWavesamplePair(const ByteBuffer& buf, int32_t n, int32_t& linked, int64_t& offset,
                              int64_t& linkedOffset) {
  if (n < 0) ThrowRange("wavesample number " + std::to_string(n) + " is negative", "GetEnsoniqWavesamplePair");
  offset = EnsoniqWavesampleOffset(buf, n);
  const uint8_t link = buf[offset + 34];
  // A link of 0 means none: the wavesample is then its own partner and both offsets come out
  // equal.
  linked = link != 0 ? link : n;
  linkedOffset = linked == n ? offset : EnsoniqWavesampleOffset(buf, linked);
}

}  // namespace velunor
