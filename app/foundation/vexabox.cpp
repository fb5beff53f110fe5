/*
 * Keeps the message box's button sets in one table and answers questions about them by kind. Kinds
 * count from 1 and the table from 0; VexaSetOf does the shift and the range check for the
 * functions that look up buttons.
 */
#include "foundation/vexabox.h"

#include <array>
#include <cctype>

namespace velunor {

namespace {
const std::array<VexaButtonSet, kVexaKindCount>& Sets() {
  // The row order is the kind number, and the functions below test kinds 1, 2, 4 and 7 by number,
  // so a row cannot move alone. Built on the first call and kept, so pointers from VexaSetOf stay
  // valid.
  static const std::array<VexaButtonSet, kVexaKindCount> sets = {{
      {{{"&Yes", 6}, {"Yes to &All", 8}, {"&No", 7}, {"&Cancel", 2}}, 1200, 1320, 1800},
      {{{"&Yes", 6}, {"Yes to &All", 8}, {"&Skip", 9}, {"S&kip All", 10}, {"&Rename", 7}, {"&Cancel", 2}},
       1200, 1320, 1800},
      {{{"Con&vert to S3000 File Type", 6}, {"Continue &As Is", 7}, {"&Cancel", 2}}, 2600, 1320, 1800},
      {{{"&Switch to Authentic Roland Filter", 22}, {"Continue &As Is", 7}}, 3000, 2120, 2600},
      {{{"Con&vert to S1000 File Type", 6}, {"Continue &As Is", 7}, {"&Cancel", 2}}, 2600, 1320, 1800},
      {{{"&Reindex Mac Disk", 1}, {"&Ignore Missing Sample", 6}, {"Ignore &All", 7}, {"&Cancel", 2}},
       1800, 1320, 1800},
      {{{"&OK", 6}}, 2400, 1320, 2600},
      {{{"&Continue; Ignore Parameter", 1}, {"C&ontinue Checking", 6}, {"&Turn Checking Off", 7},
        {"Ch&ecking Off This Time", 2}},
       2300, 1600, 1800},
  }};
  return sets;
}
}  // namespace

const VexaButtonSet* VexaSetOf(int kind) {
  if (kind < 1 || kind > kVexaKindCount) return nullptr;
  return &Sets()[static_cast<size_t>(kind - 1)];
}

bool VexaShowsCheckBox(int kind, bool showCheckBox) { return showCheckBox || kind == 7; }

int VexaResultOf(int kind, size_t index, bool checked) {
  const VexaButtonSet* set = VexaSetOf(kind);
  if (!set || index >= set->buttons.size()) return -1;
  int code = set->buttons[index].code;
  // A ticked kind 7 gives 2 instead of its button's 6; a ticked kind 4 gives 38 or 23 instead of
  // 22 or 7.
  if (kind == 7 && checked) code = 2;
  if (kind == 4 && checked) code += 16;
  return code;
}

char VexaAccessKey(std::string_view caption) {
  const size_t amp = caption.find('&');
  char c = 0;
  // An "&" at the very end marks nothing, so the first character is used; an empty caption gives
  // 0.
  if (amp != std::string_view::npos && amp + 1 < caption.size()) c = caption[amp + 1];
  else if (!caption.empty()) c = caption[0];
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

int VexaDefaultAnswer(int kind) {
  if (kind == 1 || kind == 2) return 2;
  const VexaButtonSet* set = VexaSetOf(kind);
  return set ? set->buttons.front().code : kVexaClosed;
}

}  // namespace velunor
