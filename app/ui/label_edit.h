// In-place edits of an item's text whose result something else must accept first: the editor opens on
// the item, and when the user confirms a changed text the commit routine decides. The item's text changes
// only through the commit routine (which sets it when the change was stored); a refused change, Esc or an
// unchanged text leave the item as it was.
#pragma once

#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace velunor::ui {

// Starts the edit of column 0 of item. commit gets the new text; it returns true when it stored the
// change (and has set the item's text).
void StartLabelEdit(QTreeWidget* view, QTreeWidgetItem* item, std::function<bool(const QString&)> commit);

}  // namespace velunor::ui
