// Editing tools that change the waves of a finished .gig: cutting the first frames off every wave (with
// names made legal), decompressing, moving fine tune into the samples, and rewriting names in place.
//
// Every tool finds the chunks of waves and instruments by their tags, so that files of other writers work.
// A changed file is written to a unique temporary file in its folder and renamed over it; Cancel or an
// error leaves the file as it was. A file the tool cannot handle stops with a message and stays unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <string_view>

#include "formats/giga/gigread.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::giga {

struct GigaEditResult {
  bool changed = false;    // the file was rewritten
  bool cancelled = false;  // Cancel stopped the tool; the file is unchanged
  int32_t waves = 0;       // waves changed
  std::string message;     // why a file was left alone ("" when it was changed or had nothing to change)
};

// Called after each wave a tool has handled, with the number done (tests and the probe press Cancel here).
using GigaWaveHook = std::function<void(int32_t done)>;

// Removes the first 9 frames of every uncompressed wave longer than 9 frames, moves every loop start (and
// the wave's loop end) back by 9 frames, not below 0, and makes every sample name a legal file name of the
// same length. A file holding a compressed wave is left alone.
GigaEditResult CutNineAndRenameGiga(Asker& asker, const std::string& path, const GigaWaveHook& afterWave = {});

// Shifts one wave list: drops the first frames (whole frames) of its data and moves its smpl loop back.
// Returns false (and leaves the wave) when the wave has no more frames than that.
bool CutGigaWaveFrames(ByteBuffer& wave, int32_t frames);

// Decodes every compressed wave of the file into plain 16-bit data (loops and other chunks kept, the ewav
// chunk dropped); the waves before the first compressed one stay byte for byte where they were. A file
// without compressed waves is not touched.
GigaEditResult DecompressGigaFile(Asker& asker, const std::string& path, const GigaWaveHook& afterWave = {});
// Decodes one compressed wave list in place; false (unchanged) for a plain wave.
bool DecodeGigaWave(Asker& asker, ByteBuffer& wave);

// Moves the fine tune of instruments and sub-regions into the waves: each wave a sub-region plays with a
// non-zero total (instrument + sub-region, in cents; the first such total met) is resampled per channel to
// sound that much higher at its rate (compressed waves decoded first, waves other than 16-bit left with a log
// line), its loops and the sub-regions' loops scaled alike; the fine tunes become 0, a sub-region whose total
// differs from its wave's keeping the difference. A file with nothing to resample is not touched.
GigaEditResult AdjustGigaTuning(Asker& asker, const std::string& path, const GigaWaveHook& afterWave = {});

// Rewrites the instrument, group and sample names in place, each only into the room its chunk has: mode 0
// asks for a shorter name for each one longer than 27 characters, mode 1 applies the (find, replacement)
// pairs to the names the setting RenameBitmap picks (1 instruments, 2 groups, 4 samples; default 7).
// waves counts the names changed.
GigaEditResult AdjustGigaNames(Asker& asker, const std::string& path, const std::vector<std::string>& pairs,
                               int32_t mode);
// Writes edited name lists (as GetGigaNameLists reads them) back in place: the k-th instrument, group (3gnm
// chunk, the trailing unnamed ones not counted) and pool sample gets the k-th name of its list where its chunk has room for it (a name as long as
// the room is written without NUL); lists whose lengths differ from the file's counts write nothing and say
// so. waves counts the names written.
GigaEditResult WriteGigaNameLists(Asker& asker, const std::string& path, const std::vector<std::string>& instruments,
                                  const std::vector<std::string>& groups, const std::vector<std::string>& samples);

// Building blocks of the tools.
// The status window of a tool (with Cancel), closed when the scope ends.
class GigaStatusScope {
 public:
  GigaStatusScope(Asker& asker, const std::string& text);
  ~GigaStatusScope();
  GigaStatusScope(const GigaStatusScope&) = delete;
  GigaStatusScope& operator=(const GigaStatusScope&) = delete;

 private:
  Asker& asker_;
};
// The first chunk with the tag (or LIST of that type) directly inside the list whose "LIST" tag is at list.
int64_t FindGigaChunkIn(const ByteBuffer& b, int64_t list, std::string_view tag);
// Rebuilds a wave list with new data in its data chunk (pad byte as needed), without the chunk tagged drop;
// every other chunk stays, in order.
void ReplaceGigaWaveData(ByteBuffer& wave, const ByteBuffer& data, std::string_view drop = {});
// The fmt and data chunks of a wave list (tag offsets), its channel count and data size; a wave without
// them, or whose data runs past the list, is a format error.
struct GigaWaveChunks {
  int64_t fmt = -1, data = -1, size = 0;
  int32_t channels = 0;
};
GigaWaveChunks LocateGigaWaveChunks(const ByteBuffer& wave);
// False (with the message set and logged) for a file the user may not write.
bool CheckGigaWritable(const std::string& path, GigaEditResult& result);
// Rewrites the file through RebuildGigaPoolUnlessStopped with lins and each wave passed through edit (true
// when it changed the wave); Cancel between waves (its question put to asker) stops it with the file
// unchanged. Fills result.
void RewriteGigaWaves(Asker& asker, const std::string& path, const ByteBuffer& lins, int64_t linsOffset,
                      const GigaPoolTables& t, const std::function<bool(int32_t index, ByteBuffer& wave)>& edit,
                      const GigaWaveHook& afterWave, GigaEditResult& result);

}  // namespace velunor::giga
