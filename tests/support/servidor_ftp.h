#pragma once
// A real FTP server for the update tests (Debian's pyftpdlib, servidor_ftp.py) on
// 127.0.0.1 and a port the system picks, serving a temporary folder that holds the
// update server's two folders to the user "zok" with the password "guestuser". Files
// are put in place by the test; a folder's name listing can be fixed (order, names that
// exist nowhere) and a file's transfer cut or held after some bytes. One process serves all the
// tests of a test program; each ServidorFtpTeste clears it for its test: the two
// folders empty, no listing fixed, no cut, an empty log.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "tests/support/servico_teste.h"

class ServidorFtpTeste {
 public:
  // Throws std::runtime_error, with the server's own output, when it cannot start. The
  // proxy variables are cleared while it lives.
  ServidorFtpTeste();

  QByteArray host() const;  // "127.0.0.1:<port>"
  QString raiz() const;
  // A file below the root ("RUXYUQ/ZOK/ZOK0291.exe").
  void poe(const QString &caminho, const QByteArray &conteudo);
  // A program setup in RUXYUQ/ZOK with its published digest (of `digestoDe`, the
  // setup's own content when empty).
  void poeSetup(const QString &nome, const QByteArray &conteudo, const QByteArray &digestoDe = {});
  // The names NLST answers for `pasta`, in this order, after at least `enchimento`
  // bytes of long names of no file.
  void lista(const QString &pasta, const QStringList &nomes, qint64 enchimento = 0);
  // The transfer of `caminho` fails after `bytes` bytes.
  void corta(const QString &caminho, qint64 bytes);
  // The transfer of `caminho` stops after `bytes` bytes: nothing more is sent and the
  // connection is held open until the client ends its session.
  void segura(const QString &caminho, qint64 bytes);
  // True once the server reported, since this object was made, that it holds a transfer
  // of `caminho` (segura).
  bool segurando(const QString &caminho) const;
  // The server never answers these commands ("PASS", "NLST").
  void emudece(const QStringList &comandos);
  // Writes [FTP] HOST, USUARIO and SENHA of this server into the program folder's
  // ZOKMAG.cfg (the password given, or the right one).
  void configura(const QByteArray &senha = "guestuser") const;
  // What the server logged since this object was made, up to now: every connection
  // made before the call is in it ("FTP session opened"), so that a test can tell
  // whether a client came. (The server is sure to have logged them once it logged a
  // connection of this call's own, made after them; that one is left out.)
  QByteArray registro();

 private:
  void gravaConfig();

  SemProxy semProxy_;
  qsizetype inicioRegistro_ = 0;
  std::vector<QByteArray> marcas_;
  QJsonObject config_;
};

// The SHA-256 of `dados` in lower-case hexadecimal.
QByteArray Sha256Hex(const QByteArray &dados);
