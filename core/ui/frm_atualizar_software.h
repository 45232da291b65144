#pragma once
// TFrmAtualizarSoftware, "Atualização de Versão": downloads the newer kit installer
// and the newer program setup that the update check found (core/update). The kit
// installer is only saved in the program folder. A program setup is checked against
// its published digest, handed over in NewVersao.ini and, when the operator agrees
// (after an optional backup), installed by starting Install; InstaladorIniciado then
// tells the caller to end the program.
//
// While a download runs its button is disabled and a close request cancels it (the
// partial file is removed) and then closes the screen. A close request or the program's
// end (core/base/encerramento.h) also stops what would follow: the next download, the
// digest's complaint, the start of Install.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "core/ui/common/dialogo_execucao.h"
#include "core/update/cliente_ftp.h"

namespace Ui {
class TFrmAtualizarSoftware;
}
class TDownload;
class TRUX_Data_Module;

class TFrmAtualizarSoftware : public DialogoDeExecucao {
  Q_OBJECT

 public:
  explicit TFrmAtualizarSoftware(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFrmAtualizarSoftware() override;

  // Inputs, set before exec().
  QByteArray VersaoPrograma;   // without dots: "0290"
  QByteArray VersaoKit;        // the text of the kit label
  QByteArray ArquivoPrograma;  // the newer setup found, or empty
  QByteArray ArquivoKit;       // the newer kit installer found, or empty
  QString Conexao;             // the connection type text
  // Set when Install was started: the program must end.
  bool InstaladorIniciado = false;

  // Starts the updater at `caminho` (no arguments); false when it could not be started.
  std::function<bool(const QString &caminho)> IniciaInstalador;
  // Offers the backup before the update: the backup screen with its restore disabled.
  std::function<void()> AbreBackup;

  // Writes the hand-over file naming `caminho`.
  void GravaNovaVersaoIni(const QString &caminho);
  void btnGravarClick();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  bool baixa(TDownload &d, const QByteArray &arquivo, const char *pastaServidor);
  void baixaPrograma();
  bool progresso(qint64 recebidos, qint64 total);
  // A close request of this screen, or the program's end.
  bool para() const;

  std::unique_ptr<Ui::TFrmAtualizarSoftware> ui;
  TRUX_Data_Module &dm_;
  ClienteFtp IdFTP;
  QString conexaoAtual_;
  bool ativado_ = false;
};
