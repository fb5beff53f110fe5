// Walking the instruments of a .gig: the samples an instrument needs for a target, the dimension map of a
// region, how far release samples may be trimmed, the name lists, the range of a sub-region field, and the
// catalogue of a library's files.
//
// Instrument lists are the whole "lins" list from its "LIST" tag (GetGigaInstBlock), so the first
// instrument stands at 12; offsets below are into that image. Dimension types: 128 sample channel,
// 129 layer, 130 velocity, 132 release trigger, 133 key switch, below 128 controllers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::giga {

inline constexpr uint8_t kDimReleaseTrigger = 132, kDimKeySwitch = 133;

// The chunks of a list or chunk sequence between start and end of the bytes (RIFF stepping, pad bytes
// skipped; a chunk running past end stops the walk): visit(tag offset, size) until it returns false.
void ForGigaChunks(const ByteBuffer& bytes, int64_t start, int64_t end,
                   const std::function<bool(int64_t tag, int64_t size)>& visit);

// One region of an instrument list: its instrument, the region list, its 3lnk chunk (-1 without), its
// wlnk pool-index field (-1 without) and its sub-region lists (3ewl) in file order, at most the 3lnk count.
struct GigaRegionView {
  int32_t instrument = 0;
  int64_t instrumentOffset = 0;
  int64_t region = 0;
  int64_t lnk = -1;
  int64_t wlnkIndex = -1;
  std::vector<int64_t> subRegions;
};
// onlyInstrument: the offset of the one instrument to walk (-1: all).
void WalkGigaRegions(const ByteBuffer& lins, const std::function<void(const GigaRegionView&)>& visit,
                     int64_t onlyInstrument = -1);

// The offset of a sub-region field given at its place in the sub-region this program writes (a 3ewl list of
// 204 bytes: wsmp data from 20, articulation data from 64), found through the list's own wsmp and 3ewa chunks
// so that lists of other writers (a wsmp without loop room, a longer 3ewa) read alike; -1 when the list has
// no such chunk or the field lies outside it.
int64_t GigaSubRegionField(const ByteBuffer& bytes, int64_t subRegion, int64_t fieldOffset, int64_t width = 2);
// The instrument's name: its first INAM, cut at NUL and trimmed.
std::string GetGigaInstrumentName(const ByteBuffer& lins, int64_t insOffset);

// The dimension map of one region: the types and zone counts of its first five definitions.
class CDimMap {
 public:
  bool IsOK(int32_t, const std::vector<int32_t>&, const std::vector<int32_t>&, const std::vector<int32_t>&) const {
    return false;
  }
  bool IsOK2(int32_t, const std::vector<int32_t>&, const std::vector<int32_t>&, const std::vector<int32_t>&) const {
    return false;
  }
  // The zone of the dimension of that type in the sub-region index: (index / the zone counts of the used
  // definitions before it) mod its own zone count; 0 when no used definition has the type.
  int32_t GetDimLevel(int32_t subRegionNum, int32_t dimType) const;
  // Reads the definitions of the region at regionPtr (its 3lnk from there); the used ones (type above 0) go
  // into dimTypes and dimAmts (zone counts) in order; with none the two are left as they were.
  void SetDimensions(const ByteBuffer& bytes, int64_t regionPtr, std::vector<int32_t>& dimTypes,
                     std::vector<int32_t>& dimAmts);
  bool stereo() const { return stereo_; }

 private:
  int32_t types_[5] = {0, 0, 0, 0, 0};
  int32_t zones_[5] = {0, 0, 0, 0, 0};
  bool stereo_ = false;
};

// The pool indices the instrument at insOffset needs, in first-use order, appended to list; flags[P] = 1
// for a pool sample only excluded sub-regions use. Excluded: the right half of a stereo pair, any key-switch
// or controller zone but the first, the release zone of a release trigger, unless the target is 225, 251
// or 271, which keep every zone.
void GetGigaInstrumentSampleList(const std::string& path, const ByteBuffer& lins, int64_t insOffset,
                                 std::vector<int32_t>& list, std::vector<uint8_t>& flags, int32_t target);

// Per pool sample the frames its start may be trimmed: the smallest sample start offset (sub-region 168)
// of the release-trigger zones that play it, 0 for a sample no release zone plays.
void ScanGigaDimensionSamples(const std::string& path, std::vector<int32_t>& table);

// The program-wide text of the naming dialog: each name followed by a NUL, each list by one more NUL.
std::string& GigaNameListText();
// Fills the text and the instrument, group and sample names; true when any name has 28 characters or more.
// While a status window is open, the names go by on it (the asker's).
bool GetGigaNameLists(Asker& asker, const std::string& path, std::string& text, std::vector<std::string>& instruments,
                      std::vector<std::string>& groups, std::vector<std::string>& samples);
void SplitDialogResultLists(std::vector<std::string>& instruments, std::vector<std::string>& groups,
                            std::vector<std::string>& samples);

// The smallest and largest signed 16-bit value at fieldOffset of the sub-regions (3ewl lists) whose pool
// index is poolIndex (-1: all), over every instrument or only the one with the index given. Pool indices
// stand at poolIndexOffset from the 3lnk tag (the file's layout: 52, or 76 in version 3).
void GetGigaFieldRange(const ByteBuffer& lins, int32_t poolIndexOffset, int64_t fieldOffset, int32_t poolIndex,
                       int32_t& smallest, int32_t& largest, std::optional<int32_t> instrument = {});

// The catalogue of .gig files (brisfile.dat in the data folder): per file a "PATH" record (its full path),
// an "INST" record (its first instrument's name) and a "SIZE" record (4 bytes: the lins list size); each
// record a tag, a 32-bit length and the data. Returns the number of files; unreadable files are logged and
// left out.
int32_t WriteGigaCatalog(const std::vector<std::filesystem::path>& files);
// Asks for folders until the dialog is cancelled and catalogues their .gig files.
void BuildBrisoltCatalog(Asker& asker);

}  // namespace velunor::giga
