#include "core/ui/frm_restore_banco_dados.h"

#include <QCoreApplication>

#include "core/db/backup_restore.h"
#include "core/db/data_module.h"
#include "core/base/mensagem.h"
#include "core/ui/common/execucao_servico.h"
#include "ui_frm_restore_banco_dados.h"

TFrmRestoreBancoDados::TFrmRestoreBancoDados(TRUX_Data_Module &dm, QWidget *parent)
    : DialogoDeExecucao(parent, AoFechar::Para), dm_(dm), ui(new Ui::TFrmRestoreBancoDados) {
  ui->setupUi(this);
  connect(ui->btnGravar, &QPushButton::clicked, this, &TFrmRestoreBancoDados::btnGravarClick);
  connect(ui->BtnSair, &QPushButton::clicked, this, &TFrmRestoreBancoDados::reject);
}

TFrmRestoreBancoDados::~TFrmRestoreBancoDados() = default;

void TFrmRestoreBancoDados::btnGravarClick() {
  ui->btnGravar->setEnabled(false);
  ui->Memo1->clear();
  ui->Memo1->show();
  QCoreApplication::processEvents();
  const QDate hoje = QDate::currentDate();
  // A close during the run stops it where its work can still be dropped; the screen then
  // closes with the database as it was.
  ResultadoDaManutencao r;
  {
    GuardaExecucao execucao(*this, {ui->BtnSair});
    r = ExecutaManutencao(dm_, hoje, SaidaNoMemo(ui->Memo1), testaParada());
  }
  ui->Memo1->hide();
  // The step that failed and the engine's or the system's words, on a line of their own.
  const QString motivo = r.motivo.isEmpty() ? QString() : QStringLiteral("\r") + r.motivo;
  switch (r.resultado) {
    case ResultadoManutencao::Concluida:
      ui->btnGravar->setEnabled(true);
      MostraInformacao(QString::fromUtf8("Restauração realizada com sucesso!"));
      break;
    case ResultadoManutencao::JaRealizada:
      ui->btnGravar->setEnabled(true);
      MostraInformacao(QString::fromUtf8("Atenção, Esse processo já foi realizado hoje!"));
      break;
    case ResultadoManutencao::FalhaEtapa1:
      MostraErro(QString::fromUtf8("Não foi possível realizar 1ª etapa do processo."));
      break;
    case ResultadoManutencao::FalhaEtapa2Intacto:
      // The database was not touched: there is nothing to restore.
      MostraErro(QString::fromUtf8("Não foi possível realizar 2ª etapa do processo.") + motivo);
      break;
    case ResultadoManutencao::FalhaEtapa2:
      MostraErro(QString::fromUtf8("Não foi possível realizar 2ª etapa do processo.\rFavor restore o backup em ") +
                 ArquivosDaManutencao(RotaDoBanco(dm_.databaseName()).caminho, hoje).backup + motivo);
      break;
    case ResultadoManutencao::Interrompida: ui->btnGravar->setEnabled(true); break;
  }
}
