#pragma once
// The FTP client of the update check, over libcurl: one session with the update
// server (login kept between the calls), the name list of a folder, and the download
// of one file. Only ftp:// is spoken; the login travels in the client's options, never
// in a URL or an error text. Every call blocks; the progress hook runs during
// transfers and may process window messages or cancel.
//
// Server paths are folder names and file names separated by "/" ("RUXYUQ/ZOK" and a
// name); each part is percent-encoded into the URL, so a name cannot change the host
// or the command.

#include <QByteArray>
#include <QList>
#include <functional>
#include <stdexcept>

class QIODevice;

class ErroFtp : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  QList<QByteArray> ListaNomes(const QByteArray &pasta);
  // Writes the file `caminho` into `destino`. Throws on any error, a short transfer
  // or a cancel by the progress hook.
  void Baixa(const QByteArray &caminho, QIODevice &destino);
  // The file `caminho` in memory; throws when it is longer than `maximo` bytes.
  QByteArray Le(const QByteArray &caminho, qint64 maximo);

  // Called while a file arrives with the bytes received and the announced size (-1
  // when unknown); returning false cancels the transfer.
  std::function<bool(qint64 recebidos, qint64 total)> Progresso;

 private:
  struct Destino;
  void prepara(const QByteArray &caminho, bool pasta);
  void executa();
  static int progresso(void *cliente, long long dltotal, long long dlnow, long long, long long);

  void *curl_ = nullptr;
  QByteArray host_, usuario_, senha_;
  bool conectado_ = false;
  bool cancelado_ = false;
  char erro_[256] = {};
};
