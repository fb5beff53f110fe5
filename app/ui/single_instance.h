// One running copy per data folder. The first copy holds a lock file in the data folder and listens on a
// local socket beside it; a second copy finds the lock taken, tells the first copy to come to the front and
// ends. No process is ever ended: a copy that cannot reach the first one just ends too.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>

class QLocalServer;
class QLockFile;

namespace velunor::ui {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(const std::filesystem::path& dataFolder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this is the only copy (it now holds the lock and listens); false when another copy holds it,
  // after that copy was asked to come to the front (HandedOver() tells whether it answered).
  bool Acquire();
  bool HandedOver() const { return handedOver_; }
  // The local socket's name for a data folder (one per user and folder).
  static QString ServerName(const std::filesystem::path& dataFolder);

 signals:
  // Another copy was started: the window should come to the front.
  void activationRequested();

 private:
  bool Notify();
  std::filesystem::path folder_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
  bool handedOver_ = false;
};

}  // namespace velunor::ui
