/*
 * Gives the zone readers their out-of-line helpers. Two of them write into a zone that the caller
 * owns, one adding a routing through SetMod and the other setting fields directly. The third turns
 * note text into a MIDI number and touches no zone.
 */
#include "model/zone_frame.h"

#include <cctype>
#include <charconv>

#include "foundation/numbers.h"

namespace velunor {

void AddModIfNonZero(CKontaktStruct& zone, int32_t source, int32_t destination, double amount) {
  if (amount == 0 || source == 0 || destination == 0) return;
  CMod mod;
  mod.DestType = destination;
  mod.SrcType = source;
  mod.LoExt = -127;
  mod.Range = 255;
  mod.Amt = ToInt32(amount);
  zone.SetMod(mod);
}

void SetNoGlideOrLfos(CKontaktStruct& kz) {
  kz.GlideEnable = false; kz.GlideTime = 0; kz.GlideMode = 0;
  kz.LFO1Type = 0; kz.LFO1Delay = 0; kz.LFO1Depth = 0; kz.LFO1Rate = 3;
  kz.LFO2Type = 0; kz.LFO2Delay = 0; kz.LFO2Depth = 0; kz.LFO2Rate = 3;
  kz.LFOSync = 0; kz.MonoMode = 0;
}

std::optional<int32_t> ParseNoteValue(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  auto whole = [](std::string_view t) -> std::optional<int32_t> {
    int32_t v = 0;
    const char* end = t.data() + t.size();
    auto [p, ec] = std::from_chars(t.data() + (t.front() == '+' ? 1 : 0), end, v);
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
  };
  std::optional<int32_t> note;
  const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
  if (first >= 'a' && first <= 'g') {
    static constexpr int kClass[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    int32_t pc = kClass[first - 'a'];
    std::string_view rest = text.substr(1);
    // pc may leave 0..11 here, and the sum below settles it: "cb4" gives 5 * 12 - 1 = 59. A lone
    // trailing b is not taken as a flat, so "cb" ends as nullopt.
    if (!rest.empty() && rest.front() == '#') {
      ++pc;
      rest.remove_prefix(1);
    } else if (!rest.empty() && rest.front() == 'b' && rest.size() > 1) {
      --pc;
      rest.remove_prefix(1);
    }
    // Must come before whole, which reads the first character of its text.
    if (rest.empty()) return std::nullopt;
    const auto octave = whole(rest);
    if (!octave) return std::nullopt;
    note = (*octave + 1) * 12 + pc;
  } else {
    note = whole(text);
  }
  // The range is tested after the accidental: "g9" gives 127 and passes, "g#9" gives 128 and is
  // refused.
  if (!note || *note < 0 || *note > 127) return std::nullopt;
  return note;
}

}  // namespace velunor
