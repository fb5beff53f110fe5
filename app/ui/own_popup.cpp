#include "ui/own_popup.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>

#include "foundation/question.h"

namespace velunor::ui {

namespace {

using dispatch::PopupItem;
using dispatch::PopupMenu;

// Marks an item of the model that stands for an action the menu already had.
constexpr int32_t kExistingId = -1;

QAction* MakeAction(Prompter& prompter, QMenu* parent, const PopupItem& item,
                    const std::function<dispatch::PopupHost()>& host);

void Fill(Prompter& prompter, QMenu* menu, const PopupMenu& items,
          const std::function<dispatch::PopupHost()>& host) {
  for (const PopupItem& item : items) menu->addAction(MakeAction(prompter, menu, item, host));
}

QAction* MakeAction(Prompter& prompter, QMenu* parent, const PopupItem& item,
                    const std::function<dispatch::PopupHost()>& host) {
  QAction* action = nullptr;
  if (item.kind == PopupItem::Kind::Separator) {
    action = new QAction(parent);
    action->setSeparator(true);
  } else if (item.kind == PopupItem::Kind::Submenu) {
    QMenu* sub = new QMenu(QString::fromStdString(item.caption), parent);
    Fill(prompter, sub, item.children, host);
    action = sub->menuAction();
  } else {
    action = new QAction(QString::fromStdString(item.caption), parent);
    const int32_t id = item.id;
    QObject::connect(action, &QAction::triggered, parent, [&prompter, id, host] {
      if (id < 200) return;
      PrompterAsker asker(prompter);
      dispatch::DispatchPopupCommand(asker, id, host ? host() : dispatch::PopupHost{});
    });
  }
  action->setData(item.id);
  action->setObjectName(QStringLiteral("popup%1").arg(item.id));
  action->setEnabled(!item.grayed);
  return action;
}

}  // namespace

void AddOwnPopupItems(Prompter& prompter, QMenu* menu, const dispatch::PopupContext& context,
                      std::function<dispatch::PopupHost()> host) {
  // The menu's own actions go into the model as placeholders, so that the placement rules see them.
  const QList<QAction*> existing = menu->actions();
  PopupMenu model;
  for (QAction* a : existing) {
    PopupItem item;
    item.id = kExistingId;
    item.kind = a->isSeparator() ? PopupItem::Kind::Separator : PopupItem::Kind::Command;
    item.caption = a->text().toStdString();
    model.push_back(std::move(item));
  }
  dispatch::AddOwnMenuItems(model, context);
  // Each new item goes in before the next action the menu already had (or at the end).
  qsizetype nextExisting = 0;
  for (const PopupItem& item : model) {
    if (item.id == kExistingId) {
      ++nextExisting;
      continue;
    }
    QAction* before = nextExisting < existing.size() ? existing[nextExisting] : nullptr;
    menu->insertAction(before, MakeAction(prompter, menu, item, host));
  }
}

dispatch::PopupHost PopupHostFor(const std::string& path) {
  dispatch::PopupHost host;
  host.selection = {path};
  host.selectedPath = path;
  host.busyPointer = [](bool busy) {
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  return host;
}

}  // namespace velunor::ui
