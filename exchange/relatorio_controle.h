#pragma once
// The control report that goes with every remittance file: a plain text naming the
// body responsible for the information, the destination secretariat and the file with
// its counts and control field, with blanks for stamps and signatures. Every text is
// Windows-1252 bytes.

#include <QByteArray>
#include <QDate>
#include <QString>

#include "exchange/remessa.h"

namespace relexp {

// Which export the report belongs to: the one-file export, or the first (primary care)
// or second (medium and high complexity) file of the two-file export.
enum class TipoRelatorio { UmArquivo, Pab, MacFaec };

struct DadosRelatorio {
  TipoRelatorio tipo = TipoRelatorio::UmArquivo;
  QByteArray versaoPrograma;      // "02.90"
  QByteArray competenciaExtenso;  // working competence as month and year, "MAR/2015"
  QByteArray versaoKit;           // the kit version text of the main window's status label
  remessa::Controle ctr;          // nome, sigl, cgc, nmss, tipo as stored (mvm unused here)
  QDate hoje;
  QByteArray nomeSeis;  // the six name characters (remessa::NomeSeis)
  QByteArray mes;       // month extension, e.g. "MAR"
  int registros = 0;    // exported lines + 1
  int folhas = 0;
  int controle = 1111;
};

// The report's bytes, every line ended by CR LF: 49 lines for the one-file export, 50
// for each file of the two-file export.
QByteArray TextoRelatorio(const DadosRelatorio &d);

// "RELEXP.PRN" for the one-file export, else "RE" + nomeSeis + ".PRN".
QByteArray NomeArquivoRelatorio(const DadosRelatorio &d);

// Writes the report to `caminho`, replacing a file of that name once complete
// (ArquivoSaida): on any failure no new file is left and std::runtime_error is thrown with a message naming the
// path.
void GravaRelatorio(const QString &caminho, const DadosRelatorio &d);

}  // namespace relexp
