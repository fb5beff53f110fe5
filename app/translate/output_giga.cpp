#include "translate/output_giga.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "converters/togiga/giga_errors.h"
#include "converters/togiga/giga_frame.h"
#include "converters/togiga/wav_to_giga.h"
#include "formats/giga/gigartic.h"
#include "formats/giga/gigenvelopes.h"
#include "formats/giga/giga_options.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "model/tuning.h"
#include "samples/extract.h"
#include "samples/reader.h"

namespace fs = std::filesystem;

namespace velunor {

using namespace velunor::giga;
using namespace velunor::togiga;

namespace {

const char* const kSource = "GigaOutput";
constexpr size_t kInstrumentsPerFile = 128;

// What the .gig writer takes of a zone. The whole zone record is large (envelopes, curves, modulations)
// and an output file waits for all its instruments, so only these fields are kept.
struct GigaZone {
  std::string SampleFileName;
  int32_t Side = 0;
  CWAVFileInfo wInfo;
  int32_t Volume = 0;
  int32_t Master_Tune = 0;
  int32_t KeyTrack = 1;
  int32_t Pan = 0;
  float AmpEnv_Attack = 0, AmpEnv_Decay = 0;
  int32_t AmpEnv_Sustain = 127;
  float AmpEnv_Release = 0;
  float BendUp = 2;
  std::optional<SampleDataRef> SourceData;

  explicit GigaZone(const CKontaktStruct& z)
      : SampleFileName(z.SampleFileName), Side(z.Side), wInfo(z.wInfo), Volume(z.Volume), Master_Tune(z.Master_Tune),
        KeyTrack(z.KeyTrack), Pan(z.Pan), AmpEnv_Attack(z.AmpEnv_Attack), AmpEnv_Decay(z.AmpEnv_Decay),
        AmpEnv_Sustain(z.AmpEnv_Sustain), AmpEnv_Release(z.AmpEnv_Release), BendUp(z.BendUp),
        SourceData(z.SourceData) {}
};

struct Instrument {
  std::string name;
  std::vector<GigaZone> zones;
};

// The 16-bit data of one channel (side 1 left, 2 right) or of the whole file (side 0). Data that the
// file holds as it goes into the pool (16-bit integers, whole frames, all its channels) is not read here:
// fromFile is set and the pool takes it from the file when the .gig is finished.
struct LoadedWave {
  GigaWaveSpec spec;
  ByteBuffer data;
  bool fromFile = false;
  std::string file;  // the file the data stays in
  int64_t dataStart = 0, dataSize = 0;
  bool swap16 = false;
};

// A pool wave named after its sample file (with "-L"/"-R" for one side of a stereo file); a root key past
// 127 plays at 60.
GigaWaveSpec WaveSpecOf(const std::string& path, int32_t side, int32_t channels, int32_t rate, int32_t root) {
  GigaWaveSpec spec;
  spec.name = StripExtension(fs::path(path).filename().string());
  if (side == 1 || side == 2) spec.name += side == 1 ? "-L" : "-R";
  spec.channels = channels;
  spec.rate = rate;
  spec.root = root <= 127 ? root : 60;
  return spec;
}

LoadedWave LoadWave(Asker& asker, const std::string& path, int32_t side) {
  SampleInfo info;
  LoadedWave w;
  const bool asItStands = ReadSample16Header(asker, path, info);
  int32_t channels = info.Channels;
  const bool oneChannel = channels == 2 && (side == 1 || side == 2);
  if (asItStands && !oneChannel && (channels == 1 || channels == 2) && info.DataSize >= 0) {
    w.fromFile = true;
    w.file = path;
    w.dataStart = info.DataStart;
    w.dataSize = info.DataSize - info.DataSize % (2 * int64_t{channels});
    w.swap16 = IsBigEndianSampleFile(path, info);
  } else {
    w.data = LoadSampleData16(asker, path, info);
  }
  if (oneChannel) {
    ByteBuffer one(w.data.size() / 2);
    for (size_t f = 0; f < one.size() / 2; ++f) {
      one[static_cast<int64_t>(2 * f)] = w.data[static_cast<int64_t>(4 * f + 2 * (side - 1))];
      one[static_cast<int64_t>(2 * f + 1)] = w.data[static_cast<int64_t>(4 * f + 2 * (side - 1) + 1)];
    }
    w.data = std::move(one);
    channels = 1;
  }
  w.spec = WaveSpecOf(path, side, channels, info.SampleRate, info.RootKey);
  return w;
}

// A mono wave whose data the translation left in its source file: named after the (empty) sample file the
// zone names, as LoadWave names a wave, with the rate and root key that file's header would give.
LoadedWave WaveLeftInSource(const std::string& path, int32_t side, const SampleDataRef& ref) {
  LoadedWave w;
  w.fromFile = true;
  w.file = ref.file;
  w.dataStart = ref.offset;
  w.dataSize = ref.size - ref.size % 2;
  w.spec = WaveSpecOf(path, side, 1, ref.rate, ref.rootKey);
  return w;
}

// Gig pan byte (0..63 right of centre... as the readers take it) for a zone pan of -127..127.
uint8_t GigaPanByte(int32_t pan) {
  const int32_t p = std::clamp(static_cast<int32_t>(std::trunc(pan / 1.984375)), -64, 64);
  return static_cast<uint8_t>(p >= 0 ? std::min(63, static_cast<int32_t>(std::lround(p * 63.0 / 64.0))) : 63 - p);
}

void PutEnvelope(ByteBuffer& sub, int64_t q, float attack, float decay, int32_t sustain127, float release) {
  int32_t preAttack = 0;
  GetGigaPreAttack(attack, preAttack);
  PutLE(sub, q, SecondsToTimecents(attack));
  PutLE(sub, q + 4, SecondsToTimecents(decay));
  float percent = std::clamp(sustain127, 0, 127) * 100.0f / 127.0f;
  PutLE(sub, q + 8, PercentToGigaLevel(percent));
  PutLE(sub, q + 12, SecondsToTimecents(release));
  PutLE(sub, (q - 92) / 3 + 150, preAttack * 10, 2);
  SetGigaAttackFloor(sub, q);
}

// The zone's fields in a sub-region, as the .gig zone reader takes them back.
void FillSubRegion(const GigaZone& z, ByteBuffer& sub) {
  const CWAVFileInfo& w = z.wInfo;
  const bool looped = w.numLoops > 0 && w.LE > w.LS && w.LS >= 0;
  SetGigaSubRegionWave(sub, ZoneFoldedRoot(w), w.FineTune + z.Master_Tune, looped, w.LS, w.LE);
  const int32_t raw = std::clamp(static_cast<int32_t>(std::lround((z.Volume + 96) * 10.0)), 0, 960);
  PutLE(sub, 30, 960 - raw, 2);
  sub[172] = z.KeyTrack == 0 ? 1 : 0;
  sub[173] = GigaPanByte(z.Pan);
  PutEnvelope(sub, kGigaAmpEnvelope, z.AmpEnv_Attack, z.AmpEnv_Decay, z.AmpEnv_Sustain, z.AmpEnv_Release);
}

class GigaOutput : public OutputObject {
 public:
  explicit GigaOutput(Asker& asker) : asker_(asker) {}
  bool SetType(int32_t& type, const std::string& destDir, int32_t, const ByteBuffer&) override {
    type = ft::kGig;
    dest_ = destDir;
    return true;
  }
  void AddWaves(const WaveMap&, std::vector<int32_t>&) override {}
  void AddWave(const std::string&, const std::string&, const std::string&) override {}
  void AddSample(CKontaktStruct& zone) override { current_.emplace_back(zone); }
  int32_t ReturnObject(const std::string& dirPath, const std::string& masterName, bool writeFile) override {
    pending_.push_back({masterName, std::move(current_)});
    current_.clear();
    if (!writeFile) return 2;
    return Write(dirPath.empty() ? dest_ : dirPath, masterName) ? 2 : kReturnRefused;
  }
  void WriteFiles(const std::string& dirPath, const std::string& masterName) override {
    if (!pending_.empty()) Write(dirPath.empty() ? dest_ : dirPath, masterName);
  }
  // The .gig holds its waves: a sample file the translation made for it (in the temporary folder) is needed
  // only while an instrument that plays it waits. Files elsewhere are never given up.
  std::vector<std::string> UnusedSampleFiles(const std::vector<std::string>& files) override {
    std::set<std::string> needed;
    for (const Instrument& ins : pending_)
      for (const GigaZone& z : ins.zones) needed.insert(fs::path(z.SampleFileName).lexically_normal().string());
    for (const GigaZone& z : current_) needed.insert(fs::path(z.SampleFileName).lexically_normal().string());
    const std::string temp = WithSlash(fs::path(GetTempFolder()).lexically_normal().string());
    std::vector<std::string> unused;
    for (const std::string& f : files) {
      const std::string normal = fs::path(f).lexically_normal().string();
      if (normal.rfind(temp, 0) == 0 && !needed.count(normal)) unused.push_back(f);
    }
    return unused;
  }

 private:
  bool Write(const std::string& folder, const std::string& masterName);
  // False when the user cancelled (at a zone that does not fit, or while the file was finished). The
  // questions go to Write's asker.
  bool WriteFile(Asker& asker, const std::string& target, const std::string& name,
                 const std::vector<Instrument>& instruments);

  Asker& asker_;  // the asker of the run that made the object
  std::string dest_;
  std::vector<GigaZone> current_;
  std::vector<Instrument> pending_;
};

bool GigaOutput::WriteFile(Asker& asker, const std::string& target, const std::string& name,
                           const std::vector<Instrument>& instruments) {
  GigaPool pool(asker);
  std::map<std::pair<std::string, int32_t>, std::pair<int32_t, int32_t>> waves;  // (file, side) -> pool, channels
  std::string alerts;
  GigaOutputFile out(asker, target, name);
  for (const Instrument& ins : instruments) {
    GigaKeyMap map(kGigaKeyMapPlanes, GigaLayerCount());
    for (size_t z = 0; z < ins.zones.size(); ++z) {
      const GigaZone& zone = ins.zones[z];
      const auto key = std::make_pair(zone.SampleFileName, zone.Side);
      auto it = waves.find(key);
      if (it == waves.end()) {
        LoadedWave w = zone.SourceData && zone.SourceData->channels == 1
                           ? WaveLeftInSource(zone.SampleFileName, zone.Side, *zone.SourceData)
                           : LoadWave(asker, zone.SampleFileName, zone.Side);
        const int32_t channels = w.spec.channels;
        const int32_t index = w.fromFile ? pool.AddFile(w.spec, w.file, w.dataStart, w.dataSize, w.swap16)
                                         : pool.Add(w.spec, std::move(w.data));
        it = waves.emplace(key, std::make_pair(index, channels)).first;
      }
      const auto [index, channels] = it->second;
      const int32_t stereo = channels == 2 ? 1 : 0;
      const std::array<int32_t, kGigaKeyMapPlanes> refs{index, static_cast<int32_t>(z), stereo, 0, stereo};
      const CWAVFileInfo& w = zone.wInfo;
      const int32_t hiKey = w.HiKey > 0 || w.LoKey > 0 ? w.HiKey : 127;
      if (PlaceGigaZone(map, w.LoKey, hiKey, w.LoVel, w.HiVel, refs) < 0) {
        const std::string text = "A zone of \"" + ins.name + "\" (" + fs::path(zone.SampleFileName).filename().string() +
                                 ") cannot fit in this Giga Instrument - maximum layers (" +
                                 std::to_string(map.layers()) + ") have been reached. Continue?";
        WriteLog(text);
        if (asker.Message(text, kOKCancel | kCritical, "Translation") == kCancel) return false;
      }
    }
    out.BeginInstrument(ins.name);
    GigaRegionFamily family;
    family.fill = [&](const GigaKeyMap& m, int32_t key, int32_t layer, int32_t velocity, ByteBuffer&, ByteBuffer& sub) {
      FillSubRegion(ins.zones[static_cast<size_t>(m.at(1, velocity, key, layer))], sub);
    };
    WalkGigaKeyRuns(map, false, [&](int32_t lo, int32_t hi) {
      return BuildGigaKeyRunRegion(map, lo, hi, pool, out, alerts, family);
    }, std::array<int32_t, 1>{1});
    const int32_t bend = ins.zones.empty() ? 2 : static_cast<int32_t>(std::lround(ins.zones.front().BendUp));
    out.EndInstrument(std::clamp(bend, 0, 127));
  }
  return out.Finish(asker, pool, alerts);
}

bool GigaOutput::Write(const std::string& folder, const std::string& masterName) {
  // The .gig settings as they are when the writing begins, as a conversion into .gig takes them.
  const giga::RunGigaOptions runOptions;
  std::vector<Instrument> all = std::move(pending_);
  pending_.clear();
  bool ok = true;
  Asker& asker = asker_;
  for (size_t first = 0, part = 1; first < all.size(); first += kInstrumentsPerFile, ++part) {
    const std::vector<Instrument> some(
        std::make_move_iterator(all.begin() + static_cast<long>(first)),
        std::make_move_iterator(all.begin() + static_cast<long>(std::min(all.size(), first + kInstrumentsPerFile))));
    const std::string name = part == 1 ? masterName : masterName + " " + std::to_string(part);
    std::string target;
    try {
      // A destination folder that does not exist yet is made, as every other target makes its own.
      if (std::error_code ec; !fs::exists(folder, ec)) {
        std::string made = folder;
        MakeFolder(made, true);
      }
      target = GigaTargetPath(asker, WithSlash(folder), name);
      if (target.empty()) {
        ok = false;
        continue;
      }
      if (!WriteFile(asker, target, name, some)) return false;
      AddNewFileToExplorer(target);
    } catch (const Cancelled&) {
      return false;  // Cancel while the file's pool was copied
    } catch (const Error& e) {
      GigaConversionRun run(asker);
      ShowGigaConversionError(run, "GigaOutput", e, name, masterName, target.empty() ? folder : target);
      ok = false;
    }
  }
  return ok;
}

// Target 202 to the .gig object, every other target to the other writer.
class GigaSwitchOutput : public ForwardingOutput {
 public:
  GigaSwitchOutput(OutputWriter inner, Asker& asker) : inner_(std::move(inner)), asker_(asker) {}
  bool SetType(int32_t& type, const std::string& destDir, int32_t patch, const ByteBuffer& source) override {
    if (!chosen_)
      chosen_ = type == ft::kGig ? MakeGigaOutputObject(asker_) : (inner_.create ? inner_.create(asker_) : nullptr);
    return chosen_ && chosen_->SetType(type, destDir, patch, source);
  }

 private:
  OutputWriter inner_;
  Asker& asker_;
};

}  // namespace

std::unique_ptr<OutputObject> MakeGigaOutputObject(Asker& asker) { return std::make_unique<GigaOutput>(asker); }

OutputWriter GigaOutputWriterBefore(OutputWriter rest) {
  OutputWriter w;
  w.writes = [rest](int32_t t) { return t == ft::kGig || (rest.writes && rest.writes(t)); };
  w.wrap = rest.wrap;
  w.create = [inner = std::move(rest)](Asker& asker) { return std::make_unique<GigaSwitchOutput>(inner, asker); };
  return w;
}

}  // namespace velunor
