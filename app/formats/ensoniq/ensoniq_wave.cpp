#include "formats/ensoniq/ensoniq_wave.h"

#include <algorithm>

#include "formats/ensoniq/ensoniq_builder.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "samples/reader.h"
#include "samples/single.h"

namespace velunor::ensoniq {

namespace {

std::string BaseNameOf(const std::string& path) { return StripExtension(xutil::FileNameOf(path)); }

std::string NumberedName(const std::string& base, int32_t k) {
  if (k == 0) return base.substr(0, 12);
  const std::string digits = std::to_string(k);
  return base.substr(0, 11 - digits.size()) + " " + digits;
}

bool HasWavesample(const ByteBuffer& image) {
  if (image.size() < 1168) return false;
  for (int n = 1; n <= 127; ++n)
    if (GetEnsoniqPointer(image, 644 + 4 * n) != 0) return true;
  return false;
}

}  // namespace

ByteBuffer LoadEnsoniqSampleData(Asker& asker, const std::string& path, SampleInfo& info) {
  if (info.Channels < 1 || info.Channels > 2)
    ThrowFormat(path + " has " + std::to_string(info.Channels) + " channels; only mono and stereo are taken");
  if (info.DataSize <= 0) ThrowFormat(path + " holds no sample data");
  ByteBuffer data;
  if (LoadFile(asker, path, data, info.DataStart, info.DataSize) != 0 || data.empty())
    throw Error(err::kFileNotFound, "cannot read the sample data of " + path, "WaveToEnsoniq");
  const bool bigEndian = info.Interleave == 2;
  if (info.FloatData ? !(info.Bits == 32 || info.Bits == 64) : (info.Bits < 8 || info.Bits > 32 || info.Bits % 8))
    ThrowFormat(path + ": " + std::to_string(info.Bits) + "-bit data cannot be converted", "WaveToEnsoniq");
  ConvertTo16Bit(data, info, bigEndian, !bigEndian);
  if (!bigEndian) SwapSampleBytes(data, 16);
  info.Bits = 16;
  return data;
}

uint8_t WaveToEnsoniq(Asker& asker, const std::string& destination, ByteBuffer& instrument,
                      std::vector<std::string>& files, const std::string& ignoredText, int32_t ignoredNumber,
                      int32_t loKey, int32_t hiKey) {
  (void)ignoredText;
  (void)ignoredNumber;
  WavesampleOverrides overrides;
  std::vector<std::string> pieces;
  SplitSingleSampleFiles(files, pieces, true);
  int32_t count = 0, mapping = 1, optLo = 36, optHi = 96, j = 35;
  std::string base;
  if (GetSingleSampleProgramOptions(files, loKey, hiKey, count, mapping, optLo, optHi, j, base) != 2) {
    DeleteFileList(pieces);
    return 1;
  }
  const bool callerRange = loKey >= 0;
  int32_t k = 0;
  bool pending = false;
  uint8_t result = 2;
  UsedNames used;
  ShowStatus(asker, 1, {}, true);

  auto write = [&]() {
    SetStatusText(asker, "Writing \"" + base + "\" to " + destination + "...");
    const bool ok = SaveEnsoniqInstrument(asker, destination, instrument) != 1;
    instrument.clear();
    pending = false;
    return ok;
  };

  size_t i = 0;
  while (i < files.size()) {
    const std::string file = files[i];
    if (!IsSampleFile(file)) {
      ++i;
      continue;
    }
    if (CheckCancelPressed(asker)) {
      result = 1;
      break;
    }
    overrides.Clear();
    SampleInfo info;
    int32_t type = -1, pos = 0;
    SetStatusText(asker, "Converting " + xutil::FileNameOf(file) + " to Ensoniq Instrument...");
    ByteBuffer data;
    try {
      if (!GetWAVInfo(file, ByteBuffer{}, info, type, pos)) ThrowFormat(file + " could not be read");
      data = LoadEnsoniqSampleData(asker, file, info);
    } catch (const Error& e) {
      asker.Message(xutil::FileNameOf(file) + " was skipped: " + e.description(), kOKOnly);
      files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    std::string name = BaseNameOf(file);
    name.resize(12, ' ');
    ShortenUniqueName(name, used, 12);
    info.Name = name;
    info.LoVel = 0;
    info.HiVel = 127;
    if (callerRange) {
      info.InstName = BaseNameOf(file);
      info.LoKey = static_cast<uint8_t>(std::clamp(optLo, 0, 127));
      info.HiKey = static_cast<uint8_t>(std::clamp(optHi, 0, 127));
    } else if (mapping == 0) {
      info.InstName = BaseNameOf(file);
      info.LoKey = static_cast<uint8_t>(optLo);
      info.HiKey = static_cast<uint8_t>(optHi);
    } else if (mapping == 1) {
      if (++j > optHi) {
        if (pending && !write()) {
          result = 1;
          break;
        }
        instrument.clear();
        j = optLo;
        ++k;
      }
      info.InstName = NumberedName(base, k);
      const uint8_t key = static_cast<uint8_t>(count < 2 ? 60 : j);
      info.LoKey = info.HiKey = info.RootKey = key;
    }

    const bool fresh = !HasWavesample(instrument);
    int32_t added = AddEnsoniqWavesample(instrument, data, info, overrides);
    if (added == 0 && !fresh) {
      // The instrument is full: it is written and the file starts the next one.
      if (!write()) {
        result = 1;
        break;
      }
      overrides.Clear();
      ++k;
      if (mapping == 1 && !callerRange) {
        j = optLo;
        info.LoKey = info.HiKey = info.RootKey = static_cast<uint8_t>(j);
      }
      info.InstName = NumberedName(base, k);
      added = AddEnsoniqWavesample(instrument, data, info, overrides);
    }
    if (added == 0) {
      asker.Message(xutil::FileNameOf(file) + " is too big for an Ensoniq instrument; it was skipped.", kOKOnly);
      if (!HasWavesample(instrument)) instrument.clear();
    } else {
      pending = true;
    }
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (pending && !write()) result = 1;
  DeleteFileList(pieces);
  ShowStatus(asker, -1);
  return result;
}

int32_t EOSToEnsoniqPlaceholder(Asker& asker, const std::string& destination, const ByteBuffer& source,
                                int32_t folderBlock, bool showMessage) {
  (void)destination;
  (void)source;
  (void)folderBlock;
  if (showMessage) asker.Message("Translation Work in progress. Please see next version.", kOKOnly);
  return 1;
}

}  // namespace velunor::ensoniq
