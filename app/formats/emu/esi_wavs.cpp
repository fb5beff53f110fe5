#include "formats/emu/esi_wavs.h"

#include <algorithm>
#include <filesystem>

#include "devices/blocks.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/emu_write.h"
#include "formats/emu/esi_make.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "foundation/templates.h"

namespace velunor::emu {

namespace fs = std::filesystem;

namespace {

// Bank-relative offsets of the ESi header (image offset - 512).
constexpr int64_t kHeaderBytes = 22 * 512;
constexpr int64_t kPresetEnd = 7114;      // end word of preset 255: the preset bytes Q
constexpr int64_t kSampleWords = 7118;    // + 4n
constexpr int64_t kSampleEnd = 11118;     // sample-data end word
constexpr int64_t kPresetData = 11122;    // the sample data begin at kPresetData + Q
constexpr int32_t kMaxSample = 999;

[[noreturn]] void Refuse(const std::string& why) { throw Error(err::kBadFormat, why, "WriteWavsToESiBank"); }

void PutName(ByteBuffer& b, int64_t at, std::string_view name) {
  for (int64_t i = 0; i < 16; ++i)
    b[at + i] = static_cast<uint8_t>(i < static_cast<int64_t>(name.size()) ? name[static_cast<size_t>(i)] : ' ');
}

std::string ObjectName(const ByteBuffer& b, int64_t at) {
  std::string s = b.Slice(at, 16).ToString();
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

struct Bank {
  ByteBuffer bytes;  // the bank as on the disk, up to its length
  int64_t Q() const { return GetDWordLE(bytes, kPresetEnd); }
  int64_t Word(int32_t n) const { return GetDWordLE(bytes, kSampleWords + 4 * int64_t{n}); }
  int64_t EndWord() const { return GetDWordLE(bytes, kSampleEnd); }
  int64_t Offset(int64_t word) const { return kPresetData + Q() + word - kESiSampleBias; }
  bool Used(int32_t n) const { return Word(n) >= kESiSampleBias; }
};

// Header fields after the sample data changed: 52 the sample bytes, 64 their blocks, 72 the sum with 60.
void SetTotals(Bank& bank) {
  const int64_t bytes = bank.EndWord() - kESiSampleBias;
  PutLE(bank.bytes, 52, bytes);
  PutLE(bank.bytes, 64, (bytes + 511) / 512);
  PutLE(bank.bytes, 72, GetDWordLE(bank.bytes, 60) + GetDWordLE(bank.bytes, 64));
}

// The new bank image (prefix included): one empty preset "Untitled Preset", no samples.
ByteBuffer NewBankImage(const std::string& name) {
  ByteBuffer image = BuildEmptyESiBank(0);
  ByteBuffer preset;
  if (GetTemplate(preset, "ESIP") < 0 || preset.size() < 142) Refuse("the template record \"ESIP\" is missing");
  image.resize(11776);
  image.Write(kESiEmptyBankSize, preset.View(0, 142));
  for (int64_t at = kESiPresetTable; at <= 7626; at += 4) PutLE(image, at, 142);
  PutLE(image, 560, 11189);
  PutLE(image, 572, 22);
  PutLE(image, 584, 22);
  PutLE(image, kESiSampleEndWord, kESiSampleBias);
  image[11687] = 0;
  const std::string untitled = "Untitled Preset";
  for (size_t i = 0; i < untitled.size(); ++i) image[11634 + static_cast<int64_t>(i)] = static_cast<uint8_t>(untitled[i]);
  for (int64_t at : {0, 528, 588}) PutName(image, at, name);
  return image;
}

// The location (block x 512 + offset) of the in-use entry named name in the folder's bank directory.
int64_t FindBankEntry(Asker& asker, std::string_view device, const std::string& folderName, const std::string& name) {
  EmuDisk disk;
  if (std::string why = ReadEmuDisk(asker, device, disk); !why.empty()) Refuse(why);
  const int64_t fe = FindEmuFolder(disk.folder, folderName);
  if (fe < 0) Refuse("Folder " + folderName + " doesn't exist.");
  for (int32_t block : EmuFolderDirectoryBlocks(disk.folder, fe)) {
    ByteBuffer dir;
    if (ReadSCSIBlocks(asker, device, block, 1, dir, kNoStatusDisplay) != kDone || dir.size() < 512)
      Refuse("a bank directory block did not read");
    for (int64_t e = 0; e < 512; e += 32)
      if ((dir[e + 26] & 0x80) != 0 && EmuEntryName(dir, e) == name.substr(0, name.find_last_not_of(' ') + 1))
        return int64_t{block} * 512 + e;
  }
  Refuse("the new bank \"" + name + "\" was not found on the disk");
}

// Writes bytes [from, to) of the bank to the blocks the list gives them, one request per run of consecutive
// block numbers.
bool WriteBankRange(std::string_view device, const ByteBuffer& bytes, const std::vector<int32_t>& blocks, int64_t from,
                    int64_t to, const EmuBlockWriter& write) {
  int64_t b = from / 512;
  const int64_t last = (to + 511) / 512;
  while (b < last) {
    int64_t e = b + 1;
    while (e < last && blocks[static_cast<size_t>(e)] == blocks[static_cast<size_t>(e - 1)] + 1) ++e;
    ByteBuffer part(static_cast<size_t>((e - b) * 512));
    const int64_t have = std::min<int64_t>(static_cast<int64_t>(bytes.size()) - b * 512, (e - b) * 512);
    if (have > 0) part.Write(0, bytes.View(b * 512, have));
    if (write(device, blocks[static_cast<size_t>(b)], static_cast<int32_t>(e - b), part) != kDone) return false;
    b = e;
  }
  return true;
}

}  // namespace

ByteBuffer BuildESiWavObject(const ByteBuffer& wav, const std::string& fileName) {
  if (wav.size() < 12 || wav.Slice(0, 4).ToString() != "RIFF" || wav.Slice(8, 4).ToString() != "WAVE")
    Refuse(fileName + " is not a WAV file.");
  if (const int64_t emu1 = FindChunk(wav, "EMU1", 12); emu1 > 0) {
    const int64_t size = std::min<int64_t>(GetDWordLE(wav, emu1 + 4), static_cast<int64_t>(wav.size()) - emu1 - 8);
    if (size < 97) Refuse(fileName + ": its EMU1 chunk is too short.");
    return wav.Slice(emu1 + 8, size);
  }
  const int64_t fmt = FindChunk(wav, "fmt ", 12), data = FindChunk(wav, "data", 12);
  if (fmt <= 0 || data <= 0 || !wav.Contains(fmt + 8, 16)) Refuse(fileName + " has no format or data chunk.");
  const int32_t format = GetWordLE(wav, fmt + 8), M = GetWordLE(wav, fmt + 10), bits = GetWordLE(wav, fmt + 22);
  const int64_t rate = GetDWordLE(wav, fmt + 12);
  if ((format != 1 && format != 0xFFFE) || bits != 16 || (M != 1 && M != 2))
    Refuse(fileName + " is not 16-bit mono or stereo PCM; only such files become ESi samples.");
  if (rate > 65535 || rate == 0)
    Refuse(fileName + ": a sample rate of " + std::to_string(rate) + " Hz cannot be stored in an ESi sample (at most 65,535 Hz).");
  // Never past the data chunk or the file.
  const int64_t N = std::min<int64_t>(GetDWordLE(wav, data + 4), static_cast<int64_t>(wav.size()) - data - 8) / (2 * M) * (2 * M);
  const int64_t F = N / (2 * M);
  if (F < 1) Refuse(fileName + " holds no sample data.");

  ByteBuffer obj;
  if (GetTemplate(obj, "ESP2") < 0 || obj.size() < 97) Refuse("the template record \"ESP2\" is missing");
  obj.resize(97);
  std::string name = fs::path(fileName).filename().string();
  name = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
  if (const int64_t inam = FindChunk(wav, "INAM", 12); inam > 0) {
    const int64_t len = std::min<int64_t>(GetDWordLE(wav, inam + 4), static_cast<int64_t>(wav.size()) - inam - 8);
    std::string text = wav.Slice(inam + 8, std::max<int64_t>(0, len)).ToString();
    text = text.substr(0, text.find('\0'));
    if (!text.empty()) name = text;
  }
  PutName(obj, 1, name);
  obj[53] = static_cast<uint8_t>(rate & 0xFF);
  obj[54] = static_cast<uint8_t>((rate >> 8) & 0xFF);
  PutLE(obj, 57, 1, 2);

  // Loop points in frames: b the start, a the end.
  int64_t a = F - 4, b = 4;
  const int64_t smpl = FindChunk(wav, "smpl", 12);
  if (smpl <= 0) {
    obj[59] = static_cast<uint8_t>(M * 64 - 8);
  } else if (GetDWordLE(wav, smpl + 4) >= 37 && wav.Contains(smpl + 36, 24) && GetDWordLE(wav, smpl + 36) > 0) {
    obj[59] = static_cast<uint8_t>(M * 64 + std::min<int64_t>(GetDWordLE(wav, smpl + 36), 7) - 8);
    b = GetDWordLE(wav, smpl + 52);
    a = GetDWordLE(wav, smpl + 56);
  }
  a = std::max<int64_t>(a, 0);
  b = std::clamp<int64_t>(b, 0, a);
  const int64_t E = b > 3 ? a : a - b + 4, R = 2 * E;
  const int64_t S = b > 3 ? 0 : 8 - 2 * b;  // zero bytes in front of each channel: the loop starts 4 frames in
  const int64_t U = b > 3 ? 2 * b : 8;
  // A loop end past the data: the channel is padded with zero frames up to it (at most the data's own
  // length again; a loop end further out is a damaged chunk).
  if (E + 1 - S / 2 > 2 * F) Refuse(fileName + ": its loop ends far past the sample data.");
  const int64_t frames = std::max<int64_t>(F, E + 1 - S / 2);
  const int64_t V = 2 * frames;  // bytes per channel

  // Loop ends of two-channel samples sit one frame earlier (the readers take one frame off them less).
  const int64_t endShift = M == 2 ? 2 : 0;
  PutLE(obj, 21, 92);
  PutLE(obj, 37, U + 96);
  PutLE(obj, 45, R + 96 - endShift);
  if (M == 1) {
    PutLE(obj, 25, 92);
    PutLE(obj, 29, S + V + 96);
    PutLE(obj, 33, S + V + 96);
    PutLE(obj, 41, U + 96);
    PutLE(obj, 49, R + 96);
    obj.resize(static_cast<size_t>(97 + S + V + 3));
    obj.Write(97 + S, wav.View(data + 8, N));
  } else {
    const int64_t X = S + 96 + V + 2;
    PutLE(obj, 25, X);
    PutLE(obj, 29, S + 96 + V);
    PutLE(obj, 33, X + 4 + S + V);
    PutLE(obj, 41, X + 4 + U);
    PutLE(obj, 49, X + 4 + R - endShift);
    ByteBuffer left = wav.Slice(data + 8, N), right;
    UninterleaveStereo(left, right);
    // The right channel's run (its own S zero bytes, then the data) starts at its start position + 5.
    obj.resize(static_cast<size_t>(X + 5 + S + V + 3));
    obj.Write(97 + S, left.View(0, std::min<int64_t>(static_cast<int64_t>(left.size()), V)));
    obj.Write(X + 5 + S, right.View(0, std::min<int64_t>(static_cast<int64_t>(right.size()), V)));
  }
  PutLE(obj, 92, 0);
  return obj;
}

namespace {

// Makes a new empty bank in dest (the folder is given a trailing "\\"), named newBankName or what the user
// types, and points bankEntry at it. False when the name is blank.
bool MakeNewBank(Asker& asker, const std::string& device, const std::string& newBankName, std::string& dest,
                 int64_t& bankEntry, int32_t& kind) {
  std::string bankName = newBankName;
  if (bankName.empty()) {
    const auto answer = asker.Input("Please name this new ESi Bank that you will be creating...", "New ESI Bank", "");
    bankName = answer.value_or("");
  }
  bankName = bankName.substr(0, 16);
  if (bankName.find_first_not_of(' ') == std::string::npos) return false;
  ByteBuffer image = NewBankImage(bankName);
  if (dest.back() != '\\') dest += '\\';
  std::string why;
  if (WriteEmuBank(asker, device, image, dest + bankName, 40, &why) != 2) Refuse(why);
  std::string folderName, ignored;
  SplitEmuPath(dest + bankName, folderName, ignored);
  bankEntry = FindBankEntry(asker, device, folderName, bankName);
  kind = kWavTargetBank;
  return true;
}

// A bank as it lies on the disk: its directory block and entry, its block list and its bytes up to the end
// of its sample data.
struct BankOnDisk {
  EmuDisk disk;
  int32_t dirBlock = 0;
  int64_t entry = 0;
  ByteBuffer dir;
  int32_t firstCluster = 0;
  std::vector<int32_t> blocks;
  Bank bank;
  std::string bankName;
  int64_t dataEnd = 0;
};

BankOnDisk ReadBankOnDisk(Asker& asker, const std::string& device, int64_t bankEntry) {
  BankOnDisk on;
  EmuDisk& disk = on.disk;
  if (std::string why = ReadEmuDisk(asker, device, disk); !why.empty()) Refuse(why);
  on.dirBlock = static_cast<int32_t>(bankEntry / 512);
  on.entry = bankEntry % 512;
  const int32_t dirBlock = on.dirBlock;
  const int64_t entry = on.entry;
  ByteBuffer& dir = on.dir;
  if (ReadSCSIBlocks(asker, device, dirBlock, 1, dir, kNoStatusDisplay) != kDone || dir.size() < 512)
    Refuse("the bank's directory block did not read");
  on.firstCluster = GetWordLE(dir, entry + 18);
  std::vector<int32_t>& blocks = on.blocks;
  GetEmuBankBlockList(disk, on.firstCluster, blocks);
  const int64_t length = GetEmuBankSize(dir, entry, disk.ClusterBytes());
  if (length < kHeaderBytes || static_cast<int64_t>(blocks.size()) * 512 < length) Refuse("the bank's chain is damaged");
  Bank& bank = on.bank;
  bank.bytes = ByteBuffer(static_cast<size_t>((length + 511) / 512 * 512));
  for (size_t i = 0; i < bank.bytes.size() / 512;) {
    size_t j = i + 1;
    while (j < bank.bytes.size() / 512 && blocks[j] == blocks[j - 1] + 1) ++j;
    ByteBuffer part;
    if (ReadSCSIBlocks(asker, device, blocks[i], static_cast<int32_t>(j - i), part, kNoStatusDisplay) != kDone)
      Refuse("the bank did not read");
    bank.bytes.Write(static_cast<int64_t>(i) * 512, part.View(0, static_cast<int64_t>(j - i) * 512));
    i = j;
  }
  on.bankName = ObjectName(dir, entry);
  const std::string& bankName = on.bankName;
  on.dataEnd = bank.Offset(bank.EndWord());
  const int64_t dataEnd = on.dataEnd;
  if (bank.EndWord() < kESiSampleBias || dataEnd > static_cast<int64_t>(bank.bytes.size()) || dataEnd < kPresetData)
    Refuse("the bank \"" + bankName + "\" is damaged");
  bank.bytes.resize(static_cast<size_t>(dataEnd));
  return on;
}

// The number of a sample of the bank named name when the user says to replace it (0 for none); skip when
// the user cancels. last: the highest sample number in use.
int32_t FindSameNamedSample(Asker& asker, const Bank& bank, int64_t dataEnd, const std::string& name,
                            const std::string& bankName, int32_t& last, bool& skip) {
  int32_t replace = 0;
  last = 0;
  skip = false;
  for (int32_t n = 1; n <= kMaxSample && !skip; ++n) {
    if (!bank.Used(n)) continue;
    last = n;
    if (replace != 0) continue;
    const int64_t at = bank.Offset(bank.Word(n));
    if (at < 0 || at + 17 > dataEnd || ObjectName(bank.bytes, at + 1) != name) continue;
    const int answer = asker.Message(
        name + " exists as Sample #" + std::to_string(n) + " in Bank \"" + bankName + "\". Replace?",
        kYesNoCancel | kQuestion);
    if (answer == kCancel) skip = true;
    else if (answer == kYes) replace = n;
  }
  return replace;
}

// Puts obj in place of sample replace, moving the later samples' words by the difference in length.
// Returns where the bytes changed from.
int64_t ReplaceSample(Bank& bank, int32_t replace, const ByteBuffer& obj, int64_t dataEnd) {
  const int64_t objLength = static_cast<int64_t>(obj.size());
  const int64_t word = bank.Word(replace);
  int64_t next = bank.EndWord();
  for (int32_t n = 1; n <= kMaxSample; ++n)
    if (bank.Used(n) && bank.Word(n) > word) next = std::min(next, bank.Word(n));
  const int64_t at = bank.Offset(word), oldLength = next - word, diff = objLength - oldLength;
  ByteBuffer rebuilt = bank.bytes.Slice(0, at);
  rebuilt.append(obj);
  rebuilt.append(bank.bytes.View(at + oldLength, dataEnd - at - oldLength));
  bank.bytes = std::move(rebuilt);
  for (int32_t n = 1; n <= kMaxSample; ++n)
    if (bank.Used(n) && bank.Word(n) > word) PutLE(bank.bytes, kSampleWords + 4 * int64_t{n}, bank.Word(n) + diff);
  PutLE(bank.bytes, kSampleEnd, bank.EndWord() + diff);
  return at;
}

}  // namespace

int32_t WriteWavsToESiBank(Asker& asker, const std::string& destination, const std::vector<std::string>& files,
                           int64_t& bankEntry, int32_t& kind, bool showFinalMessage, const std::string& newBankName,
                           const EmuBlockWriter& writer) {
  const EmuBlockWriter write =
      writer ? writer : [&asker](std::string_view d, int32_t s, int32_t c, const ByteBuffer& b) {
        return WriteSCSIBlocks(asker, d, s, c, b, kNoStatusDisplay);
      };
  const std::string device = EmuDevicePart(destination);
  std::string dest = destination;
  std::string target = RemoveBackslash(dest);
  target = target.substr(target.find_last_of('\\') == std::string::npos ? 0 : target.find_last_of('\\') + 1);
  int32_t result = 2;
  ShowStatus(asker, 1, "Converting .wav files...", true);
  try {
    for (const std::string& file : files) {
      if (LowerAscii(GetExtension(file)) != ".wav") continue;
      if (CheckCancelPressed(asker)) {
        result = 1;
        break;
      }
      SetStatusText(asker, "Converting " + file + " to " + target + "...");
      ByteBuffer wav, obj;
      if (LoadFile(asker, file, wav) != 0) {
        asker.Message("Cannot read " + file + ".");
        result = 1;
        continue;
      }
      try {
        obj = BuildESiWavObject(wav, file);
      } catch (const Error& e) {
        asker.Message(e.description());
        result = 1;
        continue;
      }
      const std::string name = ObjectName(obj, 1);
      SetStatusText(asker, "Writing \"" + name + "\"...");

      if (kind == 0 || kind == 11) {
        dest = GetEmuDefaultFolderPath(asker, device);
        if (dest.empty()) Refuse("the E-mu disk has no folder");
        kind = kWavTargetNewBank;
      }
      if (kind == kWavTargetNewBank && !MakeNewBank(asker, device, newBankName, dest, bankEntry, kind)) {
        ShowStatus(asker, -1);
        return 1;
      }
      if (bankEntry < 0) {  // the bank the destination names
        std::string folderName, bankName;
        SplitEmuPath(destination, folderName, bankName);
        bankEntry = FindBankEntry(asker, device, folderName, bankName);
      }
      // The bank: its directory entry, block list and bytes.
      BankOnDisk on = ReadBankOnDisk(asker, device, bankEntry);
      EmuDisk& disk = on.disk;
      const int32_t dirBlock = on.dirBlock;
      const int64_t entry = on.entry;
      ByteBuffer& dir = on.dir;
      const int32_t firstCluster = on.firstCluster;
      std::vector<int32_t>& blocks = on.blocks;
      Bank& bank = on.bank;
      const std::string& bankName = on.bankName;
      const int64_t dataEnd = on.dataEnd;

      // A same-named sample, replaced when the user says so.
      int32_t last = 0;
      bool skip = false;
      const int32_t replace = FindSameNamedSample(asker, bank, dataEnd, name, bankName, last, skip);
      if (skip) continue;

      const int64_t objLength = static_cast<int64_t>(obj.size());
      int64_t changedFrom = 0;
      if (replace != 0) {
        changedFrom = ReplaceSample(bank, replace, obj, dataEnd);
      } else {
        if (last >= kMaxSample) {
          asker.Message("The bank \"" + bankName + "\" holds sample 999: there is no number left for " + name + ".");
          result = 1;
          continue;
        }
        SetStatusText(asker, "Appending \"" + name + "\" to Bank...");
        PutLE(bank.bytes, kSampleWords + 4 * int64_t{last + 1}, bank.EndWord());
        PutLE(bank.bytes, kSampleEnd, bank.EndWord() + objLength);
        bank.bytes.append(obj);
        changedFrom = dataEnd;
      }
      SetTotals(bank);
      const int64_t newLength = static_cast<int64_t>(bank.bytes.size());
      const int32_t oldClusters = GetWordLE(dir, entry + 20);
      SetEmuBankEntrySize(dir, entry, newLength, disk.ClusterBytes());
      const int32_t change = GetWordLE(dir, entry + 20) - oldClusters;
      if (change != 0) {
        SetStatusText(asker, "Making room for \"" + name + "\" in Bank...");
        std::string why;
        if (!ResizeEmuBankChain(blocks, change, firstCluster, disk, why)) {
          asker.Message(why.empty() ? "Not enough space available on this volume." : why);
          ShowStatus(asker, -1);
          return 1;
        }
      }
      SetStatusText(asker, "Writing \"" + name + "\" to disk...");
      // The data first, then the FAT, the directory block and the header blocks: until the header is
      // written the bank's tables name only the samples that were there.
      const bool ok = WriteBankRange(device, bank.bytes, blocks, std::max<int64_t>(changedFrom, kHeaderBytes), newLength, write) &&
                      (change == 0 || write(device, 2, disk.info.FatBlocks, disk.fat) == kDone) &&
                      write(device, dirBlock, 1, dir) == kDone &&
                      WriteBankRange(device, bank.bytes, blocks, 0, kHeaderBytes, write);
      if (!ok) {
        WriteLog("WriteWavsToESiBank: a write to " + device + " failed");
        asker.Message("The bank \"" + bankName + "\" could not be written.");
        ShowStatus(asker, -1);
        return 1;
      }
    }
    if (showFinalMessage && result == 2)
      asker.Message(files.size() == 1 ? "Finished writing " + files.front() + " to ESi disk." : "Finished writing .wav files to Emu disk.");
  } catch (const Cancelled&) {
    result = 1;
  } catch (const Error& e) {
    WriteLog("WriteWavsToESiBank Error: " + e.description());
    NoteReportedError("WriteWavsToESiBank: " + e.description());
    asker.Message(e.description());
    result = 1;
  }
  ShowStatus(asker, -1);
  return result;
}

}  // namespace velunor::emu
