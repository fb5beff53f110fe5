// The contents of Fantom .svd files (305): the groups Performances, Patches and Rhythm Kits with their
// records, a patch's sample tones and the sample files of a tone's multisample, found through the
// multisample's key map in the card's or archive entry's sample folder; and the "Samples" folder beside them.
#include <filesystem>
#include <string>

#include "directory/keymap.h"
#include "directory/directory_options.h"
#include "directory/listing.h"
#include "directory/media_walks.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/textfields.h"
#include "roland/fantom/fantom_card.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"

namespace velunor {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kPerformancesGroup = ft::kFantomPerformancesFolder, kPatchesGroup = ft::kFantomPatchesFolder, kRhythmGroup = ft::kFantomRhythmKitsFolder, kPerformance = ft::kFantomPerformance,
                  kPatch = ft::kFantomPatch, kRhythmKit = ft::kFantomRhythmKit, kToneMultisample = ft::kFantomSample, kSampleFolder = ft::kPcFolder, kWavFile = ft::kWav;

// Pads to at least three digits, so 7 gives "007" while 1000 stays "1000".
std::string Three(int64_t n) {
  std::string s = std::to_string(n);
  return std::string(s.size() < 3 ? 3 - s.size() : 0, '0') + s;
}

// The .svd a node stands for: its own path, or the card's .svd below a card root.
std::string SvdPathOf(const std::string& path) {
  if (path.size() >= 4 && EqualNoCase(path.substr(path.size() - 4), ".svd")) return path;
  return (fs::path(path) / roland::kFantomCardSvd).string();
}

ByteBuffer LoadSvd(Asker& asker, const std::string& path) {
  ByteBuffer b;
  if (LoadFile(asker, path, b) != 0 || b.empty()) throw Error(err::kFileNotFound, "cannot read " + path, "ListSvdContents");
  return b;
}

DirectoryPtr Item(const std::string& name, const std::string& path, int32_t type) {
  auto d = CDirectory::Create();
  d->Name = name;
  d->Path = path;
  d->FileType = type;
  d->NonAlphabetize = true;
  return d;
}

struct ToneVelocity {
  int32_t low = 0, high = 127;
};
// The tone parameters repeat every nine numbers from the same base: tone 0 reads 11 and 12, tone 3
// reads 38 and 39. The tone must be the zero-based index.
ToneVelocity VelocityOf(const ByteBuffer& svd, int64_t mixBase, int64_t tone) {
  return {roland::GetSvdParam(svd, mixBase, int(11 + 9 * tone)), roland::GetSvdParam(svd, mixBase, int(12 + 9 * tone))};
}

// The sample files of one multisample's key map: one item per run of keys with the same sample.
void ListMultisampleSamples(Asker& asker, const ByteBuffer& svd, int64_t keyMap, const std::string& svdPath,
                            ToneVelocity vel, DirectoryList& out) {
  const fs::path folder = roland::SampleFolderOfSvd(svdPath);
  int32_t runSample = 0, runLow = 0, runHigh = 0;
  // Ends the current run by listing its file and adding a key map reference for its key and
  // velocity range. A run number of 0 or below emits nothing, which covers the first call, before
  // a run has begun.
  const auto close = [&] {
    if (runSample <= 0) return;
    char file[32];
    // The number is padded to four digits, so sample 12 becomes smpl0012.wav; the remainder keeps
    // larger numbers within four digits.
    std::snprintf(file, sizeof file, "smpl%04d.wav", int(runSample % 10000));
    const std::string path = (folder / file).string();
    ByteBuffer head;
    std::error_code ec;
    // The name lies in bytes 56 to 71, so the first 512 bytes are enough. A missing or short file
    // leaves the name empty, but the item is still listed.
    if (fs::is_regular_file(path, ec)) LoadFile(asker, path, head, 0, 512);
    auto d = Item(head.size() >= 72 ? BytesToText(head, 56, 16) : std::string(), path, kWavFile);
    d->FileLoc = runSample;
    d->NonAlphabetize = false;
    out.push_back(d);
    CWAVFileInfo ref;
    ref.Name = path;  // the reference names the sample file
    ref.InstName = d->Name;
    ref.LoKey = runLow;
    ref.HiKey = runHigh;
    ref.LoVel = vel.low;
    ref.HiVel = vel.high;
    TheKeyMap().DrawSampleRef(ref);
  };
  for (int32_t key = 0; key < 128; ++key) {
    const int64_t at = keyMap + 6 * int64_t(key);
    // Each key has a six-byte entry whose first word must be 3 and whose second is the sample
    // number. A skipped key does not end the run: sample 5 on keys 40 and 42 with 41 skipped gives
    // one run from 40 to 42.
    if (!svd.Contains(at, 4) || GetWordBE(svd, at) != 3) continue;
    const int32_t sample = GetWordBE(svd, at + 2);
    if (sample == runSample && sample > 0) {
      runHigh = key;
      continue;
    }
    close();
    runSample = sample;
    runLow = runHigh = key;
  }
  // No later key closes the last run, so it is closed here.
  close();
}

DirectoryList Records(Asker& asker, const CDirectory& node) {
  const std::string svdPath = SvdPathOf(node.Path);
  const ByteBuffer svd = LoadSvd(asker, svdPath);
  const bool noInit = CurrentOptions<DirectoryOptions>().fantomNoInit;
  DirectoryList out;
  const auto add = [&](int count, int32_t type, const char* init, auto offsetOf, bool locIsPosition) {
    for (int j = 0; j < count; ++j) {
      const int64_t at = offsetOf(svd, j);
      // A record needs 12 readable bytes; the first one that lacks them ends the list.
      if (!svd.Contains(at, 12)) break;
      const std::string name = roland::GetSvdName(svd, at);
      // Skipped records keep their numbers, since the label comes from j: without the second
      // record the list runs 001, 003.
      if (noInit && name == init) continue;
      auto d = Item(Three(j + 1) + ":" + name, svdPath, type);
      // Patches carry their byte offset because PatchTones uses FileLoc as the base of its reads;
      // the other two kinds carry their index.
      d->FileLoc = int32_t(locIsPosition ? at : j);
      d->VolLoc = j;
      out.push_back(d);
    }
  };
  if (node.FileType == kPerformancesGroup)
    add(roland::kFantomPerformanceCount, kPerformance, "INIT PERFORM", roland::FantomPerformanceOffset, false);
  else if (node.FileType == kPatchesGroup)
    add(roland::kFantomPatchCount, kPatch, "INIT PATCH", roland::FantomPatchOffset, true);
  else
    add(roland::kFantomRhythmCount, kRhythmKit, "INIT RHYTHM", roland::FantomRhythmOffset, false);
  return out;
}

DirectoryList PatchTones(Asker& asker, const CDirectory& node) {
  const ByteBuffer svd = LoadSvd(asker, node.Path);
  const int64_t patch = node.FileLoc;
  DirectoryList out, tones;
  for (int64_t i = 0; i < 4; ++i) {
    // One mix block serves the four tones, while each tone has its own 99 bytes: tone 2 starts at
    // patch + 448.
    const int64_t mix = patch + 218, tone = patch + 250 + 99 * i;
    if (!svd.Contains(tone, 99) || roland::GetSvdParam(svd, mix, int(6 + 9 * i)) <= 0 ||
        roland::GetSvdParam(svd, tone, 72) != 3)
      continue;
    const int32_t d = roland::GetSvdParam(svd, tone, 74);
    const int64_t record = roland::FantomMultisampleOffset(svd, d - 1);
    // The multisample number d counts from 1. The offset for d - 1 is worked out before this test,
    // but a d below 1 is dropped before the record is read.
    if (d < 1 || !svd.Contains(record, roland::kFantomMultisampleSize)) continue;
    auto t = Item(Three(d) + ":" + roland::GetSvdName(svd, record) + " (" + std::to_string(d) + ")", node.Path,
                  kToneMultisample);
    // MultisampleSamples reads these fields back later: FileLoc is the key map, VolLoc the mix
    // block and FileSize the tone index 0 to 3, not a length.
    t->FileLoc = int32_t(record + roland::kFantomMultisampleKeyOffset);
    t->VolLoc = int32_t(mix);
    t->ParentLoc = int32_t(tone);
    t->FileSize = int32_t(i);
    tones.push_back(t);
  }
  out = tones;
  for (const DirectoryPtr& t : tones)
    ListMultisampleSamples(asker, svd, t->FileLoc, node.Path, VelocityOf(svd, t->VolLoc, t->FileSize), out);
  return out;
}

DirectoryList MultisampleSamples(Asker& asker, const CDirectory& node) {
  // Init must come before the listing, since ListMultisampleSamples adds its references to this
  // key map, and DrawAllSampleRefs follows once they are in.
  TheKeyMap().Init(kToneMultisample);
  const ByteBuffer svd = LoadSvd(asker, node.Path);
  DirectoryList out;
  ListMultisampleSamples(asker, svd, node.FileLoc, node.Path, VelocityOf(svd, node.VolLoc, node.FileSize), out);
  TheKeyMap().DrawAllSampleRefs();
  return out;
}

}  // namespace

DirectoryList WalkSvdContents(Asker& asker, CDirectory& node, const std::string&) {
  switch (node.FileType) {
    case ft::kFantom: {
      DirectoryList out;
      const std::pair<const char*, int32_t> groups[] = {
          {"Performances", kPerformancesGroup}, {"Patches", kPatchesGroup}, {"Rhythm Kits", kRhythmGroup}};
      for (const auto& [name, type] : groups) {
        // The groups keep the node's own path, be it a card root or an .svd file; Records resolves
        // it through SvdPathOf.
        auto d = Item(name, node.Path, type);
        d->FileLoc = -1;
        out.push_back(d);
      }
      out.push_back(Item("Samples", roland::SampleFolderOfSvd(SvdPathOf(node.Path)).string(), kSampleFolder));
      return out;
    }
    case kPerformancesGroup:
    case kPatchesGroup:
    case kRhythmGroup:
      return Records(asker, node);
    case kPatch:
      return PatchTones(asker, node);
    case kToneMultisample:
      return MultisampleSamples(asker, node);
    default:
      return {};
  }
}

}  // namespace velunor
