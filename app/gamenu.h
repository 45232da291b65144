#pragma once
// TF_GAMENU (instance F_GAMENU), the main window: the start-up sequence that finds and
// opens the database and logs the user in, the menu and its rights, the status panel
// and the working state that every screen reads.

#include <QByteArray>
#include <QMainWindow>

#include "core/session/sessao.h"
#include <functional>
#include <memory>
#include <vector>

#include "core/session/direitos_menu.h"
#include "exchange/relatorio/relatorio_bandas.h"

namespace Ui {
class TF_GAMENU;
}
class QAction;
class QLabel;
class TRUX_Data_Module;
class VerificacaoVersao;

class TF_GAMENU : public QMainWindow {
  Q_OBJECT

 public:
  explicit TF_GAMENU(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TF_GAMENU() override;

  // Working state, written only by Muda_Label_CMP (Windows-1252 texts).
  QByteArray CompetenciaAtual;    // "YYYYMM" as stored in S_CTR
  QByteArray CompetenciaExtenso;  // "MAR/2014"
  QByteArray MesAtual;            // "MM"
  QByteArray AnoAtual;            // "YYYY"
  QByteArray VersaoKit;           // the imported kit version
  const QByteArray VersaoPrograma;
  // The logged-in user: the caption of LM_USERNAME, "." until a login.
  QByteArray Usuario() const;

  // Reloads the control row and the kit version into the status panel and the state.
  void Muda_Label_CMP();
  // Runs the upgrade chain over the marker shown in Estado_Sistema_Label. When the
  // chain answers false: the message, then the window closes (the program ends) and
  // false is returned. A step's error is raised.
  bool AtualizaBanco();
  // Puts the menu back in its design state, then applies the rights of Usuario().
  void AplicaDireitosMenu();
  // The update check; called at the end of start-up and after the download menus.
  void VerificaNovaVersao();
  // The update check's state and its download screens (core/ui/verifica_nova_versao.h).
  VerificacaoVersao &Atualizacao() { return *atualizacao_; }

  // Shows the database-folder dialog TDir_param modally (start-up step 5 and "Banco de
  // Dados"); the dialog points the data module at the chosen folder. Tests replace it.
  std::function<void()> AbreDirParam;

  // Opens the authorization entry screen TFCad_MOLQ; no menu item leads to it.
  void MOLCADClick();

  // The menu item (or submenu) named `nome`; nullptr when there is none.
  QAction *itemMenu(const QByteArray &nome) const;

 protected:
  void showEvent(QShowEvent *event) override;
  // Every close request (the close button, a session's end, SIGTERM or SIGINT, Sair, a
  // call from the code) is one stop: it marks the program's end, closes the open screens
  // topmost first (a running one takes it as its stop request) and, once no menu command
  // is left running, closes the connection.
  void closeEvent(QCloseEvent *event) override;

 private:
  void Inicia();
  bool TentaConectar(const QString &pasta);
  bool Entra();
  void AtalhoProducao(const char *item);
  void DefineEstadoMenu(const std::vector<EstadoItem> &estado);
  void OPEBCOClick();
  // Connects the menu items to the screens they open (gamenu_acoes.cpp).
  void LigaAcoesMenu();
  // Runs a menu command (or the start-up): nothing once the program's end was asked for.
  // While it runs a close request waits for it, and the window closes once it returned.
  void ExecutaComando(const std::function<void()> &comando);
  EstadoTrabalho estadoAtual() const;

  std::unique_ptr<Ui::TF_GAMENU> ui;
  TRUX_Data_Module &dm_;
  QLabel *painelAtalhos_;
  QLabel *painelConexao_;
  QLabel *painelVersao_;
  std::unique_ptr<VerificacaoVersao> atualizacao_;
  bool iniciado_ = false;
  // While a banded report is read and drawn (it has no screen of its own to take a
  // close): the program's end is its stop request.
  void RelatorioBandas(bandas::Tipo tipo);
  bool relatorioEmCurso_ = false;
  int comandosEmCurso_ = 0;
  bool fecharAoTerminar_ = false;  // a close request waits for the running command
  bool fechandoTelas_ = false;     // the open screens are being closed
  bool fechando_ = false;          // closeEvent is closing the connection
};
