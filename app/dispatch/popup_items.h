// The program's own items in an explorer item's popup menu: Giga, SampleTank, sample and program tools,
// the "&Convert As..." submenu whose targets the conversion matrix enables, grays or leaves out, the
// developer item and Audition. The popup is described as plain data here; the window turns it into a menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dispatch/matrix.h"

namespace velunor::dispatch {

struct PopupItem {
  enum class Kind { Command, Separator, Submenu };
  Kind kind = Kind::Command;
  int32_t id = 0;
  std::string caption;
  bool grayed = false;
  std::vector<PopupItem> children;  // the entries of a submenu
};
using PopupMenu = std::vector<PopupItem>;

struct PopupContext {
  std::string path;            // full path of the item
  std::string treeNodeText;    // the text of the tree's selected node (SampleTank region items)
  bool developer = false;      // developer diagnostics on (IsDeveloperMachine)
};

// The number of Convert As entries; entry i carries command id 1100 + i.
inline constexpr int32_t kConvertAsCount = 58;
inline constexpr int32_t kConvertAsFirstId = 1100;

// The Convert As captions, with the version names of the current settings.
std::vector<std::string> ConvertAsCaptions();
// The version name of one of the six formats whose caption names it (239, 225, 215, 271, 256, 251); ""
// for any other code and for a stored value outside the format's list.
std::string GetFormatVersionName(int32_t fileType);

// Where the own items go: the position of the item whose caption, trimmed, is "P&roperties"; else the
// last item (-1 for an empty menu, which then appends).
int32_t GetOwnItemsPosition(const PopupMenu& popup);

// Adds every own item for the item to the popup (the items the caller put there first stay; the own items
// stand above "P&roperties").
void AddOwnMenuItems(PopupMenu& popup, const PopupContext& context);

// Adds one Convert As entry to menu. flag's low seven bits: 1 always enabled, 2 always grayed, anything
// else the matrix decides (1 enabled, 0 grayed, 2 left out); bit 7 is set when the matrix enabled it. id
// advances by one either way.
void AddConvertMenuItem(PopupMenu& menu, const std::string& caption, uint8_t& flag, const MatrixRow& row,
                        int32_t& id, PopupMenu* submenu = nullptr);

// The item of an id anywhere in the popup (submenus included); nullptr when none.
const PopupItem* FindPopupItem(const PopupMenu& popup, int32_t id);

}  // namespace velunor::dispatch
