#pragma once
// The national family-health team file: the zip archive "EQUIPESESFBRASILAAAAMM.zip"
// holding the fixed-column text "EQUIPESESFBRASIL.txt", read into the team table
// S_EQESF (emptied first, then one committed row per team).

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

class TRUX_Data_Module;

namespace equipe {

inline constexpr const char *kArquivoEquipes = "EQUIPESESFBRASIL.txt";

// The archive was opened but its team file could not be extracted (no such entry, a
// damaged entry, a failed write).
class ErroExtracao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Extracts the entry whose base name is "EQUIPESESFBRASIL.txt" (any case; the first one)
// to <archive folder>/EQUIPESESFBRASIL.txt, overwriting it, and returns that path. The
// entry's stored path never reaches the file system. An earlier extracted file is deleted
// first, and the new one appears only complete, so a failure never leaves a stale file to
// import. An archive that cannot be opened raises std::runtime_error; a failure after
// that raises ErroExtracao.
QString ExtraiArquivoEquipes(const QString &arquivoZip);

struct Equipe {
  QByteArray ibge, cnes, seq, area, nome, tipo, inicio, fim, ine;
};
// The competence of the header line (its first 6 bytes).
QByteArray CompetenciaDoCabecalho(const QByteArray &cabecalho);
// The fields of one team line, trimmed, the sequence and the area zero-filled to 8 and 4;
// columns beyond a short line give empty values.
Equipe LeLinhaEquipe(const QByteArray &linha);

// "DELETE FROM S_EQESF", committed; on error the shared transaction is rolled back and
// the error raised.
void EsvaziaEquipes(TRUX_Data_Module &dm);

// Inserts one row per line after the header that is not blank, each committed, with the
// header's competence. `andamento` is called after every line (blank or not) with the
// number of lines done, header included; it may raise (a cancel) to stop the run. On any
// error the shared transaction is rolled back and the error raised; the rows committed
// before stay.
void ImportaEquipes(TRUX_Data_Module &dm, const QList<QByteArray> &linhas, const std::function<void(int)> &andamento);

}  // namespace equipe
