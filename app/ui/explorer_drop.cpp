#include "ui/explorer_drop.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QUrl>

#include "foundation/log.h"
#include "foundation/paths.h"

namespace velunor::ui {

std::unique_ptr<QMimeData> MakeExplorerDragData(const DraggedItems& items) {
  auto data = std::make_unique<QMimeData>();
  QStringList lines;
  QList<QUrl> urls;
  const size_t n = std::min(items.paths.size(), items.names.size());
  for (size_t i = 0; i < n; ++i) {
    lines << QString::fromStdString(items.paths[i]) + '\t' + QString::fromStdString(items.names[i]);
    if (IsHostPath(items.paths[i])) urls << QUrl::fromLocalFile(QString::fromStdString(items.paths[i]));
  }
  data->setData(kExplorerItemsMime, lines.join('\n').toUtf8());
  if (!urls.isEmpty()) data->setUrls(urls);
  return data;
}

DraggedItems ReadExplorerDragData(const QMimeData& data) {
  DraggedItems items;
  if (data.hasFormat(kExplorerItemsMime)) {
    const QString text = QString::fromUtf8(data.data(kExplorerItemsMime));
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
      const qsizetype tab = line.indexOf('\t');
      if (tab <= 0) continue;  // a line without a path and a name is no item
      items.paths.push_back(line.left(tab).toStdString());
      items.names.push_back(line.mid(tab + 1).toStdString());
    }
    return items;
  }
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    const QString file = url.toLocalFile();
    items.paths.push_back(file.toStdString());
    items.names.push_back(QFileInfo(file).fileName().toStdString());
  }
  return items;
}

dispatch::DropOutcome TranslateExplorerDrop(const QMimeData& data, const CDirectory& sourceNode,
                                            const CDirectory& dropNode) {
  const DraggedItems items = ReadExplorerDragData(data);
  WriteLog("Dropped " + std::to_string(items.paths.size()) + " item(s) on " + dropNode.Path);
  return dispatch::TranslateDrop(sourceNode, dropNode, items.paths, items.names);
}

}  // namespace velunor::ui
