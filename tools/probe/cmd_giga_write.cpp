// velunor-probe giga-write SCRIPT.json OUT.gig [--answers FILE]: drives the .gig writer from WAV files in its
// order (head, pool, instruments with their regions, finishing) and prints offsets and sizes as JSON.
//
//   {"name": "Set",                                 the file's INAM
//    "settings": {"NonLoopedFadeOut": "0"},
//    "waves": [{"file": "a.wav", "name": "A", "root": 60, "fine": -30}],
//                                                   16-bit PCM WAV; root and loop from its smpl chunk unless
//                                                   given ("root", "loop": [start, end] or false); "fine" in
//                                                   cents moves the wave's own pitch
//    "instruments": [{"name": "Piano", "bend": 2, "fine": 0, "number": 5,
//       "regions": [{"lo": 0, "hi": 59, "loVel": 0, "hiVel": 127, "wave": 0, "root": 60, "fine": 0,
//                    "loop": true, "gain": 0,
//                    "envelope": {"attack": 0.01, "decay": 0.5, "sustain": 50, "release": 0.3,
//                                 "preAttack": 0},
//                    "filterEnvelope": {"roland": [40, 127, 100, 80, 0, 10, 20, 30]}}],
//       "keymap": {"perKey": false, "zones": [{"layer": 0, "lo": 36, "hi": 39, "loVel": 0, "hiVel": 63,
//                  "wave": 0, "fixedPitch": false, ...sub-region fields as in a region}]}}],
//    "alerts": ""}                                  alert lines for the prompt (--answers answers it)
// A region on a stereo wave gets a left and a right sub-region. Envelope times are seconds (a time below
// 1 ms is no time), the sustain a percentage put on the writer's level curve; an envelope may instead be
// the bytes of an EOS ("eos": 12, with "lowerTop" and "top"), Kurzweil ("kurzweil": 16) or Roland
// ("roland": 8, with "snappy") envelope. "giga-purge FILE" removes the
// pool waves no sub-region uses.
#include <fcntl.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "answers.h"
#include "converters/togiga/giga_frame.h"
#include "formats/giga/gigartic.h"
#include "formats/giga/gigenvelopes.h"
#include "formats/giga/gigkeymap.h"
#include "formats/giga/gigpool.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "foundation/fileedit.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "json.h"
#include "probe.h"
#include "samples/reader.h"

using namespace velunor;
using namespace velunor::giga;
namespace fs = std::filesystem;

namespace {

// Builds a .gig from front to back. WriteScript writes the header, loads the waves into a
// temporary pool file with an offset table, appends the instruments and lets the finishing call
// bring in table and pool. Regions name waves by their place in the script's list, so all waves
// are loaded before the first region. Key maps can extend the pool while instruments are being
// written, which is why the table, the blank-wave number and the mono versions outlive each
// instrument. Helpers report bad input by throwing Error, and WriteScript's handler then removes
// the partial output.
const char* const kSource = "giga-write";

// What regions still need of a wave once its data is in the pool: the defaults for root and loop,
// and the channel count that decides between one and two sub-regions. An entry's index in the
// vector is the number regions use for it.
struct PoolWave {
  std::string name;
  int32_t channels = 1;
  int32_t root = 60;
  bool looped = false;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;  // inclusive
};

int32_t Int(const probe::Json& j, const std::string& key, double def, double lo, double hi) {
  const double v = j.Num(key, def);
  if (!(v >= lo && v <= hi))
    throw Error(err::kBadFormat, "\"" + key + "\" lies outside " + std::to_string(static_cast<int64_t>(lo)) +
                                     ".." + std::to_string(static_cast<int64_t>(hi)), kSource);
  return static_cast<int32_t>(v);
}

// Reads a WAV file into one pool entry.
PoolWave AddWave(const probe::Json& w, int poolFd, ByteBuffer& table, int64_t& position, const ByteBuffer& trailerTemplate) {
  const std::string file = probe::PcPath(w.Str("file", ""));
  SampleInfo info;
  if (file.empty() || !GetWAVInfo(file, info)) throw Error(err::kBadFormat, "cannot read the wave " + file, kSource);
  // Later steps rely on this: the frame count assumes two bytes per sample, and the sample period
  // divides by the rate.
  if (info.Bits != 16 || info.FloatData || (info.Channels != 1 && info.Channels != 2) || info.SampleRate <= 0)
    throw Error(err::kBadFormat, file + " is not 16-bit mono or stereo PCM", kSource);
  ByteBuffer data;
  // A wave without data skips the load and goes on as an empty entry; it is not an error.
  if (info.DataSize > 0 && LoadFile(probe::LoadsAsker(), file, data, info.DataStart, info.DataSize) != 0)
    throw Error(err::kDeviceIO, "cannot read the data of " + file, kSource);
  data.resize(static_cast<size_t>(std::max(0, info.DataSize)));
  PoolWave p;
  p.name = w.Str("name", fs::path(file).stem().string());
  p.channels = info.Channels;
  // The script's root wins, then the file's, then 60. A file root of 0 is believed only when the
  // file also has a loop, since otherwise it cannot be told from a missing one. Int checks the
  // file's value as well.
  p.root = Int(w, "root", HasLoop(info) || info.RootKey ? info.RootKey : 60, 0, 127);
  // 400 bytes are 200 frames in mono and 100 in stereo.
  const int64_t frames = static_cast<int64_t>(data.size()) / (2 * p.channels);
  const probe::Json& loop = w["loop"];
  // Three cases: a pair of numbers sets the loop, false suppresses the file's loop, and anything
  // else, a missing key or true included, takes the file's loop if it has one.
  if (loop.kind == probe::Json::kArray && loop.items.size() == 2) {
    p.looped = true;
    p.loopStart = static_cast<int32_t>(loop.items[0].number);
    p.loopEnd = static_cast<int32_t>(loop.items[1].number);
  } else if (!(loop.kind == probe::Json::kBool && !loop.boolean) && HasLoop(info)) {
    p.looped = true;
    p.loopStart = info.LS;
    p.loopEnd = info.LE;
  }
  // The end is inclusive, so 100 frames allow at most 99. Start and end may be equal, which loops
  // a single frame, but an empty wave can have no loop at all.
  if (p.looped && (p.loopStart < 0 || p.loopEnd < p.loopStart || p.loopEnd >= frames))
    throw Error(err::kBadFormat, "the loop of " + file + " lies outside its " + std::to_string(frames) + " frames", kSource);

  ByteBuffer head = MakeGigaWaveHead(static_cast<int64_t>(data.size()));
  SetGigaWaveFormat(head, p.channels, info.SampleRate);
  SetGigaSampleName(head, p.name);
  // A copy for each wave, because the fields below are patched in place and the template serves
  // the next wave too.
  ByteBuffer trailer = trailerTemplate;
  // The sample period in whole nanoseconds, rounded down: 44100 Hz gives 22675.
  PutLE(trailer, 16, 1000000000 / info.SampleRate);
  PutLE(trailer, 20, p.root);
  SetGigaSampleFineTune(trailer, Int(w, "fine", 0, -1200, 1200));
  trailer[36] = p.looped ? 1 : 0;
  // The trailer takes start and inclusive end, unlike the sub-region, where FillSubRegion stores
  // start and length.
  PutLE(trailer, 52, p.looped ? p.loopStart : 0);
  PutLE(trailer, 56, p.looped ? p.loopEnd : 0);
  // table and position are passed by reference and carried from one wave to the next, so waves
  // must be added in script order for the pool numbers to match the vector.
  AddGigaPoolSample(poolFd, table, position, head, data, trailer);
  return p;
}

// An envelope given as seconds and a sustain percentage, or as the bytes of an EOS, Kurzweil or Roland
// envelope, into the sub-region's fields at q.
void ApplyEnvelope(const probe::Json& env, ByteBuffer& sub, int64_t q) {
  // With no envelope in the script, the sub-region keeps the values it already has.
  if (env.kind != probe::Json::kObject) return;
  // Insists on the exact byte count, because the converters read a fixed layout from offset 0.
  auto bytes = [&](const char* key, size_t n) {
    const probe::Json& b = env[key];
    if (b.kind != probe::Json::kArray || b.items.size() != n)
      throw Error(err::kBadFormat, "\"" + std::string(key) + "\" takes " + std::to_string(n) + " bytes", kSource);
    ByteBuffer out(n);
    for (size_t i = 0; i < n; ++i) {
      const double v = b.items[i].number;
      if (!(v >= 0 && v <= 255)) throw Error(err::kBadFormat, "\"" + std::string(key) + "\" holds bytes 0..255", kSource);
      out[static_cast<int64_t>(i)] = static_cast<uint8_t>(v);
    }
    return out;
  };
  // The first form found wins, in the order EOS, Kurzweil, Roland. Each returns at once, so
  // seconds or a sustain given beside it are ignored.
  if (env.Has("eos")) {
    EOSEnvelopeToGiga(bytes("eos", 12), 0, sub, q, Int(env, "lowerTop", 0, 0, 127), Int(env, "top", 127, 0, 127));
    return;
  }
  if (env.Has("kurzweil")) {
    KurzweilEnvelopeToGiga(bytes("kurzweil", 16), 0, sub, q);
    return;
  }
  if (env.Has("roland")) {
    RolandEnvelopeToGiga(bytes("roland", 8), 0, sub, q, env.Bool("snappy", false));
    return;
  }
  // Writes only the times present in the script, so a partial envelope changes just those. The
  // fields lie four bytes apart from q: attack, decay, sustain, release.
  auto time = [&](const char* key, int64_t at) {
    if (env.Has(key)) PutLE(sub, at, SecondsToTimecents(static_cast<float>(env.Num(key, 0))));
  };
  time("attack", q);
  time("decay", q + 4);
  time("release", q + 12);
  if (env.Has("sustain")) {
    float percent = static_cast<float>(env.Num("sustain", 100));
    if (!(percent >= 0 && percent <= 100)) throw Error(err::kBadFormat, "\"sustain\" lies outside 0..100", kSource);
    PutLE(sub, q + 8, PercentToGigaLevel(percent));
  }
  // The pre-attack lies in a separate block, whose place follows from q: q = 92 gives 150, and
  // each 12 bytes further on move it by 4. It is a two-byte value in tenths of a percent, so 50 is
  // stored as 500.
  if (env.Has("preAttack")) PutLE(sub, (q - 92) / 3 + 150, Int(env, "preAttack", 0, 0, 100) * 10, 2);
}

// The sub-region fields of a region or zone: unity note, fine tune, gain, loop, envelopes; a zone marked
// "fixedPitch" sounds the same on every key of a per-key region.
void FillSubRegion(const probe::Json& r, const PoolWave& w, ByteBuffer& sub) {
  // The wave's root is the fallback, so a region only needs one when it is to differ.
  PutLE(sub, 24, Int(r, "root", w.root, 0, 127), 2);
  PutLE(sub, 26, Int(r, "fine", 0, -100, 100), 2);
  PutLE(sub, 30, Int(r, "gain", 0, 0, 960), 2);
  // A region can switch the wave's loop off but not on: without a loop in the wave there are no
  // points to write.
  const bool looped = r.Bool("loop", w.looped) && w.looped;
  sub[36] = looped ? 1 : 0;
  PutLE(sub, 48, looped ? w.loopStart : 0);
  // Here the field is a length, and the inclusive end needs the + 1: a loop from 100 to 199 is 100
  // frames.
  PutLE(sub, 52, looped ? w.loopEnd - w.loopStart + 1 : 0);
  if (r.Bool("fixedPitch", false)) sub[172] = 1;
  ApplyEnvelope(r["envelope"], sub, kGigaAmpEnvelope);
  ApplyEnvelope(r["filterEnvelope"], sub, kGigaFilterEnvelope);
}

const PoolWave& WaveOf(const probe::Json& r, const std::vector<PoolWave>& waves, int32_t& index) {
  // Tested first because with no waves the upper limit below would be -1. With three waves the
  // index may be 0 to 2. The reference returned points into waves, so the vector must not grow
  // while it is in use.
  if (waves.empty()) throw Error(err::kBadFormat, "the script has no waves", kSource);
  index = Int(r, "wave", 0, 0, static_cast<double>(waves.size()) - 1);
  return waves[static_cast<size_t>(index)];
}

// One region record: one sub-region, two for a stereo wave (on the channel dimension).
ByteBuffer MakeRegion(const probe::Json& r, const std::vector<PoolWave>& waves) {
  ByteBuffer head, sub, tail;
  LoadGigaRegionTemplates(head, sub, tail);
  int32_t index = 0;
  const PoolWave& w = WaveOf(r, waves, index);
  // lo is also the lower limit for hi, so a reversed range such as 60 to 59 throws. The velocities
  // work the same way.
  const int32_t lo = Int(r, "lo", 0, 0, 127), hi = Int(r, "hi", 127, lo, 127);
  const int32_t loVel = Int(r, "loVel", 0, 0, 127), hiVel = Int(r, "hiVel", 127, loVel, 127);
  PutLE(head, 20, lo, 2);
  PutLE(head, 22, hi, 2);
  PutLE(head, 24, loVel, 2);
  PutLE(head, 26, hiVel, 2);
  int32_t layers = 1, zones = 1;
  std::string alerts;
  FitGigaDimensionCounts(head, layers, zones, w.channels == 2 ? kAllStereo : kAllMono, alerts);
  // Filled once and appended per channel, so both halves of a stereo wave get identical settings.
  FillSubRegion(r, w, sub);
  ByteBuffer record = head;
  for (int k = 0; k < w.channels; ++k) {
    // Wave links are four bytes each from offset 148. Both channels of a stereo wave link to the
    // same pool number, at 148 and 152.
    PutLE(record, 148 + 4 * k, index);
    record.append(sub);
  }
  record.append(tail);
  // Must come last, when head, sub-regions and tail are all in the record whose sizes it sets.
  FixGigaRegionSizes(record);
  return record;
}

// Key maps: zones of a layer over keys and velocities, each playing a wave. Keys whose cells agree share a
// region; each region is built layer by layer and zone by zone on the key map, empty cells on blank waves.
struct KeyMapWriter {
  // Everything here is a reference into WriteScript, so changes to the pool table, blank number,
  // versions and alerts carry over to later instruments. The writer is initialised by position
  // there, so the order of these fields matters.
  const std::vector<PoolWave>& waves;
  const std::string& out;
  const std::string& pool;
  ByteBuffer& table;
  uint32_t& blanks;
  std::vector<int32_t>& versions;
  std::string& alerts;
  std::ostringstream& report;

  int32_t Write(const probe::Json& keymap) {
    // Planes: 0 pool wave, 1 zone + 1, 2 stereo, 3 the script's wave, 4 the right half wants a layer.
    GigaKeyMap map(5, GigaLayerCount());
    const auto& zones = keymap["zones"].items;
    for (size_t z = 0; z < zones.size(); ++z) {
      const probe::Json& zone = zones[z];
      int32_t index = 0;
      const PoolWave& w = WaveOf(zone, waves, index);
      const int32_t layer = Int(zone, "layer", 0, 0, map.layers() - 1);
      const int32_t lo = Int(zone, "lo", 0, 0, 127), hi = Int(zone, "hi", 127, lo, 127);
      const int32_t loVel = Int(zone, "loVel", 0, 0, 127), hiVel = Int(zone, "hiVel", 127, loVel, 127);
      // Zones are painted in script order, so a later one overwrites an earlier one in the same
      // layer. If zones 0 and 1 both cover key 40 at velocity 100, plane 1 ends up holding 2
      // there.
      for (int32_t key = lo; key <= hi; ++key)
        for (int32_t v = loVel; v <= hiVel; ++v) {
          map.at(0, v, key, layer) = index;
          map.at(1, v, key, layer) = static_cast<int32_t>(z) + 1;
          map.at(2, v, key, layer) = w.channels == 2 ? 1 : 0;
          // Plane 0 is what gets written as a wave link and may be exchanged for a mono version;
          // this plane keeps the index into waves valid whatever happens to plane 0.
          map.at(3, v, key, layer) = index;
          map.at(4, v, key, layer) = w.channels == 2 ? 1 : 0;
        }
    }
    const bool perKey = keymap.Bool("perKey", false);
    int32_t regions = 0;
    // Each pass takes the longest run of equal columns, then continues behind it. With one zone on
    // 36 to 39, the runs are 0 to 35, 36 to 39 and 40 to 127, and only the middle one becomes a
    // region.
    for (int32_t key = 0; key < 128;) {
      int32_t end = key;
      while (end < 127 && SameColumn(map, key, end + 1)) ++end;
      if (HasSamples(map, key)) regions += WriteRegion(map, zones, key, end, perKey);
      key = end + 1;
    }
    return regions;
  }

  // Planes 0 and 1 are enough, as the other planes follow from the wave index. Comparing the zone
  // as well keeps two zones apart that play the same wave with different settings.
  static bool SameColumn(const GigaKeyMap& map, int32_t a, int32_t b) {
    for (int32_t l = 0; l < map.layers(); ++l)
      for (int32_t v = 0; v < 128; ++v)
        if (map.at(0, v, a, l) != map.at(0, v, b, l) || map.at(1, v, a, l) != map.at(1, v, b, l)) return false;
    return true;
  }
  // Empty cells are negative in plane 0, since 0 is a real wave. Testing the first key of a run is
  // enough because its columns are equal.
  static bool HasSamples(const GigaKeyMap& map, int32_t key) {
    for (int32_t l = 0; l < map.layers(); ++l)
      for (int32_t v = 0; v < 128; ++v)
        if (map.at(0, v, key, l) >= 0) return true;
    return false;
  }

  int32_t WriteRegion(const GigaKeyMap& source, const std::vector<probe::Json>& zones, int32_t lo, int32_t hi,
                      bool perKey) {
    ByteBuffer region, sub, tail;
    LoadGigaRegionTemplates(region, sub, tail);
    PutLE(region, 20, lo, 2);
    PutLE(region, 22, hi, 2);
    // The region itself spans all velocities; the split is made by the upper velocity stored in
    // each sub-region.
    PutLE(region, 24, 0, 2);
    PutLE(region, 26, 127, 2);
    GigaLayerSamples kinds;
    kinds.kind = ft::kExs24;
    // Key lo stands for the whole run here and below.
    int32_t mode = GetGigaLayerStereoMode(source, lo, kinds);
    // Works on a copy, because cells may be switched to mono versions while later regions still
    // read the untouched source.
    GigaKeyMap map = source;
    if (mode == kMixedChannels) {
      // Plane 2 marks the stereo waves, as the frame's region builder reads it.
      togiga::UseGigaMonoVersions(map, lo, versions, table, pool);
      // From here on the region counts as mono, with one sub-region per layer and zone.
      mode = kAllMono;
    }
    const bool stereo = mode == kAllStereo;
    int32_t first = -1, layers = 0, count = 0;
    CountGigaLayersAndVelocities(map, lo, region, first, layers, count, mode, alerts);
    // The state moves on with each GetNextGigaVelocityRange call. The runs must be counted first,
    // and the loops below must keep zones outside and layers inside, asking once per pair.
    GigaSplitState state(map.layers());
    CountGigaVelocityRuns(state, map, count, lo);
    const int32_t channels = stereo ? 2 : 1;
    // Taken only now, because the counting call receives the region head and its result belongs in
    // the record.
    ByteBuffer record = region;
    std::ostringstream tops;
    for (int32_t z = 0; z < count; ++z)
      for (int32_t n = 0; n < layers; ++n) {
        int32_t layer = 0;
        const int32_t top = GetNextGigaVelocityRange(state, map, lo, n, layer, sub);
        // A layer number at or past the map's end means there is nothing to look up, and -1 sends
        // it to the blank branch.
        const int32_t cell = layer < map.layers() ? map.at(0, top, lo, layer) : -1;
        // Layers vary fastest, and stereo doubles the step: with 2 layers, zone 1 and layer 1 give
        // (1 + 2) * 2 = 6, so sub-regions 6 and 7. In mono it would be 3.
        const int32_t k = (n + layers * z) * channels;
        tops << (z || n ? ", " : "") << top;
        if (cell >= 0) {
          // Plane 1 holds the zone number plus one, hence the - 1.
          FillSubRegion(zones[static_cast<size_t>(map.at(1, top, lo, layer) - 1)],
                        waves[static_cast<size_t>(map.at(3, top, lo, layer))], sub);
          for (int32_t c = 0; c < channels; ++c) PutLE(record, 148 + 4 * int64_t{k + c}, cell);
        } else {
          // A gap still takes up a sub-region and needs a wave to link to. The call comes first
          // because the next line uses the number it leaves in blanks.
          AddGigaBlankSample(pool, table, blanks, mode);
          for (int32_t c = 0; c < channels; ++c) SetGigaRegionSampleNumber(record, sub, k + c, blanks, mode);
        }
        sub[188] = static_cast<uint8_t>(top);  // the zone's upper velocity
        // Appending in the same order as k keeps each sub-region in step with its wave link.
        for (int32_t c = 0; c < channels; ++c) record.append(sub);
      }
    record.append(tail);
    FixGigaRegionSizes(record);
    std::vector<double> unchanged(128, 1.0);
    const int32_t written = AppendGigaRegion(out, record, lo, hi, perKey, &unchanged);
    // tellp is above 0 once an earlier region has been reported, which decides the comma. Write
    // adds up the returned record counts, and the instrument's region count rests on that sum.
    report << (report.tellp() > 0 ? ", " : "") << "{\"lo\": " << lo << ", \"hi\": " << hi << ", \"records\": " << written
           << ", \"subRegions\": " << static_cast<int>(record[104]) << ", \"tops\": [" << tops.str() << "]}";
    return written;
  }
};

int WriteScript(const probe::Args& args) {
  std::string answers;
  probe::Args files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--answers" && i + 1 < args.size()) answers = args[++i];
    else files.push_back(args[i]);
  }
  if (files.size() != 2) return probe::Fail("usage: giga-write SCRIPT.json OUT.gig [--answers FILE]");
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  const std::string out = probe::PcPath(files[1]);
  // pool and started are declared outside the try so that the handler can tell what there is to
  // remove.
  std::string pool;
  bool started = false;
  try {
    const probe::Json script = probe::ParseJson(ReadTextFile(probe::LoadsAsker(), probe::PcPath(files[0])));
    // Settings are saved before any writing so that the steps below see them. A value that is not
    // a string is stored as a whole number, so 1.7 becomes "1".
    for (const auto& [k, v] : script["settings"].members)
      SaveOption(k, v.kind == probe::Json::kString ? v.text : std::to_string(static_cast<int64_t>(v.number)));

    GigaInfo info;
    InitGigaInfo(info, script.Str("name", fs::path(out).stem().string()));
    // Set just before the first write. If the script fails to parse, the handler leaves a file
    // already at OUT alone.
    started = true;
    WriteGigaHeader(out, info);

    ByteBuffer trailerTemplate, table(16);
    InitGigaSamplePool(trailerTemplate, table);
    pool = GetTempFile();
    std::vector<PoolWave> waves;
    uint32_t blanks = 0;
    std::vector<int32_t> versions;
    std::string alerts;
    {
      // The block closes the descriptor before key maps and the finishing step open the pool file
      // by name.
      UniqueFd fd = OpenOrThrow(pool, O_RDWR | O_TRUNC, kSource);
      int64_t position = 1;
      for (const probe::Json& w : script["waves"].items)
        waves.push_back(AddWave(w, fd.get(), table, position, trailerTemplate));
    }

    PrompterAsker asker(*prompts.chosen);
    std::ostringstream instruments;
    bool firstInstrument = true;
    for (const probe::Json& ins : script["instruments"].items) {
      // The start offset is kept because the instrument can be completed only when its regions are
      // written and counted.
      const int64_t at = AppendGigaInstrument(out, ins.Str("name", "Instrument"));
      AppendGigaRegionList(out);
      std::ostringstream regions;
      int32_t count = 0;
      for (const probe::Json& r : ins["regions"].items) {
        const ByteBuffer record = MakeRegion(r, waves);
        // The file size before the append is the offset at which the record will lie.
        regions << (count ? ", " : "") << "{\"offset\": " << fs::file_size(out) << ", \"size\": " << record.size() << "}";
        if (!AppendBytesToFile(asker, out, record)) throw Error(err::kDeviceIO, "cannot write " + out, kSource);
        ++count;
      }
      std::ostringstream keyRegions;
      // Key map regions follow the plain ones in the same instrument, and both count towards the
      // limit below.
      if (ins.Has("keymap")) {
        KeyMapWriter writer{waves, out, pool, table, blanks, versions, alerts, keyRegions};
        count += writer.Write(ins["keymap"]);
      }
      if (count > 255) throw Error(err::kBadFormat, "an instrument holds at most 255 regions", kSource);
      // Stays unset without a "number", so the finishing call can tell a missing number from 0.
      std::optional<int32_t> number;
      if (ins.Has("number")) number = Int(ins, "number", 0, 0, 255);
      FinishGigaInstrument(out, at, count, Int(ins, "bend", 2, 0, 127), Int(ins, "fine", 0, -32768, 32767), true, number);
      instruments << (firstInstrument ? "" : ", ") << "{\"name\": " << probe::JsonString(ins.Str("name", "Instrument"))
                  << ", \"offset\": " << at << ", \"size\": " << fs::file_size(out) - static_cast<uintmax_t>(at)
                  << ", \"regions\": [" << regions.str() << "], \"keyRegions\": [" << keyRegions.str() << "]}";
      firstInstrument = false;
    }

    // The script's own alert lines come ahead of those gathered while writing key maps.
    alerts = script.Str("alerts", "") + alerts;
    const bool finished = FinishGigaFile(asker, out, {}, table, pool, alerts, true);
    // An answer that stops the writing is a valid outcome for this command: it reports written as
    // false and exits with 0.
    if (!finished) {
      std::cout << "{\"written\": false, \"alerts\": " << probe::JsonString(alerts) << ", \"asked\": " << prompts.AskedJson() << "}\n";
      return 0;
    }
    // Read back from the finished file, so the printed offsets are those on disk and not the ones
    // planned.
    const GigaPoolTables t = ReadGigaPoolTables(out);
    std::cout << "{\"written\": true, \"length\": " << fs::file_size(out) << ", \"riffSize\": "
              << GigFile(out).U32(4) << ", \"instruments\": [" << instruments.str()
              << "], \"pool\": {\"table\": " << t.ptblOffset << ", \"start\": " << t.poolStart << ", \"size\": "
              << t.poolSize << ", \"waves\": [";
    for (int32_t i = 0; i < t.count; ++i) std::cout << (i ? ", " : "") << GetGigaPoolOffset(t, i);
    std::cout << "]}, \"alerts\": " << probe::JsonString(alerts) << ", \"asked\": " << prompts.AskedJson() << "}\n";
    return 0;
  } catch (const Error& e) {
    // With an error code, remove does not throw, so a failed cleanup cannot hide the error being
    // reported.
    std::error_code ec;
    if (started) fs::remove(out, ec);
    if (!pool.empty()) fs::remove(pool, ec);
    return probe::Fail(files[0] + ": " + e.description());
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("giga-write",
                      "SCRIPT.json OUT.gig [--answers FILE] -- writes a .gig from WAV files as the script "
                      "describes; prints offsets and sizes as JSON",
                      WriteScript);

VELUNOR_PROBE_COMMAND("giga-purge", "FILE.gig -- removes unused pool waves; prints {\"removed\": N}",
                      [](const probe::Args& args) {
                        if (args.size() != 1) return probe::Fail("giga-purge: one .gig file expected");
                        try {
                          // This command has no --answers option; any question goes to the batch
                          // prompter.
                          velunor::BatchPrompter batch;
                          velunor::PrompterAsker asker(batch);
                          const int32_t removed = velunor::giga::RemoveUnusedGigaSamples(asker, args[0]);
                          std::cout << "{\"removed\": " << removed << "}\n";
                          return 0;
                        } catch (const velunor::Error& e) {
                          return probe::Fail(args[0] + ": " + e.description());
                        }
                      });
