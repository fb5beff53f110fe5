// Moving the fine tune of instruments and sub-regions into the samples of a .gig.
#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "formats/giga/gigedit.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/status.h"
#include "platform/durnix_bind.h"

namespace velunor::giga {

namespace {

const char* const kSource = "GigaTuning";

int64_t ChunkIn(const ByteBuffer& b, int64_t list, std::string_view tag) { return FindGigaChunkIn(b, list, tag); }

// The instrument's 3ewg chunk: directly in the instrument list or in its articulation list (lart).
int64_t FindInstrumentTune(const ByteBuffer& b, int64_t ins) {
  const int64_t direct = ChunkIn(b, ins, "3ewg");
  if (direct >= 0) return direct;
  int64_t found = -1;
  // A list size that runs past the buffer is cut at the buffer's end.
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(b.size()), ins + 8 + int64_t{GetDWordLE(b, ins + 4)});
  ForGigaChunks(b, ins + 12, end, [&](int64_t c, int64_t) {
    if (IsGigaTagAt(b, c, "LIST") && IsGigaTagAt(b, c + 8, "lart")) found = ChunkIn(b, c, "3ewg");
    return found < 0;
  });
  return found;
}

// The cast brings back the sign of a stored word: 0xFFF6 is -10 cents, not 65526.
int32_t Signed16(const ByteBuffer& b, int64_t pos) { return static_cast<int16_t>(GetWordLE(b, pos)); }

void Scale(ByteBuffer& b, int64_t pos, double ratio) {
  PutLE(b, pos, std::llround(GetDWordLE(b, pos) * ratio));
}

// Cents of 0 mean that the wave is left alone.
struct Retune {
  int32_t cents = 0;
  int32_t rateIn = 0, rateOut = 0;
};

// Resamples each channel of the 16-bit data from rateIn to rateOut; the loop of the smpl chunk follows.
void ResampleWaveImage(Asker& asker, ByteBuffer& wave, const Retune& r) {
  // Decoding comes before the chunks are located, because it can change the data's length and with
  // it the offsets.
  DecodeGigaWave(asker, wave);
  const GigaWaveChunks c = LocateGigaWaveChunks(wave);
  const int32_t channels = c.channels;
  if (channels != 1 && channels != 2) throw Error(err::kBadFormat, "A wave that is neither mono nor stereo", kSource);
  // Drops an incomplete last frame: 1003 bytes of stereo become 1000.
  ByteBuffer pcm = wave.Slice(c.data + 8, c.size - c.size % (2 * channels));
  std::vector<ByteBuffer> parts;
  if (channels == 2) {
    ByteBuffer right;
    UninterleaveStereo(pcm, right);
    parts = {pcm, right};
  } else {
    parts = {pcm};
  }
  std::vector<ByteBuffer> out;
  for (const ByteBuffer& part : parts) {
    const int32_t n = durnix::ResampleWaveCount(part.size(), r.rateIn, r.rateOut, 0.8f);
    ByteBuffer o(static_cast<size_t>(std::max(0, n)) * 2);
    const int32_t got = durnix::ResampleWave(part.span(), o.span(), r.rateIn, r.rateOut, 0.8f);
    if (got <= 0) throw Error(err::kBadFormat, "The resampler refused a wave", kSource);
    o.resize(static_cast<size_t>(got) * 2);
    out.push_back(std::move(o));
  }
  if (channels == 2) {
    // Both channels are cut to the shorter one, so that every left value has its right partner.
    const size_t n = std::min(out[0].size(), out[1].size());
    out[0].resize(n);
    out[1].resize(n);
    InterleaveStereo(out[0], out[1]);
  }
  const double ratio = static_cast<double>(out[0].size()) / std::max<double>(1, static_cast<double>(pcm.size()));
  ByteBuffer image = wave;
  ReplaceGigaWaveData(image, out[0]);
  // Looked up only after the data were replaced, since a new data length moves the chunks behind
  // them.
  const int64_t smpl = ChunkIn(image, 0, "smpl");
  if (smpl >= 0 && image.Contains(smpl + 8, 52)) {
    PutLE(image, smpl + 24, 0);  // the pitch fraction: the tune is in the data now
    if (GetDWordLE(image, smpl + 36) >= 1) {
      Scale(image, smpl + 52, ratio);
      Scale(image, smpl + 56, ratio);
    }
  }
  wave = std::move(image);
}

}  // namespace

// Works in two passes. The walk over the regions collects each sub-region's total tune and picks
// one retune per pool wave; then the instrument list is edited in memory, and RewriteGigaWaves
// gets it together with a callback that resamples the chosen waves. When no wave needs a change,
// it returns before anything is edited.
GigaEditResult AdjustGigaTuning(Asker& asker, const std::string& path, const GigaWaveHook& afterWave) {
  GigaEditResult result;
  ByteBuffer lins;
  int64_t linsOffset = 0;
  GetGigaInstBlock(path, lins, linsOffset);
  const GigaPoolTables t = ReadGigaPoolTables(path);
  std::vector<GigaWave> waves;
  {
    GigFile f(path);
    for (int32_t i = 0; i < t.count; ++i) waves.push_back(ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, i)));
  }
  struct Sub {
    int64_t fine;
    int32_t total, pool;
    int64_t loops;
  };
  std::vector<Sub> subs;
  std::vector<int64_t> instrumentTunes;
  std::map<int32_t, Retune> retune;
  std::map<int64_t, int32_t> tuneOf;  // instrument offset -> its fine tune
  WalkGigaRegions(lins, [&](const GigaRegionView& v) {
    // Read once per instrument, so that its tune field is queued for clearing only once.
    if (!tuneOf.count(v.instrumentOffset)) {
      const int64_t ewg = FindInstrumentTune(lins, v.instrumentOffset);
      const bool has = ewg >= 0 && lins.Contains(ewg + 14, 2);
      tuneOf[v.instrumentOffset] = has ? Signed16(lins, ewg + 14) : 0;
      if (has) instrumentTunes.push_back(ewg + 14);
    }
    const int32_t f = tuneOf[v.instrumentOffset];
    for (size_t d = 0; d < v.subRegions.size(); ++d) {
      const int64_t index = v.lnk + t.layout.poolIndexOffset + 4 * static_cast<int64_t>(d);
      if (v.lnk < 0 || !lins.Contains(index, 4)) break;
      const int32_t pool = GetLE(lins, index);
      const int64_t fine = GigaSubRegionField(lins, v.subRegions[d], 26, 2);
      if (fine < 0) continue;
      const int32_t total = f + Signed16(lins, fine);
      subs.push_back({fine, total, pool, GigaSubRegionField(lins, v.subRegions[d], 36, 4)});
      // The first sub-region with a tune other than 0 decides for a wave that several share; the
      // others make up the difference in their own fine tune.
      if (total == 0 || pool < 0 || pool >= t.count || retune.count(pool)) continue;
      const GigaWave& w = waves[static_cast<size_t>(pool)];
      if (w.bits != 16 || (w.channels != 1 && w.channels != 2)) {
        WriteLog("Tuning: sample \"" + w.name + "\" of " + path + " is not 16-bit mono or stereo; left as it is");
        // The empty entry marks the wave as seen, so that further sub-regions do not log it again;
        // it is erased after the walk.
        retune[pool] = Retune{};
        continue;
      }
      WriteLog("Tuning: sample \"" + w.name + "\" by " + std::to_string(total) + " cents (instrument " +
               std::to_string(f) + ")");
      // The cents are negated because fewer frames played at the old rate sound higher: +100 cents
      // at 44100 asks for about 41625.
      retune[pool] = Retune{total, w.sampleRate, RoundRateByCents(w.sampleRate, -total)};
    }
  });
  // A tune too small to change the rounded rate goes too; its cents then stay in the sub-regions.
  std::erase_if(retune, [](const auto& r) { return r.second.cents == 0 || r.second.rateIn == r.second.rateOut; });
  if (retune.empty()) return result;
  if (!CheckGigaWritable(path, result)) return result;
  for (int64_t at : instrumentTunes) PutLE(lins, at, 0, 2);
  for (const Sub& s : subs) {
    const auto r = retune.find(s.pool);
    const int32_t applied = r == retune.end() ? 0 : r->second.cents;
    // The instrument's tune is cleared above, so the sub-region takes over what the wave did not
    // absorb. With an instrument at +10 and sub-regions at +5 and -3 on one wave, the totals are
    // 15 and 7; the wave takes 15, leaving 0 and -8.
    PutLE(lins, s.fine, std::clamp(s.total - applied, -32768, 32767), 2);
    // The sub-region has its own copy of the loop, which must follow the resampled data. The 8
    // bytes checked are its start and length.
    if (r == retune.end() || s.loops < 0 || GetDWordLE(lins, s.loops) == 0 || !lins.Contains(s.loops + 12, 8)) continue;
    const double ratio = static_cast<double>(r->second.rateOut) / r->second.rateIn;
    Scale(lins, s.loops + 12, ratio);  // loop start (3ewl 48)
    Scale(lins, s.loops + 16, ratio);  // loop length (3ewl 52)
  }
  const GigaStatusScope statusWindow(asker, "Adjust tuning in .gig files...");
  RewriteGigaWaves(asker, path, lins, linsOffset, t, [&](int32_t i, ByteBuffer& wave) {
    const auto r = retune.find(i);
    // False reports a wave that this callback did not change.
    if (r == retune.end()) return false;
    ResampleWaveImage(asker, wave, r->second);
    return true;
  }, afterWave, result);
  return result;
}

}  // namespace velunor::giga
