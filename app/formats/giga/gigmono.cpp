// Stereo .gig files into mono ones.
#include "formats/giga/gigmono.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string_view>

#include "formats/giga/giga_options.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"

namespace fs = std::filesystem;

namespace velunor::giga {

namespace {

// Turns stereo instruments and waves into mono ones by dropping the right-channel sub-regions and
// mixing each two-channel wave down to one. Instrument data is rewritten from the inside out:
// nested RebuildList calls copy a list child by child into a new buffer, so positions handed to
// the callbacks stay valid in the old one. A file is first scanned for a stereo wave, then its
// instrument list is converted in memory, and only then is the output built wave by wave. Waves
// keep their pool places, so the pool indexes that the regions retain still fit.
const char* const kSource = "GigaMono";
constexpr uint8_t kDimSampleChannel = 128;

bool IsList(const ByteBuffer& b, int64_t pos, std::string_view type) {
  return IsGigaTagAt(b, pos, "LIST") && IsGigaTagAt(b, pos + 8, type);
}

// Rebuilds the list at list: its header, then each child either emitted by child (true) or copied with its
// pad byte; the size follows the new contents.
using ChildRewrite = std::function<bool(int64_t chunk, int64_t size, ByteBuffer& out)>;
// The callback gets positions in b and returns true once it has dealt with the child; returning
// true without appending to out drops it. A list size running past the buffer is cut to the
// buffer's end.
ByteBuffer RebuildList(const ByteBuffer& b, int64_t list, const ChildRewrite& child) {
  if (!b.Contains(list, 12)) throw Error(err::kBadFormat, "A list runs past the instrument data", kSource);
  ByteBuffer out = b.Slice(list, 12);
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(b.size()), list + 8 + int64_t{GetDWordLE(b, list + 4)});
  ForGigaChunks(b, list + 12, end, [&](int64_t c, int64_t size) {
    if (child && child(c, size, out)) return true;
    out.append(b.View(c, std::min<int64_t>(8 + size + (size & 1), static_cast<int64_t>(b.size()) - c)));
    // The copy above is clipped to b, so the last chunk may lack its pad byte. A chunk of size 5
    // should take 14 bytes; if b ends after 13, the zero added here keeps the next chunk on an
    // even position.
    if (out.size() & 1) out.push_back(0);
    return true;
  });
  PutLE(out, 4, static_cast<int64_t>(out.size()) - 8);
  return out;
}

// The mono form of one region list; the region itself when it does not split on the sample channel.
ByteBuffer MonoRegion(const ByteBuffer& b, int64_t rgn, int32_t poolIndexOffset) {
  const int64_t lnk = FindGigaChunkIn(b, rgn, "3lnk");
  // The definitions lie between the 12 bytes of chunk header and sub-region count and the pool
  // index table, 8 bytes each: an offset of 52 gives (52 - 12) / 8 = 5.
  const int32_t definitions = (poolIndexOffset - 12) / 8;
  const int64_t rgnEnd = rgn + 8 + int64_t{GetDWordLE(b, rgn + 4)};
  if (lnk < 0 || definitions < 1 || !b.Contains(lnk, poolIndexOffset) || rgnEnd > static_cast<int64_t>(b.size()))
    return b.Slice(rgn, std::min<int64_t>(rgnEnd, static_cast<int64_t>(b.size())) - rgn);
  int32_t channelDef = -1, channelBit = 0, channelBits = 0, allBits = 0;
  // A dimension's place in the sub-region number follows from the bits of the used definitions
  // before it, not from its stored position. With a 2-bit velocity first and a 1-bit channel next,
  // channelBit is 2 and allBits ends at 3. Slots of type 0 take no bits.
  for (int32_t d = 0; d < definitions; ++d) {
    const int64_t def = lnk + 12 + 8 * int64_t{d};
    if (b[def] == 0) continue;
    if (b[def] == kDimSampleChannel && channelDef < 0) channelDef = d, channelBit = allBits, channelBits = b[def + 1];
    allBits += b[def + 1];
  }
  if (channelDef < 0 || channelBits < 1) return b.Slice(rgn, rgnEnd - rgn);
  // 256 sub-regions at the most: 8 bits over all dimensions.
  if (allBits > 8) throw Error(err::kBadFormat, "A region splits into more sub-regions than a region holds", kSource);

  // The new 3lnk: the sample-channel definition drops out, the others close up with new bit places.
  const int64_t lnkSize = std::min<int64_t>(GetDWordLE(b, lnk + 4), static_cast<int64_t>(b.size()) - lnk - 8);
  ByteBuffer link = b.Slice(lnk, 8 + lnkSize);
  const int64_t count = GetDWordLE(b, lnk + 8);
  std::vector<ByteBuffer> defs;
  for (int32_t d = 0; d < definitions; ++d)
    if (d != channelDef) defs.push_back(b.Slice(lnk + 12 + 8 * int64_t{d}, 8));
  int32_t bit = 0;
  // Every slot is rewritten, so the one freed at the end does not keep a stale copy of the last
  // definition. Positions restart at 0: a 1-bit dimension followed by a 2-bit one gets masks 1 and
  // 3 << 1 = 6. At most 7 bits remain here, so each mask fits its byte.
  for (int32_t d = 0; d < definitions; ++d) {
    const int64_t at = 12 + 8 * int64_t{d};
    ByteBuffer def = d < static_cast<int32_t>(defs.size()) ? defs[static_cast<size_t>(d)] : ByteBuffer(8);
    if (def[0] != 0) {
      const int32_t bits = def[1];
      def[2] = static_cast<uint8_t>(bit);
      def[3] = static_cast<uint8_t>(((1 << bits) - 1) << bit);
      bit += bits;
    }
    for (int64_t i = 0; i < 8; ++i) link[at + i] = def[i];
  }
  // Sub-region k is kept when its sample-channel bits are 0 (the left channel); the kept ones close up.
  auto kept = [&](int32_t k) { return ((k >> channelBit) & ((1 << channelBits) - 1)) == 0; };
  // The table keeps its length and so does the chunk; only the use of its slots changes. With the
  // channel at bit 0 and four sub-regions, pool indexes 10, 11, 12, 13 become 10, 12, and the
  // slots behind them become -1.
  const int64_t entries = (static_cast<int64_t>(link.size()) - poolIndexOffset) / 4;
  std::vector<int32_t> pools;
  // Bounded by the stored count and by the slots really present, so a count larger than the table
  // reads nothing beyond it.
  for (int32_t k = 0; k < count && k < entries; ++k)
    if (kept(k)) pools.push_back(GetLE(b, lnk + poolIndexOffset + 4 * int64_t{k}));
  PutLE(link, 8, static_cast<int64_t>(pools.size()));
  for (int64_t j = 0; j < entries; ++j)
    PutLE(link, poolIndexOffset + 4 * j, j < static_cast<int64_t>(pools.size()) ? pools[static_cast<size_t>(j)] : -1);

  return RebuildList(b, rgn, [&](int64_t c, int64_t, ByteBuffer& out) {
    if (c == lnk) {
      // The slice in link was taken without its pad byte, so an odd chunk needs one again.
      out.append(link);
      if (out.size() & 1) out.push_back(0);
      return true;
    }
    if (!IsList(b, c, "3prg")) return false;
    // Counts the 3ewl lists alone, in file order, so that k matches the slot number in the pool
    // index table. Both use kept, which keeps the sub-regions and their pool indexes in step;
    // other children are copied and not counted.
    int32_t k = 0;
    out.append(RebuildList(b, c, [&](int64_t sub, int64_t, ByteBuffer&) {
      if (!IsList(b, sub, "3ewl")) return false;
      return !kept(k++);  // an odd (right) sub-region is dropped
    }));
    return true;
  });
}

// Centres the pan of every sub-region of a rebuilt region.
void CentrePans(ByteBuffer& b) {
  WalkGigaRegions(b, [&](const GigaRegionView& v) {
    for (int64_t sub : v.subRegions) {
      // A negative position means that the field was not found, and the sub-region is left as it
      // is. Regions copied unchanged are centred too, since the walk covers the whole list.
      const int64_t pan = GigaSubRegionField(b, sub, 173, 1);
      if (pan >= 0) b[pan] = 0;
    }
  });
}

// Looks at the type alone, not at the bit count. A channel dimension with 0 bits passes here, and
// MonoRegion then returns the region unaltered.
bool IsStereoRegion(const ByteBuffer& b, int64_t rgn, int32_t poolIndexOffset) {
  const int64_t lnk = FindGigaChunkIn(b, rgn, "3lnk");
  if (lnk < 0 || !b.Contains(lnk, poolIndexOffset)) return false;
  for (int32_t d = 0; d < (poolIndexOffset - 12) / 8; ++d)
    if (b[lnk + 12 + 8 * int64_t{d}] == kDimSampleChannel) return true;
  return false;
}

// Only the regions inside lrgn change. Each level appends a finished inner list, so the sizes of
// region list and instrument come out right without later patching.
ByteBuffer MonoInstrument(const ByteBuffer& b, int64_t ins, int32_t poolIndexOffset) {
  return RebuildList(b, ins, [&](int64_t c, int64_t, ByteBuffer& out) {
    if (!IsList(b, c, "lrgn")) return false;
    out.append(RebuildList(b, c, [&](int64_t rgn, int64_t, ByteBuffer& regions) {
      if (!IsGigaTagAt(b, rgn, "LIST") || !IsStereoRegion(b, rgn, poolIndexOffset)) return false;
      regions.append(MonoRegion(b, rgn, poolIndexOffset));
      return true;
    }));
    return true;
  });
}

// Dividing by the sum makes only the ratio of the weights matter: 1000 and 500 at 0.5 each give
// 750. Fractions are cut towards zero, so -1.5 becomes -1. Clamping matters for weights of
// opposite sign: 30000 and -30000 at 2 and -1 give 90000, stored as 32767.
int16_t Mix(int16_t l, int16_t r, double wl, double wr) {
  if (wl == 1 && wr == 0) return l;
  if (wl == 0 && wr == 1) return r;
  const double v = std::trunc((l * wl + r * wr) / (wl + wr));
  return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

}  // namespace

// A wave without exactly two channels returns untouched, even before the weights are checked.
// Decoding must precede the mixing loop, which reads plain 16-bit pairs.
void ConvertGigaWaveToMono(Asker& asker, ByteBuffer& wave, double wl, double wr) {
  if (LocateGigaWaveChunks(wave).channels != 2) return;
  if (wl + wr == 0) throw Error(err::kInvalidCall, "The stereo to mono weights sum to 0", kSource);
  const std::string first = StatusText();
  SetStatusText(asker, first + "\r\nConverting to mono...");
  DecodeGigaWave(asker, wave);
  // Located afresh, because decoding may have changed the chunks and their positions.
  const GigaWaveChunks c = LocateGigaWaveChunks(wave);
  if (GetWordLE(wave, c.fmt + 22) != 16)
    throw Error(err::kBadFormat, "A stereo wave that is not 16-bit cannot be made mono", kSource);
  // One frame is two 16-bit samples, 4 bytes; a rest of 1 to 3 bytes is dropped.
  const int64_t frames = c.size / 4;
  ByteBuffer mono(static_cast<size_t>(frames) * 2);
  for (int64_t i = 0; i < frames; ++i) {
    const auto l = static_cast<int16_t>(GetWordLE(wave, c.data + 8 + 4 * i));
    const auto r = static_cast<int16_t>(GetWordLE(wave, c.data + 10 + 4 * i));
    PutLE(mono, 2 * i, Mix(l, r, wl, wr), 2);
  }
  ReplaceGigaWaveData(wave, mono, "ewav");
  // Searched for after the data is replaced, since earlier positions may no longer hold. The
  // fields are then channels, bytes per second and block size: at 44100 Hz, 88200 bytes per second
  // and 2 bytes per frame.
  const int64_t f = FindGigaChunkIn(wave, 0, "fmt ");
  PutLE(wave, f + 10, 1, 2);
  PutLE(wave, f + 16, int64_t{GetDWordLE(wave, f + 12)} * 2);
  PutLE(wave, f + 20, 2, 2);
  SetStatusText(asker, first);
}

void ConvertGigaInstrumentToMono(ByteBuffer& instrument, int32_t poolIndexOffset) {
  if (!IsList(instrument, 0, "ins ")) throw Error(err::kBadFormat, "Not an instrument list", kSource);
  // The one instrument as a list of its own.
  ByteBuffer lins = ByteBuffer::FromString(std::string_view("LIST\0\0\0\0lins", 12));
  lins.append(instrument);
  // The size must be set before the conversion, because RebuildList takes the end of the list from
  // it; left at 0, no instrument would be visited.
  PutLE(lins, 4, static_cast<int64_t>(lins.size()) - 8);
  ConvertGigaInstrumentListToMono(lins, poolIndexOffset);
  instrument = lins.Slice(12, static_cast<int64_t>(lins.size()) - 12);
}

void ConvertGigaInstrumentListToMono(ByteBuffer& lins, int32_t poolIndexOffset) {
  if (!IsList(lins, 0, "lins")) throw Error(err::kBadFormat, "Not an instrument list", kSource);
  // The callbacks read the old lins while the new list grows in its own buffer; the assignment
  // happens only after the last read. Pans are centred afterwards, on the positions of the new
  // list.
  lins = RebuildList(lins, 0, [&](int64_t c, int64_t, ByteBuffer& out) {
    if (!IsList(lins, c, "ins ")) return false;
    out.append(MonoInstrument(lins, c, poolIndexOffset));
    return true;
  });
  CentrePans(lins);
}

GigaEditResult ConvertGigaFileToMono(Asker& asker, const std::string& path, const std::string& out, double wl,
                                     double wr, const GigaWaveHook& afterWave) {
  GigaEditResult result;
  const std::string file = fs::path(path).filename().string();
  const std::string first = StatusText();
  GigaPoolTables t;
  bool stereo = false;
  {
    GigFile f(path);
    t = ReadGigaPoolTables(f);
    // One stereo wave is enough to go on, so the scan stops at the first. Without any, the
    // function returns before writing and leaves changed false.
    for (int32_t j = 0; j < t.count && !stereo; ++j) {
      SetStatusText(asker, "Converting " + file + " to Mono...\r\nChecking Channels on Sample " + std::to_string(j + 1) +
                    "...");
      ShowProgressPercent(asker, j, t.count + 1);
      stereo = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, j)).channels == 2;
    }
  }
  if (!stereo) {
    SetStatusText(asker, first);
    result.message = "There are no stereo samples in " + path + ".";
    return result;
  }
  ByteBuffer lins;
  int64_t linsOffset = 0;
  GetGigaInstBlock(path, lins, linsOffset);
  SetStatusText(asker, "Converting " + file + " to Mono...\r\nChecking Instruments...");
  ConvertGigaInstrumentListToMono(lins, t.layout.poolIndexOffset);
  // Thrown from the wave callback to leave RebuildGigaFile early, and caught below as a
  // cancellation rather than an error.
  struct Stop {};
  try {
    RebuildGigaFile(asker, path, out, lins, linsOffset, t, [&](int32_t i) {
      // Cancelling is not polled before the first wave, only between waves.
      if (i > 0 && CheckCancelPressed(asker)) throw Stop{};
      SetStatusText(asker, "Converting " + file + " to Mono...\r\nChecking Sample " + std::to_string(i + 1) + "...");
      ShowProgressPercent(asker, i, t.count);
      ByteBuffer wave = GetGigaPoolWave(path, t, i);
      if (LocateGigaWaveChunks(wave).channels == 2) {
        ConvertGigaWaveToMono(asker, wave, wl, wr);
        ++result.waves;
      }
      // Called for mono waves as well, with a number that starts at 1.
      if (afterWave) afterWave(i + 1);
      return wave;
    });
    result.changed = true;
  } catch (const Stop&) {
    result.cancelled = true;
    result.waves = 0;
    WriteLog("Cancelled; " + out + " was not written");
  }
  SetStatusText(asker, first);
  return result;
}

std::string GigaMonoTarget(const std::string& path, const std::string& targetFlag, const std::string& targetFolder,
                           const std::string& sourceRoot) {
  const fs::path p(path);
  const std::string name = p.stem().string() + " MONO.gig";
  if (targetFlag.empty()) return (p.parent_path() / name).string();
  fs::path folder(targetFolder);
  // Worked out from the path text alone. For root /lib and file /lib/keys/a.gig, rel is "keys" and
  // the target is keys/a MONO.gig below the target folder; a file directly in the root gives ".",
  // which adds nothing.
  const fs::path rel = p.parent_path().lexically_normal().lexically_relative(fs::path(sourceRoot).lexically_normal());
  // Only a folder that really lies under the root is repeated below the target folder.
  if (!sourceRoot.empty() && path.size() > sourceRoot.size() && !rel.empty() && rel != "." &&
      *rel.begin() != "..")
    folder /= rel;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw Error(err::kPathNotFound, "Cannot make the folder " + folder.string(), kSource);
  return (folder / name).string();
}

int32_t ConvertGigaFilesMonoStereo(Asker& asker, std::vector<std::string>& files, int32_t code,
                                   const std::string& targetFlag, const std::string& targetFolder,
                                   const std::string& sourceRoot) {
  const RunGigaOptions runOptions;
  if (code == kGigaToStereo) {
    asker.Message("Converting Giga files to stereo is not supported; nothing was written.", kOKOnly | kInformation);
    files.clear();
    return 2;
  }
  const GigaOptions options = CurrentOptions<GigaOptions>();
  double wl = options.stereoToMonoLeft / 100.0, wr = options.stereoToMonoRight / 100.0;
  // Weights summing to 0 would make every stereo wave throw, so they are replaced once here for
  // the whole run.
  if (wl + wr == 0) {
    WriteLog("StereoToMonoLeft and StereoToMonoRight sum to 0; the left channel is taken");
    wl = 1, wr = 0;
  }
  ShowStatus(asker, 1, "Converting Giga files...", true);
  int32_t converted = 0;
  bool cancelled = false;
  std::string failures;
  for (const std::string& path : files) {
    // Caught per file, so that one failure is noted and the remaining files still get their turn.
    try {
      const GigaEditResult r =
          ConvertGigaFileToMono(asker, path, GigaMonoTarget(path, targetFlag, targetFolder, sourceRoot), wl, wr);
      if (r.changed) ++converted;
      // Ends the run, but files converted before this one stay written and the list is still
      // cleared below.
      if (r.cancelled) {
        cancelled = true;
        break;
      }
    } catch (const Error& e) {
      WriteLog("To Mono: " + path + ": " + e.description());
      failures += "\r\n" + path + ": " + e.description();
    }
  }
  ShowStatus(asker, -1);
  // Failures are reported before the closing message. If some files failed and none was converted,
  // no closing message follows, because the claim of no stereo samples might be untrue.
  if (!failures.empty()) asker.Message("These files could not be converted:" + failures, kOKOnly | kExclamation);
  if (cancelled)
    asker.Message("Converting Giga files to mono was cancelled.", kOKOnly | kInformation);
  else if (converted > 0)
    asker.Message("Finished converting Giga file(s) to mono.", kOKOnly | kInformation);
  else if (failures.empty())
    asker.Message("There were no stereo samples in the .gig files you chose to convert.", kOKOnly | kInformation);
  files.clear();
  return 2;
}

}  // namespace velunor::giga
