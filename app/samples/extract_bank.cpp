// Adding a finished sample file to a SampleTank (.stw) or SoundFont (.sf2) bank: the data go to the end
// of the bank file, the sample headers (bank form of WriteSampleHeader) to the caller's header buffer.
//
// Every sample enters the bank as 16-bit data (8-, 24- and 32-bit files are converted), in little-endian
// order; a SoundFont sample is followed by 46 silent points; a SampleTank sample is padded to 4096 bytes.
// The bank file grows in place across calls; the first SoundFont sample (empty header buffer) begins a
// new bank file.
#include <fcntl.h>
#include <unistd.h>

#include "foundation/files.h"
#include "foundation/filefacts.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/program.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/soundfont_head.h"
#include "samples/writer.h"

namespace velunor {

using namespace xutil;

namespace {

void AppendToBank(const std::string& bank, const ByteBuffer& data) {
  UniqueFd fd = OpenOrThrow(bank, O_WRONLY | O_CREAT, "AddSampleFileToBank");
  const off_t end = ::lseek(fd.get(), 0, SEEK_END);
  if (end < 0) ThrowFileError(errno, bank, "AddSampleFileToBank");
  WriteAt(fd.get(), data.data(), data.size(), end, "AddSampleFileToBank");
}

int64_t BankLength(const std::string& bank) { return static_cast<int64_t>(GetFileLength(bank)); }


void AddSourceSlot(ByteBuffer& slots, int64_t bankLength, const std::string& samplePath) {
  const int64_t at = ExtendBytes(slots, 64);
  PutLE(slots, at, bankLength);
  std::string text = samplePath.substr(0, 56);
  for (size_t i = 0; i < text.size(); ++i) slots[at + 8 + static_cast<int64_t>(i)] = static_cast<uint8_t>(text[i]);
}

}  // namespace

void AddSampleFileToBank(const std::string& samplePath, const std::string& bankFolder, const std::string& bankName,
                         ByteBuffer& headers, ByteBuffer& sourcePaths, UsedNames& usedNames, int32_t target) {
  SampleInfo r;
  int32_t type = -1, pos = 0;
  if (!GetWAVInfo(samplePath, ByteBuffer{}, r, type, pos))
    throw Error(err::kBadFormat, "cannot read the sample file " + samplePath, "AddSampleFileToBank");
  ByteBuffer data = sfio::LoadRange(samplePath, r.DataStart, r.DataSize);
  if (static_cast<int64_t>(data.size()) != r.DataSize)
    throw Error(err::kBadFormat, "the sample data of " + samplePath + " are truncated", "AddSampleFileToBank");
  const bool bigEndian = type == ft::kAif || type == ft::kTritonSample;
  if (r.Bits != 16 && r.Bits != 0) {
    // AIFF 8-bit data are signed; WAV 8-bit data are unsigned.
    ConvertTo16Bit(data, r, bigEndian, !bigEndian);
  }
  if (bigEndian) SwapSampleBytes(data, 16);
  r.DataSize = static_cast<int32_t>(data.size());

  const std::string bank = SafeChildPath(bankFolder, bankName + (target == ft::kSampleTankSample
                                                                     ? std::string(".stw")
                                                                     : FileTypeExtensionOf(target)));
  if (target == ft::kSoundFont && headers.empty()) {
    // A new bank: the head is written to a fresh file that replaces any older bank.
    SampleFileOutput out(bank);
    WriteSoundFontHeader(out.file(), bankName);
    out.Commit();
  }
  r.Name = StemOf(samplePath);
  const int channels = std::max<int>(1, r.Channels);
  if (target == ft::kSoundFont) {
    const int32_t limit = 22 - 2 * channels;
    if (static_cast<int32_t>(r.Name.size()) > limit) r.Name.resize(static_cast<size_t>(limit));
    ShortenUniqueName(r.Name, usedNames, limit);
  }
  ByteBuffer chunk;
  const ByteBuffer guard(92);
  if (target == ft::kSampleTankSample || channels == 1) {
    if (target == ft::kSampleTankSample) PadToMultiple(data, 4096);
    if (target == ft::kSoundFont) data.append(guard);
    r.DataSize = static_cast<int32_t>(data.size());
    r.Channels = static_cast<uint8_t>(target == ft::kSampleTankSample ? r.Channels : 1);
    WriteSampleHeader(headers, chunk, 2, r, target, 0);
    if (HasCommandSwitch("UFO")) AddSourceSlot(sourcePaths, BankLength(bank), samplePath);
    AppendToBank(bank, data);
    return;
  }
  ByteBuffer right;
  UninterleaveStereo(data, right);
  if (target == ft::kSoundFont) {
    data.append(guard);
    right.append(guard);
  }
  r.Channels = 1;
  r.FrameSize = 2;
  r.DataSize = static_cast<int32_t>(data.size());
  const std::string stem = r.Name;
  r.Name = stem + "-L";
  WriteSampleHeader(headers, chunk, 2, r, target, 0);
  AppendToBank(bank, data);
  r.Name = stem + "-R";
  r.DataSize = static_cast<int32_t>(right.size());
  WriteSampleHeader(headers, chunk, 2, r, target, 0);
  AppendToBank(bank, right);
}

}  // namespace velunor
