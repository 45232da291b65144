#pragma once
// A real FTP server for the update tests (Debian's pyftpdlib, servidor_ftp.py) on
// 127.0.0.1 and a free port, serving a temporary folder that holds the update server's
// two folders to the user "zok" with the password "guestuser". Files are put in place
// by the test; a folder's name listing can be fixed (order, names that exist nowhere)
// and a file's transfer cut after some bytes.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ServidorFtpTeste {
 public:
  ServidorFtpTeste();
  ~ServidorFtpTeste();

  QByteArray host() const;  // "127.0.0.1:<port>"
  QString raiz() const { return raiz_.path(); }
  // A file below the root ("RUXYUQ/ZOK/ZOK0291.exe").
  void poe(const QString &caminho, const QByteArray &conteudo);
  // A program setup in RUXYUQ/ZOK with its published digest (of `digestoDe`, the
  // setup's own content when empty).
  void poeSetup(const QString &nome, const QByteArray &conteudo, const QByteArray &digestoDe = {});
  // The names NLST answers for `pasta`, in this order.
  void lista(const QString &pasta, const QStringList &nomes);
  // The transfer of `caminho` fails after `bytes` bytes.
  void corta(const QString &caminho, qint64 bytes);
  // The server never answers these commands ("PASS", "NLST").
  void emudece(const QStringList &comandos);
  // Writes [FTP] HOST, USUARIO and SENHA of this server into the program folder's
  // ZOKMAG.cfg (the password given, or the right one).
  void configura(const QByteArray &senha = "guestuser") const;
  // What the server logged of every client that came before this call (a probe
  // connection of its own marks the moment), to tell whether a client came.
  QByteArray registro();

 private:
  void gravaConfig();

  QTemporaryDir raiz_;
  QTemporaryDir aux_;
  QProcess processo_;
  int porta_ = 0;
  QJsonObject config_;
  QByteArray registro_;
  QList<QByteArray> sondas_;
};

// The SHA-256 of `dados` in lower-case hexadecimal.
QByteArray Sha256Hex(const QByteArray &dados);
