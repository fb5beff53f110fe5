/*
 * Moves Ensoniq files between a volume, plain files and memory: reading one into a headed image,
 * writing one with its folders, making directories, saving instruments and cutting out single
 * wavesamples. Writing to a volume goes through one staged path, in which StageFolder finds or
 * makes the directories, StageFile picks a slot and blocks, and Commit follows only when they have
 * succeeded. Reading rebuilds the text header and runs FixEFE on instruments before the image is
 * handed back. The answer to a name clash is kept in one static string, so it has to be set before
 * a write begins.
 */
#include "formats/ensoniq/ensoniq_files.h"

#include <algorithm>
#include <filesystem>

#include "devices/blocks.h"
#include "devices/format.h"
#include "devices/formatservices.h"
#include "devices/testmode.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_loops.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "formats/ensoniq/ensoniq_options.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "samples/extract.h"
#include "samples/extract_util.h"

namespace velunor::ensoniq {

namespace {

constexpr int64_t kBlock = 512;
// StageFile shares these two results with the functions that call it; on the first one the caller
// must not commit.
constexpr int32_t kFailedWrite = 1;
constexpr int32_t kWritten = 2;

using xutil::RTrim;
using xutil::Upper;

// The string lives inside the function and keeps its value from one write to the next until
// SetEnsoniqReplaceAnswer changes it.
std::string& ReplaceAnswer() {
  static std::string answer;
  return answer;
}

// The volume of a device path and the path inside it.
std::string InnerOf(const std::string& path) {
  const std::string dev = GetDevicePart(path);
  // std::min keeps the cut inside the string if the device part is longer than the path.
  std::string inner = path.substr(std::min(path.size(), dev.size()));
  while (!inner.empty() && (inner.front() == '\\' || inner.front() == '/')) inner.erase(0, 1);
  return inner;
}
std::string VolumeOf(const std::string& path) { return GetDevicePart(path) + "\\"; }

// Writes one 26-byte directory slot into the staged directory.
void StageSlot(EnsoniqVolume& v, int32_t dirBlock, int slot, int32_t type, const std::string& name, int32_t size,
               int32_t contiguous, int32_t first) {
  // The whole directory is read, one slot is changed and the whole is staged again, so the other
  // slots keep their content.
  ByteBuffer dir = v.ReadDirectory(dirBlock);
  const int64_t p = static_cast<int64_t>(slot) * kSlotBytes;
  // The slot is zeroed first so that nothing of an earlier entry stays in the bytes not set below,
  // 0 and 22 to 25.
  for (int64_t i = 0; i < kSlotBytes; ++i) dir[p + i] = 0;
  dir[p + 1] = static_cast<uint8_t>(type);
  TextToBytes(dir, p + 2, 12, 1, PadEnsoniqName(name));
  PutBE(dir, p + 14, size, 2);
  PutBE(dir, p + 16, contiguous, 2);
  PutBE(dir, p + 18, first, 4);
  v.Stage(dirBlock, dir);
}

// Stages the file of image in the directory at dirBlock; result 2 or 1 (the reason shown), nothing staged
// that the caller must keep on 1.
int32_t StageFile(Asker& asker, EnsoniqVolume& v, ByteBuffer& image, int32_t dirBlock, int32_t& firstBlock) {
  if (!image.Contains(0, 573)) {
    WriteLog("WriteEnsoniqFile: the file is too short for an Ensoniq file");
    return kFailedWrite;
  }
  const int32_t t = image[50];
  std::string name;
  int32_t size = 0;
  // The size in blocks comes from a different place for each kind: the header word at 52 for an
  // operating system, a fixed 2 for a directory, and the packed length, rounded up, for the rest.
  // A length of 1040 bytes takes 3 blocks.
  if (IsOsFileType(t)) {
    name = RTrim(BytesToText(image, 18, 12));
    size = GetWordBE(image, 52);
  } else if (t == kTypeDirectory) {
    name = RTrim(BytesToText(image, 18, 12));
    size = 2;
    // Offset 530 is 512 + 18, the first-block field of the directory's slot 0, which points back
    // to the parent.
    PutBE(image, 530, dirBlock, 4);
  } else {
    name = GetEnsoniqFileName(image);
    size = static_cast<int32_t>((GetEnsoniqLength(image, 512) + kBlock - 1) / kBlock);
  }
  // The data must fill whole blocks behind the header; 3 blocks need an image of at least 2048
  // bytes.
  if (size <= 0 || !image.Contains(kBlock, static_cast<int64_t>(size) * kBlock)) {
    asker.Message("The Ensoniq file " + name + " is damaged: it names " + std::to_string(size) + " blocks and holds " +
            std::to_string((static_cast<int64_t>(image.size()) - kBlock) / kBlock) + ".",
        kOKOnly);
    return kFailedWrite;
  }
  if (size > v.TotalBlocks() || v.FreeBlocks() < size) {
    asker.Message("Not enough space available on this Ensoniq volume.", kOKOnly);
    return kFailedWrite;
  }

  int slot = -1;
  if (IsOsFileType(t)) {
    if (dirBlock != kRootBlock) {
      asker.Message("An Ensoniq operating system can only be written into the root directory.", kOKOnly);
      return kFailedWrite;
    }
    // An operating system in slot 0 already is replaced: its blocks are freed first.
    const ByteBuffer dir = v.ReadDirectory(dirBlock);
    if (IsOsFileType(dir[1])) v.StageDeleteSlot(dirBlock, 0);
    slot = 0;
  } else {
    // An empty answer refuses a clash, an answer equal to the name replaces the old file, and a
    // different answer becomes the new file's name.
    const std::string answer = Upper(RTrim(EnsoniqReplaceAnswer()));
    // The second round searches the directory again from the start under the new name, which may
    // clash as well.
    for (int rounds = 0; slot < 0 && rounds < 2; ++rounds) {
      const ByteBuffer dir = v.ReadDirectory(dirBlock);
      int empty = -1;
      bool renamed = false;
      // Slot 0 is left out: it is the place of the operating system in the root and of the link to
      // the parent in a subdirectory.
      for (int s = 1; s < kSlots; ++s) {
        const int64_t p = static_cast<int64_t>(s) * kSlotBytes;
        const int32_t type = dir[p + 1];
        if (type == 0) {
          if (empty < 0) empty = s;
          continue;
        }
        const std::string other = Upper(RTrim(BytesToText(dir, p + 2, 12)));
        if (other != Upper(name)) continue;
        // An existing directory is not replaced. Its first block is still handed back through
        // firstBlock, together with the failure result, so a caller can find it.
        if (type == kTypeDirectory && t == kTypeDirectory) {
          firstBlock = static_cast<int32_t>(GetDWordBE(dir, p + 18) & 0x7FFFFFFF);
          return kFailedWrite;
        }
        // Files of different types may share a name, so only an entry of the same type counts as a
        // clash.
        if (type != t) continue;
        if (answer.empty()) {
          asker.Message("This Ensoniq directory already holds a file named " + name + "; it was not replaced.", kOKOnly);
          return kFailedWrite;
        }
        if (answer == Upper(name)) {
          // The deletion is staged like the rest, and the new file takes over the same slot.
          v.StageDeleteSlot(dirBlock, s);
          slot = s;
          break;
        }
        // The answer names the new file instead.
        name = MakeEnsoniqLegalName(answer).substr(0, 12);
        // The new name goes into the header at 18 and, where the image is long enough, into every
        // second byte from 522.
        TextToBytes(image, 18, 12, 1, PadEnsoniqName(name));
        if (image.Contains(522, 24)) TextToBytes(image, 522, 12, 2, PadEnsoniqName(name));
        renamed = true;
        break;
      }
      // An empty slot is taken only after a scan without a rename, because a name just changed has
      // not yet been compared with the entries.
      if (slot < 0 && !renamed) {
        if (empty < 0) {
          asker.Message("Current Ensoniq directory is full (there are 38 files in the directory). Please delete any files "
              "and try again.",
              kOKOnly);
          return kFailedWrite;
        }
        slot = empty;
      }
    }
    // There is still no slot here only when both rounds ended in a rename.
    if (slot < 0) {
      asker.Message("This Ensoniq directory already holds a file named " + name + "; it was not replaced.", kOKOnly);
      return kFailedWrite;
    }
  }
  // Offset 529 is 512 + 17, so slot 0 of the new directory also records which slot the directory
  // has in its parent.
  if (t == kTypeDirectory) image[529] = static_cast<uint8_t>(slot);

  if (v.FreeBlocks() < size) {
    asker.Message("Not enough space available on this Ensoniq volume.", kOKOnly);
    return kFailedWrite;
  }
  const std::vector<int32_t> run = v.AllocateBlocks(size, asker);
  if (run.empty()) return kFailedWrite;  // the message has been shown
  firstBlock = run.front();
  // The file is staged as one piece from the first block on, which relies on AllocateBlocks
  // returning a contiguous run.
  v.Stage(firstBlock, image.Slice(kBlock, static_cast<int64_t>(size) * kBlock));
  // A directory's slot shows size 0 and 2 contiguous blocks, whereas a file's slot shows its block
  // count in both places.
  if (t == kTypeDirectory)
    StageSlot(v, dirBlock, slot, t, name, 0, 2, firstBlock);
  else
    StageSlot(v, dirBlock, slot, t, name, size, size, firstBlock);
  v.StageChain(run);
  ByteBuffer b2 = v.ReadBlocks(2, 1);
  // Block 2 starts with the free-block count, whose top bit is masked off. With 1000 blocks free,
  // a file of 20 leaves 980.
  PutBE(b2, 0, static_cast<int64_t>(GetDWordBE(b2, 0) & 0x7FFFFFFF) - size, 4);
  uint8_t mark[4];
  // The four bytes after the count change only for a type to which EnsoniqOSMark answers true;
  // otherwise they stay as read.
  if (fmtsvc::EnsoniqOSMark(t, mark))
    for (int i = 0; i < 4; ++i) b2[4 + i] = mark[i];
  v.Stage(2, b2);
  v.StageParentCount(dirBlock, 1);
  return kWritten;
}

// The 1536-byte image of a new directory named name whose parent is parentBlock.
ByteBuffer DirectoryImage(EnsoniqVolume& v, int32_t parentBlock, const std::string& name) {
  // One block of text header and two of directory make the 1536 bytes.
  ByteBuffer image(3 * kBlock);
  const std::string fixed = "\r\n";
  TextToBytes(image, 0, 2, 1, fixed);
  TextToBytes(image, 2, 16, 1, PadEnsoniqName("Eps File:") + "    ");
  TextToBytes(image, 18, 12, 1, PadEnsoniqName(name));
  TextToBytes(image, 30, 17, 1, "    Directory    ");
  TextToBytes(image, 47, 2, 1, fixed);
  image[49] = 26;
  image[50] = kTypeDirectory;
  PutBE(image, 52, 2, 2);
  PutBE(image, 54, 2, 2);
  std::string parentName = "ROOT";
  if (parentBlock != kRootBlock) {
    // The parent's name is looked up one level higher: slot 0 of the parent gives the
    // grandparent's block, and the directory entry there that starts at parentBlock carries the
    // name. ROOT stays if no entry matches.
    const ByteBuffer self = v.ReadDirectory(parentBlock);
    const int32_t grand = static_cast<int32_t>(GetDWordBE(self, 18) & 0x7FFFFFFF);
    for (const EnsoniqEntry& e : v.Entries(grand))
      if (e.type == kTypeDirectory && e.first == parentBlock) parentName = e.name;
  }
  // Slot 0 of a new directory describes its parent in the layout StageSlot uses: type at 1, name
  // at 2, sizes at 14 and 16, first block at 18.
  image[kBlock + 1] = 8;
  TextToBytes(image, kBlock + 2, 12, 1, PadEnsoniqName(parentName));
  PutBE(image, kBlock + 14, 0, 2);
  PutBE(image, kBlock + 16, 1, 2);
  PutBE(image, kBlock + 18, parentBlock, 4);
  // The letters take the last two of the directory's 1024 bytes.
  TextToBytes(image, kBlock + 1022, 2, 1, "DR");
  return image;
}

// The directory block for folderPath from the root, staging the directories that are missing; 0 when an
// element is a file or cannot be made.
int32_t StageFolder(Asker& asker, EnsoniqVolume& v, const std::string& folderPath) {
  int32_t dir = kRootBlock;
  for (const std::string& part : SplitEnsoniqPath(folderPath)) {
    const std::string name = MakeEnsoniqLegalName(Upper(part)).substr(0, 12);
    // An existing directory is entered. A missing one is staged and becomes the parent of the next
    // part, so a path of two missing parts makes the outer one first.
    if (auto e = v.Find(dir, name, kTypeDirectory)) {
      dir = e->first;
      continue;
    }
    ByteBuffer image = DirectoryImage(v, dir, name);
    int32_t first = 0;
    // The 0 tells WriteEnsoniqFile to leave without committing.
    if (StageFile(asker, v, image, dir, first) != kWritten) return 0;
    dir = first;
  }
  return dir;
}

void CloseStatus(Asker& asker, bool opened) {
  if (opened) ShowStatus(asker, -1);
}

}  // namespace

void SetEnsoniqReplaceAnswer(std::string answer) { ReplaceAnswer() = std::move(answer); }
const std::string& EnsoniqReplaceAnswer() { return ReplaceAnswer(); }

// Result 2 means read, 1 failed, and 0 that a fragmented file could not be read. For a volume,
// block, size and contiguous are inputs when itemPath is empty and are overwritten from the
// directory entry when it names an item. With a pcFilePath the three are left alone.
int ReadEnsoniq(Asker& asker, const std::string& devicePath, const std::string& pcFilePath, ByteBuffer& image,
                const std::string& itemPath, int32_t& block, int32_t fileType, int loops, int32_t& size,
                int32_t& contiguous, const std::string& statusName) {
  WriteLog("Entering ReadEnsoniq");
  WriteLog("  Path: " + itemPath, true);
  WriteLog("  FileLoc: " + std::to_string(block), true);
  bool opened = false;
  try {
    if (!pcFilePath.empty()) {
      if (LoadFile(asker, pcFilePath, image) != 0 || image.empty()) {
        WriteLog("Read Ensoniq Failure...", true);
        return 1;
      }
    } else {
      EnsoniqVolume v(asker, VolumeOf(devicePath));
      EnsoniqEntry e;
      if (!SplitEnsoniqPath(itemPath).empty()) {
        try {
          e = v.Resolve(itemPath);
        } catch (const Error& x) {
          // A missing item is an ordinary failure, logged and answered with 1; errors of another
          // kind go on to the outer handler.
          if (x.number() != err::kPathNotFound) throw;
          WriteLog("Read Ensoniq Failure...", true);
          return 1;
        }
        if (fileType > 0 && e.type != fileType) {
          WriteLog("Read Ensoniq Failure...", true);
          return 1;
        }
        // -2 marks an item with a multi-file index, which is refused further down before anything
        // is read.
        if (e.multiIndex != 0) contiguous = -2;
        else contiguous = e.contiguous;
        size = e.size;
        block = e.first;
      } else {
        // Without a path the entry is put together from the caller's values, and block 0 stands
        // for the root directory.
        e.first = block == 0 ? kRootBlock : block;
        e.size = size;
        e.contiguous = contiguous;
        e.type = fileType;
        e.name = statusName;
      }
      if (contiguous == -2) {
        asker.Message("Cannot support multiple files at this time.", kOKOnly);
        return 1;
      }
      const std::vector<std::string> parts = SplitEnsoniqPath(itemPath);
      const std::string shown = parts.empty() ? "Reading Ensoniq Instrument...\n\"" + statusName + "\""
                                              : "Reading Ensoniq Instrument in Directory \"" + parts.back() +
                                                    "\"\n\"" + parts.back() + "\"";
      ShowStatus(asker, 1, shown, true);
      opened = true;
      WriteLog("InstSize: " + std::to_string(size), true);
      WriteLog("ContigSize: " + std::to_string(contiguous), true);
      // This block is room for the text header, which BuildEnsoniqFileHeader fills once the file's
      // own bytes lie behind it.
      image = ByteBuffer(static_cast<size_t>(kBlock));
      // Both branches read in the same way and differ in how a failure ends: a contiguous file
      // clears the image and returns 1, a fragmented one keeps the header block and returns 0.
      if (contiguous == size) {
        try {
          image.append(v.ReadFileData(e));
        } catch (const Error& x) {
          WriteLog("Read Ensoniq Failure... " + x.description(), true);
          CloseStatus(asker, opened);
          image.clear();
          return 1;
        }
        WriteLog("ReadEnsoniq Result: 2", true);
      } else {
        try {
          image.append(v.ReadFileData(e));
        } catch (const Error& x) {
          WriteLog("Read Ensoniq Failure... " + x.description(), true);
          image.resize(static_cast<size_t>(kBlock));
          CloseStatus(asker, opened);
          return 0;
        }
      }
      // size counts the file's blocks and the header adds one, so 20 blocks give 21 * 512 = 10752
      // bytes.
      image.resize(static_cast<size_t>(size + 1) * kBlock);
    }
    // BuildEnsoniqFileHeader throws on an image shorter than 573 bytes, so a short one is
    // lengthened first.
    if (image.size() < 573) image.resize(573);
    BuildEnsoniqFileHeader(image, fileType > 0 ? fileType : image[50]);
    if (image[50] == kTypeInstrument) {
      if (!FixEFE(image)) {
        image.clear();
        WriteLog("Read Ensoniq Failure...", true);
        CloseStatus(asker, opened);
        return 1;
      }
      if (loops == kLoopsConvert) CompensateEnsoniqBidirectionalLoops(image);
      if (EnsoniqOptions::Current().testMode) {
        // Test mode overwrites the sample data behind each 288-byte wavesample header with 0xFD,
        // four bytes at a time. This happens in the caller's image, so the sound is gone from it
        // as well as from the test file.
        for (int n = 1; n <= kWavesamples; ++n) {
          const int64_t w = WavesampleOffset(image, n);
          if (!Present(w)) continue;
          const int64_t s = GetEnsoniqLength(image, w);
          for (int64_t i = 288; i + 4 <= s && image.Contains(w + i, 4); i += 4)
            for (int k = 0; k < 4; ++k) image[w + i + k] = 0xFD;
        }
        WriteTestModeFile(asker, image, "Ensoniq");
      }
    }
  } catch (const Error& x) {
    WriteLog("Read Ensoniq Failure... " + x.description(), true);
    CloseStatus(asker, opened);
    return 1;
  }
  CloseStatus(asker, opened);
  return 2;
}

// Folders and file are staged on one volume object and committed together at the end, so the early
// returns come before anything is committed. An image loaded from pcFilePath replaces the
// caller's, and directoryBlock comes back as the directory used.
int32_t WriteEnsoniqFile(Asker& asker, const std::string& devicePath, const std::string& pcFilePath,
                         ByteBuffer& image, const std::string& folderPath, int32_t firstBlockHint,
                         int32_t& directoryBlock, int32_t& firstBlock) {
  (void)firstBlockHint;
  try {
    if (!pcFilePath.empty()) {
      ByteBuffer loaded;
      if (LoadFile(asker, pcFilePath, loaded) != 0 || loaded.empty()) {
        asker.Message("The file " + pcFilePath + " could not be read.", kOKOnly);
        return kFailedWrite;
      }
      image = std::move(loaded);
    }
    EnsoniqVolume v(asker, VolumeOf(devicePath));
    v.CheckWritable();
    // Block 0 stands for the root. A folder path takes precedence over the caller's block, because
    // it is walked from the root and its directory is put in place of that block.
    if (directoryBlock == 0) directoryBlock = kRootBlock;
    if (!SplitEnsoniqPath(folderPath).empty()) {
      const int32_t dir = StageFolder(asker, v, folderPath);
      if (dir == 0) return kFailedWrite;
      directoryBlock = dir;
    }
    if (StageFile(asker, v, image, directoryBlock, firstBlock) != kWritten) return kFailedWrite;
    v.Commit();
    return kWritten;
  } catch (const Error& x) {
    WriteLog("WriteEnsoniqFile Error: " + x.description());
    asker.Message("The file could not be written onto the Ensoniq volume: " + x.description(), kOKOnly);
    return kFailedWrite;
  }
}

int32_t MakeEnsoniqSubDirectory(Asker& asker, const std::string& devicePath, int32_t parentBlock,
                                const std::string& name, int32_t& firstBlock) {
  const std::string legal = MakeEnsoniqLegalName(Upper(RTrim(name))).substr(0, 12);
  if (RTrim(legal).empty()) {
    asker.Message("An Ensoniq directory needs a name.", kOKOnly);
    return kFailedWrite;
  }
  ByteBuffer image;
  try {
    // This volume is opened just to look up the parent's name; it goes out of scope before
    // WriteEnsoniqFile opens its own.
    EnsoniqVolume v(asker, VolumeOf(devicePath));
    image = DirectoryImage(v, parentBlock == 0 ? kRootBlock : parentBlock, legal);
  } catch (const Error& x) {
    asker.Message("The directory could not be made: " + x.description(), kOKOnly);
    return kFailedWrite;
  }
  int32_t dir = parentBlock == 0 ? kRootBlock : parentBlock;
  // With an empty folder path, dir decides where the directory goes. If the parent already holds a
  // directory of this name, firstBlock receives its block and the result is 1.
  return WriteEnsoniqFile(asker, devicePath, "", image, "", 0, dir, firstBlock);
}

int32_t SaveEnsoniqInstrument(Asker& asker, const std::string& target, const ByteBuffer& image) {
  if (IsDevicePath(target)) {
    // StageFile can write into the image, for instance a new name after a clash, so it works on a
    // copy and the caller's image stays as it is.
    ByteBuffer copy = image;
    int32_t dir = 0, first = 0;
    return WriteEnsoniqFile(asker, VolumeOf(target), "", copy, InnerOf(target), 0, dir, first);
  }
  try {
    const std::string name = RTrim(BytesToText(image, 522, 12, 2));
    std::string path = SafeChildPath(target, (name.empty() ? std::string("UNNAMED") : name) + ".efe");
    if (CheckTargetFile(asker, path, ".efe", 128) != tfc::kWrite) return 1;
    WriteFileReplacing(path, [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "SaveEnsoniqInstrument"); });
    return 0;
  } catch (const Error& x) {
    WriteLog("SaveEnsoniqInstrument Error: " + x.description());
    asker.Message("The instrument could not be saved: " + x.description(), kOKOnly);
    return 1;
  }
}

int32_t EnsoniqWavesampleNumberOfItem(const std::string& itemName) {
  // The number after the last "(" or after the last "Copy of", up to the following ")".
  size_t from = std::string::npos;
  const size_t copy = itemName.rfind("Copy of");
  const size_t paren = itemName.rfind('(');
  // The later mark wins, and 7 is the length of "Copy of". "PIANO (7)" gives 7 and "STRINGS (Copy
  // of 5)" gives 5.
  if (copy != std::string::npos && (paren == std::string::npos || copy > paren)) from = copy + 7;
  else if (paren != std::string::npos) from = paren + 1;
  if (from == std::string::npos) return 0;
  const size_t close = itemName.find(')', from);
  const std::string digits = itemName.substr(from, close == std::string::npos ? std::string::npos : close - from);
  int32_t n = 0;
  bool any = false;
  for (char c : digits) {
    if (c == ' ' && !any) continue;
    if (c < '0' || c > '9') break;
    any = true;
    n = n * 10 + (c - '0');
    // Stopping above 1000 keeps a long row of digits from overflowing. Such a number lies outside
    // the range that EnsoniqWavesampleOfInstrument accepts.
    if (n > 1000) break;
  }
  return n;
}

ByteBuffer ExtractEnsoniqWavesample(Asker& asker, const std::string& devicePath, const std::string& pcFilePath,
                                    const std::string& itemPath) {
  const std::vector<std::string> parts = SplitEnsoniqPath(itemPath);
  if (parts.empty()) throw Error(err::kPathNotFound, "no wavesample named", "ExtractEnsoniqWavesample");
  ByteBuffer data;  // the instrument as stored, from instrument offset 0
  if (!pcFilePath.empty()) {
    ByteBuffer file;
    if (LoadFile(asker, pcFilePath, file) != 0 || file.size() <= static_cast<size_t>(kBlock))
      throw Error(err::kFileNotFound, "cannot read " + pcFilePath, "ExtractEnsoniqWavesample");
    // The header block is cut off because the pointers inside the instrument count from its own
    // start.
    data = file.Slice(kBlock, static_cast<int64_t>(file.size()) - kBlock);
  } else {
    // The last part names the wavesample and the parts before it the instrument, so a volume path
    // needs at least two.
    if (parts.size() < 2) throw Error(err::kPathNotFound, "no instrument named", "ExtractEnsoniqWavesample");
    EnsoniqVolume v(asker, VolumeOf(devicePath));
    std::string inst;
    for (size_t i = 0; i + 1 < parts.size(); ++i) inst += (inst.empty() ? "" : "\\") + parts[i];
    const EnsoniqEntry e = v.Resolve(inst);
    if (e.type != kTypeInstrument) ThrowFormat(inst + " is not an instrument", "ExtractEnsoniqWavesample");
    data = v.ReadFileData(e);
  }
  ShowStatus(asker, 1, "Reading " + itemPath);
  // As a local object it ends the status display on leaving, also when the call below throws.
  const StatusCloser closer{asker};
  return EnsoniqWavesampleOfInstrument(asker, data, parts.back());
}

ByteBuffer EnsoniqWavesampleOfInstrument(Asker& asker, const ByteBuffer& data, const std::string& itemName) {
  int32_t n = EnsoniqWavesampleNumberOfItem(itemName);
  if (n < 1 || n > kWavesamples)
    ThrowFormat("no wavesample number in " + itemName, "ExtractEnsoniqWavesample");
  auto locate = [&](int32_t number, int64_t& at, int64_t& bytes) {
    // The table entry for wavesample 1 is at 136, which is 648 in an image with its header block.
    at = GetEnsoniqPointer(data, 132 + 4 * number);
    // Four bytes must be present at the target because the length is put together from bytes 0, 2
    // and 3.
    if (at <= 0 || !data.Contains(at, 4)) ThrowFormat("wavesample " + std::to_string(number) + " is absent");
    bytes = static_cast<int64_t>(data[at]) * 16 + static_cast<int64_t>(data[at + 2]) * 65536 +
            static_cast<int64_t>(data[at + 3]) * 256;
  };
  int64_t at = 0, bytes = 0;
  locate(n, at, bytes);
  // A length equal to the header means a copy without data: byte 34 names the source, and the
  // source's header and data are returned instead. The link is followed once.
  if (bytes == kWavesampleHeader) {
    if (!data.Contains(at + 34, 1)) ThrowFormat("wavesample " + std::to_string(n) + " is cut short");
    const int32_t source = data[at + 34];
    if (source < 1 || source > kWavesamples || source == n)
      ThrowFormat("wavesample " + std::to_string(n) + " copies no other wavesample", "ExtractEnsoniqWavesample");
    locate(source, at, bytes);
  }
  if (!data.Contains(at, bytes))
    ThrowFormat("wavesample " + std::to_string(n) + " runs past the instrument", "ExtractEnsoniqWavesample");
  ByteBuffer out = data.Slice(at, bytes);
  // Two zero bytes go behind the data, so the result is 2 bytes longer than the stored length.
  out.push_back(0);
  out.push_back(0);
  SetStatusPercent(asker, 100);
  return out;
}

FormatRoutes EnsoniqFormatRoutes() {
  FormatRoutes routes;
  routes.chooseEnsoniqOSFile = [](Asker& asker) { return ChooseEnsoniqOSFile(asker); };
  // The route receives string views and makes strings of them, because WriteEnsoniqFile takes
  // std::string references.
  routes.writeEnsoniqFile = [](Asker& asker, std::string_view device, std::string_view pcFile, ByteBuffer& image,
                               std::string_view folder, int32_t hint, int32_t& dirBlock, int32_t& first) {
    return WriteEnsoniqFile(asker, std::string(device), std::string(pcFile), image, std::string(folder), hint,
                            dirBlock, first);
  };
  return routes;
}

}  // namespace velunor::ensoniq
