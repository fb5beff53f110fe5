/*
 * Turns text of many origins into 12-character Akai names and judges which names and zones belong
 * together. Foreign text goes through MakeAkaiName, which leans on FilterAkaiName for the
 * character set and the stereo suffix; MakeAkaiTempName then numbers the result against the
 * caller's UsedNames. A long name for an S5000 program takes another path: its text goes to a
 * file, a placeholder travels in its place, and ResolveAkaiTempName swaps the text back. The
 * placeholder counter is the one state that calls share here. The zone tests at the end read an
 * image without changing it.
 */
#include "formats/akai/akai_names.h"

#include <array>
#include <atomic>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_records.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "foundation/textfields.h"

namespace velunor::akai {

namespace {

// Changes ASCII letters alone; bytes of accented characters pass through as they are, and
// IsAkaiChar then refuses them.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

void TrimRight(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

// Lower-case letters fail this test, so callers put the text through Upper first.
bool IsAkaiChar(char c) {
  return c == ' ' || c == '#' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// Text under two characters gives an empty string, which IsAkaiStereoSuffix refuses.
std::string LastTwo(std::string_view s) { return s.size() >= 2 ? std::string(s.substr(s.size() - 2)) : std::string(); }

// Anything but the first three suffixes, even an empty one, falls through to " L". A caller that
// needs a true stereo name has to test for one first, as AkaiStereoPairTogether does.
std::string PartnerOf(std::string_view suffix) {
  if (suffix == "-L") return "-R";
  if (suffix == " L") return " R";
  if (suffix == "-R") return "-L";
  return " L";
}

// The stem cut or padded to 10 characters, then the two-character side suffix.
std::string StereoHalf(std::string stem, char side) {
  // The resize both cuts and pads, so the result has exactly 12 characters: "PAD" with side 'L'
  // becomes "PAD", seven spaces and "-L".
  stem.resize(10, ' ');
  return stem + (side == 'L' ? "-L" : "-R");
}

// Both marks consist of Akai characters, so they fit a name field, and their seven characters
// leave five for a number and a stereo suffix.
constexpr std::string_view kPlaceholderS5000 = "#V#X#Q#";
constexpr std::string_view kPlaceholderOther = "+V+X+Q+";

std::atomic<int> placeholderCounter{0};

}  // namespace

// A field of twelve spaces comes back as an empty string, which AkaiZoneHasSample relies on to
// tell an unnamed zone.
std::string GetAkaiName(const ByteBuffer& buf, int64_t offset) {
  std::string out;
  for (uint8_t c : buf.View(offset, kAkaiNameLength)) out += AkaiCharToText(c);
  TrimRight(out);
  return out;
}

void PutAkaiName(ByteBuffer& buf, int64_t offset, std::string_view text) {
  // The field is checked as a whole, before the first byte changes.
  buf.Check(offset, kAkaiNameLength);
  for (int i = 0; i < kAkaiNameLength; ++i)
    buf[offset + i] = i < static_cast<int>(text.size()) ? TextToAkaiChar(static_cast<uint8_t>(text[i])) : 10;
}

// 1. An invalid character is dropped when the text is cut shorter, else it becomes a space.
// 2. The text is upper-cased (in the caller's variable).
// 3. An ending " L", "-L", " R", "-R" is the suffix; "(L)"/"(R)" become "-L"/"-R"; otherwise there is none.
// 4. The stem keeps its Akai characters. 5. With a suffix: stem padded and cut to 10, then the suffix.
std::string FilterAkaiName(std::string& text, int64_t length) {
  // Decided on the length of the incoming text: a shorter limit drops bad characters to save room,
  // an equal or larger one keeps their places as spaces.
  const std::string replacement = length < static_cast<int64_t>(text.size()) ? "" : " ";
  text = UpperText(text);
  std::string suffix;
  int64_t stemLength = length;
  const std::string two = LastTwo(text);
  if (IsAkaiStereoSuffix(two)) {
    suffix = two;
    // With a suffix the length argument no longer limits the stem; the fixed 10 + 2 layout below
    // does. "Pad_(L)" with length 7 has a stem of 4, filtered to "PAD ", and comes out as "PAD",
    // seven spaces and "-L".
    stemLength = static_cast<int64_t>(text.size()) - 2;
  } else if (text.ends_with("(L)") || text.ends_with("(R)")) {
    suffix = text.ends_with("(L)") ? "-L" : "-R";
    stemLength = static_cast<int64_t>(text.size()) - 3;
  }
  std::string out;
  // Keeps the loop inside the text when the length is larger than it, and turns a negative length
  // into an empty stem.
  const int64_t n = std::min<int64_t>(static_cast<int64_t>(text.size()), std::max<int64_t>(stemLength, 0));
  for (int64_t i = 0; i < n; ++i)
    out += IsAkaiChar(text[static_cast<size_t>(i)]) ? std::string(1, text[static_cast<size_t>(i)]) : replacement;
  if (!suffix.empty()) {
    out.resize(10, ' ');
    return out + suffix;
  }
  if (static_cast<int64_t>(out.size()) > length) out.resize(static_cast<size_t>(std::max<int64_t>(length, 0)));
  return out;
}

std::string MakeAkaiName(std::string text) {
  text = UpperText(text);
  if (text.size() <= 1) return text;
  // A byte 127 before the last character is taken as a dash, so that with a final "L" or "R" it
  // counts as a stereo suffix in the filter.
  if (static_cast<unsigned char>(text[text.size() - 2]) == 127) text[text.size() - 2] = '-';
  // Passing the text's own length makes the filter turn bad characters into spaces rather than
  // drop them.
  std::string name = FilterAkaiName(text, static_cast<int64_t>(text.size()));
  TrimRight(name);
  // A suffix seen by the filter has already fixed the name at 12 characters, so what is still
  // longer here had none at that point. A suffix can still show up now, once trailing spaces are
  // gone: "ABCDEFGHIJKLM-L " is cut to "ABCDEFGHIJ-L".
  if (name.size() > kAkaiNameLength) std::erase(name, ' ');
  if (name.size() > kAkaiNameLength) {
    // The note name is kept whole and the front is cut to make room: "GRANDPIANOSOFTC#3" has a
    // note of 3 characters, keeps its first 9 and becomes "GRANDPIANC#3".
    const int note = GetNoteNameSuffixLength(name);
    if (HasAkaiStereoSuffix(name))
      name = name.substr(0, 10) + LastTwo(name);
    else if (note > 0)
      name = name.substr(0, static_cast<size_t>(kAkaiNameLength - note)) +
             name.substr(name.size() - static_cast<size_t>(note));
    else
      name.resize(kAkaiNameLength);
  }
  return name;
}

void PadAkaiStereoName(std::string& name) {
  // At 11 characters or fewer the stem has at most 9, so the resize below only pads and never
  // cuts.
  if (name.size() > 11 || !HasAkaiStereoSuffix(name)) return;
  const std::string suffix = LastTwo(name);
  std::string stem = name.substr(0, name.size() - 2);
  stem.resize(10, ' ');
  name = stem + suffix;
}

bool IsAkaiStereoSuffix(std::string_view two) { return two == "-L" || two == " L" || two == "-R" || two == " R"; }

bool HasAkaiStereoSuffix(std::string_view name) { return IsAkaiStereoSuffix(LastTwo(name)); }

int GetNoteNameSuffixLength(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kNotes = {"A",  "A#", "B", "C",  "C#", "D",
                                                              "D#", "E",  "F", "F#", "G",  "G#"};
  // At most one candidate can fit, because the character before the octave settles the note, so
  // the search order does not matter. The test sees only the ending and upper case: "VOLUME2"
  // counts as ending in "E2" and gives 2.
  for (std::string_view note : kNotes)
    for (int octave = -2; octave <= 9; ++octave) {
      const std::string candidate = std::string(note) + std::to_string(octave);
      if (text.ends_with(candidate)) return static_cast<int>(candidate.size());
    }
  return 0;
}

bool FindStringInArray(const std::vector<std::string>& list, std::string_view text, int64_t& index) {
  // The index keeps its old value whenever the result is false.
  if (text.empty()) return false;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == text) {
      index = static_cast<int64_t>(i);
      return true;
    }
  return false;
}

std::string GetAkaiPartnerSuffix(std::string_view name, std::string_view other) {
  const std::string partner = PartnerOf(LastTwo(name));
  return other.ends_with(partner) ? partner : std::string();
}

// Both names need a full 10-character stem, so "PAD-L" and "PAD-R" do not pair until
// PadAkaiStereoName has padded them. The two suffix styles do not mix: "-L" wants "-R", not " R".
bool IsAkaiStereoPartner(std::string_view name, std::string_view other) {
  return !GetAkaiPartnerSuffix(name, other).empty() && name.size() >= 10 && other.size() >= 10 &&
         name.substr(0, 10) == other.substr(0, 10);
}

std::string MakeAkaiNameFromBytes(const ByteBuffer& buf, int64_t offset, char side, UsedNames& used) {
  std::string name;
  // The bytes are read as plain text, not as Akai codes, and the name ends early where the buffer
  // does.
  for (int i = 0; i < kAkaiNameLength && buf.Contains(offset + i, 1); ++i) {
    const char c = Upper(static_cast<char>(buf[offset + i]));
    if (c == 0) break;
    name += IsAkaiChar(c) ? c : ' ';
  }
  if (side == 'L' || side == 'R') name = StereoHalf(name, side);
  // Numbering comes after the stereo form is set, so the name that is tested is the one that is
  // recorded and returned.
  MakeNameUnique(name, used, kAkaiNameLength);
  used.Add(name);
  return name;
}

bool FindAkaiNameInTables(const std::vector<const SampleNameTable*>& tables, std::string_view name, size_t& table,
                          size_t& row) {
  // Writes table and row only on a hit, so a failed search leaves the caller's values alone.
  auto find = [&](std::string_view wanted) {
    for (size_t t = 0; t < tables.size(); ++t) {
      if (!tables[t]) continue;
      for (size_t r = 0; r < tables[t]->rows(); ++r) {
        const std::string& cell = tables[t]->Get(r, 1);
        // The end mark closes this table only; the search goes on with the next one.
        if (cell == kAkaiNameTableEnd) break;
        if (cell == wanted) {
          table = t;
          row = r;
          return true;
        }
      }
    }
    return false;
  };
  // The full name is tried in all tables before the stem is tried in any, so an exact entry in a
  // later table wins over a stem in an earlier one.
  if (find(name)) return true;
  if (!HasAkaiStereoSuffix(name)) return false;
  std::string stem(name.substr(0, name.size() - 2));
  // Removes the padding of the 10-character stem, so that a padded "PAD       -L" is looked up as
  // "PAD".
  TrimRight(stem);
  return find(stem);
}

bool IsAkaiTempName(std::string_view name) {
  return name.starts_with(kPlaceholderS5000) || name.starts_with(kPlaceholderOther);
}

std::string MakeAkaiTempName(const std::string& longName, int32_t format, char side, UsedNames& used,
                             const std::filesystem::path& folder) {
  const bool stereo = side == 'L' || side == 'R';
  if (format != ft::kAkaiS5000Program) {
    std::string name = MakeAkaiName(longName);
    // A suffix the name already ends in is not doubled: MakeAkaiName has put it behind a
    // 10-character stem, and StereoHalf cuts there before adding its own.
    if (stereo) name = StereoHalf(name, side);
    MakeNameUnique(name, used, kAkaiNameLength);
    used.Add(name);
    return name;
  }
  // Placeholders are numbered for the whole run, so that two programs of one run never share one (a shared
  // placeholder would let the second program's zones name the first program's sample).
  // Three base-36 digits: every placeholder is 10 characters, so that its first 10 characters (the name the
  // resolver tries first) never name another placeholder's file.
  static constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The increment is atomic, so parallel calls get different numbers, from 0 up.
  const int n = placeholderCounter.fetch_add(1);
  if (n >= 36 * 36 * 36) ThrowFormat("too many long Akai names in one run (46656)", "MakeAkaiTempName");
  std::string placeholder(kPlaceholderS5000);
  // For n = 47 the digits are 0, 1 and 11, which gives "#V#X#Q#01B".
  for (int d : {n / 1296, n / 36 % 36, n % 36}) placeholder += kDigits[static_cast<size_t>(d)];
  if (stereo) placeholder += side == 'L' ? "-L" : "-R";
  // ResolveAkaiTempName looks in the temporary folder alone; a file written to another folder is
  // not found by it.
  const std::filesystem::path dir = folder.empty() ? std::filesystem::path(GetTempFolder()) : folder;
  const std::filesystem::path file = dir / (placeholder + ".tmp");
  // The file holds just the bytes of the name, with no terminator, since the resolver takes the
  // whole file as the text.
  WriteFileReplacing(file, [&](int fd) {
    WriteAt(fd, reinterpret_cast<const uint8_t*>(longName.data()), longName.size(), 0, "MakeAkaiTempName");
  });
  used.Add(placeholder);
  return placeholder;
}

void ResolveAkaiTempName(Asker& asker, std::string& name) {
  if (!IsAkaiTempName(name)) return;
  // The placeholder is an Akai name: it can hold no separator, and it begins with a mark, so it never
  // names "." or ".."; a name with anything else is not one of ours.
  for (char c : name)
    if (!IsAkaiChar(Upper(c))) return;
  const std::string folder = GetTempFolder();
  auto stem = [&](size_t n) {
    std::string s = name.substr(0, std::min(n, name.size()));
    TrimRight(s);
    return s;
  };
  // Ten characters come first, so a plain placeholder still resolves after a stereo suffix was
  // added to it. One made with a side has its suffix in the file name and is found by the
  // 12-character try.
  for (const std::string& candidate : {stem(10), stem(12)}) {
    const std::string path = folder + candidate + ".tmp";
    std::error_code ec;
    // With the error code a failed test counts as a missing file instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    ByteBuffer bytes;
    // The first file that exists decides; when it is empty or cannot be loaded, the second
    // candidate is not tried.
    if (LoadFile(asker, path, bytes) != 0 || bytes.empty()) return;
    name = BytesToText(bytes, 0, static_cast<int64_t>(bytes.size()));
    return;
  }
}

bool AkaiStereoPairTogether(const ByteBuffer& image, std::string_view name, int32_t dirSize) {
  if (name.size() != kAkaiNameLength || !HasAkaiStereoSuffix(name)) return false;
  const std::string partner = std::string(name.substr(0, 10)) + PartnerOf(LastTwo(name));
  for (const AkaiImageEntry& e : ListAkaiImageEntries(image, dirSize)) {
    if (!IsAkaiProgramType(e.type)) continue;
    const int block = GetAkaiBlockSize(e.type);
    const int32_t count = CheckedKeygroupCount(image, e.objectOffset(), block);
    // Block 0 is the program header, so keygroups count from 1.
    for (int32_t k = 1; k <= count; ++k) {
      const int64_t kg = e.objectOffset() + static_cast<int64_t>(k) * block;
      bool self = false, other = false;
      for (int z = 0; z < 4; ++z) {
        // The decoded name has lost its trailing spaces; padding restores the 12 characters that
        // both wanted names have.
        std::string zone = GetAkaiName(image, kg + kKeygroupZone + kZoneSize * z);
        zone.resize(kAkaiNameLength, ' ');
        self = self || zone == name;
        other = other || zone == partner;
      }
      // A keygroup that uses neither side passes this test and the search goes on to the next one.
      if (self != other) return false;
      if (self) break;  // the first keygroup that uses the pair uses both sides
    }
  }
  return true;
}

bool AkaiZoneHasSample(const ByteBuffer& image, int64_t keygroup, int64_t zoneBase, int zone, int64_t stride,
                       int32_t format) {
  const int64_t at = keygroup + zoneBase + stride * zone;
  if (format == ft::kAkaiS5000Program) return image[at + 9] != 0;
  return !GetAkaiName(image, at).empty();
}

bool AkaiZonesMatch(const ByteBuffer& image, int64_t keygroupA, int64_t keygroupB, int zoneA, int zoneB, int32_t format,
                    int64_t zoneBase, int64_t stride) {
  const int64_t a = keygroupA + zoneBase + stride * zoneA;
  const int64_t b = keygroupB + zoneBase + stride * zoneB;
  // For S1000/S3000 the comparison stops before zone bytes 20 to 23, which the program clean-up
  // sets to fixed values.
  const int64_t compared = format == ft::kAkaiS5000Program ? stride : 20;
  const auto va = image.View(a, compared);
  const auto vb = image.View(b, compared);
  if (!std::equal(va.begin(), va.end(), vb.begin())) return false;
  if (format == ft::kAkaiS5000Program) return true;
  // These per-zone values lie in arrays of the keygroup outside the zone record, so they are
  // compared separately.
  return image[keygroupA + 132 + zoneA] == image[keygroupB + 132 + zoneB] &&
         image[keygroupA + 136 + zoneA] == image[keygroupB + 136 + zoneB] &&
         GetIntLE(image, keygroupA + 140 + 2 * zoneA) == GetIntLE(image, keygroupB + 140 + 2 * zoneB);
}

bool PairAkaiKeygroupZones(const ByteBuffer& image, int64_t keygroupA, int64_t keygroupB, int32_t format,
                           int64_t zoneBase, int64_t stride) {
  // Each zone of B can serve once, so repeated zones must repeat on both sides: A with X, X and
  // two empty zones does not pair with B holding X, Y and two empty ones.
  std::array<bool, 4> taken{};
  for (int a = 0; a < 4; ++a) {
    const bool used = AkaiZoneHasSample(image, keygroupA, zoneBase, a, stride, format);
    bool found = false;
    for (int b = 0; b < 4 && !found; ++b) {
      if (taken[b] || AkaiZoneHasSample(image, keygroupB, zoneBase, b, stride, format) != used) continue;
      if (used && !AkaiZonesMatch(image, keygroupA, keygroupB, a, b, format, zoneBase, stride)) continue;
      taken[b] = found = true;
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace velunor::akai
