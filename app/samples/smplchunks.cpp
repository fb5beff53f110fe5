/*
 * Builds the sampler, comment, marker and ACID chunks as bytes and edits sample files on disk with
 * them. BuildSmplAndInfoChunks and UpdateWAVSmplChunk share EncodeSmplPitch, and the update falls
 * back on the builder when the file has no "smpl" chunk. The file edits work on a copy in memory:
 * the chunk is changed, then the sizes around it, and the disk is touched last. An edit that keeps
 * the chunk's length patches it in place, any other replaces the file. MergeStereoPair writes to a
 * third file and leaves both sources as they are.
 */
#include "samples/smplchunks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "foundation/error.h"
#include "foundation/fields.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/version.h"
#include "samples/aiff_mark_fields.h"
#include "samples/aiff_marker_fields.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/riffwalk.h"
#include "samples/single.h"
#include "samples/wav_smpl_fields.h"
#include "samples/wav_smpl_loop_fields.h"
#include "samples/wav_smpl_s5000_fields.h"
#include "samples/sample_options.h"
#include "foundation/question.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {

void PutTag(ByteBuffer& b, int64_t pos, const char* tag) {
  for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(tag[i]);
}

void AppendTag(ByteBuffer& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// ExtendBytes returns the offset at which the added bytes begin, and the value is then put there.
void AppendLE32(ByteBuffer& b, int64_t v) {
  const int64_t at = ExtendBytes(b, 4);
  PutLE(b, at, v);
}

void AppendBE(ByteBuffer& b, int64_t v, int n) {
  const int64_t at = ExtendBytes(b, n);
  PutBE(b, at, v, n);
}

// Local date as month/day/year without leading zeros; tm counts months from 0 and years from 1900.
std::string ShortDate() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return std::to_string(tm.tm_mon + 1) + "/" + std::to_string(tm.tm_mday) + "/" + std::to_string(tm.tm_year + 1900);
}


// The casts to unsigned char matter because tolower is undefined for negative char values, which
// letters outside ASCII can give.
bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

}  // namespace

// Works in whole cents. Root 60 with fine tune -25 gives 5975 cents: unity 59, rest 75, fraction
// 0.75 * 2^32 = 3221225472. The largest rest, 99, still gives a fraction that fits 32 bits.
SmplPitch EncodeSmplPitch(int32_t rootKey, int32_t fineTune) {
  const int64_t cents = int64_t{rootKey} * 100 + fineTune;
  // Dropping negative pitches first also makes the division below a true floor, since C++ integer
  // division rounds towards zero.
  if (cents < 0) return {0, 0};
  if (cents >= 12800) return {127, 0};
  const int64_t unity = cents / 100;
  const int64_t rest = cents - unity * 100;  // 0..99
  const double frac = std::nearbyint(static_cast<double>(rest) * 4294967296.0 / 100.0);
  return {static_cast<uint32_t>(unity), static_cast<uint32_t>(frac)};
}

// Discards what chunk held. The flavour branch sets the length and its own fields, then the common
// part writes period, pitch and loop for every flavour, so a new flavour needs only a branch that
// sizes the buffer before those writes.
void BuildSmplAndInfoChunks(ByteBuffer& chunk, int32_t mode, const SampleInfo& r, int32_t flavour) {
  const bool looped = HasLoop(r);
  namespace wsm = rec::wav_smpl;
  namespace wsl = rec::wav_smpl_loop;
  constexpr int64_t loop = wsm::kFirstLoop;
  chunk = ByteBuffer(44);
  PutTag(chunk, 0, "smpl");
  rec::Put(chunk, 0, wsm::kChunkSize, 36);
  // Period, note and loop count are provisional; all three are written again after the flavour
  // branches. The size of 36 stays only for an unlooped sample of a flavour without a branch of
  // its own.
  rec::Put(chunk, 0, wsm::kSamplePeriod, 22675);
  rec::Put(chunk, 0, wsm::kMidiUnityNote, 65);
  rec::Put(chunk, 0, wsm::kSampleLoops, 1);
  bool writeLoop = looped;
  if (flavour == ft::kGig) {
    chunk.resize(80);
    // The size ends at byte 68 (8 + 60), because the 12 bytes after it are a separate chunk with
    // its own tag and size.
    rec::Put(chunk, 0, wsm::kChunkSize, 60);
    // Giga's own block after the one loop record.
    PutTag(chunk, 68, "3gix");
    PutLE(chunk, 72, 4);
    // The loop record's space is needed even without a loop, as the next chunk sits at a fixed
    // offset behind it.
    writeLoop = true;
  } else if (flavour == ft::kXv5080 || flavour == ft::kXv5080Partials) {
    chunk.resize(68);
    rec::Put(chunk, 0, wsm::kChunkSize, 60);
    rec::Put(chunk, 0, wsm::kManufacturer, 0x01000041);
    rec::Put(chunk, 0, wsm::kProduct, 0x02000010);
    rec::Put(chunk, loop, wsl::kCuePointId, 1);
    rec::Put(chunk, loop, wsl::kPlayCount, 1);
    // LS and LE go into the record even when the sample has no loop; the loop count still says 0
    // then.
    if (flavour == ft::kXv5080Partials) writeLoop = true;
  } else if (flavour == ft::kAkaiS5000Program) {
    chunk.resize(86);
    // 78 is the 86 bytes less the 8 of tag and size: 36 fixed, 24 for the loop record and 18 of
    // sampler data.
    rec::Put(chunk, 0, wsm::kChunkSize, 78);
    rec::Put(chunk, 0, wsm::kManufacturer, 0x01000047);
    rec::Put(chunk, 0, wsm::kProduct, 94);
    rec::Put(chunk, 0, wsm::kSamplerData, 18);
    // The Akai block in its long form.
    PutTag(chunk, 44, "loop");
    namespace s5 = rec::wav_smpl_s5000;
    constexpr int64_t akai = s5::kLoopShift;
    rec::Put(chunk, akai, s5::kFixed44, 2);
    rec::Put(chunk, akai, s5::kRootKey, r.RootKey);
    // The tune the sampler plays the sample with: its own pitch the other way.
    rec::Put(chunk, akai, s5::kCoarseTune, -r.CoarseTune);
    rec::Put(chunk, akai, s5::kFineTune, -r.FineTune);
    rec::Put(chunk, akai, s5::kLoopType, looped ? 2 : 0);
    rec::Put(chunk, akai, s5::kFixed53, 1);
    if (r.SE < 1) {
      rec::Put(chunk, akai, s5::kSampleStart, 0);
      // Without a stored end the whole sample is used: 176400 bytes of 16-bit stereo give 176400 /
      // 2 / 2 = 44100 frames. The test on bits and channels prevents a division by zero.
      rec::Put(chunk, akai, s5::kSampleEnd, r.Bits >= 8 && r.Channels ? r.DataSize / (r.Bits / 8) / r.Channels : 0);
    } else {
      rec::Put(chunk, akai, s5::kSampleStart, r.SS);
      rec::Put(chunk, akai, s5::kSampleEnd, r.SE);
    }
  } else if (looped) {
    chunk.resize(68);
    rec::Put(chunk, 0, wsm::kChunkSize, 60);
  }
  // A missing rate counts as 44100, which also keeps the division below from dividing by zero.
  const int32_t rate = r.SampleRate > 0 ? r.SampleRate : 44100;
  const double period = 1e9 / rate;
  // Giga rounds the period and the others cut it off: 44100 Hz is 22675.7 ns, so 22676 for Giga
  // and 22675 elsewhere.
  rec::Put(chunk, 0, wsm::kSamplePeriod,
           flavour == ft::kGig ? static_cast<int64_t>(std::nearbyint(period)) : static_cast<int64_t>(period));
  const SmplPitch pitch = EncodeSmplPitch(r.RootKey, r.FineTune);
  rec::Put(chunk, 0, wsm::kMidiUnityNote, pitch.unity);
  rec::Put(chunk, 0, wsm::kMidiPitchFraction, pitch.fraction);
  rec::Put(chunk, 0, wsm::kSampleLoops, looped ? r.numLoops : 0);
  if (writeLoop && chunk.size() >= 60) {
    if (looped) {
      rec::Put(chunk, loop, wsl::kStart, std::max(0, r.LS));
      rec::Put(chunk, loop, wsl::kEnd, r.LE);
    } else if (flavour == ft::kXv5080Partials) {
      rec::Put(chunk, loop, wsl::kStart, std::max(0, r.LS));
      rec::Put(chunk, loop, wsl::kEnd, r.LE);
    }  // Giga without a loop: 0 and 0
  }

  // Comment tags go only into mode 1 output, and never into these two flavours.
  if (mode != 1 || flavour == ft::kXv5080Partials || flavour == ft::kGig) return;
  const SampleOptions options = CurrentOptions<SampleOptions>();
  if (!options.includeCommentTags) return;
  // The LIST is opened by the first tag that has text. With no such tag, the name, software and
  // date entries are left out too.
  int64_t list = -1;
  for (const auto& row : CommentTagRows()) {
    if (!row.setting) continue;
    const std::string& text = options.CommentTag(row.setting);
    if (text.empty()) continue;
    if (list < 0) {
      list = static_cast<int64_t>(chunk.size());
      AppendTag(chunk, "LIST");
      // The size starts at 4 for the word "INFO"; AddInfoSubchunk raises it with each entry, so it
      // needs no final correction.
      AppendLE32(chunk, 4);
      AppendTag(chunk, "INFO");
    }
    AddInfoSubchunk(chunk, list, row.id, text);
  }
  if (list < 0) return;
  if (!r.Name.empty()) AddInfoSubchunk(chunk, list, "INAM", r.Name);
  AddInfoSubchunk(chunk, list, "ISFT", "Morphane " + VersionText());
  AddInfoSubchunk(chunk, list, "ICRD", ShortDate());
}

// The stored size is the text length rounded up to even, so it includes the pad: "abcde" is stored
// with size 6 and the LIST grows by 14. Text of even length gets no terminating zero. An id
// shorter than four characters is filled with spaces.
void AddInfoSubchunk(ByteBuffer& chunk, int64_t listOffset, const std::string& id, const std::string& text) {
  const int64_t x = (static_cast<int64_t>(text.size()) + 1) / 2 * 2;
  const int64_t at = ExtendBytes(chunk, 8 + x);
  for (int i = 0; i < 4; ++i) chunk[at + i] = static_cast<uint8_t>(i < static_cast<int>(id.size()) ? id[i] : ' ');
  PutLE(chunk, at + 4, x);
  for (size_t i = 0; i < text.size(); ++i) chunk[at + 8 + static_cast<int64_t>(i)] = static_cast<uint8_t>(text[i]);
  AddToLongAt(chunk, listOffset + 4, 8 + x, 0);
}

void AddAiffMarker(ByteBuffer& h, int64_t markOffset, int32_t position, int32_t endPosition) {
  // Only a header that ends exactly at markOffset gets a new chunk. Its size starts at 2, for the
  // marker count word alone.
  if (static_cast<int64_t>(h.size()) == markOffset) {
    AppendTag(h, "MARK");
    AppendBE(h, 2, 4);
    AppendBE(h, 0, 2);
  }
  namespace amk = rec::aiff_mark;
  namespace amr = rec::aiff_marker;
  // Each marker: id, position, an 8-character name (16 bytes in all).
  auto add = [&](int32_t id, int32_t pos, const char* name) {
    // The 16 bytes are 2 for the id, 4 for the position, 1 for the name length, 8 for the name and
    // 1 pad, which is why the name starts at 7. Chunk size and marker count rise with each marker,
    // so the chunk is consistent after every call.
    const int64_t at = ExtendBytes(h, 16);
    rec::Put(h, at, amr::kId, id);
    rec::Put(h, at, amr::kPosition, pos);
    rec::Put(h, at, amr::kNameLength, 8);
    for (int i = 0; i < 8; ++i) h[at + 7 + i] = static_cast<uint8_t>(name[i]);
    AddToLongAt(h, markOffset + amk::kChunkSize.offset, 16, 1);
    rec::Put(h, markOffset, amk::kMarkerCount, rec::Get(h, markOffset, amk::kMarkerCount) + 1);
  };
  if (endPosition == -1) {
    add(2, position, "smpstart");
    return;
  }
  // The id is the count read before add raises it, so on a fresh chunk the two markers get ids 0
  // and 1.
  add(static_cast<int32_t>(rec::Get(h, markOffset, amk::kMarkerCount)), position, "beg_loop");
  add(1, endPosition, "end_loop");
}

int32_t AddACIDChunk(Asker& asker, const std::string& pathIn, int32_t fileType) {
  std::string path = pathIn;
  // From here on path is the converted file, so the chunk goes into that one and not into the file
  // passed in.
  if (fileType != ft::kWav) path = ConvertSingleFile(asker, path, ft::kWav);
  const SampleOptions options = CurrentOptions<SampleOptions>();
  const int64_t loopType = options.acidLoopType;
  int32_t flags = 0;
  // Any loop type other than 0, 1 or 2 leaves the flags at 0.
  if (loopType == 0) flags = 1;
  else if (loopType == 1) flags = 0;
  else if (loopType == 2) flags = options.acidTempoEnable == 1 ? 12 : 8;
  // A setting of 1 gives note 60.
  const int64_t root = options.acidRootKey + 59;
  const int64_t beats = std::clamp<int64_t>(options.acidBeats, 1, 10000);
  const float tempo = static_cast<float>(std::clamp<int64_t>(options.acidTempo, 40, 300));

  ByteBuffer acid(32);
  PutTag(acid, 0, "acid");
  PutLE(acid, 4, 24);
  PutLE(acid, 8, flags);
  PutLE(acid, 12, root, 2);
  acid[15] = 0x80;
  PutLE(acid, 20, beats);
  PutLE(acid, 24, 4, 2);
  PutLE(acid, 26, 4, 2);
  uint32_t bits;
  // PutLE takes an integer, so the float's bit pattern is copied over unchanged: 120.0 is stored
  // as 0x42F00000.
  std::memcpy(&bits, &tempo, 4);
  PutLE(acid, 28, bits);

  ByteBuffer file = sfio::LoadWhole(path);
  if (file.size() < 12 || riff::TagAt(file, 0) != "RIFF") ThrowFormat(path + " is not a WAV file", "AddACIDChunk");
  const int64_t at = riff::FindTopChunk(file, "acid", false);
  // A chunk of the same size is overwritten where it stands, and the RIFF size stays right.
  if (at >= 0 && GetDWordLE(file, at + 4) == 24) {
    sfio::PatchFile(path, at, acid.span());
    return 2;
  }
  // An odd-sized chunk has a pad byte that must go with it: size 25 removes 8 + 25 + 1 = 34 bytes.
  if (at >= 0) RemoveBytes(file, at, 8 + GetDWordLE(file, at + 4) + (GetDWordLE(file, at + 4) & 1));
  // RIFF chunks start at even offsets, so an odd file is padded before the chunk is appended.
  if (file.size() & 1) file.push_back(0);
  file.append(acid);
  PutLE(file, 4, static_cast<int64_t>(file.size()) - 8);
  sfio::ReplaceFile(path, file.span());
  return 2;
}

void UpdateWAVSmplChunk(const std::string& path, const SampleInfo& record, int32_t fileType) {
  SampleInfo scratch;
  int32_t type = fileType, pos = 0;
  // scratch is not used further; the read only establishes that the file is a WAV.
  if (!GetWAVInfo(path, ByteBuffer{}, scratch, type, pos) || type != ft::kWav) return;
  const bool looped = HasLoop(record);
  const SmplPitch pitch = EncodeSmplPitch(record.RootKey, record.FineTune);
  ByteBuffer file = sfio::LoadWhole(path);
  const int64_t at = riff::FindTopChunk(file, "smpl", false);
  if (at < 0) {
    ByteBuffer chunk;
    // Mode 1 means a LIST of comment tags can be added along with the new chunk.
    BuildSmplAndInfoChunks(chunk, 1, record, 0);
    if (file.size() & 1) file.push_back(0);
    file.append(chunk);
    PutLE(file, 4, static_cast<int64_t>(file.size()) - 8);
    sfio::ReplaceFile(path, file.span());
    return;
  }
  const int64_t oldSize = GetDWordLE(file, at + 4);
  // A size field that runs past the end of the file is cut to the bytes present.
  const int64_t oldLen = std::min<int64_t>(oldSize + 8, static_cast<int64_t>(file.size()) - at);
  if (oldLen < 44) ThrowFormat("smpl chunk of " + std::to_string(oldLen) + " bytes in " + path, "UpdateWAVSmplChunk");
  ByteBuffer chunk = file.Slice(at, oldLen);
  // A loop record is 24 bytes, inserted or taken out at 44; data behind a removed record moves up.
  // The even step keeps the chunk's padding right. Fields not written below, such as the
  // manufacturer, keep their values.
  if (chunk.size() == 44 && looped) chunk.resize(68);
  else if (chunk.size() >= 68 && !looped) RemoveBytes(chunk, 44, 24);
  PutLE(chunk, 20, pitch.unity);
  PutLE(chunk, 24, pitch.fraction);
  PutLE(chunk, 36, looped ? record.numLoops : 0);
  if (looped) {
    PutLE(chunk, 52, std::max(0, record.LS));
    PutLE(chunk, 56, record.LE);
  }
  if (static_cast<int64_t>(chunk.size()) == oldLen) {
    sfio::PatchFile(path, at, chunk.span());
    return;
  }
  PutLE(chunk, 4, static_cast<int64_t>(chunk.size()) - 8);
  SpliceBytes(file, chunk, at, oldLen);
  PutLE(file, 4, static_cast<int64_t>(file.size()) - 8);
  sfio::ReplaceFile(path, file.span());
}

std::optional<std::string> MergeStereoPair(Asker& asker, const std::string& leftPath,
                                           const std::string& rightPath) {
  const fs::path left(leftPath);
  const std::string stem = left.stem().string();
  const std::string ext = left.extension().string();
  // The stem must be longer than the suffix so that a name remains: "Piano-L.WAV" becomes
  // "Piano.wav".
  if (ext.empty() || !EndsWithNoCase(stem, "-L") || stem.size() <= 2)
    throw Error(err::kInvalidCall, leftPath + " is not the left file of a stereo pair (\"<name>-L.<ext>\")",
                "MergeStereoPair");
  std::string lowerExt = ext;
  for (auto& ch : lowerExt) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const fs::path target = left.parent_path() / (stem.substr(0, stem.size() - 2) + lowerExt);

  SampleInfo l, r;
  int32_t lt = -1, rt = -1, p1 = 0, p2 = 0;
  if (!GetWAVInfo(leftPath, ByteBuffer{}, l, lt, p1) || !GetWAVInfo(rightPath, ByteBuffer{}, r, rt, p2))
    throw Error(err::kBadFormat, "cannot read the stereo pair " + leftPath, "MergeStereoPair");
  if ((lt != ft::kWav && lt != ft::kAif) || lt != rt || l.Channels != 1 || r.Channels != 1 || l.Bits != r.Bits ||
      l.Bits < 8 || l.Bits % 8 != 0)
    throw Error(err::kBadFormat, "the files of the pair are not mono samples of one format", "MergeStereoPair");

  // The left file is loaded whole because its other chunks carry over into the result; the right
  // one supplies sample data only.
  ByteBuffer file = sfio::LoadWhole(leftPath);
  const ByteBuffer right = sfio::LoadRange(rightPath, r.DataStart, r.DataSize);
  file.Check(l.DataStart, l.DataSize);
  const int64_t w = l.Bits / 8;
  // The left file sets the length: a longer right side is cut, a shorter one is filled with zeros.
  const int64_t frames = l.DataSize / w;
  ByteBuffer stereo(static_cast<size_t>(frames * 2 * w));
  for (int64_t f = 0; f < frames; ++f) {
    for (int64_t k = 0; k < w; ++k) {
      // With 16-bit samples, frame 3 puts its left bytes at 12 and 13 and its right bytes at 14
      // and 15.
      stereo[2 * f * w + k] = file[l.DataStart + f * w + k];
      const int64_t rp = f * w + k;
      stereo[2 * f * w + w + k] = rp < static_cast<int64_t>(right.size()) ? right[rp] : 0;
    }
  }
  // The old data and its pad byte give way to the interleaved data.
  int64_t replace = l.DataSize;
  const bool big = lt == ft::kAif;
  // Five bytes of 8-bit data plus a zero pad become ten, so replace is 6 and grow is 4. The
  // interleaved length is always even and needs no pad.
  if ((l.DataSize & 1) && l.DataStart + replace < static_cast<int64_t>(file.size()) &&
      file[l.DataStart + replace] == 0)
    ++replace;
  const int64_t grow = static_cast<int64_t>(stereo.size()) - replace;
  SpliceBytes(file, stereo, l.DataStart, replace);
  // A format chunk behind the data has moved by grow; one in front has not.
  const int64_t fmt = l.fmtChunkStart > l.DataChunkStart ? l.fmtChunkStart + grow : l.fmtChunkStart;
  if (!big) {
    PutLE(file, 4, static_cast<int64_t>(file.size()) - 8);
    PutLE(file, l.DataChunkStart + 4, static_cast<int64_t>(stereo.size()));
    // Channels, byte rate and block size double, while sample rate and bits stay: 44100 Hz at 16
    // bits gives 176400 and 4.
    PutLE(file, fmt + 10, 2, 2);
    PutLE(file, fmt + 16, int64_t{l.SampleRate} * 2 * w);
    PutLE(file, fmt + 20, 2 * w, 2);
  } else {
    PutBE(file, 4, static_cast<int64_t>(file.size()) - 8);
    // The size is raised by the difference rather than set, because an AIFF sound chunk also
    // counts 8 bytes of offset and block size. The frame count does not change.
    AddToLongAt(file, l.DataChunkStart + 4, static_cast<int64_t>(stereo.size()) - l.DataSize, 1);
    PutBE(file, fmt + 8, 2, 2);
  }
  // Nothing has been written yet, so declining or cancelling leaves the disk untouched.
  if (fs::exists(target)) {
    const int answer = asker.Message(target.string() + " exists. Overwrite?", kYesNoCancel | kQuestion);
    if (answer == kCancel) return std::nullopt;
    if (answer != kYes) return "";
  }
  sfio::ReplaceFile(target, file.span());
  return target.string();
}

}  // namespace velunor
