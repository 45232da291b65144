#pragma once
// The FTP client of the update check, over libcurl: one session with the update
// server (login kept between the calls), the name list of a folder, and the download
// of one file. Only ftp:// is spoken; the login travels in the client's options, never
// in a URL or an error text. Every call blocks, but waits in short slices: the wait
// hook runs between them (it may process window messages or cancel) and every reply
// of the server, like a transfer that stops in the middle, is awaited for a bounded
// time (20 s), within the deadline when one is set.
//
// Server paths are folder names and file names separated by "/" ("RUXYUQ/ZOK" and a
// name); each part is percent-encoded into the URL, so a name cannot change the host
// or the command.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <functional>
#include <stdexcept>

class QIODevice;

class ErroFtp : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How long a transfer that has stopped sending data is awaited (seconds): 20, as every
// other wait for the server, unless the tests whose server holds a transfer set their
// own; 0 restores the 20 s. Read when each call starts.
void DefineTempoSemDadosFtp(int segundos);

class ClienteFtp {
 public:
  ClienteFtp();
  ~ClienteFtp();
  ClienteFtp(const ClienteFtp &) = delete;
  ClienteFtp &operator=(const ClienteFtp &) = delete;

  // Logs in to `host` ("name" or "name:port"). Throws ErroFtp with the client's text.
  void Conecta(const QByteArray &host, const QByteArray &usuario, const QByteArray &senha);
  void Desconecta();
  bool Conectado() const { return conectado_; }

  // The names the server lists in `pasta` (NLST), in its order, empty lines left out.
  // A listing of more than 4 MB is refused (thrown as an error).
  QList<QByteArray> ListaNomes(const QByteArray &pasta);
  // Writes the file `caminho` into `destino`. Throws on any error, a short transfer
  // or a cancel by the progress hook.
  void Baixa(const QByteArray &caminho, QIODevice &destino);
  // The file `caminho` in memory; throws when it is longer than `maximo` bytes.
  QByteArray Le(const QByteArray &caminho, qint64 maximo);

  // Every later call must end by `prazo` (the call fails then with the client's time-out
  // error); QDeadlineTimer::Forever lifts it.
  void DefinePrazo(QDeadlineTimer prazo) { prazo_ = prazo; }

  // Called while a file of Baixa arrives with the bytes received and the announced size
  // (-1 when unknown); returning false cancels the transfer.
  std::function<bool(qint64 recebidos, qint64 total)> Progresso;
  // Called at least every 100 ms while any call waits for the server; returning false
  // cancels the call.
  std::function<bool()> Espera;

 private:
  void prepara(const QByteArray &caminho, bool pasta);
  void executa();
  static int progresso(void *cliente, long long dltotal, long long dlnow, long long, long long);

  void *curl_ = nullptr;
  void *multi_ = nullptr;  // holds the open connection between the calls
  QDeadlineTimer prazo_{QDeadlineTimer::Forever};
  bool informaProgresso_ = false;
  QByteArray host_, usuario_, senha_;
  bool conectado_ = false;
  bool cancelado_ = false;
  char erro_[256] = {};
};
