/*
 * Takes the presets of a SoundFont one by one and turns the zones of each into an Ensoniq
 * instrument image, which is then written to a folder or onto a volume. SoundFontToEnsoniq opens
 * the source, plans a target per preset, lays the preset's zones on a grid and hands that grid to
 * MapSoundFontZonesToEnsoniq, which calls SoundFontZoneToEnsoniq for each rectangle the scan
 * finds. The calls share the source structure: its preset name and sample map must be set for the
 * current preset before the mapping starts, while its wavesample names run on through the whole
 * conversion. A zone that cannot be used is logged and skipped, whereas a thrown Error ends the
 * run.
 */
#include "converters/sf2_ensoniq.h"

#include <algorithm>
#include <filesystem>

#include "converters/converter_options.h"
#include "devices/detect.h"
#include "formats/ensoniq/ensoniq_builder.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "formats/giga/gigread.h"
#include "formats/soundfont/sf2_load.h"
#include "formats/soundfont/sf_layers.h"
#include "foundation/dialogs.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folderpaths.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"

namespace velunor::giga {

using namespace xutil;

namespace {

constexpr int32_t kGridLayers = 8;

// Preset and sample records both begin with a 20-byte name, so this serves both. The name ends at
// the first NUL, if there is one, and then loses its trailing spaces.
std::string RecordName(const ByteBuffer& img, int64_t at) { return RTrim(CutNul(img.Slice(at, 20).ToString())); }

// One folder per preset (GetEnsoniqTargetFolders); a directory that does not exist yet counts as empty.
std::vector<std::string> PlanVolumeFolders(Asker& asker, const std::string& destination, int32_t folderBlock,
                                           int32_t files, const std::string& base) {
  // A copy, so that a block resolved here does not reach the caller's folderBlock.
  int32_t block = folderBlock;
  const std::string inner = ensoniq::InnerOfEnsoniqPath(destination);
  // The path is looked up on the volume only when the caller gave no block and the path names
  // something inside the volume.
  if (block < 1 && !inner.empty()) {
    try {
      ensoniq::EnsoniqVolume volume(asker, ensoniq::VolumeOfEnsoniqPath(destination));
      block = volume.Resolve(inner).first;
    } catch (const Error&) {
      // With a directory that cannot be resolved, up to 38 files all get the destination path
      // itself. From 39 files on, the planner spreads them, starting from block 0.
      if (files <= 38) return std::vector<std::string>(static_cast<size_t>(files), destination);
      block = 0;
    }
  }
  return ensoniq::GetEnsoniqTargetFolders(asker, destination, block, files, base);
}

}  // namespace

SoundFontEnsoniqSource OpenSoundFontForEnsoniq(const std::string& path) {
  SoundFontEnsoniqSource s;
  s.path = path;
  int64_t pdta = 0;
  LoadSoundFontHeaders(path, s.image, s.sampleData, pdta);
  // The four bytes just before the first sample point are the size field of the sample chunk.
  const ByteBuffer size = sfio::LoadRange(path, s.sampleData - 4, 4);
  if (size.size() != 4) ThrowFormat("SoundFont sample data cut short", "SoundFontToEnsoniq");
  // A size past the end of the file counts only the points the file holds.
  std::error_code ec;
  const int64_t length = static_cast<int64_t>(std::filesystem::file_size(path, ec));
  // The smaller of the declared size and the bytes left in the file, halved because a point takes
  // two bytes. A size field of 1000 with 600 bytes left gives 300 points; a file whose length
  // cannot be read gives 0, and every zone is then skipped as lying outside.
  s.sampleFrames = std::min<int64_t>(GetDWordLE(size, 0), ec ? 0 : std::max<int64_t>(0, length - s.sampleData)) / 2;
  s.chunks = ReadSoundFontChunks(s.image);
  return s;
}

// The zone's generators are resolved at the rectangle's lowest key and velocity. One cell is
// enough, because all cells of a rectangle show the same zone.
int32_t SoundFontZoneToEnsoniq(ByteBuffer& instrument, SoundFontEnsoniqSource& src, int32_t slot, int32_t lk,
                               int32_t hk, int32_t lv, int32_t hv, const SoundFontZoneGrid& grid) {
  ensoniq::WavesampleOverrides o;
  o.Clear();
  SoundFontGenerators g{};
  ResolveSoundFontGenerators(src.image, grid, g, slot, lk, lv);
  const int32_t sample = g[53];
  // The map has one entry per sample header without the closing record, so this test guards both
  // the map access and the header reads below.
  if (sample < 0 || sample >= static_cast<int32_t>(src.sampleMap.size())) {
    WriteLog("SoundFontToEnsoniq: preset \"" + src.presetName + "\" names the missing sample " +
             std::to_string(sample) + "; skipped");
    return 0;
  }
  const int32_t stored = src.sampleMap[static_cast<size_t>(sample)];
  // The sample's data is already in this instrument, so the new wavesample refers to the one that
  // holds it and needs that one's layer as well.
  if (stored > 0) {
    o.Set(34, static_cast<uint8_t>(stored));
    o.Set(36, static_cast<uint8_t>(ensoniq::GetEnsoniqWavesampleLayer(instrument, stored)));
  }
  const int64_t h = src.chunks.shdr + 8 + 46 * int64_t{sample};
  const std::string headerName = RecordName(src.image, h);
  const uint32_t start = GetDWordLE(src.image, h + 20), end = GetDWordLE(src.image, h + 24);
  const uint32_t loopStart = GetDWordLE(src.image, h + 28), loopEnd = GetDWordLE(src.image, h + 32);
  // A position equal to the number of points passes, because an end is the first point after the
  // data.
  const auto outside = [&](uint32_t v) { return int64_t{v} > src.sampleFrames; };
  // After this test the sample has at least one frame, which the loop clamps below rely on for a
  // valid range.
  if (end <= start || outside(end) || outside(loopStart) || outside(loopEnd)) {
    WriteLog("SoundFontToEnsoniq: preset \"" + src.presetName + "\", sample \"" + headerName +
             "\": its data or loop lie outside the sample data; skipped");
    return 0;
  }
  SampleInfo info;
  info.InstName = src.presetName;
  info.Name = Upper(headerName);
  FitNameToTarget(info.Name, ft::kEnsoniqEfe);
  // The names used are kept over all presets of the file, not per instrument as the sample map is.
  ShortenUniqueName(info.Name, src.wavesampleNames, 12);
  // The builder takes the end as a frame count and the loop end as the last frame played; a SoundFont
  // loop end is the first point after the loop.
  const int64_t frames = int64_t{end} - start;
  info.SS = 0;
  info.SE = static_cast<int32_t>(frames);
  // The zone moves its sample's loop by its offset generators (2 and 45, 3 and 50, in 32,768-point steps);
  // each wavesample keeps its own loop, also one that shares another's data.
  const int64_t zoneLoopStart = int64_t{loopStart} - start + g[2] + 32768 * int64_t{g[45]};
  const int64_t zoneLoopEnd = int64_t{loopEnd} - start + g[3] + 32768 * int64_t{g[50]};
  // Positions become relative to the sample's start. A sample at 1000..5000 with a loop at
  // 2000..4000 and no offsets gives SE 4000, LS 1000 and LE 2999. LS must be set first, since it
  // is the lower bound for LE; a loop pushed out of the data by its offsets is thus held inside
  // it, at least one frame long.
  info.LS = static_cast<int32_t>(std::clamp<int64_t>(zoneLoopStart, 0, frames - 1));
  info.LE = static_cast<int32_t>(std::clamp<int64_t>(zoneLoopEnd - 1, info.LS, frames - 1));
  info.SampleRate = static_cast<int32_t>(GetDWordLE(src.image, h + 36));
  // A negative override means the zone sets no root key, and the sample header's own key applies.
  const int32_t root = g[58] >= 0 ? g[58] : src.image[h + 40];
  // The fine tune is the zone's and the sample header's pitch correction together; whole semitones of it
  // move the root key, so that the rest fits the fine-tune byte.
  int32_t fine = g[52] + static_cast<int8_t>(src.image[h + 41]);
  // The division cuts towards zero, so the rest keeps the sign of the whole: 150 gives 1 semitone
  // and 50 cents, -130 gives -1 and -30.
  const int32_t semitones = fine / 100;
  fine -= 100 * semitones;
  // Tuning up is the same as a lower root key, hence the subtraction: root 60 with a correction of
  // 150 cents becomes root 59 and a fine tune of 50.
  info.RootKey = static_cast<uint8_t>(std::clamp(root - g[51] - semitones, 0, 127));
  // A negative rest is stored as a two's complement byte, -30 as 226.
  if (fine != 0) o.Set(182, static_cast<uint8_t>(fine & 0xFF));
  // Sample modes 1 and 3 loop; 0 and 2 do not.
  if (g[54] == 1 || g[54] == 3) info.numLoops = 1;
  info.Channels = 1;
  info.Bits = 16;
  info.LoKey = static_cast<uint8_t>(lk);
  info.HiKey = static_cast<uint8_t>(hk);
  info.LoVel = static_cast<uint8_t>(lv);
  info.HiVel = static_cast<uint8_t>(hv);
  o.Set(158, 1);
  ByteBuffer data;
  // Only the first use of a sample in the instrument loads its points. A later one passes an empty
  // buffer and leaves DataSize unset, relying on the copy-of bytes set above.
  if (stored <= 0) {
    data = sfio::LoadRange(src.path, src.sampleData + 2 * int64_t{start}, 2 * frames);
    // Unlike the skips above, a short read throws and so ends the whole conversion.
    if (static_cast<int64_t>(data.size()) != 2 * frames) ThrowFormat("SoundFont sample data cut short", "SoundFontToEnsoniq");
    // SoundFont points are little-endian; the builder is given them with the bytes swapped.
    SwapSampleBytes(data, 16);
    info.DataSize = static_cast<int32_t>(data.size());
  }
  const int32_t number = ensoniq::AddEnsoniqWavesample(instrument, data, info, o);
  if (number <= 0) {
    WriteLog("SoundFontToEnsoniq: preset \"" + src.presetName + "\", sample \"" + headerName +
             "\": the instrument has no room for it; skipped");
    return 0;
  }
  // Recorded only after the builder accepted the data. If it refused, the entry stays -1 and the
  // next rectangle with this sample loads the points again instead of referring to a wavesample
  // that does not exist.
  if (stored <= 0) src.sampleMap[static_cast<size_t>(sample)] = number;
  return number;
}

// The result counts wavesamples really added, not rectangles found. The caller takes 0 as an
// instrument with nothing in it and writes no file.
int32_t MapSoundFontZonesToEnsoniq(ByteBuffer& instrument, SoundFontEnsoniqSource& source, int32_t targetType,
                                   const SoundFontZoneGrid& grid) {
  int32_t added = 0;
  ScanSoundFontZoneRectangles(grid, [&](int32_t slot, int32_t lk, int32_t hk, int32_t lv, int32_t hv) {
    if (targetType == ft::kEnsoniqEfe && SoundFontZoneToEnsoniq(instrument, source, slot, lk, hk, lv, hv, grid) > 0)
      ++added;
  });
  return added;
}

int32_t SoundFontToEnsoniq(Asker& asker, const CdRomCheck& onCdRom, const std::string& destination,
                           const std::string& soundFontPath, int32_t& folderBlock,
                           bool showFinalMessage, std::vector<std::string>* written) {
  const RunConverterOptions runOptions;
  const ConverterOptions options = CurrentOptions<ConverterOptions>();
  const std::string ext = options.ensoniqFxPreference == "33" ? ".efa" : ".efe";
  const std::string preference = options.sfPreference;
  WriteLog("SoundFontTO Ensoniq Logs...");
  WriteLog("FileName: " + soundFontPath);
  if (preference != "0") {
    // A translation by SoundFont instrument instead of by preset is refused: nothing is written.
    WriteLog("SoundFontToEnsoniq: SFPreference " + preference + " is not supported");
    asker.Message("This method not supported. Please check in the Help File for more information.", kOKOnly);
    return 1;
  }
  const bool device = IsDevicePath(destination);
  std::string masterName;
  // 2 stands unless something below cancels or fails. Presets that are skipped do not change it,
  // so a run in which no preset gave an instrument also ends with 2.
  int32_t result = 2;
  ShowStatus(asker, 1, "Converting SoundFont...", true);
  try {
    SoundFontEnsoniqSource src = OpenSoundFontForEnsoniq(soundFontPath);
    masterName = GetRiffInfoName(src.image);
    WriteLog("MasterName: " + masterName);
    std::string shortName = ensoniq::MakeEnsoniqLegalName(Upper(masterName)).substr(0, 12);
    WriteLog("After Sizes...");
    std::string folder;
    if (!device) {
      folder = destination.empty() ? GetFolder(soundFontPath) : destination;
      // A folder is asked for when the files would otherwise land on the CD-ROM: the source lies
      // on one, and the target is either the source's own folder or on a CD-ROM too.
      if (onCdRom(soundFontPath) && (destination.empty() || onCdRom(folder))) {
        folder = ChooseFolder(asker, GetUserFilesFolder(), "Choose a folder for the Ensoniq files");
        if (folder.empty()) {
          // This return bypasses the common end of the function, so the status window has to be
          // closed here.
          ShowStatus(asker, -1);
          return 1;
        }
      }
    }
    WriteLog("Ready to go: ConvertPresets: " + preference);
    const SoundFontChunks& c = src.chunks;
    // The last preset header is the closing record and not a preset.
    const int32_t presets = static_cast<int32_t>(std::max<int64_t>(0, c.nPhdr - 1));
    // The plan has one entry per preset and is indexed by preset number, so presets left out later
    // still take up their entry.
    const std::vector<std::string> plan =
        device ? PlanVolumeFolders(asker, destination, folderBlock, presets, shortName)
               : std::vector<std::string>(static_cast<size_t>(presets), folder);
    UsedNames instrumentNames;
    int32_t answer = 0;
    for (int32_t p = 0; p < presets; ++p) {
      // Cancelling takes effect between presets; instruments already written stay where they are.
      if (CheckCancelPressed(asker)) {
        result = 1;
        break;
      }
      const int64_t rec = c.phdr + 8 + 38 * int64_t{p};
      src.presetName = RecordName(src.image, rec);
      WriteLog("PresetName: " + src.presetName);
      SetStatusText(asker, "Translating \"" + masterName + "\"\r\nPreset \"" + src.presetName + "\"");
      ShowProgressPercent(asker, p, presets);
      SoundFontZoneGrid grid(kGridLayers);
      // Wavesample numbers hold only within one instrument. With entries left from the preset
      // before, a zone would refer to data that this instrument does not contain.
      src.sampleMap.assign(static_cast<size_t>(std::max<int64_t>(0, c.nShdr - 1)), -1);
      LayerLimitState limit;
      // A preset's bags run up to the first bag of the next record. For the last preset that is
      // the closing record, so reading one record ahead stays within the list.
      const int64_t b0 = GetWordLE(src.image, rec + 24), b1 = GetWordLE(src.image, rec + 38 + 24);
      WriteLog("Call SF2: " + std::to_string(std::max<int64_t>(0, b1 - b0)));
      // A zone ends where the next bag starts, so the last bag in the list can only serve as an
      // end.
      for (int64_t b = b0; b < b1 && b + 1 < c.nPbag; ++b) {
        const int64_t g0 = std::min<int64_t>(GetWordLE(src.image, c.pbag + 8 + 4 * b), c.nPgen);
        // Holding the end at or above the start makes a damaged index an empty zone and never a
        // negative length: a start of 10 with a next index of 7 gives 0 bytes.
        const int64_t g1 = std::clamp<int64_t>(GetWordLE(src.image, c.pbag + 8 + 4 * (b + 1)), g0, c.nPgen);
        const int64_t start = c.pgen + 8 + 4 * g0, bytes = 4 * (g1 - g0);
        SoundFontZoneLimits limits;
        ScanSoundFontPresetZone(src.image, start, bytes, limits);
        if (limits.instrumentGen == 0) continue;  // the preset's global zone places nothing
        if (!ConfirmGigaLayerLimit(asker, src.image, grid, ft::kEnsoniqEfe, nullptr, src.presetName, limits, c.inst,
                                   c.ibag, c.igen, start, static_cast<int32_t>(bytes), limit))
          break;
      }
      // The zone loop can also stop early without this flag; the zones laid on the grid by then
      // are still converted.
      if (limit.cancelled) {
        WriteLog("SoundFontToEnsoniq: preset \"" + src.presetName + "\" left out at the layer question");
        continue;
      }
      // Starts empty and grows only through the mapping call. The test for 0 must therefore come
      // before the name bytes are written, as they go to fixed places up to 544.
      ByteBuffer inst;
      WriteLog("Call SFDeliver2: " + src.presetName);
      if (MapSoundFontZonesToEnsoniq(inst, src, ft::kEnsoniqEfe, grid) == 0) continue;  // nothing sounds
      const std::string& target = plan[static_cast<size_t>(p)];
      WriteLog("DeviceCode: " + target);
      std::string name = ensoniq::MakeEnsoniqLegalName(Upper(src.presetName));
      FitNameToTarget(name, ft::kEnsoniqEfe);
      ShortenUniqueName(name, instrumentNames, 12);
      const std::string padded = ensoniq::PadEnsoniqName(name);
      // The name is stored twice: as 12 bytes in a row from 18, and in every second byte from 522,
      // where the bytes between are left as they are.
      for (int i = 0; i < 12; ++i) {
        inst[18 + i] = static_cast<uint8_t>(padded[static_cast<size_t>(i)]);
        inst[522 + 2 * i] = static_cast<uint8_t>(padded[static_cast<size_t>(i)]);
      }
      ensoniq::FinishEnsoniqInstrument(inst);
      const std::string shown = RTrim(padded);
      if (device) {
        SetStatusText(asker, "Translating \"" + masterName + "\"\r\nPreset \"" + shown + "\"\r\nWriting \"" + shown +
                      "\" to " + target);
        const std::string inner = ensoniq::InnerOfEnsoniqPath(target);
        // When the caller gave a directory block and the plan kept the destination, the write goes
        // to that block with an empty inner path. Otherwise the block is 0 and the path inside the
        // volume names the directory.
        const bool here = target == destination && folderBlock >= 1;
        int32_t dir = here ? folderBlock : 0, first = 0;
        result = ensoniq::WriteEnsoniqFile(asker, ensoniq::VolumeOfEnsoniqPath(target), "", inst,
                                           here ? std::string() : inner, 0, dir, first);
        // A failed write ends the run, and its code becomes the return value.
        if (result != 2) {
          asker.Message("ALERT", kOKOnly);
          break;
        }
        if (written) written->push_back(inner + "\\" + shown);
      } else {
        std::string file = SafeChildPath(target, shown + ext);
        const int32_t r = ClaimTargetFile(asker, file, ext, 8, answer);
        if (r == tfc::kCancel) {
          result = 1;
          break;
        }
        // A skipped file is not added to the written list, and the run goes on with the next
        // preset.
        if (r == tfc::kSkip || r == tfc::kSkipAll) continue;
        WriteFileReplacing(file, [&](int fd) { WriteAt(fd, inst.data(), inst.size(), 0, "SoundFontToEnsoniq"); });
        if (written) written->push_back(file);
      }
    }
    if (showFinalMessage && result == 2)
      asker.Message("Finished converting SoundFont \"" + StripPath(soundFontPath, 100000) + "\" (\"" + masterName +
          "\") to Ensoniq EPS/ASR file(s).");
  } catch (const Cancelled&) {
    // A cancellation ends quietly, without the error message shown below.
    result = 1;
  } catch (const Error& x) {
    WriteLog("SoundFontToEnsoniq Error; Last Error: " + std::to_string(x.systemError()) +
             "  Description: " + x.description());
    NoteReportedError("SoundFontToEnsoniq: " + x.description());
    asker.Message("There was an error converting " + soundFontPath + ".\n\n" + x.description() + "\n\nError: " +
            std::to_string(x.number()),
        kOKOnly | kCritical, "Translation Error");
    result = 1;
  }
  // Reached after success, cancellation and error alike, so the status window does not stay open.
  ShowStatus(asker, -1);
  return result;
}

}  // namespace velunor::giga
