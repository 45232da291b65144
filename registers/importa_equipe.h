#pragma once
// The national family-health team file: the zip archive "EQUIPESESFBRASILAAAAMM.zip"
// holding the fixed-column text "EQUIPESESFBRASIL.txt", read into the team table
// S_EQESF (emptied first, then one committed row per team).

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

#include "core/base/hora_de_eventos.h"

class TRUX_Data_Module;
class LeitorLinhas;

namespace equipe {

inline constexpr const char *kArquivoEquipes = "EQUIPESESFBRASIL.txt";

// The largest team file taken from an archive: a small archive can hold a huge entry.
inline constexpr qint64 kTamanhoMaximoArquivoEquipes = 256LL * 1024 * 1024;
// The bytes of a team line that the import reads (columns 1-113).
inline constexpr qsizetype kTamanhoLinhaEquipe = 113;

// The archive was opened but its team file could not be extracted (no such entry, an
// entry larger than kTamanhoMaximoArquivoEquipes, a damaged entry, a failed write).
class ErroExtracao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Extracts the team file to <archive folder>/EQUIPESESFBRASIL.txt, overwriting it, and
// returns that path: the entry stored exactly as "EQUIPESESFBRASIL.txt", else the first
// whose base name is that name in any case. The entry's stored path never reaches the
// file system, and it is copied as a stream. An earlier extracted file is deleted
// first, and the new one appears only complete, so a failure never leaves a stale file
// to import. An archive that cannot be opened raises std::runtime_error; a failure
// after that raises ErroExtracao. Both texts are in Portuguese. A stop asked through
// `parar` (VerificaParada before every block) raises Cancelado and leaves no file.
QString ExtraiArquivoEquipes(const QString &arquivoZip, const TestaParada &parar = {});

// Told before each block of the extraction, ahead of its stop test, with the bytes
// extracted so far. Empty unless a test sets it.
std::function<void(qint64 extraidos)> &ObservadorDeExtracao();

struct Equipe {
  QByteArray ibge, cnes, seq, area, nome, tipo, inicio, fim, ine;
};
// The competence of the header line (its first 6 bytes).
QByteArray CompetenciaDoCabecalho(const QByteArray &cabecalho);
// The fields of one team line, each control byte a blank, trimmed, the sequence and the area zero-filled to 8 and 4;
// columns beyond a short line give empty values.
Equipe LeLinhaEquipe(const QByteArray &linha);

// The number of lines of an extracted team file, counted as LeitorLinhas gives them. A
// file with no team line (empty, or its header alone) raises ErroExtracao: importing it
// would empty the table and report a damaged download as a success. A file that cannot
// be read raises std::runtime_error. A stop asked through `parar` (VerificaParada at every
// line) raises Cancelado.
qsizetype ContaLinhasEquipes(const QString &arquivo, const TestaParada &parar = {});

// The name of the emptying's pieces, as ObservadorDeChamadasLongas is told them.
inline constexpr const char *kEsvaziaEquipes = "DELETE FROM S_EQESF";

// Empties S_EQESF in pieces (core/db/pedacos.h), commits, and reads the table once to
// clear the deleted rows' versions, the window's events let through by `parar` meanwhile.
// A stop during the deletion raises Cancelado after the piece it came in, with the
// deletion undone: the table as it was. A stop during the commit or the reading raises
// Cancelado once the commit has ended: the table empty. On error the shared transaction
// is rolled back and the error raised. Empty `parar`: at once, never stopped.
void EsvaziaEquipes(TRUX_Data_Module &dm, const TestaParada &parar = {});

// Reads `linhas` (a team file opened with at least kTamanhoLinhaEquipe bytes kept) to
// its end and inserts one row per line after the header that is not blank, each
// committed, with the header's competence. `andamento` is called after every line
// (blank or not) with the number of lines done, header included: its call after the
// header comes before the first row is stored. It may raise (a cancel) to stop the run.
// On any error the shared transaction is rolled back and the error raised; the rows
// committed before stay.
void ImportaEquipes(TRUX_Data_Module &dm, LeitorLinhas &linhas, const std::function<void(int)> &andamento);

}  // namespace equipe
