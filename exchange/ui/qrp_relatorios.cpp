/*
 * Builds and previews the two banded reports. Each constructor sets the SQL of its line and
 * control-row queries from the report type. Preview reads both queries and fills the header from
 * the subclass's label fields, the control row and the current time. It then draws inside a
 * QPrintPreviewDialog whose paintRequested handler wraps the drawing in the file and queue checks.
 * AbreRelatorioBandas chooses the subclass, checks for rows, sets the labels and previews.
 */
#include "exchange/ui/qrp_relatorios.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <memory>

#include "core/base/mensagem.h"
#include "core/db/data_module.h"
#include "exchange/ui/impressao_fila.h"

TQrpRelatorio::TQrpRelatorio(TRUX_Data_Module &dm, bandas::Tipo t, QObject *parent)
    : QObject(parent), QryRel(dm, QStringLiteral("QryRel")), QyrEstab(dm, QStringLiteral("QyrEstab")), tipo_(t) {
  QryRel.setSql(bandas::SqlRel(t));
  QyrEstab.setSql(bandas::SqlEstab());
}

void TQrpRelatorio::Preview(QWidget *parent, const TestaParada &parar) {
  // Only the line fetch takes `parar`; the control-row fetch runs without a stop check.
  const RowSet linhas = QryRel.fetchAll(parar);
  const RowSet estab = QyrEstab.fetchAll();
  bandas::Cabecalho c = cabecalho();
  bandas::LeControle(estab, c);
  c.agora = QDateTime::currentDateTime();

  QPrinter impressora(QPrinter::HighResolution);
  bandas::PreparaPagina(impressora);
  QPrintPreviewDialog dlg(&impressora, parent);
  dlg.setObjectName(QStringLiteral("Preview"));
  dlg.setWindowTitle(tipo_ == bandas::Tipo::Excludente ? QStringLiteral("Procedimento Excludente")
                                                       : QString::fromUtf8("Procedimento excede Qtd Máxima"));
  std::exception_ptr erro;
  connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter *p) {
    try {
      // Created before drawing and concluded after it, so a failed drawing leaves its temporary
      // file for the destructor to delete. The queue check comes last.
      ImpressaoEmArquivo emArquivo(*p);
      bandas::Desenha(tipo_, linhas, c, *p, parar);
      emArquivo.conclui();
      ConfereEnvioFila(*p);
    } catch (...) {
      // The exception is stored rather than thrown out of the Qt slot, then rethrown once exec
      // returns.
      erro = std::current_exception();
      dlg.reject();
      // The first pages are drawn while the preview is being shown: it closes once up.
      QTimer::singleShot(0, &dlg, &QDialog::reject);
    }
  });
  dlg.exec();
  if (erro) std::rethrow_exception(erro);
}

TQrpExcludente::TQrpExcludente(TRUX_Data_Module &dm, QObject *parent)
    : TQrpRelatorio(dm, bandas::Tipo::Excludente, parent) {
  setObjectName(QStringLiteral("QrpExcludente"));
}

bandas::Cabecalho TQrpExcludente::cabecalho() const {
  bandas::Cabecalho c;
  // QRLabel15 and QRLabel18 keep their placeholder text unless DefineRotulos has filled them.
  c.versao = QRLabel9;
  c.competencia = QRLabel15;
  c.versaoKit = QRLabel18;
  return c;
}

TQrpRelQuantidadeMaxima::TQrpRelQuantidadeMaxima(TRUX_Data_Module &dm, QObject *parent)
    : TQrpRelatorio(dm, bandas::Tipo::QuantidadeMaxima, parent) {
  setObjectName(QStringLiteral("QrpRelQuantidadeMaxima"));
}

bandas::Cabecalho TQrpRelQuantidadeMaxima::cabecalho() const {
  bandas::Cabecalho c;
  c.versao = QRLabel14;
  c.competencia = QRLabel16;
  c.versaoKit = QRLabel21;
  return c;
}

void AbreRelatorioBandas(TRUX_Data_Module &dm, bandas::Tipo t, const QByteArray &versao, const QByteArray &competencia,
                         const QByteArray &kit, QWidget *parent, const TestaParada &parar) {
  std::unique_ptr<TQrpRelatorio> r;
  if (t == bandas::Tipo::Excludente)
    r = std::make_unique<TQrpExcludente>(dm);
  else
    r = std::make_unique<TQrpRelQuantidadeMaxima>(dm);
  // Reopened so that the emptiness check sees the current rows.
  r->QryRel.close();
  r->QryRel.open();
  if (r->QryRel.isEmpty()) {
    r->QryRel.close();
    // The answer is ignored, and an empty report is never previewed.
    Mensagem(TipoMensagem::Confirmacao,
             t == bandas::Tipo::Excludente
                 ? QString::fromUtf8("Atenção, não foi encontrado erro de Procedimento Excludente")
                 : QString::fromUtf8("Atenção, não foi encontrado erro de Procedimento que Exceda qtd. maxima/comp"),
             Botao::Sim | Botao::Nao, Botao::Sim);
    return;
  }
  r->QyrEstab.close();
  r->QyrEstab.open();
  // The labels must be set before Preview, which reads them through cabecalho().
  r->DefineRotulos(versao, competencia, kit);
  r->Preview(parent, parar);
}
