// Writing .gig files: the 3424-byte head, instruments (GINS head, region list, GMID articulation), the
// finishing step that appends the sample group list, the pool table, the wave pool and a per-wave CRC table
// ("3crc"), the removal of unused pool waves, and the name fixer of the name-adjusting tool.
//
// Order of calls for one file: InitGigaInfo, WriteGigaHeader, then per instrument AppendGigaInstrument,
// AppendGigaRegionList, the region records, FinishGigaInstrument; after the last instrument FinishGigaFile
// (or FinishGigaFileInMemory for a pool held in memory). Every converter builds its waves in a pool file
// that FinishGigaFile appends, so no caller patches the head's sizes on its own.
//
//   head  RIFF size at 4 (0x00050DD8 while in construction), INFO list 24..3359, vers, colh count at
//         3384, dlid, "LIST" lins size at 3416, "lins" at 3420
//   instrument  GINS (160) | LIST lrgn (12) | regions | GMID (32): list size at +4, lrgn size at +164,
//               region count byte at +148, bank at +152, program at +156
//   tail  3gri list | ptbl | LIST wvpl | 3crc
// Files are refused before writing when their RIFF size would not fit 32 bits.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/giga/gigpool.h"
#include "formats/giga/gigread.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::giga {

inline constexpr int64_t kGigaHeadSize = 3424;
inline constexpr int64_t kGigaColhCount = 3384;
inline constexpr int64_t kGigaLinsSize = 3416;
inline constexpr uint32_t kGigaOpenRiffSize = 0x00050DD8;

struct GigaInfo {
  std::string IART, ICMS, ICOP, ICRD, IENG, INAM, ISFT, ITCH;
};

// Date (YYYY-MM-DD), user name (unless the setting IncludeUserName is 0), program texts and the name.
void InitGigaInfo(GigaInfo& info, const std::string& name);
// Creates (replaces) path with the 3424-byte head.
void WriteGigaHeader(const std::string& path, const GigaInfo& info);
// The 3424 bytes themselves.
ByteBuffer BuildGigaHeader(const GigaInfo& info);
// Appends an instrument head; returns its offset (the file length before).
int64_t AppendGigaInstrument(const std::string& path, const std::string& name);
// The instrument head AppendGigaInstrument appends (with a new GUID) and the GMID record FinishGigaInstrument
// appends, for a writer that assembles an instrument in memory.
ByteBuffer MakeGigaInstrumentHead(const std::string& name);
ByteBuffer MakeGigaInstrumentEnd(int32_t bendRange, int32_t fineTune);
// The region list head AppendGigaRegionList appends (its size is set when the instrument closes).
ByteBuffer MakeGigaRegionListHead();
void AppendGigaRegionList(const std::string& path);
// Closes the instrument at offset: GMID with fine tune and bend range, the sizes, the region count and,
// when numbered, bank and program (from number, else from the colh count) and colh + 1.
void FinishGigaInstrument(const std::string& path, int64_t offset, int32_t regionCount, int32_t bendRange,
                          int32_t fineTune, bool numbered, std::optional<int32_t> number = {});
// Writes at offset an instrument assembled in memory (image: its head, region list head and regions) with
// the GMID record and the fields FinishGigaInstrument sets, numbered.
void WriteGigaInstrument(const std::string& path, int64_t offset, ByteBuffer image, int32_t regionCount,
                         int32_t bendRange, int32_t fineTune, std::optional<int32_t> number);

// The alert prompt: true when the user rejected the file (which is then deleted). Empty alerts: false.
bool ConfirmGigaAlerts(Asker& asker, const std::string& alerts, const std::string& path);
// Completes the file from the pool file; false when the user rejected it at the alert prompt (neither the
// .gig nor the pool file is left then). groups: a whole 3gri list, or empty for the default group.
// deferred: the pool's waves whose data is still in their source files (CopyGigaPool).
bool FinishGigaFile(Asker& asker, const std::string& path, const ByteBuffer& groups, ByteBuffer& poolTable,
                    const std::string& poolPath, const std::string& alerts, bool last,
                    std::span<const GigaDeferredData> deferred = {});
// The same finishing for a pool held in memory; no prompt, no fade-out, no removal.
void FinishGigaFileInMemory(const std::string& path, ByteBuffer& poolTable, const ByteBuffer& pool);
// Removes the pool waves no sub-region uses (used: one flag per wave, or empty to find them here) and
// renumbers the regions' links; the rewritten file (a temporary file renamed over it) ends with a fresh
// checksum table. A file whose waves are all used is left untouched. Returns the number of waves removed.
int32_t RemoveUnusedGigaSamples(Asker& asker, const std::string& path, std::vector<uint8_t> used = {});
// Appends the "3crc" table (per pool wave: 1, CRC-32 of its data) and sets the RIFF size.
void AppendGigaChecksums(const std::string& path);
// The same with the checksums given (per pool wave, in table order).
void AppendGigaChecksumTable(const std::string& path, const std::vector<uint32_t>& checksums);

// Pool waves of a finished .gig (t from ReadGigaPoolTables, either version layout).
// The whole wave list of wave index (its "LIST" size + 8 bytes); a place that holds no wave list is an error.
ByteBuffer GetGigaPoolWave(const std::string& path, const GigaPoolTables& t, int32_t index);
// Writes a wave list over wave index in place: at most as long as the old one, the rest of the old place
// becoming a "JUNK" chunk (a rest of 2..6 bytes cannot hold one and is refused). The wave's entry in the
// checksum table follows its new data.
void PutGigaPoolWave(const std::string& path, const GigaPoolTables& t, int32_t index, const ByteBuffer& wave);
// Rewrites the .gig (a temporary file renamed over it): lins (the whole instrument list, as long as the old
// one) over its place at linsOffset, then every pool wave in order, taken from the sample file that
// replacements names for its index (the file is deleted once the .gig is in place) or else from the old
// file; the pool table, the pool list's size, the checksum table and the RIFF size follow the new waves.
void RebuildGigaPool(Asker& asker, const std::string& path, const ByteBuffer& lins, int64_t linsOffset,
                     const GigaPoolTables& t, const std::map<int32_t, std::string>& replacements);
// The same rewrite with each wave list given by waveFor(index) (a whole wave list); an exception from it
// leaves the .gig as it was.
void RebuildGigaPool(Asker& asker, const std::string& path, const ByteBuffer& lins, int64_t linsOffset,
                     const GigaPoolTables& t, const std::function<ByteBuffer(int32_t index)>& waveFor);
// A wave list for the rewrite, or nothing to stop it (the Cancel button).
using GigaWaveSource = std::function<std::optional<ByteBuffer>(int32_t index)>;
// The same rewrite with a wave source that can stop it: false then, and the .gig is as it was.
bool RebuildGigaPoolUnlessStopped(Asker& asker, const std::string& path, const ByteBuffer& lins, int64_t linsOffset,
                                  const GigaPoolTables& t, const GigaWaveSource& waveFor);
// The same rewrite into dest (path itself, or a new file) with an instrument list of any length and the pool
// table t.ptbl (t.count waves, its size field set here) in place of the old one: what follows them moves
// along. editHead may change the bytes before the instrument list (keeping their length).
void RebuildGigaFile(Asker& asker, const std::string& path, const std::string& dest, const ByteBuffer& lins,
                     int64_t linsOffset, const GigaPoolTables& t, const std::function<ByteBuffer(int32_t index)>& waveFor,
                     const std::function<void(ByteBuffer& head)>& editHead = {});

// Name fixer: mode 0 asks for a name of at most 27 characters, mode 1 applies the (search, replacement)
// pairs; the name at position (chunk size in the four bytes before it) is rewritten when it changed and
// fits. True when the buffer changed.
bool AdjustGigaName(Asker& asker, ByteBuffer& buffer, int64_t position, const std::string& name,
                    const std::vector<std::string>& pairs, int32_t mode);

// Walks an instrument list (the whole lins list from its "LIST" tag): for every sub-region k of every
// region, visit(wlnkIndexPos or -1 after the first sub-region, tableEntryPos, subRegionPos). Positions are
// offsets into lins. poolIndexOffset: the sample index table's offset from the "3lnk" tag (52 or 76).
void WalkGigaSubRegions(const ByteBuffer& lins, int32_t poolIndexOffset,
                        const std::function<void(int64_t wlnkIndex, int64_t tableEntry, int64_t subRegion)>& visit);

}  // namespace velunor::giga
