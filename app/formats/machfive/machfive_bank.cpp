/*
 * Prepares a new MachFive bank on disk and keeps a local index of PlugSound catalogues, one text
 * for each container. The index is a single file: "UVIM", an entry count, then "UVII" entries,
 * each with a key and a text. Lookups and updates both parse it with IndexEntries and compare keys
 * without regard to case. An update builds a complete new image from the old one and replaces the
 * file with it.
 */
#include "formats/machfive/machfive_bank.h"

#include <unistd.h>

#include <optional>
#include <vector>

#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/extract.h"

namespace fs = std::filesystem;

namespace velunor::machfive {

namespace {

const char* const kSource = "MachFive";
constexpr const char* kSubfolders[] = {"Performances", "Backup", "Presets", "Samples"};

// Offsets point into the index image the entry was parsed from and mean nothing for another
// buffer.
struct IndexEntry {
  int64_t offset = 0, length = 0;  // the whole entry
  std::string key;
  int64_t data = 0, dataLength = 0;
};

// The whole entries of an index image, in file order.
std::vector<IndexEntry> IndexEntries(const ByteBuffer& index) {
  // An entry is "UVII", the length of what follows the first 8 bytes, the key length, the key, the
  // text length and the text. Reading stops at the first entry that does not fit and keeps those
  // before it. An image without "UVIM", an empty one included, has no entries.
  std::vector<IndexEntry> out;
  if (!index.Contains(0, 8) || index.Slice(0, 4).ToString() != "UVIM") return out;
  const int64_t count = GetDWordLE(index, 4);
  int64_t at = 8;
  for (int64_t n = 0; n < count && index.Contains(at, 12); ++n) {
    if (index.Slice(at, 4).ToString() != "UVII") break;
    // The stored length leaves out the tag and itself: a 5-byte key with a 20-byte text stores 33
    // for an entry of 41 bytes, and its text starts at 21.
    const int64_t length = int64_t{GetDWordLE(index, at + 4)} + 8;
    const int64_t keyLength = GetDWordLE(index, at + 8);
    // 16 is the tag plus the three length fields. The test makes sure that the key and the text
    // length after it lie inside the entry before either is read.
    if (length < 16 || !index.Contains(at, length) || keyLength > length - 16) break;
    IndexEntry e;
    e.offset = at;
    e.length = length;
    e.key = index.Slice(at + 12, keyLength).ToString();
    e.dataLength = GetDWordLE(index, at + 12 + keyLength);
    e.data = at + 16 + keyLength;
    if (e.dataLength > length - 16 - keyLength) break;
    out.push_back(std::move(e));
    at += length;
  }
  return out;
}

// Writes the layout IndexEntries reads, so the two must change together.
ByteBuffer MakeEntry(std::string_view key, std::string_view data) {
  const int64_t length = 16 + static_cast<int64_t>(key.size()) + static_cast<int64_t>(data.size());
  if (length - 8 > INT32_MAX) throw Error(err::kBadFormat, "the PlugSound catalogue is too long", kSource);
  ByteBuffer e(static_cast<size_t>(length));
  e[0] = 'U', e[1] = 'V', e[2] = 'I', e[3] = 'I';
  PutLE(e, 4, length - 8);
  PutLE(e, 8, static_cast<int64_t>(key.size()));
  for (size_t i = 0; i < key.size(); ++i) e[12 + static_cast<int64_t>(i)] = static_cast<uint8_t>(key[i]);
  const int64_t d = 12 + static_cast<int64_t>(key.size());
  PutLE(e, d, static_cast<int64_t>(data.size()));
  for (size_t i = 0; i < data.size(); ++i) e[d + 4 + static_cast<int64_t>(i)] = static_cast<uint8_t>(data[i]);
  return e;
}

}  // namespace

// A path already given is returned untouched and nothing is asked. A cancelled or empty answer
// falls back to defaultName.
std::string GetMachFiveBankPath(Asker& asker, const std::string& bankPath, const std::string& destFolder,
                                const std::string& defaultName) {
  if (!bankPath.empty()) return bankPath;
  const std::optional<std::string> answer =
      asker.Input("Please name your MachFive SoundBank...", "Name SoundBank", defaultName);
  std::string name = answer && !answer->empty() ? *answer : defaultName;
  const size_t dot = name.find_last_of('.');
  // Cuts the name at its last dot, so "Piano.v2" becomes "Piano". A dot in first place is kept, as
  // cutting there would leave nothing.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string legal = MakeLegalName(name);
  // Catches names made only of dots, which would otherwise give a bank name with nothing readable
  // before ".M5b".
  if (legal.empty() || legal.find_first_not_of('.') == std::string::npos) legal = "SoundBank";
  return SafeChildPath(destFolder, legal + ".M5b");
}

void MakeMachFiveFolders(const std::string& bankPath) {
  std::string bank = bankPath;
  // The bank folder comes first, because the four subfolders lie inside it.
  MakeFolder(bank, true);
  for (const char* sub : kSubfolders) {
    std::string folder = (fs::path(bank) / sub).string();
    MakeFolder(folder);
  }
}

fs::path PlugSoundIndexPath() { return DataFolder() / kPlugSoundIndexFile; }

// The first matching entry wins. An empty result can mean no entry or an entry with an empty text.
std::string FindPlugSoundIndexEntry(const ByteBuffer& index, std::string_view container) {
  const std::string wanted = LowerAscii(container);
  for (const IndexEntry& e : IndexEntries(index))
    if (LowerAscii(e.key) == wanted) return index.Slice(e.data, e.dataLength).ToString();
  return {};
}

// Replaces the first entry with this key in its place, or adds a new one at the end. The others
// are copied byte for byte, and only entries that IndexEntries returns are carried over.
ByteBuffer StorePlugSoundIndexEntry(const ByteBuffer& index, std::string_view container, std::string_view catalogue) {
  const std::vector<IndexEntry> entries = IndexEntries(index);
  const std::string wanted = LowerAscii(container);
  ByteBuffer out(8);
  out[0] = 'U', out[1] = 'V', out[2] = 'I', out[3] = 'M';
  bool replaced = false;
  for (const IndexEntry& e : entries) {
    if (!replaced && LowerAscii(e.key) == wanted) {
      out.append(MakeEntry(container, catalogue));
      replaced = true;
    } else {
      out.append(index.Slice(e.offset, e.length));
    }
  }
  if (!replaced) out.append(MakeEntry(container, catalogue));
  // The count is written last, once it is known whether an entry was added: three entries stay
  // three after a replacement and become four after an addition.
  PutLE(out, 4, static_cast<int64_t>(entries.size()) + (replaced ? 0 : 1));
  return out;
}

// A missing or unreadable index gives the same empty answer as a container that is not listed.
std::string GetPlugSoundIndex(Asker& asker, const std::string& container) {
  const fs::path path = PlugSoundIndexPath();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return {};
  ByteBuffer index;
  if (LoadFile(asker, path.string(), index) != 0) return {};
  return FindPlugSoundIndexEntry(index, container);
}

void SavePlugSoundIndex(Asker& asker, const std::string& container, const std::string& catalogue) {
  const fs::path path = PlugSoundIndexPath();
  std::error_code ec;
  ByteBuffer index;
  // Unlike the lookup, this throws when an existing index cannot be read. Going on with an empty
  // buffer would replace the file with one holding only the new entry. A missing file is the
  // normal first use and starts from that empty buffer.
  if (fs::is_regular_file(path, ec) && LoadFile(asker, path.string(), index) != 0)
    throw Error(err::kDeviceIO, "cannot read " + path.string(), kSource);
  const ByteBuffer updated = StorePlugSoundIndexEntry(index, container, catalogue);
  fs::create_directories(path.parent_path(), ec);
  WriteFileReplacing(path, [&](int fd) { WriteAt(fd, updated.data(), updated.size(), 0, kSource); });
}

}  // namespace velunor::machfive
