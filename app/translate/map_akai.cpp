/*
 * Builds a one-program Akai volume image from loose sample files. Files are first grouped into
 * mono samples or stereo pairs, and the groups get key ranges. Each group is then converted and
 * adds one keygroup to the program and one or two sample objects, tied together by the sample
 * names written in both. Key ranges are settled before conversion, so a file that fails leaves its
 * range behind and the others do not grow into it.
 */
#include "translate/map_akai.h"
#include "translate/translate_options.h"

#include <algorithm>
#include <filesystem>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_templates.h"
#include "formats/akai/akai_wav.h"
#include "formats/akai/akp_volume.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "translate/driver_singles.h"

namespace velunor {

namespace fs = std::filesystem;
using namespace akai;

namespace {

// The program header and each keygroup take one block, so the program grows by this much per
// mapped sample.
constexpr int kBlock = 192;
constexpr int kMaxKeygroups = 99;

// The stem and side ('L', 'R', 0) of a file name written as a stereo half.
char FileSide(const std::string& path, std::string& stem) {
  // "Piano-L.wav" gives 'L' with the stem "Piano"; with a result of 0 the stem stays whole. Folder
  // and extension are dropped, so halves can pair across folders and file types. Three characters
  // are the least that leave a name before the mark.
  stem = fs::path(path).stem().string();
  if (stem.size() < 3) return 0;
  const char mark = stem[stem.size() - 2], side = static_cast<char>(std::toupper(stem.back()));
  if ((mark != '-' && mark != ' ' && mark != '_') || (side != 'L' && side != 'R')) return 0;
  stem = stem.substr(0, stem.size() - 2);
  return side;
}

struct Group {
  std::string left, right;  // files; right empty for a mono file (a stereo file splits on conversion)
  std::string name;         // the sample name before the Akai rules
};

std::vector<Group> GroupFiles(Asker& asker, const std::vector<std::string>& files, const SingleMapOptions& options) {
  const bool combine = options.stereoCombine;
  const bool prompt = options.stereoCombinePrompt;
  std::vector<Group> groups;
  std::vector<bool> used(files.size(), false);
  for (size_t i = 0; i < files.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    Group g{files[i], {}, fs::path(files[i]).stem().string()};
    std::string stem;
    const char side = combine ? FileSide(files[i], stem) : 0;
    // Looking forward is enough, as every earlier file already belongs to a group.
    for (size_t j = i + 1; side && j < files.size(); ++j) {
      std::string other;
      const char s = FileSide(files[j], other);
      if (used[j] || !s || s == side || other != stem) continue;
      if (prompt && asker.Message("Combine samples " + fs::path(files[i]).filename().string() + " and " +
                                      fs::path(files[j]).filename().string() + "?",
                                  kYesNo | kQuestion) != kYes)
        break;
      used[j] = true;
      g.left = side == 'L' ? files[i] : files[j];
      g.right = side == 'L' ? files[j] : files[i];
      g.name = stem;
      break;
    }
    groups.push_back(g);
  }
  return groups;
}

}  // namespace

int32_t MapSingleSamplesToAkai(Asker& asker, const std::vector<std::string>& files, const std::string& programName,
                               ByteBuffer& image, std::string& table) {
  image.clear();
  table.clear();
  const SingleMapOptions options = SingleMapOptions::Load();
  const std::vector<Group> groups = GroupFiles(asker, files, options);
  // Key ranges over the groups, by the left file's root.
  std::vector<MappedSample> mapped;
  const bool rootFromFile = options.rootKeyPlace;
  const int32_t keysPer = options.keysPerSample;
  // The path field carries the group's index, not a file name, so each group is found again
  // however the mapping orders its entries.
  for (size_t i = 0; i < groups.size(); ++i) mapped.push_back({std::to_string(i), SampleRootKey(asker, groups[i].left)});
  if (keysPer <= 0) {
    mapped = SpreadKeyRanges(std::move(mapped), options.spanPercentage);
  } else {
    std::vector<MappedSample> placed;
    // With 12 keys per sample, the eleventh starts at key 120 and is cut to end at 127; the
    // twelfth would start at 132 and is left out. The 64-bit product keeps a large setting from
    // overflowing.
    for (size_t i = 0; i < mapped.size() && int64_t(i) * keysPer <= 127; ++i) {
      MappedSample m = mapped[i];
      m.lo = static_cast<int32_t>(i) * keysPer;
      m.hi = std::min(127, m.lo + keysPer - 1);
      placed.push_back(m);
    }
    mapped = std::move(placed);
  }
  if (mapped.size() > static_cast<size_t>(kMaxKeygroups)) {
    WriteLog("MapSingleSamplesToAkai: " + std::to_string(mapped.size() - kMaxKeygroups) +
             " samples left out (an Akai program holds 99 keygroups)");
    mapped.resize(kMaxKeygroups);
  }

  ByteBuffer program = ReadAkaiTemplate("AS3P", kBlock);
  const ByteBuffer keygroupTemplate = ReadAkaiTemplate("AS3K", kBlock);
  ByteBuffer objects;
  std::vector<AkaiImageObject> entries;
  UsedNames names;
  const bool noKeyTrack = options.writeNoKeyTrack;
  for (const MappedSample& m : mapped) {
    const Group& g = groups[std::stoul(m.path)];
    const int32_t root = rootFromFile ? m.root : m.lo;
    ByteBuffer halves[2];
    try {
      ByteBuffer spare;
      if (!ConvertToAkaiSample(asker, g.left, halves[0], halves[1])) continue;
      // A stereo left file has already filled halves[1]; a separate right file replaces it with
      // its own first half. If that conversion returns false the group goes on as mono, while an
      // Error leaves out the whole group.
      if (!g.right.empty() && !ConvertToAkaiSample(asker, g.right, halves[1], spare)) halves[1].clear();
    } catch (const Error& e) {
      WriteLog("MapSingleSamplesToAkai: " + g.left + ": " + e.description() + "; left out");
      continue;
    }
    const bool pair = halves[1].size() > static_cast<size_t>(kS1000Block);
    std::string name = MakeAkaiName(g.name);
    std::string zoneNames[2];
    if (pair) {
      // Padding to ten characters puts the side mark in the last two of twelve: "Piano" becomes
      // "Piano     -L". The right name reuses the stem of the left after it was made unique, so
      // the halves still match.
      std::string stem = name.substr(0, std::min<size_t>(10, name.size()));
      stem.resize(10, ' ');
      std::string left = stem + "-L";
      ShortenUniqueName(left, names, kAkaiNameLength, true);
      stem = left.substr(0, 10);
      zoneNames[0] = left;
      zoneNames[1] = stem + "-R";
      names.Add(zoneNames[1]);
    } else {
      ShortenUniqueName(name, names, kAkaiNameLength);
      zoneNames[0] = name;
    }
    const int64_t k = static_cast<int64_t>(program.size());
    program.append(keygroupTemplate);
    program[k + 3] = static_cast<uint8_t>(m.lo);
    program[k + 4] = static_cast<uint8_t>(m.hi);
    for (int z = 0; z < 4; ++z) PutAkaiName(program, k + kKeygroupZone + kZoneSize * z, "");
    for (int z = 0; z < (pair ? 2 : 1); ++z) {
      ByteBuffer& h = halves[z];
      SetAkaiSampleDefaults(h);
      h[2] = static_cast<uint8_t>(root);
      PutAkaiName(h, 3, zoneNames[z]);
      const int64_t zone = k + kKeygroupZone + kZoneSize * z;
      PutAkaiName(program, zone, zoneNames[z]);
      program[zone + 12] = 0;
      program[zone + 13] = 127;
      // The pan is a signed value in one byte: -50 is stored as 206.
      program[zone + 18] = static_cast<uint8_t>(ToUnsigned(pair ? (z == 0 ? -50 : 50) : 0));
      program[k + 132 + z] = noKeyTrack ? 1 : 0;
      // The offset is taken before the object is appended, and the size leaves out the padding.
      // Padding after each object makes the next one start on a cluster boundary.
      entries.push_back({zoneNames[z], static_cast<int64_t>(h.size()), static_cast<int64_t>(objects.size())});
      int32_t r = 0, rate = 0, tune = 0;
      GetAkaiSampleRootAndTune(h, 0, r, rate, tune);
      // The header holds the loop's end and length, so the table's start is their difference: end
      // 30000 and length 10000 give 20000.
      const int64_t loopPoint = GetDWordLE(h, 38), loopLength = GetDWordLE(h, 44);
      const bool looped = h[16] != 0;
      table += zoneNames[z] + "\t" + std::to_string(root) + "\t" + std::to_string(tune) + "\t" + std::to_string(rate) +
               "\t" + std::to_string(looped ? int(h[16]) : 0) + "\t" +
               std::to_string(looped ? loopPoint - loopLength : 0) + "\t" + std::to_string(looped ? loopPoint : 0) +
               "\n";
      objects.append(h);
      PadToMultiple(objects, kClusterBytes);
    }
  }
  if (entries.empty()) {
    asker.Message("None of the files could be mapped into an Akai program.", kOKOnly | kExclamation);
    return 1;
  }
  image = AssembleS3000ProgramImage(std::move(program),
                                    MakeAkaiName(programName.empty() ? std::string("SAMPLES") : programName), entries,
                                    objects);
  // Conversion comes last because the program above is laid out in S3000 blocks and offsets.
  if (options.s1000) ConvertAkaiImageToS1000(image);
  return 2;
}

}  // namespace velunor
