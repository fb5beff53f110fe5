// Ensoniq volumes and instrument files. The first input byte picks the variant:
//   bit 2 clear: the rest is a volume image; bits 0-1 pick its kind by the extension (0 plain .img,
//                1 .gkh, 2 .eda, 3 .ede). The volume is opened, its directories walked (a bounded number of
//                them and of files), and each file read through its FAT chain; an instrument file is then
//                taken as an EFE file as below;
//                each file is also read as the file reader does (by its path) and its first wavesamples
//                extracted; on a plain image a small instrument and a directory are then written into the
//                root and a directory (the planner on a hostile volume);
//   bit 2 set:   the rest is an EFE file: the image check, the layer, key-zone and wavesample field readers,
//                the loop compensation and compaction on copies, and the ASR-X sound built in memory;
//   bit 3 set (bit 2 clear): the rest is a sample file (bits 0-1: .wav, .aif, .aiff, .ksf), turned into an
//                instrument as the sample-file translation does.
#include <string>
#include <vector>

#include "formats/ensoniq/ensoniq_asrx.h"
#include "converters/ensoniq_esi.h"
#include "formats/ensoniq/ensoniq_builder.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_loops.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "formats/ensoniq/ensoniq_wave.h"
#include "foundation/error.h"
#include "foundation/names.h"
#include "foundation/textfields.h"
#include "fuzz_support.h"
#include "samples/reader.h"

using namespace velunor;
using namespace velunor::ensoniq;

namespace {

void Instrument(const ByteBuffer& image) {
  try {
    CheckEnsoniqFileImage(image);
  } catch (const Error&) {
  }
  if (image.size() >= 1164) {
    try {
      for (int l = 0; l < kLayers; ++l) {
        const int64_t y = LayerOffset(image, l);
        if (!Present(y)) continue;
        int64_t at = 0;
        IsEnsoniqLayerInPatch(image, at, l, 0);
        int32_t k = 0, high = 0, root = 0, fine = 0;
        while (k < kKeys && GetNextEnsoniqKeyZone(image, y, k, high, root, fine)) k = high + 1;
      }
    } catch (const Error&) {
    }
    for (int n = 1; n <= kWavesamples; ++n) {
      try {
        const int64_t w = WavesampleOffset(image, n);
        if (!Present(w)) continue;
        GetEnsoniqLength(image, w);
        GetEnsoniqWavesampleLayer(image, n);
        EnsoniqWavesampleInfo info;
        ReadEnsoniqWavesampleInfo(image, n, info);
        FindEnsoniqStereoPartner(image, n);
        int32_t trim = 0, start = 0;
        GetEnsoniqSampleStartTrim(image, n, 202, trim, start);
        EnsoniqEnvelopeRecord envelope;
        GetEnsoniqEnvelope(image, w, 0, envelope);
        int32_t cutoff = 0, type = 0, amount = 0, second = 0;
        GetEnsoniqFilter(image, w, cutoff, type, amount, second);
        for (int64_t field = 240; field <= 264; field += 8) GetEnsoniqSampleAddress(image, w + field);
      } catch (const Error&) {
      }
    }
  }
  ByteBuffer copy = image;
  try {
    CompensateEnsoniqBidirectionalLoops(copy);
  } catch (const Error&) {
  }
  copy = image;
  try {
    if (copy.size() >= 1168) {
      GetEnsoniqInstrumentEnd(copy);
      CompactEnsoniqInstrument(copy);
    }
  } catch (const Error&) {
  }
  try {
    BuildASRXSound(image, "/nonexistent/sounds/FUZZ.sou");
  } catch (const Error&) {
  }
  try {
    Asker& asker = fuzz::Questions();
    BuildESiBankFromEnsoniq(asker, image);
  } catch (const Error&) {
  }
  copy = image;
  try {
    Asker& asker = fuzz::Questions();
    if (copy.size() >= 1168) RemoveEnsoniqLoopFractions(copy, asker);
  } catch (const Error&) {
  }
}

// A one-block instrument file as WriteEnsoniqFile takes it.
ByteBuffer SmallInstrument() {
  ByteBuffer image(1024 + 64);
  PutEnsoniqLength(image, 512, 512);
  TextToBytes(image, 522, 12, 2, "FUZZ        ");
  BuildEnsoniqFileHeader(image, kTypeInstrument);
  image.resize(1024);
  return image;
}

void Writes(const std::string& device) {
  try {
    Asker& asker = fuzz::Questions();
    ByteBuffer image = SmallInstrument();
    int32_t dir = 0, first = 0;
    WriteEnsoniqFile(asker, device, "", image, "", 0, dir, first);
    image = SmallInstrument();
    dir = 0;
    WriteEnsoniqFile(asker, device, "", image, "NEW\\DEEP", 0, dir, first);
    MakeEnsoniqSubDirectory(asker, device, kRootBlock, "OTHER", first);
  } catch (const Error&) {
  }
}

void SampleFile(std::span<const uint8_t> bytes, int kind) {
  static const char* const kNames[] = {"s.wav", "s.aif", "s.aiff", "s.ksf"};
  const fuzz::InputFile file(bytes, kNames[kind]);
  SampleInfo info;
  int32_t type = -1, pos = 0;
  try {
    if (!GetWAVInfo(file.path(), ByteBuffer{}, info, type, pos)) return;
    info.LoKey = 36;
    info.HiKey = 96;
    info.HiVel = 127;
    const ByteBuffer data = LoadEnsoniqSampleData(fuzz::Questions(), file.path(), info);
    ByteBuffer image;
    WavesampleOverrides overrides;
    AddEnsoniqWavesample(image, data, info, overrides);
  } catch (const Error&) {
  }
}

void Volume(std::span<const uint8_t> bytes, int kind) {
  static const char* const kNames[] = {"disk.img", "disk.gkh", "disk.eda", "disk.ede"};
  const fuzz::InputFile file(bytes, kNames[kind]);
  EnsoniqVolume volume(fuzz::Questions(), "{" + file.path() + "}\\");
  volume.FreeBlocks();
  const std::string device = "{" + file.path() + "}\\";
  std::vector<std::pair<int32_t, std::string>> pending{{kRootBlock, ""}};
  int directories = 0, files = 0;
  while (!pending.empty() && directories < 16) {
    const auto [block, prefix] = pending.back();
    pending.pop_back();
    ++directories;
    std::vector<EnsoniqEntry> entries;
    try {
      entries = volume.Entries(block);
    } catch (const Error&) {
      continue;
    }
    for (const EnsoniqEntry& e : entries) {
      const std::string path = prefix.empty() ? e.name : prefix + "\\" + e.name;
      if (e.type == kTypeDirectory) {
        pending.emplace_back(e.first, path);
        continue;
      }
      if (files++ >= 32) break;
      if (files <= 4) {
        ByteBuffer read;
        int32_t first = 0, size = 0, contiguous = 0;
        Asker& asker = fuzz::Questions();
        ReadEnsoniq(asker, device, "", read, path, first, e.type, kLoopsConvert, size, contiguous, e.name);
        for (int n : {1, 2}) {
          try {
            ExtractEnsoniqWavesample(fuzz::Questions(), device, "", path + "\\W (" + std::to_string(n) + ")");
          } catch (const Error&) {
          }
        }
      }
      try {
        volume.FileBlocks(e);
        const ByteBuffer data = volume.ReadFileData(e);
        if (e.type != kTypeInstrument) continue;
        ByteBuffer image = data;
        SpliceBytes(image, ByteBuffer(static_cast<size_t>(kEfeHeader)), 0);
        if (image.size() < 573) image.resize(573);
        BuildEnsoniqFileHeader(image, e.type);
        Instrument(image);
      } catch (const Error&) {
      }
    }
  }
  if (kind == 0) Writes(device);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  try {
    if (in.selector & 4)
      Instrument(ByteBuffer(in.rest));
    else if (in.selector & 8)
      SampleFile(in.rest, in.selector & 3);
    else
      Volume(in.rest, in.selector & 3);
  } catch (const Error&) {
  }
  return 0;
}
