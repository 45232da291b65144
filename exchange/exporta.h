#pragma once
// The export of the month's production: the consistency pass, the backup offer, the
// remittance file (or the two files, primary care and medium/high complexity) with the
// control report of each, and the clearing of S_PRD. The screen (TFExp_RUX) supplies
// what needs a window through TelaExportacao; everything else runs here on the data
// module's shared transaction.

#include <QByteArray>
#include <QString>
#include <functional>

#include "core/base/hora_de_eventos.h"
#include "core/session/sessao.h"
#include "exchange/remessa.h"

class ArquivoSaida;
class TRUX_Data_Module;
class AndamentoConsistencia;

namespace exporta {

// Which lines a remittance file takes.
enum class Selecao {
  UmArquivo,  // every line whose codes pass
  Pab,        // procedures of financing "07" or complexity "1"
  MacFaec     // the other procedures with a reference row in their competence
};

// The control row as the export needs it. Empty `erro` when the export may go on;
// otherwise the message that refuses it.
struct ControleExportacao {
  remessa::Controle ctr;
  QString erro;
};
ControleExportacao LeControle(TRUX_Data_Module &dm);

// The folder EXPORTA under the program's folder, created when missing; the program's
// folder when it cannot be created.
QString PastaExporta();

// Whether S_PRD holds lines of both groups of the two-file export (codes not considered).
bool DoisArquivosDisponiveis(TRUX_Data_Module &dm);

// The SELECT of a file's lines, in the file's order.
QByteArray SqlSelecao(Selecao selecao);

struct ResultadoRemessa {
  int linhas = 0;  // exported lines (the header is not counted)
  int folhas = 0;
  int controle = 1111;
};

// Progress of the writing: the maximum once the lines are known, then each line; and
// the operator's stop request, asked (VerificaParada) at every line read and every
// block written.
struct AndamentoGravacao {
  std::function<void(int)> defineMaximo;
  std::function<void(int)> definePosicao;
  TestaParada parar;
};

// Reads the selection once and writes the remittance file into `arq`, completed
// (ArquivoSaida::completa) but not yet published: the header with the counts of those
// rows, then one record per row in the layout of `competenciaAtual`. A failure or a
// stop (Cancelado) raises; `arq` then goes without a trace.
ResultadoRemessa EscreveRemessa(TRUX_Data_Module &dm, Selecao selecao, ArquivoSaida &arq, const remessa::Controle &ctr,
                                const QByteArray &competenciaAtual, const AndamentoGravacao &andamento);
// EscreveRemessa into the file at `caminho`, published once complete: any failure or
// stop leaves the earlier file, deletes what was being written and raises.
ResultadoRemessa GravaRemessa(TRUX_Data_Module &dm, Selecao selecao, const QString &caminho,
                              const remessa::Controle &ctr, const QByteArray &competenciaAtual,
                              const AndamentoGravacao &andamento);

// What the export needs of its screen.
class TelaExportacao {
 public:
  virtual ~TelaExportacao() = default;
  // The consistency pass's progress (Consiste_Gauge) and the operator's stop request.
  virtual AndamentoConsistencia &andamentoConsistencia() = 0;
  // Gauge1.
  virtual AndamentoGravacao andamentoGravacao() = 0;
  // Opens the backup screen modally, its restore button disabled.
  virtual void fazBackup() = 0;
  // Shows a control report in the viewer, modally.
  virtual void mostraRelatorio(const QString &caminho) = 0;
};

// The names typed on the screen, the folder chosen, and the kit version text of the
// main window's status label, which the control reports print (after a kit import in
// the same session it is newer than the working state's VersaoKit).
struct PedidoExportacao {
  QString pasta;
  QByteArray nomeUm;      // NomeArq_Edit
  QByteArray nomePab;     // ArqPAB_Edit
  QByteArray nomeOutros;  // ArqOutros_Edit
  QByteArray versaoKitRotulo;
};

// The export: true when it ran to the end (the screen then closes), false when it was
// refused with a message (the screen stays open with its entries). An error or a stop
// from the consistency pass on reaches the caller; S_PRD is cleared (pending the next
// commit of the shared transaction) only after every file and report was written. The
// two files of the two-file mode are both written whole before either replaces the
// file of its name: a failure or a stop while writing leaves both earlier files.
bool Exporta(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const PedidoExportacao &pedido, TelaExportacao &tela);

}  // namespace exporta
