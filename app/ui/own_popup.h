// The program's own items in an explorer item's popup menu, built from the dispatch layer's description of
// them; a chosen item runs its command through the popup dispatch.
#pragma once

#include <functional>

#include "dispatch/popup_commands.h"
#include "dispatch/popup_items.h"

class QMenu;

namespace velunor {
class Prompter;
}

namespace velunor::ui {

// Adds the own items to menu above its "P&roperties" item (else above its last item). Each command
// action carries its id (QAction::data) and the object name "popup<id>"; triggering it calls
// DispatchPopupCommand with the host that host() gives at that moment; its questions go to prompter.
void AddOwnPopupItems(Prompter& prompter, QMenu* menu, const dispatch::PopupContext& context,
                      std::function<dispatch::PopupHost()> host);

// The host for a popup on one item: its path is the selection and the selected path.
dispatch::PopupHost PopupHostFor(const std::string& path);

}  // namespace velunor::ui
