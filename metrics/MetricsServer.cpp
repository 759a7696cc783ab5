// SPDX-License-Identifier: MIT
#include "metrics/MetricsServer.h"

#include <sys/socket.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

// A connection's reader and its deadline, owned by the socket.
class TConnection : public QObject {
 public:
  explicit TConnection(QTcpSocket* socket) : QObject(socket) {
    Deadline.setSingleShot(true);
    Deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
  }
  THttpRequestReader Reader;
  QTimer Deadline;
  // The last answer is on its way: what comes in is let go unread.
  bool Closing = false;
};

namespace {

// How long a closing connection waits for the client's end once its last
// answer is out.
constexpr int kLingerMs = 2000;

// Closes the sending side once the answer is out, and waits for the
// client's end: closing with its request unread would reset the
// connection, and the client might never read the answer (a 431).
void CloseAfterAnswer(QTcpSocket* socket, TConnection* connection) {
  connection->Closing = true;
  const auto shut = [socket, connection] {
    if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState) return;
    ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
    connection->Deadline.start(kLingerMs);
  };
  QObject::connect(socket, &QTcpSocket::bytesWritten, connection, shut);
  QObject::connect(socket, &QTcpSocket::readyRead, connection,
                   [socket] { socket->skip(socket->bytesAvailable()); });
  shut();
  socket->skip(socket->bytesAvailable());
}

}  // namespace

TMetricsServer::TMetricsServer(TMetricsTextSource text, TMetricsEndpoint::TLimits limits)
    : FText(std::move(text)), FLimits(limits), FServer(new QTcpServer(this)) {
  QObject::connect(FServer, &QTcpServer::newConnection, this,
                   &TMetricsServer::Server_NewConnection);
}

bool TMetricsServer::Listen(const std::string& address, std::uint16_t port, std::string& error) {
  QHostAddress host;
  if (!host.setAddress(QString::fromStdString(address))) {
    error = "'" + address + "' is not a numeric address";
    return false;
  }
  if (!FServer->listen(host, port)) {
    error = FServer->errorString().toStdString();
    return false;
  }
  return true;
}

void TMetricsServer::Stop() {
  FServer->close();
  for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
    socket->abort();
    delete socket;
  }
  FOpen = 0;
  FRefused = 0;
}

void TMetricsServer::Server_NewConnection() {
  while (QTcpSocket* socket = FServer->nextPendingConnection()) {
    socket->setParent(this);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (FOpen >= FLimits.MaxConnections) {
      // Over the cap: said and closed at once, never read; past twice the
      // cap not even said.
      if (FRefused >= FLimits.MaxConnections) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      ++FRefused;
      QObject::connect(socket, &QObject::destroyed, this, [this] { --FRefused; });
      const THttpAnswer busy = AnswerBusy();
      socket->write(busy.Bytes.data(), static_cast<qint64>(busy.Bytes.size()));
      socket->disconnectFromHost();
      QTimer::singleShot(kLingerMs, socket, &QTcpSocket::abort);
      continue;
    }
    ++FOpen;
    QObject::connect(socket, &QObject::destroyed, this, [this] { --FOpen; });
    // Qt takes no more off the kernel than one request can hold.
    socket->setReadBufferSize(THttpRequestReader::kMaxRequest);
    auto* connection = new TConnection(socket);
    connection->Deadline.start(FLimits.RequestTimeoutMs);
    QObject::connect(socket, &QTcpSocket::readyRead, connection,
                     [this, socket, connection] { Serve(socket, connection); });
    // A client that reads its answer slowly holds back the next one.
    QObject::connect(socket, &QTcpSocket::bytesWritten, connection, [this, socket, connection] {
      if (socket->bytesToWrite() == 0) Serve(socket, connection);
    });
    Serve(socket, connection);
  }
}

void TMetricsServer::Serve(QTcpSocket* socket, TConnection* connection) {
  if (connection->Closing) return;
  while (socket->bytesToWrite() == 0) {
    const std::size_t room = connection->Reader.Room();
    if (room > 0 && socket->bytesAvailable() > 0) {
      std::string bytes(room, '\0');
      const qint64 got = socket->read(bytes.data(), static_cast<qint64>(room));
      if (got > 0)
        connection->Reader.Feed(std::string_view(bytes.data(), static_cast<std::size_t>(got)));
    }
    const THttpRequestReader::TState state = connection->Reader.Next();
    if (state == THttpRequestReader::TState::NeedMore) return;
    const THttpAnswer answer =
        state == THttpRequestReader::TState::Complete
            ? AnswerRequest(connection->Reader.Request(),
                            [this](TMetricsFormat format) { return Text(format); })
            : AnswerRefusal(state);
    // The next request (or the answer's last byte) is due within the time.
    connection->Deadline.start(FLimits.RequestTimeoutMs);
    socket->write(answer.Bytes.data(), static_cast<qint64>(answer.Bytes.size()));
    if (answer.Close) return CloseAfterAnswer(socket, connection);
  }
}

std::string TMetricsServer::Text(TMetricsFormat format) {
  TCache& cache = FCache[format == TMetricsFormat::OpenMetrics ? 0 : 1];
  if (!cache.Age.isValid() || cache.Age.elapsed() >= FLimits.CacheMs) {
    cache.Text = FText(format);
    cache.Age.start();
  }
  return cache.Text;
}
