#include "translate/output_akai.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "formats/akai/akai_bulk.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_programs.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_templates.h"
#include "formats/akai/akai_volume.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/question.h"
#include "model/cutoffscales.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"
#include "samples/waveutil.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "model/timescales.h"
#include "model/tuning.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr int kBlock = akai::kS3000Block;
constexpr int kMaxKeygroups = 255;  // the keygroup count is one byte; the clean-up splits past 99
constexpr int32_t kLoudness = 80;   // the program loudness the zone levels are written against
constexpr double kPercent = 1.2828282828282829;

bool S1000Form(int32_t t) { return t == 35 || t == ft::kAkaiS1000Image; }

// The zone level byte whose reading (against loudness 80) comes nearest the volume in dB.
int32_t LevelOfVolume(int32_t volume) {
  int32_t best = 0, bestDiff = 1 << 30;
  for (int32_t y = -50; y <= 50; ++y) {
    const int32_t v = y < 1 ? static_cast<int32_t>(std::trunc(y * 1.92)) : static_cast<int32_t>(std::trunc(y * 0.24));
    const int32_t diff = std::abs(v - volume);
    if (diff < bestDiff || (diff == bestDiff && std::abs(y) < std::abs(best))) best = y, bestDiff = diff;
  }
  return best;
}

uint8_t SignedByte(int32_t v) { return static_cast<uint8_t>(static_cast<int8_t>(v)); }

// What zones must share to share a keygroup.
using KeygroupKey = std::tuple<int, int, int, int, int, int, int, bool>;

struct Slot {
  const CKontaktStruct* zone;
  std::string sample;  // the Akai sample name the slot plays
  int32_t root;        // that sample's root key
  int32_t pan;         // -50..50
};

struct Keygroup {
  KeygroupKey key;
  std::vector<Slot> slots;
};

}  // namespace

namespace {

// The loop a zone names for itself (frames, the end played), when it differs from its file's own loop.
struct ZoneLoop {
  bool own = false;
  int32_t start = 0, end = 0;
};

bool IsAkaiSampleFile(const std::string& path) { return LowerAscii(fs::path(path).extension().string()) == ".s"; }

// An Akai sample object's loop in frames of its sound: the loop point (the end) and length at 38 and 44,
// counted from the object's data, less the play start at 30 (the silence the writer put in front).
bool AkaiObjectLoop(const ByteBuffer& h, int32_t& start, int32_t& end) {
  if (h.size() < 48 || h[0] != 3 || h[16] == 0) return false;
  const int64_t pad = static_cast<uint32_t>(GetLE(h, 30)), point = static_cast<uint32_t>(GetLE(h, 38));
  const int64_t length = static_cast<uint32_t>(GetLE(h, 44));
  start = static_cast<int32_t>(point - length - pad);
  end = static_cast<int32_t>(point - pad);
  return true;
}

ZoneLoop OwnLoopOf(const CKontaktStruct& z) {
  ZoneLoop l;
  if (z.OneShot != 0 || (z.wInfo.numLoops <= 0 && z.wInfo.LoopEnable == 0) || z.wInfo.LS < 0) return l;
  const int32_t le = z.wInfo.SE > 0 ? std::min(z.wInfo.LE, z.wInfo.SE - 1) : z.wInfo.LE;
  if (le <= z.wInfo.LS) return l;
  int32_t fileStart = -1, fileEnd = -1;
  if (IsAkaiSampleFile(z.SampleFileName)) {
    AkaiObjectLoop(sfio::LoadHead(z.SampleFileName, 48), fileStart, fileEnd);
  } else if (LowerAscii(fs::path(z.SampleFileName).extension().string()) == ".wav") {
    SampleInfo info;
    if (!GetWAVInfo(z.SampleFileName, info)) return l;
    if (HasLoop(info)) fileStart = info.LS, fileEnd = info.LE;
  } else {
    return l;
  }
  if (fileStart == z.wInfo.LS && fileEnd == le) return l;
  l.own = true;
  l.start = z.wInfo.LS;
  l.end = le;
  return l;
}

// A copy of the zone's file in the temporary folder that carries the zone's loop: a WAV with its smpl
// chunk, an Akai object with its loop fields (behind the play start it already has).
std::string LoopedCopyOf(Asker& asker, const CKontaktStruct& z, const ZoneLoop& loop, int32_t rate) {
  const bool object = IsAkaiSampleFile(z.SampleFileName);
  const std::string reserved = GetTempFile(), copy = reserved + (object ? ".s" : ".wav");
  std::error_code ec;
  fs::remove(reserved, ec);
  fs::copy_file(z.SampleFileName, copy, fs::copy_options::overwrite_existing, ec);
  bool written = !ec;
  if (written && object) {
    ByteBuffer h = sfio::LoadHead(copy, 48);
    written = h.size() == 48 && h[0] == 3;
    if (written) {
      const int64_t pad = static_cast<uint32_t>(GetLE(h, 30));
      h[16] = 1;
      PutLE(h, 38, pad + loop.end);
      PutLE(h, 44, loop.end - loop.start);
      sfio::PatchFile(copy, 0, h.span());
    }
  } else if (written) {
    written = WriteWavLoop(asker, copy, static_cast<uint8_t>(std::clamp(z.wInfo.RootKey, 0, 127)), loop.start,
                           loop.end, rate);
  }
  if (!written) {
    fs::remove(copy, ec);
    ThrowFormat("the copy that carries a zone's own loop could not be written", "BuildAkaiProgramFromZones");
  }
  return copy;
}

}  // namespace

bool IsAkaiWriterTarget(int32_t t) {
  return t == ft::kAkaiS3000Program || t == ft::kAkaiS1000Program || t == ft::kAkaiS3000Image ||
         t == ft::kAkaiS1000Image;
}

ByteBuffer BuildAkaiProgramFromZones(Asker& asker, const std::vector<CKontaktStruct>& zones,
                                     akai::AkaiVolumeSamples& samples) {
  // Each sample file converted once: the names of its objects and the root key its header carries.
  struct Made {
    akai::AkaiVolumeSamples::Made names;
    int32_t root = 60;
  };
  std::map<std::string, Made> made;
  std::vector<Keygroup> groups;
  for (const CKontaktStruct& z : zones) {
    if (z.SampleFileName.empty()) continue;
    // An Akai sample holds one loop: a zone that loops its file other than the file itself does plays a
    // sample of its own, converted from a copy of the file that carries the zone's loop (a .gig or SoundFont
    // zone moves its sample's loop).
    const ZoneLoop loop = OwnLoopOf(z);
    const std::string made_key = loop.own ? z.SampleFileName + "|" + std::to_string(loop.start) + "," +
                                                std::to_string(loop.end)
                                          : z.SampleFileName;
    auto it = made.find(made_key);
    if (it == made.end()) {
      Made m;
      try {
        const size_t before = samples.objects.size();
        // The sample header keeps the rate in 16 bits: a higher rate would wrap into another pitch.
        SampleInfo info;
        if (GetWAVInfo(z.SampleFileName, info) && info.SampleRate > 65535)
          ThrowFormat("its rate of " + std::to_string(info.SampleRate) +
                          " Hz is above the 65,535 Hz an Akai sample can hold",
                      "BuildAkaiProgramFromZones");
        std::string stem = z.wInfo.Name.empty() ? fs::path(z.SampleFileName).stem().string() : z.wInfo.Name;
        if (loop.own) {
          const std::string copy = LoopedCopyOf(asker, z, loop, info.SampleRate);
          std::error_code ec;
          try {
            m.names = samples.Convert(asker, copy, stem);
          } catch (...) {
            fs::remove(copy, ec);
            throw;
          }
          fs::remove(copy, ec);
        } else {
          m.names = samples.Convert(asker, z.SampleFileName, stem);
        }
        m.root = z.wInfo.RootKey;
        // The zone's tuning is whole (its reader took the file's own pitch fraction in or set it aside):
        // the sample header plays untuned, so the fraction does not count twice.
        for (size_t o = before; o < samples.objects.size(); ++o) {
          samples.spill[samples.objects[o].place + 2] = static_cast<uint8_t>(m.root);
          samples.spill[samples.objects[o].place + 20] = 0;
          samples.spill[samples.objects[o].place + 21] = 0;
        }
      } catch (const Error& e) {
        WriteLog("The sample " + z.SampleFileName + " cannot be written as an Akai sample (" + e.description() +
                 "); its zones are left out");
        const std::string why = e.description().starts_with("its rate") ? " (" + e.description() + ")" : "";
        NoteRunItem(RunNote::kSampleLeftOut, fs::path(z.SampleFileName).filename().string() + why);
        made.emplace(made_key, Made{});
        continue;
      }
      it = made.emplace(made_key, m).first;
    }
    const Made& m = it->second;
    if (m.names.left.empty()) continue;
    const bool filter = z.FilterEnable != 0;
    const KeygroupKey key{z.wInfo.LoKey,
                          z.wInfo.HiKey,
                          filter ? std::clamp(HzToCutoffValue(z.Cutoff, 99), 0, 98) : 99,
                          SecondsToTimeValue(z.AmpEnv_Attack, kScaleAkai),
                          SecondsToTimeValue(z.AmpEnv_Decay, kScaleAkai),
                          static_cast<int>(std::lround(std::clamp(z.AmpEnv_Sustain, 0, 127) / kPercent)),
                          SecondsToTimeValue(z.AmpEnv_Release, kScaleAkai),
                          z.KeyTrack == 0};
    std::vector<Slot> add;
    const int32_t pan = std::clamp(static_cast<int32_t>(std::lround(z.Pan / 2.54)), -50, 50);
    if (m.names.stereo() && z.Side == 0) {
      add.push_back({&z, m.names.left, m.root, -50});
      add.push_back({&z, m.names.right, m.root, 50});
    } else {
      add.push_back({&z, z.Side == 2 && m.names.stereo() ? m.names.right : m.names.left, m.root, pan});
    }
    Keygroup* g = nullptr;
    for (Keygroup& k : groups)
      if (k.key == key && k.slots.size() + add.size() <= 4) g = &k;
    if (!g) {
      groups.push_back({key, {}});
      g = &groups.back();
    }
    g->slots.insert(g->slots.end(), add.begin(), add.end());
  }
  if (groups.size() > static_cast<size_t>(kMaxKeygroups))
    ThrowFormat("the object needs " + std::to_string(groups.size()) +
                    " keygroups; at most 255 can be written (as programs of 99)",
                "BuildAkaiProgramFromZones");

  ByteBuffer program = akai::ReadAkaiTemplate("AS3P", kBlock);
  program[21] = 0;   // octave
  program[75] = 0;   // transpose
  program[25] = static_cast<uint8_t>(kLoudness);
  akai::PutAkaiTuneCents(program, 65, 0);
  const ByteBuffer blank = akai::ReadAkaiTemplate("AS3K", kBlock);
  for (const Keygroup& g : groups) {
    ByteBuffer k = blank;
    const auto& [lo, hi, cutoff, attack, decay, sustain, release, constantPitch] = g.key;
    k[3] = static_cast<uint8_t>(lo), k[4] = static_cast<uint8_t>(hi);
    akai::PutAkaiTuneCents(k, 5, 0);
    k[7] = static_cast<uint8_t>(cutoff);
    k[12] = static_cast<uint8_t>(std::clamp(attack, 0, 99));
    k[13] = static_cast<uint8_t>(std::clamp(decay, 0, 99));
    k[14] = static_cast<uint8_t>(std::clamp(sustain, 0, 99));
    k[15] = static_cast<uint8_t>(std::clamp(release, 0, 99));
    for (int s = 0; s < 4; ++s) {
      const int64_t zr = akai::kKeygroupZone + akai::kZoneSize * s;
      akai::PutAkaiName(k, zr, "");
      k[zr + 13] = 0;
      k[132 + s] = 0;
    }
    for (size_t s = 0; s < g.slots.size(); ++s) {
      const Slot& slot = g.slots[s];
      const CKontaktStruct& z = *slot.zone;
      const int64_t zr = akai::kKeygroupZone + akai::kZoneSize * static_cast<int64_t>(s);
      akai::PutAkaiName(k, zr, slot.sample);
      k[zr + 12] = z.wInfo.LoVel;
      k[zr + 13] = std::max<uint8_t>(z.wInfo.HiVel, 1);
      // The reader adds the sample's root difference and, with constant pitch, 6000 - 100 x root.
      int32_t cents = ZoneTuneCents(z.wInfo, slot.root);
      if (constantPitch) cents -= 6000 - 100 * slot.root;
      akai::PutAkaiTuneCents(k, zr + 14, cents);
      k[zr + 16] = SignedByte(LevelOfVolume(z.Volume));
      k[zr + 17] = 0;
      k[zr + 18] = SignedByte(slot.pan);
      k[zr + 19] = static_cast<uint8_t>(z.OneShot ? 4 : z.wInfo.numLoops > 0 ? 1 : 3);
      k[132 + s] = constantPitch ? 1 : 0;
    }
    program.append(k);
  }
  return program;
}

ByteBuffer BuildAkaiObjectImage(Asker& asker, const std::vector<CKontaktStruct>& zones, const std::string& name,
                                int32_t targetType) {
  akai::AkaiVolumeSamples samples;
  ByteBuffer program = BuildAkaiProgramFromZones(asker, zones, samples);
  const bool split = program.size() / kBlock - 1 > static_cast<size_t>(akai::kAkaiMaxProgramKeygroups);
  ByteBuffer image = akai::AssembleS3000ProgramImage(std::move(program), akai::MakeAkaiName(name), samples.objects,
                                                     samples.spill, kMaxKeygroups);
  // A program of more than 99 keygroups becomes programs of 99 through the volume clean-up.
  if (split) akai::CleanUpAkaiProgram(asker, image, true);
  if (S1000Form(targetType)) akai::ConvertAkaiImageToS1000(image);
  return image;
}

namespace {

class AkaiOutput : public OutputObject {
 public:
  explicit AkaiOutput(Asker& asker) : asker_(asker) {}
  bool SetType(int32_t& type, const std::string& DestDir, int32_t, const ByteBuffer&) override {
    type_ = type;
    if (!IsAkaiWriterTarget(type)) return false;
    // An image file is written into a folder; a file given as the destination is not a folder to name
    // it in (nor one to replace).
    std::error_code ec;
    std::string dest = DestDir;
    while (dest.size() > 1 && (dest.back() == '/' || dest.back() == '\\')) dest.pop_back();
    if ((type == ft::kAkaiS3000Image || type == ft::kAkaiS1000Image) && !dest.empty() && fs::exists(dest, ec) &&
        !fs::is_directory(dest, ec)) {
      const std::string text = "The destination " + dest +
                               " is a file: an Akai image is written into a folder. Nothing was converted.";
      WriteLog(text);
      NoteReportedError(text);
      NoteNothingConverted(text);
      asker_.Message(text, kOKOnly | kExclamation, "Translation");
      return false;
    }
    return true;
  }
  void AddWaves(const WaveMap&, std::vector<int32_t>&) override {}
  void AddWave(const std::string&, const std::string&, const std::string&) override {}
  void AddSample(CKontaktStruct& zone) override { zones_.push_back(zone); }
  int32_t ReturnObject(const std::string& DirPath, const std::string& MasterName, bool) override {
    const std::vector<CKontaktStruct> zones = std::move(zones_);
    zones_.clear();
    if (zones.empty()) return kReturnRefused;
    // Objects whose names read alike in the twelve Akai characters ("Synth Strings 1" and "2") get
    // distinct names, so that a later one neither replaces an earlier one nor is lost to it.
    std::string name = MasterName;
    for (int n = 2; !used_.insert(akai::MakeAkaiName(name)).second; ++n) {
      const std::string tail = " " + std::to_string(n);
      name = akai::MakeAkaiName(MasterName).substr(0, 12 - tail.size()) + tail;
    }
    if (name != MasterName)
      WriteLog("\"" + MasterName + "\" is written as " + akai::MakeAkaiName(name) +
               ": an object of this run already has its Akai name");
    Asker& asker = asker_;
    ByteBuffer image = BuildAkaiObjectImage(asker, zones, name, type_);
    // An object not written (no room on the partition, an answer not to replace a file) is named in the
    // closing message with the rest of what the run left out.
    auto notWritten = [&] {
      NoteRunItem(RunNote::kZoneLeftOut, "the " + std::to_string(zones.size()) + " zones of \"" + MasterName +
                                             "\" (the object was not written)");
      return kReturnRefused;
    };
    if (type_ == ft::kAkaiS3000Image || type_ == ft::kAkaiS1000Image)
      return akai::WriteAkaiImageFile(asker, DirPath, image, type_) == 2 ? 2 : notWritten();
    std::string itemPath = DirPath;
    while (!itemPath.empty() && (itemPath.back() == '/' || itemPath.back() == '\\')) itemPath.pop_back();
    akai::AkaiItemPath item;
    if (!akai::ParseAkaiItemPath(itemPath, item))
      throw Error(err::kBadFormat, DirPath + " names no partition of an Akai medium", "AkaiOutput");
    const akai::AkaiItemPlace place = akai::LocateAkaiItem(asker, item);
    int64_t location = place.fileType == ft::kAkaiVolume ? place.directoryBlock : place.partition.start;
    const Outcome r = akai::WriteAkai(asker, item.device, {}, image, itemPath, location, place.fileType,
                                      akai::MakeAkaiName(name));
    return r == Outcome::Done ? 2 : notWritten();
  }
  void WriteFiles(const std::string&, const std::string&) override {}
  // Every sample file made for the objects was converted into the volumes written; none is kept.
  std::vector<std::string> UnusedSampleFiles(const std::vector<std::string>& files) override { return files; }

 private:
  Asker& asker_;  // the asker of the run that made the object
  int32_t type_ = 0;
  std::vector<CKontaktStruct> zones_;
  std::set<std::string> used_;  // the Akai names of the objects this output object wrote
};

// Picks the object of the writer that takes the target at SetType and passes every call on to it.
class TargetSwitchOutput : public ForwardingOutput {
 public:
  TargetSwitchOutput(OutputWriter first, OutputWriter second, Asker& asker)
      : first_(std::move(first)), second_(std::move(second)), asker_(asker) {}
  bool SetType(int32_t& type, const std::string& DestDir, int32_t EnterPatchNum, const ByteBuffer& source) override {
    const OutputWriter& w = second_.writes && second_.writes(type) ? second_ : first_;
    chosen_ = w.create ? w.create(asker_) : nullptr;
    return chosen_ && chosen_->SetType(type, DestDir, EnterPatchNum, source);
  }

 private:
  OutputWriter first_, second_;
  Asker& asker_;
};

}  // namespace

OutputWriter AkaiOutputWriter() {
  OutputWriter w;
  w.create = [](Asker& asker) { return std::make_unique<AkaiOutput>(asker); };
  w.writes = IsAkaiWriterTarget;
  return w;
}

OutputWriter DefaultOutputWriter() {
  const OutputWriter roland = RolandOutputWriter(), akai = AkaiOutputWriter();
  OutputWriter w;
  w.create = [roland, akai](Asker& asker) { return std::make_unique<TargetSwitchOutput>(roland, akai, asker); };
  w.writes = [roland, akai](int32_t t) { return roland.writes(t) || akai.writes(t); };
  return w;
}

}  // namespace velunor
