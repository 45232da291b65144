#pragma once
// The one way the program writes a file whole (remittance files, reports, backups,
// settings files):
// the bytes go to a temporary file in the target folder, which is flushed to the disk
// (fsync) and renamed over the final name only once complete, and the folder is
// flushed after the rename. A kill, a full disk or an error of the caller before
// conclui leaves the earlier file of the name (or none) and never a cut one; a
// temporary file not completed is deleted, and those a kill left are deleted by the
// next writer of the name. Every failure raises std::runtime_error naming the final
// path.

#include <QByteArray>
#include <QString>
#include <functional>

class ArquivoSaida {
 public:
  // Who may read a new file: SoOperador (the default) creates it readable by the
  // operator only (0600), for every file that holds the database's contents or personal
  // data (backups, remittance files, patient and professional files, reports); Comum
  // follows the process's umask (0666 & ~umask), for settings files and downloads. A
  // file that replaces another keeps the mode of the one it replaces, either way.
  enum class Acesso { Comum, SoOperador };

  explicit ArquivoSaida(const QString &caminho, Acesso acesso = Acesso::SoOperador);
  ~ArquivoSaida();
  ArquivoSaida(const ArquivoSaida &) = delete;
  ArquivoSaida &operator=(const ArquivoSaida &) = delete;

  void escreve(const char *dados, qsizetype tamanho);
  void escreve(const QByteArray &dados) { escreve(dados.constData(), dados.size()); }
  // Flushes the file to the disk and renames it over the final name; without this
  // call nothing appears under the final name.
  void conclui() {
    completa();
    publica();
  }
  // conclui in two steps, for files that must appear together: completa flushes the
  // file to the disk and closes it, still under its temporary name (deleted if publica
  // never comes); publica renames it over the final name.
  void completa();
  void publica();

  const QString &caminho() const { return caminho_; }

  // For files another process writes (the database engine's backup): a new name in
  // the folder of `caminho` that names no file yet, hidden and marked temporary.
  static QString NomeTemporario(const QString &caminho);
  // Puts the complete file `temporario` (same folder) in the place of `caminho`: its
  // contents flushed to the disk, its mode set as for a new file of `acesso` (the mode
  // of the file it replaces, else 0600 for SoOperador) when this process owns it (a file
  // of the local server keeps the server's own mode: the server reads it back), renamed
  // over `caminho`, the folder flushed. Raises on failure, leaving `temporario` in place.
  // A link or anything but a regular file under `temporario` is refused.
  static void Publica(const QString &temporario, const QString &caminho, Acesso acesso = Acesso::SoOperador);
  // Writes a copy of the file `origem` as `caminho`, as every produced file (a new one
  // with `acesso`'s mode, a replaced one keeping its own). Raises std::runtime_error
  // naming the file that could not be read or written.
  static void Copia(const QString &origem, const QString &caminho, Acesso acesso = Acesso::SoOperador);
  // Deletes the temporary files of `caminho` that a killed writer left beside it (its
  // hidden ".NAME.<hex>.tmp" names), those of other names and of writers at work kept;
  // a link under such a name is deleted as a link. Every writer of a name calls it first.
  static void RemoveSobras(const QString &caminho);

  // For tests only: when set, asked before each system call that writes or publishes a
  // file ("write", "fsync", "close", "fchmod", "rename", and "link" of the database's
  // kept copy) with the call's name; an answer other than 0 makes the call fail with
  // that errno.
  static std::function<int(const char *chamada)> FalhaDeTeste;

 private:
  [[noreturn]] void falha(const char *acao, int erro);
  void descarrega();

  QString caminho_;
  QString temporario_;
  QByteArray nomeTemporario_;
  Acesso acesso_;
  int fd_ = -1;
  bool completo_ = false;  // closed, waiting for publica
  QByteArray buffer_;
};
