// Where the sample of an explorer list item really lies, for the preview: the file or device that holds
// it, the location (a block for devices, a byte position or record number for files) and the byte offset
// inside that block, and the other channel of a stereo pair that the list shows as a second item.
//
// The answer depends on the item's list icon and on the file type of the tree node that lists it. Items of
// instruments that name their samples by path are checked on disk: a sample that is not where the
// instrument says is searched for (FindSample), or the user is offered to fix the instrument's
// references. The rules are plain functions of the item, the listed items and the node, so the window and
// its tests share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "directory/cdirectory.h"
#include "directory/explorericons.h"

namespace velunor {

class Asker;

// One list item as the explorer shows it.
struct SampleListItem {
  int32_t icon = 0;
  std::string text;
  std::string tag;  // the item's tag text; its numeric value is the item's position in its container
};

// What a resolution looks at.
struct SampleQuery {
  SampleListItem item;                     // the selected list item
  std::vector<SampleListItem> listed;      // every item of the list, in list order (the partner search)
  const CDirectory* node = nullptr;        // the data of the tree's selected node
  int32_t nodeImage = 0;                   // that node's image number
  std::string nodeText;                    // that node's text
};

// Where a sample lies. location and offset keep their values where a rule sets none; the partner stays
// -1 / -1 when there is none.
struct SampleLocation {
  std::string source;          // a file path, or a device part (device code, or "{image}")
  double location = 0;
  int32_t offset = 0;
  double partnerLocation = -1;
  int32_t partnerOffset = -1;
  std::string infoText;        // lines for the sample-information window, when the settings ask for it
  std::string message;         // a message the caller shows instead of a preview
};

// The numeric value of a tag text: its leading number, 0 when it has none.
double TagValue(const std::string& tag);

// The list icons that the rules tell apart.
namespace sampleicon {
inline constexpr int32_t kAkaiProgram = 30;
inline constexpr int32_t kAkaiSample = 31;
inline constexpr int32_t kEnsoniqWavesample = 37;
inline constexpr int32_t kEmuSample = 38;
inline constexpr int32_t kRolandSample = 44;
inline constexpr int32_t kReCycleItem = 63;
inline constexpr int32_t kKurzweilSample = 75;
inline constexpr int32_t kSoundFontSample = 77;
inline constexpr int32_t kSampleTankSample = 84;
inline constexpr int32_t kTritonSample = 87;
inline constexpr int32_t kWaveFrameInstrument = 150;
inline constexpr int32_t kWaveFrameSignal = 151;
inline constexpr int32_t kFileItem = kDefaultItemIcon;  // a plain file (explorericons.h)
}  // namespace sampleicon

// At most this many "copy of" links of an Ensoniq wavesample are followed (a chain that repeats itself
// stops at the repeat).
inline constexpr int kMaxEnsoniqCopyLinks = 127;

// True when the caller may preview the sample at out. Reads what the rules need from the disk or the
// device; may ask the user (a missing sample, a reference to rewrite) through the asker.
bool ResolveSamplePath(Asker& asker, const SampleQuery& query, SampleLocation& out);

// The partner of a stereo pair: the item whose name ends in the other channel's letter ("L"/"R", or
// "(L)"/"(R)") with the same icon. True when one was found (out's partner set, by the item's kind).
bool FindStereoPartner(const SampleQuery& query, SampleLocation& out);

// The name of an E-mu sample that its bank's listing showed only by a placeholder ("{Sample ...}"): the
// 16 characters at the item's tag inside the bank's cluster chain. "" when the disk cannot be read. The
// disk reads' questions go to the asker.
std::string ReadEmuSampleName(Asker& asker, const CDirectory& node, double tag);

// The preview request: source, node file type, location and offset, and the partner's location and offset
// when there is a partner, joined by "|".
std::string PreviewRequest(const SampleLocation& where, int32_t nodeFileType);

}  // namespace velunor
