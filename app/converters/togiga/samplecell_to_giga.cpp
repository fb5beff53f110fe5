/*
 * Turns a SampleCell bank into a .gig with up to 16 instruments, one for each MIDI channel that
 * the bank's instruments use. The samples are pooled first, giving a table of names and waves;
 * then, channel by channel, the key groups are laid into a key map, and each placed layer leaves a
 * slot with offsets into the image. When the regions are built, the map leads to the slot, and the
 * slot to the tuning, level, envelope and filter values. The image therefore has to stay in memory
 * until the last instrument is written. Damaged structures throw, while an unusable sample only
 * loses its zones.
 */
#include "converters/togiga/samplecell_to_giga.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "converters/converter_options.h"
#include "converters/togiga/giga_errors.h"
#include "converters/togiga/wav_to_giga.h"
#include "formats/giga/gigartic.h"
#include "formats/samplecell/samplecell.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/timescales.h"
#include "samples/extract_util.h"
#include "samples/samplecell.h"

namespace fs = std::filesystem;

namespace velunor::togiga {

using namespace velunor::giga;

namespace {

const char* const kSource = "SampleCellToGigasampler";
// One pass over the bank's instruments is made for each MIDI channel.
constexpr int32_t kChannels = 16;

// Field reads of the image in its byte order, every one checked against the span it belongs to.
struct ImageReader {
  const ByteBuffer& image;
  // Set once from the bank's outer tag; FORM means big-endian.
  bool big = true;

  // Checks against the end of the enclosing chunk as well as the image, so that a wrong count
  // cannot lead into the next chunk. The plain reads below make no check of their own, so this
  // call has to come before them.
  void Need(int64_t pos, int64_t n, int64_t end, const char* what) const {
    if (pos < 0 || n < 0 || pos + n > end || !image.Contains(pos, n))
      throw Error(err::kInputPastEnd, std::string("the SampleCell ") + what + " is cut short", kSource);
  }
  int32_t U16(int64_t pos) const { return big ? GetWordBE(image, pos) : static_cast<int32_t>(GetLE(image, pos, 2)); }
  int32_t S16(int64_t pos) const { return static_cast<int16_t>(U16(pos)); }
  int32_t S32(int64_t pos) const {
    return big ? static_cast<int32_t>(GetDWordBE(image, pos)) : static_cast<int32_t>(GetLE(image, pos, 4));
  }
  // The length behind the tag, without the 8 header bytes. It is taken as unsigned, so a huge
  // length fails the range check and does not turn negative.
  int64_t Size(int64_t chunk) const { return static_cast<uint32_t>(S32(chunk + 4)); }
  // The chunk tag found from start inside [start, end), whole; -1 when there is none.
  int64_t Find(std::string_view tag, int64_t start, int64_t end) const {
    const int64_t at = FindChunk(image, tag, start, big);
    // A hit that starts or ends beyond the given range counts as absent, since it belongs to
    // something else or is cut short.
    if (at <= 0 || at + 8 > end || at + 8 + Size(at) > end) return -1;
    return at;
  }
};

// A file entry of a FILP chunk.
struct FileEntry {
  std::string name, type;
  int64_t identifier = 0;
};

// The chunk holds a count and an entry size, then the entries from offset 16: index 2 with size 68
// starts at filp + 16 + 136. An index out of range or an entry under 68 bytes throws.
FileEntry ReadFileEntry(const ImageReader& r, int64_t filp, int64_t index, const char* what) {
  const int64_t end = filp + 8 + r.Size(filp);
  r.Need(filp + 8, 8, end, what);
  const int64_t count = r.S32(filp + 8), size = r.S32(filp + 12);
  if (index < 0 || index >= count || size < 68)
    throw Error(err::kBadFormat, std::string("the SampleCell ") + what + " names a file it does not hold", kSource);
  const int64_t entry = filp + 16 + index * size;
  r.Need(entry, size, end, what);
  // Entries of another size carry a length byte at 69 with that many bytes behind it; they are
  // checked before the name is read.
  if (size != 68) r.Need(entry + 70, r.image[entry + 69], end, what);
  FileEntry f;
  f.name = GetSampleCellFILPName(r.image, entry, size);
  f.identifier = r.S32(entry + 28);
  f.type = r.image.Slice(entry + 64, 4).ToString();
  return f;
}

// One pooled sample: its name table row and its wave.
struct PoolRow {
  // The identifier is kept as text, and wave is the index in the pool.
  std::string name, identifier, type;
  int32_t wave = -1;
  int32_t channels = 1;
  bool looped = false;
  int32_t loopStart = 0, loopEnd = 0;
};

// A slot a layer placed: the chunks and entries its sub-regions are made from.
struct Slot {
  // All but row are offsets into the image, not copies. env is -1 when the instrument has no
  // envelope chunk; row indexes the table of pooled samples.
  int64_t keyS = 0, layer = 0, genP = 0, env = 0, envEnd = 0;
  size_t row = 0;
};

// Every sample object of the image into the pool, in image order; nothing when the Cancel button was pressed.
std::optional<std::vector<PoolRow>> PoolSamples(Asker& asker, const ImageReader& r, const std::string& bank,
                                                GigaPool& pool, std::string& alerts) {
  const ByteBuffer& image = r.image;
  // The setting counts in steps of 50 bytes: 2 means that objects of up to 100 bytes are taken as
  // blank and passed over.
  const int64_t blank = CurrentOptions<ConverterOptions>().sampleCellBlankThreshold * 50;
  const int64_t end = static_cast<int64_t>(image.size());
  SetStatusText(asker, "Getting samples...");
  std::vector<PoolRow> rows;
  // The first 512 bytes hold the bank's name, so the search starts behind them.
  int64_t at = FindChunk(image, "dfID", 512, true);
  while (at > 0 && at + 8 <= end) {
    r.Need(at, 8 + r.Size(at), end, "file entry");
    // The object a file entry describes follows directly behind it.
    const int64_t object = at + 8 + r.Size(at);
    r.Need(object, 8, end, "sample object");
    const SampleCellFileID id = ReadSampleCellFileID(image, at);
    const int64_t size = r.Size(object);
    // Lies at least 8 bytes beyond the object's start because the size is unsigned, so the loop
    // moves forward each time.
    const int64_t next = object + 8 + size;
    r.Need(object, 8 + size, end, "object");
    // Instruments and other objects have file entries too; only these four types are pooled.
    const bool sample = id.type == "WAVE" || id.type == "AIFF" || id.type == "Sd2f" || id.type == "SFIL";
    WriteLog("Sample 1 size: " + std::to_string(size), true);
    if (sample && size > blank) {
      WriteLog("SampleName: " + id.name, true);
      SetStatusText(asker, "Translating \"" + bank + "\" to Giga...\r\nConverting sample \"" + id.name + "\"");
      // A sample that cannot be read does not end the conversion. It gets no row, so FindRow will
      // not find it and its zones are dropped, and the user is told through alerts.
      try {
        const PooledFile f = PoolSampleImage(pool, image.Slice(object, 8 + size), id.name);
        rows.push_back({id.name, id.identifierText, id.type, f.index, f.channels, f.looped, f.loopStart, f.loopEnd});
      } catch (const Error& e) {
        const std::string line = "The sample \"" + id.name + "\" cannot be used (" + e.description() +
                                 "); its zones are left out.";
        WriteLog(line);
        alerts += line + "\r\n";
      }
    }
    WriteLog("Sample 1 advance: " + std::to_string(next), true);
    if (next >= end) break;
    at = FindChunk(image, "dfID", next, true);
    // An empty optional means cancelled, unlike an empty table, which means that the bank has no
    // usable sample.
    if (CheckCancelPressed(asker)) return std::nullopt;
  }
  return rows;
}

// The name table row of a file an instrument names: the same name and identifier, else the same name and
// type; -1 when the image holds no such sample.
int64_t FindRow(const std::vector<PoolRow>& rows, const FileEntry& f) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name != f.name) continue;
    // The rows hold the identifier as text, so the number is converted for the comparison.
    if (rows[i].identifier == std::to_string(f.identifier)) return static_cast<int64_t>(i);
    if (rows[i].type == f.type) {
      WriteLog("Got file with just Name and Name ID: " + f.name, true);
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

// The parts of one instrument object the key groups are read from.
struct Instrument {
  // Absolute offsets in the image. After FindInstrument only env can still be -1.
  int64_t end = 0, filp = -1, keyS = -1, keyP = -1, genP = -1, env = -1;
};

Instrument FindInstrument(const ImageReader& r, int64_t object) {
  r.Need(object, 12, static_cast<int64_t>(r.image.size()), "instrument");
  Instrument in;
  in.end = object + 8 + r.Size(object);
  r.Need(object, in.end - object, static_cast<int64_t>(r.image.size()), "instrument");
  in.filp = r.Find("FILP", object + 12, in.end);
  in.keyS = r.Find("KeyS", object + 12, in.end);
  in.keyP = r.Find("KeyP", object + 12, in.end);
  in.genP = r.Find("GenP", object + 12, in.end);
  if (in.filp < 0 || in.keyS < 0 || in.keyP < 0 || in.genP < 0)
    throw Error(err::kBadFormat, "a SampleCell instrument lacks one of its FILP, KeyS, KeyP and GenP chunks", kSource);
  // The sound is read from this chunk up to the word at offset 66, so 68 bytes must be there.
  r.Need(in.genP, 68, in.end, "GenP chunk");
  // The envelope chunk is found by its place, right behind GenP. Chunks are padded to even length:
  // a size of 101 puts it 110 bytes further on. It may be missing, so no error is raised.
  const int64_t env = in.genP + 8 + r.Size(in.genP) + (r.Size(in.genP) & 1);
  if (env + 8 <= in.end && env + 8 + r.Size(env) <= in.end) in.env = env;
  return in;
}

// Places the key groups of one instrument of the bank; false when it placed nothing.
bool PlaceInstrument(const ImageReader& r, const Instrument& in, int32_t bankLow, int32_t bankHigh,
                     const std::vector<PoolRow>& rows, std::vector<Slot>& slots, GigaKeyMap& map) {
  const int32_t octave = r.S16(in.genP + 16), semitone = r.S16(in.genP + 18);
  // Lowest key still free. The groups store only their upper key, so each one begins where the one
  // before ended.
  int32_t low = std::max(bankLow, r.U16(in.genP + 12));
  const int32_t top = std::min(bankHigh, r.U16(in.genP + 14));
  const int64_t keySEnd = in.keyS + 8 + r.Size(in.keyS), keyPEnd = in.keyP + 8 + r.Size(in.keyP);
  r.Need(in.keyS + 8, 8, keySEnd, "KeyS chunk");
  // 64 bytes of each entry are read below, so a smaller stated size is raised to 64.
  const int64_t keyCount = r.S32(in.keyS + 8), keySize = std::max(r.S32(in.keyS + 12), 64);
  r.Need(in.keyP + 8, 2, keyPEnd, "KeyP chunk");
  const int32_t groups = r.U16(in.keyP + 8);
  bool placed = false;
  int64_t group = in.keyP + 14;
  // Once low is past 127 there are no keys left for further groups.
  for (int32_t g = 0; g < groups && low <= 127; ++g) {
    // A group is a 6-byte head, with the upper key first and the layer count at offset 4, followed
    // by 18 bytes for each layer.
    r.Need(group, 6, keyPEnd, "KeyP chunk");
    const int32_t layers = r.U16(group + 4);
    r.Need(group + 6, 18 * int64_t{layers}, keyPEnd, "KeyP chunk");
    // The upper key is transposed, held to 0 to 127 and cut at the bank's limit: 60 with octave -1
    // and semitone 2 gives 50.
    const int32_t high = std::min(std::clamp(r.U16(group) + 12 * octave + semitone, 0, 127), top);
    // With a lower limit of 36 and upper keys 47 and 59 the zones are 36 to 47 and 48 to 59. A
    // group that ends below low gets no keys and leaves low where it is.
    if (high >= low) {
      for (int32_t l = 0; l < layers; ++l) {
        const int64_t layer = group + 6 + 18 * int64_t{l};
        // Velocity starts are stored in steps of 8, so 5 means 40.
        const int32_t loVel = std::clamp(8 * r.U16(layer + 8), 0, 127);
        // A layer reaches to just below the start of the next: a next start of 10 gives 79. The
        // last one goes up to 127, and the lower clamp keeps at least one velocity when the starts
        // do not rise.
        const int32_t hiVel = l + 1 < layers ? std::clamp(8 * r.U16(layer + 18 + 8) - 1, loVel, 127) : 127;
        int64_t leftFile = -1;
        // A layer can name two KeyS entries, one for each side; a negative number means that the
        // side is empty.
        for (int32_t s = 0; s < 2; ++s) {
          const int32_t key = r.S32(layer + 4 * s);
          if (key < 0) continue;
          if (key >= keyCount) throw Error(err::kBadFormat, "a SampleCell key group names a missing KeyS entry", kSource);
          const int64_t entry = in.keyS + 20 + key * keySize;
          r.Need(entry, 64, keySEnd, "KeyS chunk");
          const int64_t file = r.S32(entry);
          if (s == 0) leftFile = file;
          else if (file == leftFile) continue;  // both halves name one file: it is placed once
          const int64_t row = FindRow(rows, ReadFileEntry(r, in.filp, file, "instrument's file list"));
          // The sample was blank or unusable and has no row, so only this zone is lost.
          if (row < 0) continue;
          const PoolRow& p = rows[static_cast<size_t>(row)];
          const int32_t stereo = p.channels > 1 ? 1 : 0;
          Slot slot{entry, layer, in.genP, in.env, in.env < 0 ? 0 : in.env + 8 + r.Size(in.env), static_cast<size_t>(row)};
          // Plane 1 holds the index the slot will get. It is pushed only after the zone was
          // placed, so cells and slots stay in step.
          const std::array<int32_t, kGigaKeyMapPlanes> refs{p.wave, static_cast<int32_t>(slots.size()), stereo, 0, stereo};
          if (PlaceGigaZone(map, low, high, loVel, hiVel, refs) < 0) {
            WriteLog(std::string(kSource) + ": no free layer at keys " + std::to_string(low) + "-" + std::to_string(high));
            continue;
          }
          slots.push_back(slot);
          placed = true;
        }
      }
      // Moves on even when no layer could be placed, so that the next group does not spread over
      // this group's keys.
      low = high + 1;
    }
    // Done for groups without keys as well, since the next head lies behind all the layers of this
    // one.
    group += 6 + 18 * int64_t{layers};
  }
  return placed;
}

// The sound of one sub-region from the slot that placed its cell.
struct SampleCellSound {
  const ImageReader& r;
  const std::vector<PoolRow>& rows;
  // Swapped in for each instrument; it must be the list that was filled together with the map
  // being written.
  std::vector<Slot> slots;
  std::vector<float> times;

  // The value is an index into the table of seconds, held to its last entry; with an empty table
  // the time is 0 seconds.
  int32_t Time(int32_t value) const {
    if (times.empty()) return SecondsToTimecents(0.0f);
    return SecondsToTimecents(times[static_cast<size_t>(std::clamp<int32_t>(value, 0, static_cast<int32_t>(times.size()) - 1))]);
  }
  static int32_t Level(int32_t value) {
    float percent = static_cast<float>(value);
    return PercentToGigaLevel(percent);
  }

  // Plane 1 of the cell gives the slot. Fields that are not set here keep what the sub-region came
  // with.
  void Fill(const GigaKeyMap& map, int32_t key, int32_t layer, int32_t velocity, ByteBuffer& sub, bool& perKey) const {
    const Slot& s = slots.at(static_cast<size_t>(map.at(1, velocity, key, layer)));
    const PoolRow& p = rows.at(s.row);
    const int64_t g = s.genP, k = s.keyS, l = s.layer;
    // Tuning in cents. The KeyS value is stored with 63 as its zero point: 10 and 70 give 10 + 70
    // - 63 = 17.
    const int32_t t = r.S16(g + 20) + r.S16(k + 54) - 63;
    int32_t fixed = r.S16(g + 24) != 1 ? 1 : 0;
    // A sound that does not follow the keyboard can share one region only if its tuning fits the
    // fine tune, -49 to 50. Otherwise perKey asks for the keys to be handled one by one.
    if (fixed == 1 && t >= -49 && t <= 50) fixed = 2;
    if (fixed == 1) perKey = true;
    // Whole hundreds of cents go into the unity key, the rest is passed on as fine tune: 130
    // lowers the key by 1 and leaves 30.
    const int32_t unity = r.U16(l + 16) - 12 * r.S16(g + 16) - r.S16(g + 18) - t / 100;
    SetGigaSubRegionWave(sub, unity, t % 100, p.looped, p.loopStart, p.loopEnd);
    sub[172] = static_cast<uint8_t>(fixed);
    // The level runs against the stored depth: 0 gives 960, and 50 gives 960 - 484 = 476 before
    // the remapping.
    PutLE(sub, 30, RemapGigaVelocityDepth(960 - static_cast<int32_t>(Fix(r.U16(l + 10) * 9.696969696969697))), 2);
    // Capped at 2000, which is reached from 8 on: 5 gives 1280, 8 would give 2048.
    PutLE(sub, 168, std::clamp(r.U16(l + 14) * 256, 0, 2000), 2);
    // Envelope fields past the envelope chunk's end are not there: the template's values stay.
    auto env = [&](int64_t at, int32_t& v) {
      // Tested for each field, so an envelope chunk that ends early still delivers the fields it
      // holds.
      if (s.env < 0 || s.env + at + 2 > s.envEnd) return false;
      v = r.U16(s.env + at);
      return true;
    };
    // One envelope: attack, decay, sustain level and release from at on, into the four fields from to on;
    // an attack of 0 also sets the field at instant.
    auto envelope = [&](int64_t at, int64_t instant, int64_t to) {
      int32_t v = 0;
      if (env(at, v)) {
        // The attack time itself is still written below, as the table's entry 0.
        if (v == 0) PutLE(sub, instant, 960, 2);
        PutLE(sub, to, Time(v));
      }
      if (env(at + 2, v)) PutLE(sub, to + 4, Time(v));
      if (env(at + 4, v)) PutLE(sub, to + 8, Level(v));
      if (env(at + 8, v)) PutLE(sub, to + 12, Time(v));
    };
    envelope(44, 150, 92);
    const int32_t filter = r.U16(g + 66);
    // From 240 up the filter byte and the filter envelope are left alone. Below that, the value is
    // scaled onto 128 to 254: 0 gives 128, 100 gives 181 and 239 gives 254.
    if (filter < 240) {
      sub[196] = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(std::nearbyint(128 + filter * 0.5291666666666667)), 0, 255));
      envelope(28, 158, 116);
    }
  }
};

}  // namespace

// A source that is not a directory is read into image here; with a directory, image must already
// hold the bank. The buffer is emptied before the file is finished, so the caller cannot use it
// afterwards.
int32_t SampleCellToGigasampler(const std::string& source, ByteBuffer& image, const std::string& destFolder,
                                GigaConversionRun& run, bool showFinished) {
  const RunConverterOptions runOptions;
  const GigaStatusCloser close{run.questions()};
  // Declared outside the try block because the error handler below passes them on.
  std::string name, target;
  try {
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
      SampleCellSource from;
      from.pcPath = source;
      from.treePath = source;
      std::string read = fs::path(source).stem().string();
      const int32_t got = ReadSampleCell(run.questions(), from, image, read);
      // Only 2 means that the file was read; 3 stands for a cancel.
      if (got != 2) {
        run.error = source + (got == 3 ? ": cancelled" : ": the SampleCell file could not be read");
        return run.result = kGigaFailed;
      }
    }
    // 512 bytes of name plus the 12-byte head of the outer chunk.
    if (!image.Contains(0, 524)) throw Error(err::kBadFormat, source + " holds no SampleCell bank", kSource);
    ImageReader r{image, image.Slice(512, 4).ToString() == "FORM"};
    name = xutil::Trim(xutil::CutNul(image.Slice(0, 512).ToString()));
    if (name.empty()) throw Error(err::kBadFormat, source + ": the SampleCell bank has no name", kSource);
    ShowStatus(run.questions(), 1, "Translating " + name + "...", true);

    // The outer chunk starts at 512 and its length does not count its own 8-byte head, hence 520.
    const int64_t bankEnd = 520 + r.Size(512);
    r.Need(512, bankEnd - 512, static_cast<int64_t>(image.size()), "bank");
    const int64_t filp = r.Find("FILP", 524, bankEnd), insp = r.Find("InsP", 524, bankEnd);
    if (filp < 0 || insp < 0) throw Error(err::kBadFormat, source + ": the SampleCell bank lacks its FILP or InsP chunk", kSource);
    const int64_t inspEnd = insp + 8 + r.Size(insp);
    r.Need(insp + 8, 8, inspEnd, "InsP chunk");
    // The fields used reach up to offset 13 of an entry, so a stated size under 14 is not believed
    // and 18 is taken.
    const int64_t entries = r.S32(insp + 8), entrySize = r.S32(insp + 12) >= 14 ? r.S32(insp + 12) : 18;
    if (entries < 0) throw Error(err::kBadFormat, source + ": the SampleCell bank's InsP count is negative", kSource);
    // Checks the whole table at once, so the loop below can read its entries without further
    // tests.
    r.Need(insp + 16, entries * entrySize, inspEnd, "InsP chunk");

    GigaPool pool(run.questions());
    std::string alerts;
    const std::optional<std::vector<PoolRow>> pooled = PoolSamples(run.questions(), r, name, pool, alerts);
    if (!pooled) {
      run.error = source + ": cancelled";
      return run.result = kGigaFailed;
    }
    const std::vector<PoolRow>& rows = *pooled;
    WriteLog("Response after GetGigaSampleCell: " + std::to_string(rows.empty() ? 0 : 2), true);
    if (rows.empty()) {
      // Nothing to write; samples that were there but could not be used fail the conversion with why.
      if (alerts.empty()) return run.result = kGigaDone;
      // Only the first alert goes into the error text; the lines are parted by "\r\n".
      run.error = source + ": " + alerts.substr(0, alerts.find('\r'));
      return run.result = kGigaFailed;
    }

    target = GigaTargetPath(run.questions(), destFolder, name);
    if (target.empty()) {
      run.error = source + ": the Giga file was not written";
      return run.result = kGigaFailed;
    }
    GigaOutputFile out(run.questions(), target, name);
    SampleCellSound sound{r, rows, {}, {}};
    GetTimeTable(227, sound.times);
    // An empty map to copy for each channel, so that no zones carry over from the one before.
    const GigaKeyMap blank(kGigaKeyMapPlanes, GigaLayerCount());
    for (int32_t m = 1; m <= kChannels; ++m) {
      ShowProgressPercent(run.questions(), m - 1, kChannels);
      GigaKeyMap map = blank;
      std::vector<Slot> slots;
      // The instrument is opened at the first match, so a channel without instruments leaves no
      // empty one in the file.
      bool begun = false;
      for (int64_t u = 0; u < entries; ++u) {
        const int64_t entry = insp + 16 + u * entrySize;
        const int32_t channel = r.U16(entry + 8);
        // An entry on channel 0 belongs to every channel and is placed in each of the 16 passes.
        if (channel != m && channel != 0) continue;
        // Entry u of the instrument table and entry u of the file list describe the same
        // instrument.
        const FileEntry f = ReadFileEntry(r, filp, u, "bank's file list");
        const int64_t object = FindSampleCellSampleData(image, f.type, f.identifier, f.name);
        // The bank can name an instrument that the image does not hold; it is passed over.
        if (object < 0) continue;
        const Instrument in = FindInstrument(r, object);
        if (!begun) {
          out.BeginInstrument(name);
          begun = true;
        }
        PlaceInstrument(r, in, r.U16(entry + 10), r.U16(entry + 12), rows, slots, map);
      }
      if (!begun) continue;
      // Has to come before the regions are built, because Fill looks the slots up in sound.
      sound.slots.swap(slots);
      BuildGigaKeyRunRegions(
          map, pool, out, alerts, std::array<int32_t, 1>{1},
          [&](int32_t lo, int32_t hi) {
            SetStatusText(run.questions(), "Converting to Giga Instrument \"" + name + "\"\r\nAssembling Region " +
                          NoteName(lo) + "-" + NoteName(hi));
          },
          [&](const GigaKeyMap& km, int32_t key, int32_t layer, int32_t velocity, ByteBuffer&, ByteBuffer& sub,
              bool& perKey) { sound.Fill(km, key, layer, velocity, sub, perKey); });
      out.EndInstrument(2, 0);
      // Asked after each finished instrument, so a cancel takes effect between channels.
      if (CheckCancelPressed(run.questions())) {
        run.error = source + ": cancelled";
        return run.result = kGigaFailed;
      }
    }
    SetStatusText(run.questions(), "Cleaning up " + target + ", please wait...");
    // Frees the image before the file is finished. The slots hold offsets into it, so Fill must
    // not be called after this point.
    image = ByteBuffer();
    if (!out.Finish(run.questions(), pool, alerts)) {
      run.error = source + ": the Giga file was not written";
      return run.result = kGigaFailed;
    }
    // Entered only after Finish succeeded, so the list names completed files.
    run.written.push_back(target);
  } catch (const Cancelled&) {
    run.error = source + ": cancelled";
    return run.result = kGigaFailed;
  } catch (const Error& e) {
    return FailGigaConversion(run, kSource, e, name, source, target, destFolder);
  }
  return EndGigaConversion(run, showFinished, name);
}

}  // namespace velunor::togiga
