#include "formats/soft/unitychunks.h"

#include <array>
#include <utility>

namespace velunor::soft {

int32_t GetUnityChunkSizes(std::string_view tag, int32_t n) {
  static constexpr std::array<std::pair<std::string_view, int32_t>, 11> kSizes{{
      {"osci", 82}, {"filt", 49}, {"rout", 12}, {"enve", 52}, {"LFO", 50}, {"chor", 44},
      {"idel", 50}, {"refl", 36}, {"reve", 44}, {"msam", 14}, {"zone", 90},
  }};
  // Tags are compared as read: four characters, trailing blanks and NULs dropped ("LFO " is "LFO").
  while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\0')) tag.remove_suffix(1);
  if (tag == "osci" && n == 1) return 72;
  for (const auto& [t, size] : kSizes)
    if (t == tag) return size;
  return 0;
}

}  // namespace velunor::soft
