/*
 * Turns loose sample files into one instrument by describing them as a temporary region text and
 * running the SFZ driver on it. MapSingleSamples finds a root key and tuning for each file,
 * SpreadKeyRanges sorts the results and gives them key ranges, and SFZToEXS then reads the written
 * text as it would any other source. The text and its folder last only for that call.
 * LooseSampleObjectName stands apart from this path and only settles a name that stays distinct
 * among sibling files.
 */
#include "translate/driver_singles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "model/zone_frame.h"
#include "samples/reader.h"
#include "samples/riffwalk.h"
#include "samples/sampleinfo.h"
#include "samples/waveutil.h"
#include "translate/driver_frame.h"
#include "translate/driver_steps.h"
#include "translate/drivers.h"

namespace velunor {

namespace fs = std::filesystem;

std::string LooseSampleObjectName(const std::string& path) {
  const fs::path p(path);
  const std::string stem = p.stem().string();
  // The cast to unsigned char is needed because tolower is undefined for negative char values,
  // which bytes outside ASCII can give.
  auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const std::string ownStem = lower(stem), ownExt = lower(p.extension().string());
  std::error_code ec;
  // A bare file name has no parent path, so the current folder is searched instead. A folder that
  // cannot be read sets ec, which ends the loop, and the plain stem is returned.
  for (fs::directory_iterator it(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec), end;
       !ec && it != end; it.increment(ec)) {
    const fs::path other = it->path();
    const std::string ext = lower(other.extension().string());
    // Stem and extension are compared in lower case, so "Pad.wav" beside "PAD.WAV" is no clash,
    // while "pad.aif" is. The tag itself keeps the file's own letter case.
    if (lower(other.stem().string()) == ownStem && ext != ownExt && IsSampleFile(other.filename().string())) {
      std::string tag = p.extension().string();
      if (!tag.empty()) tag.erase(0, 1);
      return stem + " " + tag;
    }
  }
  return stem;
}

MappedSample MapSampleFile(Asker& asker, const std::string& path) {
  MappedSample m{path, 60};
  if (HasSmplChunk(path)) {
    ByteBuffer image;
    // A file that fails any of these checks is not an error: control falls through to the note in
    // the name, with tune left at 0.
    if (LoadFile(asker, path, image) == 0 && image.size() > 12 && riff::TagAt(image, 0) == "RIFF") {
      const int64_t c = riff::FindTopChunk(image, "smpl", false);
      if (c >= 0 && image.Contains(c, 28)) {
        // The unity note and pitch fraction read as everywhere else (a fraction of half a semitone or more
        // is the next key less some cents); the zone tunes the other way so the file plays in tune.
        SampleInfo r;
        ReadSmplPitch(image, c, r);
        m.root = r.RootKey;
        m.tune = -r.FineTune;
        return m;
      }
    }
  }
  const std::string stem = fs::path(path).stem().string();
  std::vector<std::string> words;
  std::string word;
  for (char c : stem) {
    // '#' and '-' stay inside a word so that sharps and negative octaves such as "C#-1" reach
    // ParseNoteValue whole.
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '#' || c == '-') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  for (auto it = words.rbegin(); it != words.rend(); ++it)
    if (const auto note = ParseNoteValue(*it)) {
      m.root = *note;
      break;
    }
  return m;
}

int32_t SampleRootKey(Asker& asker, const std::string& path) { return MapSampleFile(asker, path).root; }

std::vector<MappedSample> SpreadKeyRanges(std::vector<MappedSample> samples, int32_t spanPercent) {
  // The sort is stable, so samples with equal roots keep the order they were given in, and that
  // order decides which gets the lower keys.
  std::stable_sort(samples.begin(), samples.end(),
                   [](const MappedSample& a, const MappedSample& b) { return a.root < b.root; });
  std::vector<MappedSample> placed;
  int32_t next = 0;  // the first key not yet covered
  for (size_t i = 0; i < samples.size() && next <= 127; ++i) {
    MappedSample s = samples[i];
    s.lo = next;
    const int32_t pct = std::clamp(spanPercent, 0, 100);
    // With roots 48, 60 and 72 at 50 percent, the first ends at 48 + 12 * 50 / 100 = 54, the
    // second covers 55 to 66 and the last runs from 67 to 127.
    s.hi = i + 1 < samples.size() ? s.root + (samples[i + 1].root - s.root) * pct / 100 : 127;
    // Leave one key for each later sample while there are keys for them.
    const int32_t cap = std::max<int32_t>(s.lo, 127 - static_cast<int32_t>(samples.size() - 1 - i));
    // Equal roots can put hi below lo: for 60, 60, 60 the first takes 0 to 60, the second is
    // raised to the single key 61, and the third gets 62 to 127, so a range need not contain its
    // root.
    s.hi = std::clamp(s.hi, s.lo, cap);
    next = s.hi + 1;
    placed.push_back(s);
  }
  if (placed.size() < samples.size())
    WriteLog("MapSingleSamples: " + std::to_string(samples.size() - placed.size()) + " samples left without keys");
  return placed;
}

int32_t MapSingleSamples(const DriverServices& services, const std::string& destPath,
                         const std::vector<std::string>& files, const std::string& masterName, int32_t targetType,
                         std::unique_ptr<OutputObject>& out, bool showFinished) {
  std::vector<MappedSample> samples;
  Asker& asker = RunAsker(services);
  for (const std::string& f : files) samples.push_back(MapSampleFile(asker, f));
  samples = SpreadKeyRanges(std::move(samples));
  if (samples.empty()) return kDriverDone;
  // The mapping travels as an instrument text of regions in the private temporary folder, so that the
  // instrument driver places the zones and writes the samples.
  static int run = 0;
  // The counter gives each call in this process its own folder name.
  const fs::path folder = fs::path(GetTempFolder()) / ("map-" + std::to_string(++run));
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string name = masterName.empty() ? std::string("Samples") : masterName;
  // The driver names the object after this file's stem, so masterName reaches the instrument
  // through the file name.
  const fs::path text = folder / (MakeLegalName(name) + ".sfz");
  {
    std::ofstream o(text, std::ios::trunc);
    for (const MappedSample& s : samples) {
      o << "<region> sample=" << s.path << " pitch_keycenter=" << s.root;
      if (s.tune != 0) o << " tune=" << s.tune;
      o << " lokey=" << s.lo << " hikey=" << s.hi << "\n";
    }
    // A folder that could not be created also ends here, since the stream then fails to open.
    if (!o) {
      fs::remove_all(folder, ec);
      throw Error(err::kFileNotFound, "cannot write the sample mapping", "MapSingleSamples");
    }
  }
  // The driver takes these by reference, so it gets local copies and the caller's destPath and
  // showFinished stay unchanged.
  std::vector<std::string> selection{text.string()};
  int32_t location = -1;
  std::string dest = destPath;
  bool show = showFinished;
  int32_t r = kDriverStop;
  try {
    r = SFZToEXS(services, text.string(), dest, selection, location, targetType, nullptr, out, show);
  } catch (...) {
    fs::remove_all(folder, ec);
    throw;
  }
  fs::remove_all(folder, ec);
  return r;
}

}  // namespace velunor
