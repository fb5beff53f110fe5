#include "ui/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <system_error>

namespace velunor::ui {

namespace {
constexpr char kRequest[] = "activate\n";
}

SingleInstance::SingleInstance(const std::filesystem::path& dataFolder, QObject* parent)
    : QObject(parent), folder_(dataFolder) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

QString SingleInstance::ServerName(const std::filesystem::path& dataFolder) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(dataFolder, ec);
  const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString((ec ? dataFolder : canonical).string()),
                                                   QCryptographicHash::Sha1)
                              .toHex()
                              .left(16);
  return QString("velunor-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool SingleInstance::Acquire() {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  lock_ = std::make_unique<QLockFile>(QString::fromStdString((folder_ / "velunor.lock").string()));
  // A lock whose holder has ended (a crash) is taken over; a live holder's lock never goes stale.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    if (lock_->error() == QLockFile::LockFailedError) {
      handedOver_ = Notify();
      return false;
    }
    // The data folder cannot hold a lock (read-only, say): run without the single-copy rule.
    return true;
  }
  const QString name = ServerName(folder_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // We hold the lock, so a socket left under the name is a dead copy's.
  QLocalServer::removeServer(name);
  if (server_->listen(name)) {
    connect(server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
          if (socket->readAll().contains("activate")) emit activationRequested();
          socket->disconnectFromServer();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  return true;
}

bool SingleInstance::Notify() {
  // The first copy may be between taking the lock and listening: try for a short while.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 3000) {
    QLocalSocket socket;
    socket.connectToServer(ServerName(folder_));
    if (socket.waitForConnected(500)) {
      socket.write(kRequest);
      const bool sent = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      return sent;
    }
    QThread::msleep(100);
  }
  return false;
}

}  // namespace velunor::ui
