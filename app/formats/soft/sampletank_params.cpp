// SampleTank zone parameters and the TankName prompt.
#include "formats/soft/sampletank_params.h"

#include <string>

#include "formats/soft/sampletank.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"

namespace velunor {

namespace {
constexpr int32_t kSampleTankTarget = ft::kSampleTankInstrument;
constexpr size_t kModEntry = 24;
}  // namespace

// DefaultVelAmp is only ever cleared here: a later chunk without such an entry, or an empty one,
// does not set it back to -1.
void CTankParams::SetModChunk(const std::vector<uint8_t>& chunk) {
  modChunk_ = chunk;
  if (chunk.empty()) {
    IsMods = 0;
    numMods = 0;
    return;
  }
  IsMods = -1;
  // Rounds to the nearest whole entry: 48 bytes give 2, 59 still 2, and 60 give 3.
  numMods = static_cast<int32_t>((chunk.size() + kModEntry / 2) / kModEntry);
  // The bound makes sure that an entry's fifth byte exists, so a short tail is not read past its
  // end.
  for (size_t at = 0; at + 4 < chunk.size(); at += kModEntry)
    if (chunk[at] == 4 && chunk[at + 4] == 4) DefaultVelAmp = 0;
}

int64_t GetSampleTankEntrySize(const ByteBuffer& image, int64_t index) {
  const int64_t head = GetSampleTankVersion(image) == 2 ? 176 : 128;
  const int64_t at = GetSampleTankTableOffset(image, index, 1);
  // The table walk accepts a position right at the end of the image, so the head has to be checked
  // before its item count is read.
  if (!image.Contains(at, head))
    throw Error(err::kBadFormat, "SampleTank entry " + std::to_string(index) + " lies outside the file", "SampleTank");
  return head + 24 * static_cast<int64_t>(GetDWordLE(image, at + head - 4)) + 24;
}

void PromptSampleTankTankName(Asker& asker, const std::vector<int32_t>& targetTypes) {
  PromptSampleTankTankName(asker, SoftOptions::Current(), targetTypes);
}

void PromptSampleTankTankName(Asker& asker, const SoftOptions& options, const std::vector<int32_t>& targetTypes) {
  if (!options.sampleTankIDName || !options.sampleTankPromptForTankName) return;
  std::string stored = options.sampleTankTankName;
  for (int32_t type : targetTypes) {
    // A target type listed twice asks twice, the second time with the answer just stored as its
    // default.
    if (type != kSampleTankTarget) continue;
    const auto answer = asker.Input("Please enter TankName for the SampleTank translations...",
                                    "Enter SampleTank TankName", stored);
    if (answer && !answer->empty()) {
      SaveOptionSetting(*answer, "Setup", "SampleTankIDName_TankName");
      // The next question offers the name as the store now holds it.
      stored = SoftOptions::Load(SettingsSnapshot::Take()).sampleTankTankName;
    }
  }
}

}  // namespace velunor
