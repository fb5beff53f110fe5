// Block numbers, lengths and counts read from a Synclavier disk are checked against the medium before use.
#include "formats/akai/synclavier.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "samples/single.h"
#include "samples/writer.h"

namespace velunor::akai {

using namespace xutil;

namespace {

// Bytes in one directory record, that is two blocks of 512.
constexpr int64_t kRecord = 1024;
// Caps the directory at 4 MB, or 4096 records, so that a bad end block cannot ask for a huge read.
constexpr int64_t kMaxDirectoryBlocks = 8192;

// Turns a failed read into an Error, so callers need no result check. The range is tested in 64
// bits before the casts, since block and count come from the disk and would otherwise be cut to 32
// bits. what completes the message "cannot read ...".
ByteBuffer Read(Asker& asker, std::string_view device, int64_t block, int64_t count, const std::string& what) {
  ByteBuffer b;
  if (count <= 0 || block < 0 || block + count > 0x7FFFFFFF ||
      ReadSCSIBlocks(asker, device, static_cast<int32_t>(block), static_cast<int32_t>(count), b, kNoStatusDisplay) !=
          kDone)
    throw Error(err::kDeviceIO, "cannot read " + what, "TranslateSynclavierDisk");
  return b;
}

// The empty text, for a path without a backslash or with one at its end, makes the translation
// take all categories.
std::string LastPart(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(cut + 1);
}

}  // namespace

// Collects the category names at the end of a record by scanning backward from its last byte. A
// byte from 1 to 31 counts as a length only if the bytes passed since the previous name equal that
// length rounded up to even: a 7 needs 8 bytes behind it. Names therefore come out last to first,
// and a name already in list is not added again.
void GetSynclavierCategories(Asker& asker, const ByteBuffer& dir, int64_t pos, std::vector<std::string>& list) {
  if (!dir.Contains(pos, kRecord)) return;
  int64_t count = 0;
  for (int64_t i = kRecord - 1; i >= 0; --i) {
    const uint8_t b = dir[pos + i];
    const int64_t even = (b + 1) & ~1;
    if (b >= 1 && b <= 31 && count == even) {
      const std::string name = GetWordSwappedString(dir, pos + i + 1, b);
      if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end()) {
        list.push_back(name);
        SetStatusText(asker, "Found " + Quote(name) + "...");
      }
      count = 0;
      continue;
    }
    // Two zero bytes in a row mark the end of the names. The test on i keeps the look at the next
    // byte inside the record; a single zero may be the padding of an odd name and is counted.
    if (b == 0 && i + 1 < kRecord && dir[pos + i + 1] == 0) return;
    // A length that does not fit the bytes counted means this is no longer the name list, so the
    // scan stops with what it has.
    if (b >= 1 && b <= 31) return;
    ++count;
  }
}

SynclavierDisk ReadSynclavierDisk(Asker& asker, std::string_view device) {
  SynclavierDisk disk;
  const ByteBuffer b0 = Read(asker, device, 0, 1, "block 0 of the Synclavier disk");
  disk.name = GetWordSwappedString(b0, 2, 8);
  const int64_t medium = static_cast<int64_t>(GetBlockCount(asker, device));
  // The second word is the block after the directory's last: 10 and 14 give 4 blocks, which hold 2
  // records.
  const int64_t first = GetWordBE(b0, 38), after = GetWordBE(b0, 46);
  disk.directoryBlock = first;
  // An empty or reversed range is a disk without sounds, not an error.
  if (after <= first) return disk;
  if (after > medium || after - first > kMaxDirectoryBlocks)
    ThrowFormat("Synclavier directory (blocks " + std::to_string(first) + " to " + std::to_string(after) +
                    ") does not fit the disk of " + std::to_string(medium) + " blocks",
                "ReadSynclavierDisk");
  const ByteBuffer dir = Read(asker, device, first, after - first, "the Synclavier directory");
  for (int64_t pos = 0; pos + kRecord <= static_cast<int64_t>(dir.size()); pos += kRecord) {
    if (dir[pos] == 'c') continue;
    SynclavierSound s;
    s.name = GetWordSwappedString(dir, pos + 2, 256);
    if (s.name.empty()) continue;
    // The low word comes first. Words 0x0010 and 0x0002 give block 0x20010, or 131088. The high
    // word is widened before the shift, as a value from 0x8000 up would not fit an int.
    s.block = GetWordBE(dir, pos + 38) + (static_cast<int64_t>(GetWordBE(dir, pos + 40)) << 16);
    s.blocks = GetWordBE(dir, pos + 42);
    // Counts from the directory's start, including the records skipped above.
    s.record = pos / kRecord;
    GetSynclavierCategories(asker, dir, pos, s.categories);
    // The disk's list keeps each category once, in the order first met. It has to be filled before
    // the sound is moved away below.
    for (const std::string& c : s.categories)
      if (std::find(disk.categories.begin(), disk.categories.end(), c) == disk.categories.end())
        disk.categories.push_back(c);
    disk.sounds.push_back(std::move(s));
  }
  return disk;
}

namespace {

// Writes one sound file as folder/NAME.ext (making the folder); returns the path written, or the empty text
// for a sound file whose header gives no data. shownAt names the folder in the status text. With keep, a file
// already there is kept and the sound file fails saying so; without, the user is asked whether to replace it,
// and a file kept is added to kept (its path is returned all the same); nothing when the user answered
// Cancel. asker: where that question goes (never asked with keep).
std::optional<std::string> WriteSoundFile(Asker& asker, std::string_view device, int64_t medium,
                                          const SynclavierSound& s, const std::string& folder,
                                          const std::string& shownAt, int32_t target, bool keep = false,
                                          std::vector<std::string>* kept = nullptr) {
  const std::string ext = FileTypeExtension(target);
  // The sample words are swapped for these targets; for the others they are written in the order
  // they have on the disk.
  const bool swap = target == ft::kWav || target == ft::kPulsarSample || target == ft::kEosFile;
  // The header is read from two blocks and the data begins at the third block after its start, so
  // all three blocks before the data must lie on the medium.
  if (s.block < 0 || s.block + 3 > medium)
    ThrowFormat("header block " + std::to_string(s.block) + " lies past the disk", "TranslateSynclavierDisk");
  const ByteBuffer h = Read(asker, device, s.block, 2, "the header of " + s.name);
  // The length is stored as whole blocks and remaining bytes: 3 and 101 give 1637, rounded up to
  // 1638 because samples are 16-bit words. Two 16-bit fields reach about 33.6 million at most, so
  // the later cast to 32 bits loses nothing.
  int64_t size = static_cast<int64_t>(GetWordBE(h, 6)) * 512 + GetWordBE(h, 8);
  size += size & 1;
  // This return comes before the folder is made, so a sound without data leaves no trace in the
  // destination.
  if (size <= 0) {
    SetStatusText(asker, "Translating Synclavier Disk...\r\nAborting " + Quote(s.name) + "...\r\n to " + shownAt);
    return std::string();
  }
  if (s.block + 3 + CeilDiv(size, 512) > medium)
    ThrowFormat("data of " + std::to_string(size) + " bytes run past the disk", "TranslateSynclavierDisk");
  SetStatusText(asker, "Translating Synclavier Disk...\r\nWriting " + Quote(s.name) + " to " + shownAt);
  // The medium is read in whole blocks, 4 of them for 1638 bytes, and the rest of the last block
  // is cut off so it does not end up as sound.
  ByteBuffer data = Read(asker, device, s.block + 3, CeilDiv(size, 512), "the data of " + s.name).Slice(0, size);
  if (swap) SwapSampleBytes(data);
  WriteLog(s.name, true);
  WriteLog(std::to_string(GetDWordBE(h, 82) / 2), true);
  WriteLog(std::to_string(size), true);
  WriteLog(std::to_string(data.size()), true);
  SampleInfo r;
  r.Name = s.name;
  r.DataSize = static_cast<int32_t>(size);
  r.Channels = GetIntBE(h, 82) < 1 ? 1 : 2;
  // The header holds the rate in units of 100 Hz: 500 stands for 50000.
  r.SampleRate = GetWordBE(h, 84) * 100;
  r.Bits = 16;
  r.FrameSize = 2 * r.Channels;
  r.LE = static_cast<int32_t>(size / r.FrameSize) - 1;
  ByteBuffer header, chunk;
  WriteSampleHeader(header, chunk, 1, r, target, 0);
  std::string made = folder;
  MakeFolder(made, true);
  const std::string path = SafeChildPath(folder, MakeLegalName(s.name) + ext);
  std::error_code ec;
  // Two sounds whose names become the same legal file name also meet here, the second finding the
  // file of the first.
  if (std::filesystem::exists(path, ec)) {
    if (keep) throw Error(err::kFileExists, path + " exists and is kept", "ExtractSynclavierSound");
    // A file already in the destination is replaced only when the user says so; No keeps it and goes on.
    const int answer = asker.Message(path + " exists. Overwrite?", kYesNoCancel | kQuestion);
    // No value means Cancel, while the empty text means a sound without data; the caller handles
    // the two differently.
    if (answer == kCancel) return std::nullopt;
    if (answer != kYes) {
      WriteLog("TranslateSynclavierDisk: kept " + path);
      if (kept) kept->push_back(path);
      return path;
    }
  }
  WriteWholeSampleFile(asker, path, r, header, data, chunk, target);
  return path;
}

}  // namespace

SynclavierResult TranslateSynclavierDisk(Asker& asker, std::string_view device, const std::string& dest,
                                         const std::string& itemPath, int32_t target) {
  SynclavierResult result;
  SynclavierDisk disk;
  try {
    disk = ReadSynclavierDisk(asker, device);
  } catch (const Error& e) {
    // Without a directory there is nothing to translate, so the one failure is the whole result.
    result.code = 0;
    result.failures.push_back(e.what());
    return result;
  }
  const std::string root = SafeChildPath(dest, disk.name.empty() ? std::string("Synclavier Disk") : disk.name);
  ShowStatus(asker, 1, "Getting Synclavier headers, please wait...", true);
  const StatusCloser closer{asker};
  const std::string wanted = LastPart(itemPath);
  const int64_t medium = static_cast<int64_t>(GetBlockCount(asker, device));
  int64_t i = 0;
  // A sound is written once for each of its categories, into that category's folder, so one sound
  // can give several files and several overwrite questions.
  for (const std::string& category : disk.categories) {
    ++i;
    if (!wanted.empty() && category != wanted) continue;
    SetStatusText(asker, "Translating Synclavier Disk...\r\nFound Category " + Quote(category) +
                  ", getting sample references, please wait...");
    std::string folderName = MakeLegalName(category);
    while (folderName.size() > 1 && folderName.back() == '_') folderName.pop_back();
    const std::string folder = SafeChildPath(root, folderName);
    bool stopped = false;
    for (const SynclavierSound& s : disk.sounds) {
      if (std::find(s.categories.begin(), s.categories.end(), category) == s.categories.end()) continue;
      try {
        // A kept file returns its path just like a written one. Only the growth of result.kept
        // tells them apart, so that kept files are not counted as written.
        const size_t keptBefore = result.kept.size();
        const std::optional<std::string> written =
            WriteSoundFile(asker, device, medium, s, folder, root + "/" + category, target, false, &result.kept);
        if (!written) {
          // Cancel at the overwrite question: the translation stops here.
          result.cancelled = true;
          return result;
        }
        const std::string& path = *written;
        if (path.empty()) {
          result.aborted.push_back(s.name);
        } else if (result.kept.size() == keptBefore) {
          result.files.push_back(path);
          ++result.written;
        }
      } catch (const Error& e) {
        result.failures.push_back(category + "/" + s.name + ": " + e.what());
        WriteLog("TranslateSynclavierDisk: " + category + "/" + s.name + ": " + e.what());
      }
      PumpMessages(asker);
      if (CheckCancelPressed(asker)) {
        stopped = true;
        break;
      }
    }
    // Categories passed over also count in i, so the third of 8 shows 37 percent even if it is the
    // only one wanted.
    SetStatusPercent(asker, static_cast<int>(Fix(static_cast<double>(i) / static_cast<double>(disk.categories.size()) * 100)));
    // Cancel ends the current category at once; this question decides whether the next ones are
    // still done.
    if (stopped && asker.Message("Continue converting Synclavier Categories?", kOKCancel | kQuestion) == kCancel)
      break;
    if (CheckCancelPressed(asker)) break;
  }
  // With failures the code is 1 if at least one sound was written or had no data, and 0 otherwise.
  // Without failures it keeps its initial value.
  if (!result.failures.empty()) result.code = result.written > 0 || !result.aborted.empty() ? 1 : 0;
  return result;
}

SynclavierResult ExtractSynclavierSound(Asker& asker, std::string_view device, const std::string& dest,
                                        const std::string& name, int64_t firstBlock, int32_t target) {
  SynclavierResult result;
  try {
    const SynclavierDisk disk = ReadSynclavierDisk(asker, device);
    // Name and first block must both match, because nothing stops two sounds on a disk from having
    // the same name.
    const auto s = std::find_if(disk.sounds.begin(), disk.sounds.end(), [&](const SynclavierSound& x) {
      return x.name == name && x.block == firstBlock;
    });
    if (s == disk.sounds.end())
      ThrowFormat("no sound file " + Quote(name) + " starts at block " + std::to_string(firstBlock), "ExtractSynclavierSound");
    // With keep nothing is asked, so there is always an answer.
    const std::string path =
        WriteSoundFile(asker, device, static_cast<int64_t>(GetBlockCount(asker, device)), *s, dest, dest, target, true)
            .value_or(std::string());
    // An existing file does not arrive here: with keep it throws, and the handler below records it
    // as a failure.
    if (path.empty()) {
      result.aborted.push_back(s->name);
    } else {
      result.files.push_back(path);
      result.written = 1;
    }
  } catch (const Error& e) {
    result.code = 0;
    result.failures.push_back(e.what());
  }
  return result;
}

}  // namespace velunor::akai
