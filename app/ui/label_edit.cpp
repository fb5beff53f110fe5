/*
 * Routes one in-place edit of a tree item through a commit routine instead of writing to the model
 * directly. StartLabelEdit arms a delegate shared by all edits of the view and opens the editor;
 * Qt calls setModelData when the user confirms, and closeEditor disarms it. Each arming therefore
 * serves one edit.
 */
#include "ui/label_edit.h"

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace velunor::ui {

namespace {

// The delegate of column 0 while edits can be pending: the armed edit goes through its commit routine,
// any other edit is the plain one.
class LabelEditDelegate : public QStyledItemDelegate {
 public:
  explicit LabelEditDelegate(QObject* parent) : QStyledItemDelegate(parent) {
    setObjectName("LabelEditDelegate");
    // Esc closes the editor without calling setModelData, so the pending routine has to be dropped
    // here.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this] { Disarm(); });
  }

  void Arm(const QModelIndex& index, const QString& oldText, std::function<bool(const QString&)> commit) {
    index_ = index;
    old_ = oldText;
    commit_ = std::move(commit);
  }
  void Disarm() {
    index_ = QPersistentModelIndex();
    commit_ = {};
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (!commit_ || index != index_) {
      QStyledItemDelegate::setModelData(editor, model, index);
      return;
    }
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QString text = line ? line->text() : old_;
    // Copied out because Disarm empties commit_. Disarming comes before the text check and the
    // call, so an unchanged or empty text also ends the arming and the routine cannot run twice
    // for it.
    const auto commit = commit_;
    const_cast<LabelEditDelegate*>(this)->Disarm();
    if (text == old_ || text.isEmpty()) return;
    commit(text);
  }

 private:
  // A persistent index follows its item when rows are inserted or removed during the edit.
  QPersistentModelIndex index_;
  QString old_;
  std::function<bool(const QString&)> commit_;
};

}  // namespace

void StartLabelEdit(QTreeWidget* view, QTreeWidgetItem* item, std::function<bool(const QString&)> commit) {
  if (!view || !item) return;
  // The object name set in the constructor finds the delegate of an earlier edit, so a view gets
  // only one.
  auto* delegate = view->findChild<LabelEditDelegate*>("LabelEditDelegate", Qt::FindDirectChildrenOnly);
  if (!delegate) {
    delegate = new LabelEditDelegate(view);
    view->setItemDelegateForColumn(0, delegate);
  }
  const QModelIndex index = view->indexFromItem(item, 0);
  // Arming must precede editItem, and the editable flag must be set by then, or no editor would
  // open.
  delegate->Arm(index, item->text(0), std::move(commit));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  view->setCurrentItem(item);
  view->editItem(item, 0);
}

}  // namespace velunor::ui
