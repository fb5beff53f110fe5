/*
 * Turns the explorer's dragged items into Qt drag data and back, and passes the items of a drop on
 * to the dispatcher. The writing and the reading function share one line format, so a change to
 * one needs the same change in the other.
 */
#include "ui/explorer_drop.h"

#include <QStringList>

#include <algorithm>

#include "foundation/log.h"
#include "foundation/question.h"

namespace velunor::ui {

std::unique_ptr<QMimeData> MakeExplorerDragData(const DraggedItems& items) {
  auto data = std::make_unique<QMimeData>();
  QStringList lines;
  // Only full pairs are written: three paths with two names give two lines.
  const size_t n = std::min(items.paths.size(), items.names.size());
  for (size_t i = 0; i < n; ++i)
    lines << QString::fromStdString(items.paths[i]) + '\t' + QString::fromStdString(items.names[i]);
  data->setData(kExplorerItemsMime, lines.join('\n').toUtf8());
  return data;
}

DraggedItems ReadExplorerDragData(const QMimeData& data) {
  DraggedItems items;
  if (!data.hasFormat(kExplorerItemsMime)) return items;
  const QString text = QString::fromUtf8(data.data(kExplorerItemsMime));
  for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
    // Splits at the first TAB, so further TABs stay in the name. A result of -1 means no TAB and 0
    // an empty path; an empty name is kept.
    const qsizetype tab = line.indexOf('\t');
    if (tab <= 0) continue;  // a line without a path and a name is no item
    items.paths.push_back(line.left(tab).toStdString());
    items.names.push_back(line.mid(tab + 1).toStdString());
  }
  return items;
}

dispatch::DropOutcome TranslateExplorerDrop(Prompter& prompter, const QMimeData& data, const CDirectory& sourceNode,
                                            const CDirectory& dropNode, const dispatch::DispatchServices& services) {
  const DraggedItems items = ReadExplorerDragData(data);
  WriteLog("Dropped " + std::to_string(items.paths.size()) + " item(s) on " + dropNode.Path);
  PrompterAsker asker(prompter);
  return dispatch::TranslateDrop(asker, sourceNode, dropNode, items.paths, items.names, services);
}

}  // namespace velunor::ui
