// The program's own message box: eight fixed button sets ("kinds"), each button with its access key and
// result code, and the optional "Do not show this message again" box. The table is shared by the window's
// form and by the scripted and batch prompters, so that all three answer with the same codes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velunor {

inline constexpr int kVexaKindCount = 8;
inline constexpr int kVexaClosed = 2;  // the box closed with the window's own close command, in every kind
inline constexpr std::string_view kVexaNotAgainCaption = "Do not show this message again";

struct VexaButton {
  std::string caption;  // "&" marks the access key
  int code = 0;         // result code of the button
};

struct VexaButtonSet {
  std::vector<VexaButton> buttons;  // left to right; the first is the default, the last the cancel button
  int buttonWidth = 1200;           // twips
  int buttonTop = 1320;             // twips, before the final shift of 200
  int checkTop = 1800;              // twips, before the final shift of 200
};

// The set of a kind 1 to 8; nullptr for any other kind.
const VexaButtonSet* VexaSetOf(int kind);

// Whether the "not again" box shows: when asked, and always for kind 7.
bool VexaShowsCheckBox(int kind, bool showCheckBox);

// The result of clicking button index of a kind, with the "not again" box ticked or not: the button's code;
// kind 7 gives 2 when the box is ticked; kind 4 adds 16 when it is ticked. -1 for an index outside the set.
int VexaResultOf(int kind, size_t index, bool checked);

// The access key of a caption, lower-cased: the character after the first "&", else the first character.
char VexaAccessKey(std::string_view caption);

// The answer given without a user: Cancel for the overwrite questions (kinds 1 and 2), the default (first)
// button's code for the other kinds; 2 for a kind outside 1 to 8.
int VexaDefaultAnswer(int kind);

}  // namespace velunor
