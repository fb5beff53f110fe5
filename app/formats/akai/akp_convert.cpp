/*
 * Turns the programs of an Akai volume image into .akp files, after exporting the samples they
 * play as .wav files. AkaiToAKP runs the export first, because zone names depend on which .wav
 * files were written and under what names. BuildAkpPrograms then collects the programs of each
 * channel and number into one buffer: a default head patched by FillProgram, followed by default
 * keygroups patched by FillKeygroup and FillZone. Source values that cannot be expressed mostly
 * leave the default byte standing. One Run is shared by the zones of a build, so a shortened
 * sample name stays the same throughout.
 */
#include "formats/akai/akp_convert.h"

#include <algorithm>
#include <map>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akp.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/reporttext.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "model/timescales.h"

namespace velunor::akai {

namespace fs = std::filesystem;

namespace {

constexpr ScaleType kScaleAkp = ft::kAkaiS5000Program;
constexpr uint8_t kOmniChannel = 255;
constexpr int32_t kAkaiFailedRun = 1;

// Byte writers that leave the default in place when a scaled value does not fit.
struct Out {
  ByteBuffer& buf;
  // The value comes in as 64 bits so that scaling cannot wrap before the range test. A result of
  // 256, for example, is dropped rather than stored as 0.
  void U(int64_t at, int64_t v) {
    if (v >= 0 && v <= 255) buf[at] = static_cast<uint8_t>(v);
  }
  void S(int64_t at, int64_t v) {
    // Negative values are stored as two's complement, so -2 becomes byte 254.
    if (v >= -128 && v <= 127) buf[at] = static_cast<uint8_t>(ToUnsigned(v));
  }
};

// Stretches a 0-99 scale to 0-100, rounding down: 99 gives 100 and 50 gives 50.
int32_t Pct(int32_t v) { return v * 100 / 99; }
int32_t Ct(const ByteBuffer& b, int64_t at) { return ConvertTimeValue(b[at], kScaleAkai, kScaleAkp); }

// S3000 source code to .akp code; -1 leaves the default.
int32_t SourceCode(uint8_t code) {
  // Codes 0-10 are the same in both formats. From 11 on the .akp codes sit one higher, so 11
  // becomes 12 and 13 becomes 14; code 11 is never produced.
  if (code <= 10) return code;
  if (code <= 13) return code + 1;
  return -1;
}

int32_t WaveCode(uint8_t code) {
  static constexpr int32_t kCodes[] = {1, 5, 2, 8};
  return code < 4 ? kCodes[code] : -1;
}

// The value is in 1/256 semitones: 320 (1.25 semitones) gives 1 semitone and 25 cents, while 448
// (1.75) gives 2 semitones and -25 cents, because the cents stay within 50 either way.
void PutTuning(Out& o, int64_t semiAt, int64_t centAt, int32_t value) {
  int32_t semis = 0, cents = 0;
  SplitAkaiTuning(value, semis, cents);
  o.S(semiAt, semis);
  o.S(centAt, cents);
}

// Patches a head made by MakeAkpHead from the program block at p. Fields with no counterpart in
// the source keep the default, among them the "lfo 2" data of an S1000 program.
void FillProgram(ByteBuffer& head, const ByteBuffer& im, int64_t p, bool s3000) {
  Out o{head};
  // The chunk constants point at tags; adding 8 skips the four-byte tag and the four-byte size to
  // reach the data.
  const int64_t prg = kAkpPrgAt + 8, out = kAkpOutAt + 8, tune = kAkpTuneAt + 8, lfo1 = kAkpLfo1At + 8,
                lfo2 = kAkpLfo2At + 8, mods = kAkpModsAt + 8;
  o.U(prg + 1, im[p + 15]);
  o.U(out + 1, Pct(im[p + 25]));
  if (s3000) {
    const int src[] = {92, 93, 89, 90, 91};
    // Doubling maps -50..50 to -100..100. A source value of 64 would give 128, which S rejects, so
    // the default stays.
    for (int i = 0; i < 5; ++i) o.S(out + 2 + i, 2 * SignedByteAt(im, p + src[i]));
  } else {
    o.S(out + 2, 2 * SignedByteAt(im, p + 27));
    o.S(out + 3, 2 * SignedByteAt(im, p + 28));
    o.S(out + 4, 2 * SignedByteAt(im, p + 32));
    o.S(out + 5, 0);
    o.S(out + 6, 2 * SignedByteAt(im, p + 57));
  }
  o.S(out + 7, 2 * SignedByteAt(im, p + 26));
  PutTuning(o, tune + 1, tune + 2, GetIntLE(im, p + 65));
  for (int i = 0; i < 12; ++i) head[tune + 3 + i] = im[p + 44 + i];
  o.U(tune + 15, im[p + 39]);
  // An S1000 program has one byte for this pair, so it goes into both fields; an S3000 program has
  // its second value at byte 73.
  o.U(tune + 16, im[p + (s3000 ? 73 : 39)]);
  if (s3000) o.U(tune + 17, im[p + 74]);
  o.U(tune + 18, im[p + 40]);

  if (s3000) {
    if (int32_t w = WaveCode(im[p + 97]); w >= 0) o.U(lfo1 + 1, w);
  }
  o.U(lfo1 + 2, Pct(im[p + 33]));
  o.U(lfo1 + 3, Pct(im[p + 35]));
  o.U(lfo1 + 4, Pct(im[p + 34]));
  o.U(lfo1 + 6, im[p + 59]);
  o.U(lfo1 + 7, Pct(im[p + 36]));
  o.U(lfo1 + 8, Pct(im[p + 37]));
  if (s3000) {
    o.S(lfo1 + 9, 2 * SignedByteAt(im, p + 94));
    o.S(lfo1 + 10, 2 * SignedByteAt(im, p + 96));
    o.S(lfo1 + 11, 2 * SignedByteAt(im, p + 95));
    if (int32_t w = WaveCode(im[p + 98]); w >= 0) o.U(lfo2 + 1, w);
    o.U(lfo2 + 2, Pct(im[p + 29]));
    o.U(lfo2 + 3, Pct(im[p + 31]));
    o.U(lfo2 + 4, Pct(im[p + 30]));
    o.U(lfo2 + 6, im[p + 102]);
    for (int i = 0; i < 3; ++i) o.S(lfo2 + 9 + i, 2 * SignedByteAt(im, p + 103 + i));
    // .akp source byte <- S3000 program byte.
    static constexpr std::pair<int, int> kSources[] = {{5, 79},  {7, 80},  {9, 76},  {11, 77}, {13, 78},
                                                       {15, 81}, {17, 83}, {19, 82}, {29, 87}, {31, 88},
                                                       {33, 84}, {35, 85}, {37, 86}};
    // Each pair is a "mods" data byte and the S3000 byte that feeds it. With code 12 at program
    // byte 79, the pair {5, 79} stores 13 in data byte 5; a code above 13 leaves that routing at
    // its default.
    for (auto [at, from] : kSources)
      if (int32_t c = SourceCode(im[p + from]); c >= 0) o.U(mods + at, c);
  } else {
    o.S(lfo1 + 9, 0);
    o.S(lfo1 + 10, 0);
    o.S(lfo1 + 11, 2 * SignedByteAt(im, p + 36));
    // The S1000's fixed routings.
    static constexpr std::pair<int, int> kFixed[] = {{5, 6},  {7, 3},  {9, 6},  {11, 8}, {13, 12}, {15, 6}, {17, 6},
                                                     {19, 6}, {29, 10}, {31, 5}, {33, 5}, {35, 3},  {37, 10}};
    for (auto [at, code] : kFixed) o.U(mods + at, code);
  }
  o.U(mods + 27, 7);
}

// Patches one default keygroup from the block at k. The offsets are relative to the "kgrp" tag,
// since kg holds this keygroup alone until it is appended to the file. Bytes from 150 up exist
// only in the 192-byte S3000 block, so they may be read only when s3000 is set.
void FillKeygroup(ByteBuffer& kg, const ByteBuffer& im, int64_t k, bool s3000) {
  Out o{kg};
  const int64_t kloc = kKgrpKlocAt + 8, amp = kKgrpEnvAt[0] + 8, fenv = kKgrpEnvAt[1] + 8, filt = kKgrpFiltAt + 8;
  o.U(kloc + 4, im[k + 3]);
  o.U(kloc + 5, im[k + 4]);
  PutTuning(o, kloc + 6, kloc + 7, GetIntLE(im, k + 5));
  o.S(kloc + 10, s3000 ? SignedByteAt(im, k + 150) : 0);
  o.S(kloc + 11, SignedByteAt(im, k + (s3000 ? 154 : 29)));
  o.S(kloc + 12, SignedByteAt(im, k + (s3000 ? 155 : 149)));
  o.U(kloc + 13, im[k + 30]);
  // Shifts the S3000 value up by one, so -1 becomes 0 and 0 becomes 1. S1000 keygroups get 0.
  o.U(kloc + 14, s3000 ? SignedByteAt(im, k + 160) + 1 : 0);

  const int64_t envBase[2] = {12, 20};
  const int64_t envTarget[2] = {amp, fenv};
  // The two source envelopes are consecutive 8-byte records with the same layout, so one loop
  // fills the amplitude and filter chunks. Bytes 4 and 5 change sign as well as scale: 25 is
  // stored as -50.
  for (int e = 0; e < 2; ++e) {
    const int64_t b = k + envBase[e], t = envTarget[e];
    o.U(t + 1, Ct(im, b));
    o.U(t + 3, Ct(im, b + 1));
    o.U(t + 4, Ct(im, b + 3));
    o.U(t + 7, Pct(im[b + 2]));
    o.S(t + 10, -2 * SignedByteAt(im, b + 4));
    o.S(t + 12, SignedByteAt(im, b + 7));
    o.S(t + 14, -2 * SignedByteAt(im, b + 5));
  }
  o.S(fenv + 9, 2 * SignedByteAt(im, k + 11));
  o.U(filt + 1, 0);
  o.U(filt + 2, Pct(im[k + 7]));
  // Scales by 0.8, rounding down: 15 becomes 12.
  if (s3000) o.U(filt + 3, im[k + 149] * 8 / 10);
  o.S(filt + 4, SignedByteAt(im, k + 8));
  // The S3000 amounts are copied unscaled from bytes 151-153, while the S1000 amounts at bytes
  // 9-11 are doubled.
  for (int i = 0; i < 3; ++i)
    o.S(filt + 5 + i, s3000 ? SignedByteAt(im, k + 151 + i) : 2 * SignedByteAt(im, k + 9 + i));
}

// Zone names of one run: long names cut to the field and kept unique.
class ZoneNames {
 public:
  explicit ZoneNames(fs::path folder) : folder_(std::move(folder)) {}
  // Names of up to 32 characters pass unchanged. A longer one is cut to 32, and while that is
  // taken its end gives way to a counter: 30 characters and "~1", later 29 characters and "~10".
  // The result is remembered because the renamed .wav then exists, so a second zone using the same
  // sample would otherwise find its own name taken and get another.
  std::string Fit(const std::string& name) {
    if (name.size() <= kAkpZoneNameMax) return name;
    if (auto it = given_.find(name); it != given_.end()) return it->second;
    std::string cut = name.substr(0, kAkpZoneNameMax);
    for (int n = 1; Taken(cut); ++n) {
      const std::string tail = "~" + std::to_string(n);
      cut = name.substr(0, kAkpZoneNameMax - tail.size()) + tail;
    }
    // The sample file follows its zone name.
    std::error_code ec;
    // An error here does not throw, and the cut name is used either way. Taken therefore looks
    // through the names already given as well as the folder.
    fs::rename(folder_ / (name + ".wav"), folder_ / (cut + ".wav"), ec);
    given_[name] = cut;
    return cut;
  }

 private:
  bool Taken(const std::string& cut) const {
    for (const auto& [from, to] : given_)
      if (to == cut) return true;
    std::error_code ec;
    return fs::exists(folder_ / (cut + ".wav"), ec);
  }
  fs::path folder_;
  std::map<std::string, std::string> given_;
};

struct Run {
  Asker& asker;
  const ByteBuffer& im;
  const AkpSampleExport& exported;
  fs::path folder;
  std::vector<std::string> rightChannels;
  ZoneNames names;
};

std::string SuffixOf(const std::string& name) { return name.size() >= 2 ? name.substr(name.size() - 2) : ""; }

// Swaps the side and keeps the separator: "-L" gives "-R" and " R" gives " L". Anything else gives
// an empty string.
std::string Partner(const std::string& suffix) {
  if (suffix.size() != 2) return {};
  const char side = suffix[1] == 'L' ? 'R' : suffix[1] == 'R' ? 'L' : 0;
  return side ? std::string(1, suffix[0]) + side : std::string{};
}

// The name without its two-character stereo suffix and the blanks before it.
std::string Stem(const std::string& name) {
  std::string s = name.substr(0, name.size() >= 2 ? name.size() - 2 : 0);
  // For a name of blanks only, find_last_not_of returns npos, and adding 1 wraps it to 0, so the
  // whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Fills zone m of keygroup block k; false when the zone holds no playable sample.
bool FillZone(Run& run, ByteBuffer& kg, int64_t k, int m) {
  const ByteBuffer& im = run.im;
  const int64_t zd = kKgrpZoneAt[m] + 8, z = k + 34 + 24 * m;
  // Clears the length byte and the 32 name bytes before any return, so a rejected zone is left as
  // an empty one.
  for (int i = 1; i <= 33; ++i) kg[zd + i] = 0;
  std::string name = GetAkaiName(im, z);
  // A high velocity of 0 counts as an unused zone even when a name is present.
  if (name.find_first_not_of(' ') == std::string::npos || im[z + 13] == 0) return false;
  if (!AkaiSampleExists(im, run.rightChannels, name)) return false;

  bool stereo = false;
  const bool suffixed = HasAkaiStereoSuffix(name);
  if (suffixed) {
    // Looks for the other half of a stereo pair among the keygroup's other zones. Both sides are
    // rebuilt as stem plus suffix, so blanks before the suffix do not matter: "Piano -L" matches
    // "Piano   -R". A match makes the pan byte 0 below.
    const std::string partner = Stem(name) + Partner(SuffixOf(name));
    for (int j = 0; j < 4; ++j) {
      const std::string other = GetAkaiName(im, k + 34 + 24 * j);
      if (j != m && HasAkaiStereoSuffix(other) && Stem(other) + SuffixOf(other) == partner) stereo = true;
    }
  }
  if (IsAkaiTempName(name)) {
    std::string longName = name;
    ResolveAkaiTempName(run.asker, longName);
    if (longName != name) {
      longName = MakeLegalName(longName, true);
      std::error_code ec;
      // The file on disk decides: if no .wav exists under the long name alone, the halves were not
      // folded into one file and the suffix is put back.
      if (suffixed && !fs::exists(run.folder / (longName + ".wav"), ec)) longName += SuffixOf(name);
      name = longName;
    }
  } else if (suffixed) {
    const std::string stem = Stem(name);
    // Whichever name the export list holds first wins. If it has "Piano" but not "Piano -L", the
    // zone is pointed at the folded file "Piano" and treated as stereo; if the full name comes
    // first, it is kept.
    for (const std::string& written : run.exported.names) {
      if (written == name) break;
      if (written == stem) {
        name = stem;
        stereo = true;
        break;
      }
    }
  }
  name.erase(0, name.find_first_not_of(' '));
  // Has to follow the stereo and long-name steps, because Fit renames the .wav of exactly the name
  // it is given.
  name = run.names.Fit(name);

  Out o{kg};
  kg[zd + kZoneVersion] = 1;
  PutAkpZoneName(kg, zd, name);
  o.U(zd + kZoneLowVel, im[z + 12]);
  o.U(zd + kZoneHighVel, im[z + 13]);
  // The semitone offset is passed first although the fine byte comes first in the zone data.
  PutTuning(o, zd + kZoneSemi, zd + kZoneFine, GetIntLE(im, z + 14));
  o.S(zd + kZoneCutoff, SignedByteAt(im, z + 17));
  kg[zd + kZonePan] = stereo ? 0 : im[z + 18];
  static constexpr int32_t kPlayback[] = {4, 2, 3, 0, 1};
  // Maps source modes 0-4 to 4, 2, 3, 0 and 1; a higher value leaves the default mode.
  if (im[z + 19] < 5) o.U(zd + kZonePlayback, kPlayback[im[z + 19]]);
  kg[zd + kZoneExtra] = im[k + 136 + m];
  kg[zd + kZoneLevel] = im[z + 16];
  // The sense is inverted: a nonzero source byte stores 0, and zero stores 1. Like the
  // neighbouring fields read from k, this byte lies in a per-keygroup array indexed by zone,
  // outside the 24-byte zone record.
  kg[zd + kZoneKeyTrack] = im[k + 132 + m] != 0 ? 0 : 1;
  kg[zd + kZoneVelStart] = im[k + 140 + 2 * m];
  kg[zd + kZoneVelStart + 1] = im[k + 141 + 2 * m];
  return true;
}

std::string ProgramFileName(Asker& asker, const ByteBuffer& im, int64_t p) {
  std::string name = GetAkaiName(im, p + 3);
  if (IsAkaiTempName(name) || name.rfind("+V+X+Q+", 0) == 0) ResolveAkaiTempName(asker, name);
  name = MakeLegalName(name, true);
  // Only a plain name may join the destination folder.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) name.clear();
  // Stripping leading dots and blanks turns a name such as ".." into an empty one, which then
  // becomes "Program".
  name.erase(0, name.find_first_not_of(" ."));
  if (name.empty()) name = "Program";
  return name + ".akp";
}

}  // namespace

std::vector<AkpProgramFile> BuildAkpPrograms(Asker& asker, const ByteBuffer& image, const AkpSampleExport& exported,
                                             const fs::path& destFolder) {
  Run run{asker, image, exported, destFolder, {}, ZoneNames(destFolder)};
  int32_t dirSize = GetAkaiDirSize(image);
  if (dirSize == 0) return {};
  // Drops a trailing partial entry, as directory entries are 24 bytes: 500 becomes 480.
  dirSize -= dirSize % 24;
  const std::vector<AkaiImageEntry> entries = ListAkaiImageEntries(image, dirSize);
  if (entries.empty()) return {};
  // Gathers the right-hand samples that have no .wav under their own name. FillZone passes them to
  // AkaiSampleExists when it decides whether a zone can play.
  for (const AkaiImageEntry& e : entries) {
    if (!IsAkaiSampleType(e.type)) continue;
    if (std::find(exported.names.begin(), exported.names.end(), e.name) != exported.names.end()) continue;
    if (SuffixOf(e.name) == "-R" || SuffixOf(e.name) == " R") run.rightChannels.push_back(e.name);
  }
  // The first entry's type sets the block size for the whole image: below 128 means 150-byte S1000
  // blocks, otherwise 192-byte S3000 blocks.
  const int block = entries.front().type < 128 ? 150 : 192;
  const bool s3000 = block == 192;

  std::vector<const AkaiImageEntry*> programs;
  for (const AkaiImageEntry& e : entries) {
    if (!IsAkaiProgramType(e.type)) continue;
    const int64_t p = e.objectOffset();
    // Called here for its check alone, so that a bad program throws before its bytes are read
    // below and before any file is built.
    CheckedKeygroupCount(image, p, block);
    if (image[p + 16] == kOmniChannel)
      WriteLog("Akai program " + e.name + " plays on omni: its .akp file is made for channel 1");
    programs.push_back(&e);
  }

  std::vector<AkpProgramFile> files;
  for (int channel = 1; channel <= 16; ++channel) {
    for (int number = 1; number <= 128; ++number) {
      AkpProgramFile file;
      bool written = false;
      for (const AkaiImageEntry* e : programs) {
        const int64_t p = e->objectOffset();
        // Stored channels and program numbers count from 0, so channel byte 0 is channel 1. A
        // channel byte from 16 to 254 matches no pass of the loop.
        const int byteChannel = image[p + 16] == kOmniChannel ? 1 : image[p + 16] + 1;
        if (image[p + 15] + 1 != number || byteChannel != channel) continue;
        file.fileName = ProgramFileName(asker, image, p);
        // The first matching program supplies the head; later ones add only their keygroups. The
        // file name is taken from the last.
        if (file.bytes.empty()) {
          file.bytes = MakeAkpHead();
          FillProgram(file.bytes, image, p, s3000);
        }
        const int32_t count = CheckedKeygroupCount(image, p, block);
        for (int32_t l = 1; l <= count; ++l) {
          if (file.keygroups == kAkpMaxKeygroups) {
            WriteLog("Akai programs on channel " + std::to_string(channel) + ", number " + std::to_string(number) +
                     " hold more keygroups than one .akp file can; the rest are left out");
            break;
          }
          // Block 0 is the program itself and keygroups follow from block 1, so in an S3000 image
          // keygroup 2 starts at p + 384.
          const int64_t k = p + int64_t{l} * block;
          ByteBuffer kg = MakeAkpKeygroup();
          FillKeygroup(kg, image, k, s3000);
          // FillZone must stay the left operand: with written first, the short circuit would skip
          // every zone after the first playable one.
          for (int m = 0; m < 4; ++m) written = FillZone(run, kg, k, m) || written;
          file.bytes.append(kg);
          ++file.keygroups;
        }
      }
      // Covers channel and number pairs without a program as well as programs whose zones are all
      // empty; neither yields a file.
      if (!written) continue;
      // The count and the RIFF size are known only once all keygroups are appended. The count fits
      // one byte because of the limit above, and the size excludes the 8-byte RIFF header: one
      // keygroup gives 162 + 344 - 8 = 498.
      file.bytes[kAkpPrgAt + 8 + 2] = static_cast<uint8_t>(file.keygroups);
      PutLE(file.bytes, 4, static_cast<int64_t>(file.bytes.size()) - 8);
      files.push_back(std::move(file));
    }
  }
  return files;
}

void WriteAkpPrograms(const fs::path& destFolder, const std::vector<AkpProgramFile>& files) {
  for (const AkpProgramFile& f : files) {
    WriteFileReplacing(destFolder / f.fileName, [&](int fd) {
      WriteAt(fd, f.bytes.data(), f.bytes.size(), 0, "WriteAkpPrograms");
    });
  }
}

int32_t AkaiToAKP(Asker& asker, const std::string& destPath, const ByteBuffer& image, bool showFinish,
                  std::string sourceName, const AkaiDetachedData& detached) {
  ShowStatus(asker, 1, "Converting to Akai S-5000 format, please wait...");
  std::error_code ec;
  fs::path folder = fs::is_directory(destPath, ec) ? fs::path(destPath) : fs::path(destPath).parent_path();
  std::string dest = WithSlash(folder.string());
  std::string current;
  // Stays at failure unless the try block reaches its end, so an export that returns anything but
  // 2 also reports 1.
  int32_t result = kAkaiFailedRun;
  try {
    if (sourceName.empty() && image.Contains(0, kEntrySize)) sourceName = GetAkaiName(image, 0);
    if (sourceName.rfind("+V+X+Q+", 0) == 0 || IsAkaiTempName(sourceName)) ResolveAkaiTempName(asker, sourceName);
    SampleNameTable table(3000, 3);
    table.Set(0, 0, sourceName);
    int32_t target = ft::kWav;
    if (ExtractAkaiSamples(asker, image, 2, dest, table, target, ExtractOptions::Number(4), detached) == 2) {
      WriteLog("Got .wavs from Akai");
      AkpSampleExport exported;
      // Column 1 holds the names the .wav files were written under. Their order matters to the
      // stereo lookup in FillZone.
      for (size_t row : table.FilledRows()) exported.names.push_back(table.Get(row, 1));
      const std::vector<AkpProgramFile> files = BuildAkpPrograms(asker, image, exported, folder);
      // Files are written one at a time so that the status text, and the error box through
      // current, can name the one in progress. Files finished before an error stay in the folder.
      for (const AkpProgramFile& f : files) {
        current = (folder / f.fileName).string();
        SetStatusText(asker, "Compiling \"" + sourceName + "\"\r\nWriting \"" + f.fileName + "\"");
        WriteAkpPrograms(folder, {f});
      }
      if (showFinish)
        asker.Message("Finished converting \"" + sourceName + "\" to Akai S-5000 Series .akp file(s).", kOKOnly);
      result = 2;
    }
  } catch (const Cancelled&) {
    // Cancellation passes on to the caller instead of becoming a result code. The status is ended
    // here because the lines after the try block are not reached.
    ShowStatus(asker, -1);
    throw;
  } catch (const Error& e) {
    WriteLog("AkaiToAKP Error; Last Error: " + std::to_string(e.systemError()) + "  Description: " + e.description());
    asker.Message("There was an error converting " + destPath + " to " + current + ".\r\n\r\n" +
            GetErrorReportText(sourceName) + "\r\n\r\nError: " + std::to_string(e.number()) + " " + e.description(),
        kOKOnly | kCritical, "Translation Error");
    result = kAkaiFailedRun;
  }
  // Reached after success, a failed export and a reported error alike.
  DeleteTempFiles("#V#X#Q#*.tmp");
  DeleteTempFiles("+V+X+Q+*.tmp");
  ShowStatus(asker, -1);
  return result;
}

}  // namespace velunor::akai
