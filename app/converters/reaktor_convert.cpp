/*
 * Turns an Akai program or an Ensoniq instrument into Reaktor map files. Both entry points run
 * inside WriteReaktorMaps, which settles the folder, catches errors and sets the result. Within it
 * a planning function lays out the keyboard layers, WalkRuns cuts each into runs of equal keys,
 * and a ReaktorMapBuilder takes one entry per run. Samples are read on first use and kept for the
 * rest of the conversion. WriteMaps starts only when the whole plan exists, so an error or Cancel
 * during planning writes no file.
 */
#include "converters/reaktor_convert.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "converters/converter_options.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_rates.h"
#include "formats/reaktor/reaktor_map.h"
#include "foundation/dialogs.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/notes.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/reporttext.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "samples/extract.h"

namespace velunor::reaktor {

namespace {

namespace fs = std::filesystem;

using ZoneRecord = std::array<int32_t, 20>;

// One sample as an entry needs it.
struct EntrySample {
  std::string name;
  // loopMode is the source's own byte, which SampleZone turns into flags. tune is a signed byte
  // from Akai and cents from Ensoniq.
  int32_t rate = 44100, root = 60, loopMode = 0, tune = 0, loopStart = 0, loopEnd = 0;
  std::vector<int16_t> data;
};

// One map to write.
struct PlannedMap {
  std::string path;
  ByteBuffer bytes;
};

// Ties the closing ShowStatus to the opening one, so the status ends on every way out of the
// scope, exceptions included. The asker is held by reference and must outlive it.
struct StatusScope {
  StatusScope(Asker& statusOf, const std::string& text) : asker(statusOf) { ShowStatus(asker, 1, text, true); }
  ~StatusScope() { ShowStatus(asker, -1); }
  Asker& asker;
};

// Each planner asks once per conversion, so all maps of a run share one byte order.
bool BigEndianMaps() { return CurrentOptions<ConverterOptions>().reaktorBigEndian; }

// NULs are dropped only at the end, spaces at both ends; a text of nothing else comes back empty.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// The folder the maps go into: the target itself when it is a folder, else its folder. A folder that
// cannot be written to takes the folder chooser; "" when the user gives none or there is no such folder.
std::string TargetFolder(Asker& asker, const std::string& target, bool& folderTarget) {
  std::error_code ec;
  folderTarget = fs::is_directory(target, ec);
  // A bare file name has no parent path and so ends as "no folder" on the next line.
  std::string folder = folderTarget ? target : fs::path(target).parent_path().string();
  if (folder.empty() || !fs::is_directory(folder, ec)) return {};
  // The chosen folder goes through the same test, so the chooser returns until a folder can be
  // written to or none is given.
  while (::access(folder.c_str(), W_OK) != 0) {
    folder = ChooseFolder(asker, folder, folder + " cannot be written to. Find another folder for the "
                                                           "Reaktor sample maps.");
    if (folder.empty()) return {};
    // The target's file name no longer applies in another folder, so PlanAkaiMaps then names the
    // maps after program and layer.
    folderTarget = true;
  }
  return RemoveBackslash(folder);
}

// Slots mean the same as in SampleZone; loop starts and loop flags stay 0. The planners differ in
// slot 2: PlanAkaiMaps passes 60, PlanEnsoniqMaps the run's first key.
ZoneRecord BlankZone(int32_t lowKey, int32_t keyAt8) {
  ZoneRecord z{};
  z[1] = 63;
  z[2] = keyAt8;
  z[4] = lowKey;
  z[5] = 60;
  z[17] = 63;
  z[19] = 85;
  return z;
}

// Only the low key of a run is stored. The high key is not handed to the builder, so a run's end
// shows only in the low key of the next entry, blank ones included.
ZoneRecord SampleZone(const EntrySample& s, int32_t lowKey, int32_t keyAt8, int32_t root) {
  ZoneRecord z{};
  z[0] = z[16] = s.loopStart;
  z[1] = z[17] = s.loopEnd;
  z[2] = keyAt8;
  z[4] = lowKey;
  z[5] = root;
  z[7] = s.tune;
  // Mode 0 sets none of the flags, 1 sets slot 12 alone, 2 sets 13 and 15, and 3 sets 13, 14 and
  // 15. Any higher mode is treated as 2.
  z[12] = s.loopMode == 1 ? 1 : 0;
  z[13] = z[15] = s.loopMode > 1 ? 1 : 0;
  z[14] = s.loopMode == 3 ? 1 : 0;
  z[19] = 85;
  return z;
}

// Puts every planned map in place, each after its target check; stops at a Cancel.
void WriteMaps(Asker& asker, std::vector<PlannedMap>& maps, ReaktorMapRun& run) {
  // Lives outside the loop, so an answer given for one map can reach the check of the next.
  int32_t lastAnswer = tfc::kNone;
  for (PlannedMap& m : maps) {
    const int32_t r = ClaimTargetFile(asker, m.path, ".map", 8, lastAnswer);
    // Maps already written stay. A Cancel at the first map leaves the list empty, which Finished
    // turns into a failure; at a later one, after a map was written, the run still counts as done.
    if (r == tfc::kCancel) break;
    if (r == tfc::kSkip || r == tfc::kSkipAll || r == tfc::kSame) continue;
    WriteFileReplacing(m.path, [&](int fd) { WriteAt(fd, m.bytes.data(), m.bytes.size(), 0, "ReaktorMap"); });
    AddNewFileToExplorer(m.path);
    // Listed only once the write has returned, so after an error the list names just the maps that
    // were finished.
    run.written.push_back(m.path);
  }
}

void ShowFinished(Asker& asker, const std::string& target, const ReaktorMapRun& run) {
  std::string text = "Finished converting " + target + " to Reaktor .MAP file(s):";
  for (const std::string& p : run.written) text += "\r\n" + p;
  asker.Message(text);
}

void ShowError(Asker& asker, ReaktorMapRun& run, const char* routine, const std::string& subject, const std::string& name,
               const Error& e) {
  // The run is filled in before the log and the message, so the caller's record does not depend on
  // either.
  run.result = kMapFailed;
  run.error = e.description();
  WriteLog(std::string(routine) + " Error; Last Error: " + std::to_string(e.systemError()) +
           "  Description: " + e.description());
  asker.Message("There was an error converting " + subject + ".\r\n\r\n" + GetErrorReportText(name) + "\r\n\r\nError: " +
          std::to_string(e.number()) + " " + e.description(),
      kOKOnly | kCritical, "Translation Error");
}

// Hands the result back as well as storing it, so a caller can end with a single return.
int32_t Stop(ReaktorMapRun& r, int32_t result, const std::string& why) {
  r.result = result;
  r.error = why;
  return result;
}

// The end of a conversion that raised no error: failed when no map was written (all refused).
int32_t Finished(Asker& asker, ReaktorMapRun& r, const std::string& target, bool showFinished) {
  if (r.written.empty()) return Stop(r, kMapFailed, "no map was written");
  if (showFinished) ShowFinished(asker, target, r);
  return r.result;
}

// Walks the keys of a layer: each run of equal slots becomes one entry (blank when the slot is empty).
// emit returns false to stop the walk (the Cancel button); so does the walk then.
template <class Slot, class Emit>
bool WalkRuns(const std::vector<Slot>& keys, const Slot& empty, Emit emit) {
  for (size_t lo = 0; lo < keys.size();) {
    // The slots A, A, empty, B give the runs 0-1, 2-2 and 3-3: every slot falls into exactly one
    // run, in rising order.
    size_t hi = lo;
    while (hi + 1 < keys.size() && keys[hi + 1] == keys[lo]) ++hi;
    // The bounds are indices into keys. They equal key numbers for Akai, while PlanEnsoniqMaps has
    // to add 21.
    if (!emit(static_cast<int32_t>(lo), static_cast<int32_t>(hi), keys[lo] == empty)) return false;
    lo = hi + 1;
  }
  return true;
}

// ---- Akai ---------------------------------------------------------------------------------------------------

EntrySample ReadAkaiSample(const ByteBuffer& image, const akai::AkaiImageEntry& e) {
  EntrySample s;
  s.name = e.name;
  const int64_t h = e.objectOffset();
  const int64_t headerLength = akai::CheckedSampleHeaderLength(image, e);
  int32_t root = 60, rate = 0, tune = 0;
  akai::GetAkaiSampleRootAndTune(image, h, root, rate, tune);
  // Only the rate is kept from the call above; root and tune come from the header bytes below. The
  // word at 138 replaces that rate when it is above 6000, so 22050 is taken and 0 is not.
  if (GetWordLE(image, h + 138) > 6000) rate = GetWordLE(image, h + 138);
  s.rate = rate;
  s.root = image[h + 2];
  s.loopMode = image[h + 19];
  s.tune = ToSignedByte(image[h + 21]);
  const int64_t marker = GetDWordLE(image, h + 38), length = GetDWordLE(image, h + 44);
  // The loop ends at the marker and starts its length earlier, but not below 0: marker 5000 and
  // length 1200 give 3800 to 5000, marker 500 gives 0 to 500.
  s.loopStart = static_cast<int32_t>(std::max<int64_t>(marker - length, 0));
  s.loopEnd = static_cast<int32_t>(marker);
  const int64_t words = GetDWordLE(image, h + 26);
  const int64_t data = h + headerLength;
  // Checked ahead of the resize, so a damaged word count ends in an error and not in a huge
  // allocation.
  if (!image.Contains(data, words * 2))
    throw Error(err::kBadFormat, "the data of the sample " + e.name + " run past the end of the volume",
                "AkaiToReaktorMap");
  s.data.resize(static_cast<size_t>(words));
  for (int64_t i = 0; i < words; ++i) s.data[static_cast<size_t>(i)] = static_cast<int16_t>(GetIntLE(image, data + 2 * i));
  return s;
}

// The maps of the program; nothing when the Cancel button was pressed (the question put to asker).
std::optional<std::vector<PlannedMap>> PlanAkaiMaps(Asker& asker, const std::string& target, const std::string& folder,
                                                    bool folderTarget, const ByteBuffer& image,
                                                    const std::string& programName) {
  using namespace velunor::akai;
  const int32_t dirSize = GetAkaiDirSize(image);
  const std::vector<AkaiImageEntry> entries = ListAkaiImageEntries(image, dirSize);
  // Needs a list that is not empty and starts with a program; AkaiToReaktorMap checks both before
  // it calls.
  const AkaiImageEntry& program = entries.front();
  const int64_t p = program.objectOffset();
  const int block = GetAkaiBlockSize(program.type);
  const int32_t keygroups = CheckedKeygroupCount(image, p, block);

  // Key table: 128 keys by up to 128 layers of sample names.
  std::vector<std::vector<std::string>> layers;
  // Counts from 1 because the program's own block comes first: keygroup 1 starts one block after
  // p.
  for (int32_t k = 1; k <= keygroups; ++k) {
    const int64_t kg = p + int64_t{k} * block;
    // Clipped to 127 because the keys index the 128 slots of a layer.
    const int32_t lo = std::min<int32_t>(image[kg + 3], 127), hi = std::min<int32_t>(image[kg + 4], 127);
    if (lo > hi) continue;
    for (int32_t z = 0; z < 4; ++z) {
      const std::string sample = GetAkaiName(image, kg + 34 + 24 * int64_t{z});
      // A zone whose sample is not in the volume is passed over, so its keys may end up blank but
      // the conversion goes on.
      if (sample.empty() || !AkaiSampleExists(image, {}, sample, dirSize)) continue;
      size_t l = 0;
      // First fit over the whole range: with A on 40-50 in layer 1, B on 45-60 opens layer 2, and
      // C on 51-60 goes back to layer 1. A new layer is added only when all existing ones are
      // taken somewhere in the range.
      for (; l < 128; ++l) {
        if (l == layers.size()) layers.emplace_back(128);
        bool free = true;
        for (int32_t key = lo; key <= hi && free; ++key) free = layers[l][static_cast<size_t>(key)].empty();
        if (free) break;
      }
      // Reached only when 128 layers all have a taken key in the range; the zone is then logged
      // and left out.
      if (l == 128) {
        WriteLog("Keygroup " + std::to_string(k) + " of " + programName + ": no free layer for " + sample);
        continue;
      }
      for (int32_t key = lo; key <= hi; ++key) layers[l][static_cast<size_t>(key)] = sample;
    }
  }
  while (!layers.empty() && std::all_of(layers.back().begin(), layers.back().end(),
                                        [](const std::string& s) { return s.empty(); }))
    layers.pop_back();
  if (layers.empty())
    throw Error(err::kBadFormat, "no zone of the program " + programName + " plays a sample of the volume",
                "AkaiToReaktorMap");

  std::map<std::string, EntrySample> samples;
  // Reads a sample at its first use and returns the stored one afterwards. The references stay
  // valid while others are added, since a std::map does not move its elements.
  auto sampleOf = [&](const std::string& name) -> const EntrySample& {
    auto it = samples.find(name);
    if (it != samples.end()) return it->second;
    for (const AkaiImageEntry& e : entries)
      if (IsAkaiSampleType(e.type) && e.name == name) return samples.emplace(name, ReadAkaiSample(image, e)).first->second;
    throw Error(err::kBadFormat, "the sample " + name + " is not in the volume", "AkaiToReaktorMap");
  };

  const bool be = BigEndianMaps();
  const std::vector<int16_t> blank(128, 0);
  std::vector<PlannedMap> maps;
  const bool several = layers.size() > 1;
  for (size_t l = 0; l < layers.size(); ++l) {
    const std::string layerText = " Layer " + std::to_string(l + 1);
    PlannedMap m;
    std::string mapName;
    // mapName stays empty for a folder target, so the head then gets no map name.
    if (folderTarget) {
      m.path = SafeChildPath(folder, programName + layerText + ".map");
    } else if (several) {
      // The extension is cut off by length: "/maps/Pad.map" gives "/maps/Pad Layer 1 .map" for the
      // first layer.
      m.path = target.substr(0, target.size() >= 4 ? target.size() - 4 : 0) + layerText + " .map";
      mapName = programName + layerText;
    } else {
      m.path = target;
      mapName = programName;
    }
    SetStatusText(asker, "Converting Akai Program " + programName);
    ReaktorMapBuilder b(be);
    b.Head(folder, mapName);
    const bool walked = WalkRuns(layers[l], std::string(), [&](int32_t lo, int32_t hi, bool isBlank) {
      const std::string& name = layers[l][static_cast<size_t>(lo)];
      SetStatusText(asker, "Converting Akai Program \"" + programName + "\"(" + m.path + ")\r\nLayer " +
                    std::to_string(l + 1) + "; " + NoteName(lo) + " - " + NoteName(hi) +
                    (isBlank ? std::string("; Blank Data") : "; Sample \"" + name + "\""));
      // Tested before each entry. The false travels through WalkRuns and becomes the empty result
      // that ends the run as cancelled.
      if (CheckCancelPressed(asker)) return false;
      if (isBlank) {
        b.Entry(folder, "blank.wav", 44100, blank, BlankZone(lo, 60));
        return true;
      }
      const EntrySample& s = sampleOf(name);
      // Slot 2 and slot 5 both take the sample's own root here, whatever key the run starts on.
      b.Entry(folder, name, s.rate, s.data, SampleZone(s, lo, s.root, s.root));
      return true;
    });
    if (!walked) return std::nullopt;
    m.bytes = b.Finish();
    maps.push_back(std::move(m));
  }
  return maps;
}

// ---- Ensoniq -----------------------------------------------------------------------------------------------

EntrySample ReadEnsoniqWave(const ByteBuffer& image, int32_t w) {
  EntrySample s;
  const int64_t wave = ensoniq::WavesampleOffset(image, w);
  if (!ensoniq::Present(wave))
    throw Error(err::kBadFormat, "wavesample " + std::to_string(w) + " is not in the instrument", "EnsoniqToReaktorMap");
  s.name = Trimmed(BytesToText(image, wave + 10, 12, 2));
  // Unnamed wavesamples take their number instead, so that their entries can be told apart.
  if (s.name.rfind("UNNAMED", 0) == 0) s.name = "Wave " + std::to_string(w);
  const int64_t size = GetEnsoniqLength(image, wave);
  if (size < ensoniq::kWavesampleHeader)
    throw Error(err::kBadFormat, "wavesample " + std::to_string(w) + " is shorter than its header",
                "EnsoniqToReaktorMap");
  // The data start 288 bytes in and take two bytes a frame: a size of 20288 gives 10000 frames.
  const int64_t frames = static_cast<int64_t>(RoundHalfEven((size - 288) / 2.0));
  if (!image.Contains(wave + 288, frames * 2))
    throw Error(err::kBadFormat, "the data of wavesample " + std::to_string(w) + " run past the end of the instrument",
                "EnsoniqToReaktorMap");
  // The looked-up rate is in kHz, so 44.1 becomes 44100.
  s.rate = static_cast<int32_t>(RoundHalfEven(ensoniq::GetEnsoniqSampleRate(100 - image[wave + 272]) * 1000.0));
  // Puts a loop point together from three bytes that lie two apart. The last counts half frames:
  // 0, 2 and 6 give 256 + 3 = 259, while 0, 2 and 7 give 259.5, rounded to the even 260.
  auto point = [&](int64_t at) {
    return static_cast<int32_t>(RoundHalfEven(image[at] * 32768.0 + image[at + 2] * 128.0 + image[at + 4] / 2.0));
  };
  s.loopStart = point(wave + 256);
  s.loopEnd = point(wave + 264);
  s.root = image[wave + 170];
  s.loopMode = image[wave + 238];
  // The fine tune in signed cents (a byte of 128 or more tunes down).
  const int32_t b = image[wave + 182];
  // Scaled so that a byte of 127 gives 100 cents, with fractions cut off: 64 gives 50, 192 gives
  // -50 and 128 gives -100.
  s.tune = b < 128 ? b * 100 / 127 : -((256 - b) * 100 / 127);
  s.data.resize(static_cast<size_t>(frames));
  for (int64_t i = 0; i < frames; ++i) s.data[static_cast<size_t>(i)] = static_cast<int16_t>(GetIntBE(image, wave + 288 + 2 * i));
  return s;
}

// The maps of the instrument's first patch; nothing when the Cancel button was pressed (the question put to
// asker).
std::optional<std::vector<PlannedMap>> PlanEnsoniqMaps(Asker& asker, const std::string& folder, const ByteBuffer& image,
                                                       const std::string& name) {
  const bool be = BigEndianMaps();
  const std::vector<int16_t> blank(64, 0);
  // Shared by all layers, so a wavesample that several of them play is read once.
  std::map<int32_t, EntrySample> waves;
  std::vector<PlannedMap> maps;
  for (int layer = 0; layer < ensoniq::kLayers; ++layer) {
    int64_t y = 0;
    // The call sets y to the layer's offset, which is used only when the layer belongs to the
    // patch; the final 0 selects the first patch.
    if (!ensoniq::IsEnsoniqLayerInPatch(image, y, layer, 0)) continue;
    std::vector<int32_t> keys(ensoniq::kKeys);
    // One wavesample number per key, two bytes apart. 0 means none and is also the empty slot
    // given to WalkRuns.
    for (int k = 0; k < ensoniq::kKeys; ++k) keys[static_cast<size_t>(k)] = image[y + 48 + 2 * k];
    // A layer without wavesamples gives no map, but the numbering keeps its place: with layers 1
    // and 3 in use the files are Layer 1 and Layer 3.
    if (std::all_of(keys.begin(), keys.end(), [](int32_t w) { return w == 0; })) continue;
    const bool rootFromRun = image[y + 44] == 1;
    PlannedMap m;
    m.path = SafeChildPath(folder, name + " Layer " + std::to_string(layer + 1) + ".map");
    ReaktorMapBuilder b(be);
    b.Head(folder, {});
    const bool walked = WalkRuns(keys, 0, [&](int32_t lo, int32_t, bool isBlank) {
      // Slot 0 is key 21, so the 88 slots reach up to key 108.
      const int32_t key = lo + 21;
      if (CheckCancelPressed(asker)) return false;
      if (isBlank) {
        b.Entry(folder, "blank.wav", 44100, blank, BlankZone(key, key));
        return true;
      }
      const int32_t w = keys[static_cast<size_t>(lo)];
      auto it = waves.find(w);
      if (it == waves.end()) it = waves.emplace(w, ReadEnsoniqWave(image, w)).first;
      const EntrySample& s = it->second;
      SetStatusText(asker, "Converting " + s.name + "; Wave " + std::to_string(w) + " to " + m.path);
      // With rootFromRun set, a run's own first key replaces the wavesample's root: a run from
      // slot 39 gets root 60.
      b.Entry(folder, s.name, s.rate, s.data, SampleZone(s, key, key, rootFromRun ? key : s.root));
      return true;
    });
    if (!walked) return std::nullopt;
    m.bytes = b.Finish();
    maps.push_back(std::move(m));
  }
  // An empty plan must not be returned, because EnsoniqToReaktorMap takes the first map's path for
  // its error text.
  if (maps.empty()) throw Error(err::kBadFormat, "no layer of the first patch plays a wavesample", "EnsoniqToReaktorMap");
  return maps;
}

}  // namespace

namespace {

// What an error box names: "There was an error converting <subject>." and the report's name.
struct MapsSubject {
  // The entry points give starting values for errors that come early; body replaces them once it
  // has read the name from the image.
  std::string subject, name;
};

// The frame of both conversions: the run (the caller's or one of its own) starts afresh, the maps' folder
// is found (noFolder: the result when there is none), body(folder, folderTarget, subject, run) plans the
// maps and puts them in place (false when the user cancelled); a cancel, an error and a run that wrote
// nothing end as they should.
// openStatus, when given, shows from the folder on until the end.
template <class Body>
int32_t WriteReaktorMaps(Asker& asker, const std::string& target, bool showFinished, ReaktorMapRun* run,
                         int32_t noFolder, const char* routine, const char* openStatus, MapsSubject subject,
                         Body body) {
  // Stays in place until the return, so the planners read their options within its lifetime.
  const RunConverterOptions runOptions;
  ReaktorMapRun local;
  ReaktorMapRun& r = run ? *run : local;
  r = ReaktorMapRun{};
  bool folderTarget = false;
  const std::string folder = TargetFolder(asker, target, folderTarget);
  if (folder.empty()) return Stop(r, noFolder, "no folder to write the maps into");
  std::optional<StatusScope> status;
  // EnsoniqToReaktorMap passes no text and opens a StatusScope of its own once it knows the
  // instrument's name.
  if (openStatus) status.emplace(asker, openStatus);
  try {
    if (!body(folder, folderTarget, subject, r)) return Stop(r, kMapFailed, "cancelled");
  } catch (const Cancelled&) {
    return Stop(r, kMapFailed, "cancelled");
  } catch (const Error& e) {
    ShowError(asker, r, routine, subject.subject, subject.name, e);
    return r.result;
  }
  return Finished(asker, r, target, showFinished);
}

}  // namespace

int32_t AkaiToReaktorMap(Asker& asker, const std::string& target, const ByteBuffer& image, bool showFinished,
                         ReaktorMapRun* run) {
  return WriteReaktorMaps(
      asker, target, showFinished, run, kMapFailed, "AkaiToReaktorMap", "Converting Akai Program",
      {"the Akai program to " + target, ""}, [&](const std::string& folder, bool folderTarget, MapsSubject& subject, ReaktorMapRun& r) {
        const int32_t dirSize = akai::GetAkaiDirSize(image);
        if (dirSize <= 0) throw Error(err::kBadFormat, "the image holds no Akai directory", "AkaiToReaktorMap");
        const std::vector<akai::AkaiImageEntry> entries = akai::ListAkaiImageEntries(image, dirSize);
        if (entries.empty() || !akai::IsAkaiProgramType(entries.front().type))
          throw Error(err::kBadFormat, "the volume's first entry is not a program", "AkaiToReaktorMap");
        const std::string programName = Trimmed(entries.front().name);
        // Later errors name the program; without a name the wording passed above stays.
        if (!programName.empty()) subject = {programName + " to " + target, programName};
        std::optional<std::vector<PlannedMap>> maps =
            PlanAkaiMaps(asker, target, folder, folderTarget, image, programName);
        if (!maps) return false;
        WriteMaps(asker, *maps, r);
        return true;
      });
}

int32_t EnsoniqToReaktorMap(Asker& asker, const std::string& target, const ByteBuffer& image, bool showFinished,
                            ReaktorMapRun* run) {
  // The folder flag is ignored: a file target only supplies its folder, and the maps are named
  // after the instrument.
  return WriteReaktorMaps(asker, target, showFinished, run, 0, "EnsoniqToReaktorMap", nullptr,
                          {target + " to " + target, ""}, [&](const std::string& folder, bool, MapsSubject& subject, ReaktorMapRun& r) {
                            std::string name = Trimmed(BytesToText(image, 522, 12, 2));
                            // The map files are named from this text, so a blank one needs a
                            // substitute.
                            if (name.empty()) name = "Ensoniq";
                            subject.name = name;
                            StatusScope status(asker, "Translating " + name + " to Reaktor .map format...");
                            SetStatusText(asker, "Converting " + name);
                            std::optional<std::vector<PlannedMap>> maps = PlanEnsoniqMaps(asker, folder, image, name);
                            if (!maps) return false;
                            // From here on an error, such as a failed write, names the first map's
                            // path.
                            subject.subject = target + " to " + maps->front().path;
                            WriteMaps(asker, *maps, r);
                            return true;
                          });
}

}  // namespace velunor::reaktor
