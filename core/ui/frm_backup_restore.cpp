/*
 * Runs a database backup or restore through a ServicoBanco built from the route of the connected
 * database, with its output in Memo1 and a stop test from DialogoDeExecucao, whose GuardaExecucao
 * disables the buttons during a run. The backup service is prepared on the first show and held in
 * backup_; a failed or finished run drops it, and the next backup builds it again. The BACKUP
 * configuration entry gives the starting folder of the file dialogs and is written back after
 * runs. A finished backup closes the screen with accept; a cancelled file choice closes it with
 * reject.
 */
#include "core/ui/frm_backup_restore.h"

#include <QFile>
#include <QFileDialog>
#include <QShowEvent>

#include "core/base/configuracao.h"
#include "core/db/data_module.h"
#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "core/base/texto.h"
#include "core/ui/common/execucao_servico.h"
#include "ui_frm_backup_restore.h"

namespace {
const char *const kCancelado = "Backup/restore cancelado!";
}

TFRM_BACKUP_RESTORE::TFRM_BACKUP_RESTORE(TRUX_Data_Module &dm, QWidget *parent)
    : DialogoDeExecucao(parent, AoFechar::Para), dm_(dm), ui(new Ui::TFRM_BACKUP_RESTORE) {
  ui->setupUi(this);
  connect(ui->btnBackup, &QPushButton::clicked, this, &TFRM_BACKUP_RESTORE::btnBackupClick);
  connect(ui->btnRestaure, &QPushButton::clicked, this, &TFRM_BACKUP_RESTORE::btnRestaureClick);
  connect(ui->btnSair, &QPushButton::clicked, this, &TFRM_BACKUP_RESTORE::reject);
}

TFRM_BACKUP_RESTORE::~TFRM_BACKUP_RESTORE() = default;

QPushButton *TFRM_BACKUP_RESTORE::btnRestaure() const { return ui->btnRestaure; }

void TFRM_BACKUP_RESTORE::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (ativado_) return;
  ativado_ = true;
  // Without a BACKUP entry the program folder is used.
  pastaBackup_ = texto::paraQString(configuracao::LeIni("BACKUP", texto::deQString(PastaPrograma())));
  try {
    backup_ = std::make_unique<ServicoBanco>(RotaDoBanco(dm_.databaseName()));
  } catch (const fb::Error &) {
    // Not fatal here: the backup prepares the service again and reports its error.
    backup_.reset();
  }
  // Nothing to save while the production table is empty.
  bool vazia = true;
  // Without a connection vazia stays true, so the backup stays disabled as for an empty table.
  if (dm_.connected()) {
    Protegido([&] { vazia = ProducaoVazia(dm_); });
  }
  if (vazia) ui->btnBackup->setEnabled(false);
}

QString TFRM_BACKUP_RESTORE::escolheArquivo(bool salvar) {
  QFileDialog dlg(this);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setDirectory(pastaBackup_);
  dlg.setDefaultSuffix(QStringLiteral("GDK"));
  if (salvar) {
    dlg.setObjectName(QStringLiteral("SaveDialog1"));
    dlg.setWindowTitle(QStringLiteral("Digite um nome de arquivo para backup"));
    dlg.setNameFilter(QStringLiteral("Backup de Banco de Dados FireBird (*.GDK)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
  } else {
    dlg.setObjectName(QStringLiteral("OpenDialog1"));
    dlg.setWindowTitle(QStringLiteral("Selecine o arquivo de Backup a ser restaurado"));
    dlg.setNameFilter(QStringLiteral("Arquivo de backup (*.GDK)"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
  }
  // A cancelled dialog gives an empty name, which both callers take as a cancellation.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().constFirst();
}

void TFRM_BACKUP_RESTORE::btnBackupClick() {
  MostraAviso(QString::fromUtf8(
      "Atenção : Esta mensagem NÃO É UM ERRO!, é apenas para avisa-lo que o Firebird PODE apresentar\n\r"
      "problemas em unidades de rede e/ou unidade de diskettes\n\r"
      "por isto utilize uma pasta em C: e em caso de uma rede multi-usuario, utilize a maquina SERVIDOR"));
  const QString arquivo = escolheArquivo(true);
  if (arquivo.isEmpty()) {
    Tag = 0;
    backup_.reset();
    ui->btnBackup->setEnabled(false);
    MostraInformacao(QString::fromUtf8(kCancelado));
    reject();
    return;
  }
  const bool feito = Protegido([&] {
    try {
      const RotaServico rota = RotaDoBanco(dm_.databaseName());
      // A service dropped by an earlier failure, or no longer active, is created again from the
      // current route.
      if (!backup_ || !backup_->ativo()) backup_ = std::make_unique<ServicoBanco>(rota);
      GuardaExecucao execucao(*this, {ui->btnBackup, ui->btnRestaure, ui->btnSair});
      // QFile::encodeName gives the file name in the local 8-bit encoding the service call takes.
      backup_->Backup(rota.caminho, QFile::encodeName(arquivo), SaidaNoMemo(ui->Memo1), testaParada());
    } catch (...) {
      // A failed run's service connection is not used again.
      backup_.reset();
      throw;
    }
    Tag = 1;
    backup_->Desativa();
    backup_.reset();
  });
  // A run that Protegido reported as failed leaves the screen open for another attempt.
  if (!feito) return;
  ui->btnBackup->setEnabled(false);
  configuracao::GravaIni("BACKUP", texto::deQString(pastaBackup_));
  MostraInformacao(QString::fromUtf8("Backup/restore Concluído com Sucesso"));
  accept();
}

void TFRM_BACKUP_RESTORE::btnRestaureClick() {
  Protegido([&] {
    // The restore service is opened before the file is asked for and deactivated on the cancel
    // path and after success.
    ServicoBanco restore(RotaDoBanco(dm_.databaseName()));
    const QString arquivo = escolheArquivo(false);
    // Nothing is touched while other users work on the database.
    if (arquivo.isEmpty() || OutrasConexoes(dm_) > 0) {
      restore.Desativa();
      MostraInformacao(QString::fromUtf8(kCancelado));
      return;
    }
    try {
      GuardaExecucao execucao(*this, {ui->btnBackup, ui->btnRestaure, ui->btnSair});
      RestauraBanco(dm_, restore, arquivo, SaidaNoMemo(ui->Memo1), testaParada());
    } catch (...) {
      // BACKUP is written back even when the restore fails, before the error goes on to Protegido.
      configuracao::GravaIni("BACKUP", texto::deQString(pastaBackup_));
      throw;
    }
    restore.Desativa();
    configuracao::GravaIni("BACKUP", texto::deQString(pastaBackup_));
    MostraInformacao(QString::fromUtf8("Restauração Concluída com Sucesso"));
  });
}
