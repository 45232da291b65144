#pragma once
// The main window's update check and its two menu commands, kept apart from the window:
// VerificaNovaVersao (when ZOKMAG.ini turns it on) looks on the update server for a
// newer program setup and kit installer, writes the status bar's connection and version
// panels, enables "Baixar Versões do ZOK" when something was found and offers the
// download screen. After the download screen started Install, EncerraPrograma ends the
// program. The check talks to the server within a bounded time, and the window keeps
// painting while it waits (user input waits for the check's end). Once the program's end
// was asked for (core/base/encerramento.h) no check starts and none asks its question.

#include <QByteArray>
#include <QString>
#include <functional>

#include "core/update/cliente_ftp.h"

class QAction;
class QLabel;
class QWidget;
class TFrmAtualizarSoftware;
class TRUX_Data_Module;

class VerificacaoVersao {
 public:
  // The pieces of the main window the check writes and reads.
  struct Janela {
    QWidget *janela = nullptr;
    QLabel *painelConexao = nullptr;
    QLabel *painelVersao = nullptr;
    QAction *baixar = nullptr;                   // BaixarVersesdoZOK1
    std::function<QByteArray()> versaoPrograma;  // "02.90"
    std::function<QByteArray()> versaoKit;       // the text of Sigla_Label
  };

  VerificacaoVersao(TRUX_Data_Module &dm, Janela janela);

  void VerificaNovaVersao();
  // "Baixar Versões do ZOK": the download screen with the names the last check found,
  // then the check again; nothing when it found none.
  void BaixarVersesdoZOK1Click();
  // "Configurar Donwload": the settings screen, then the check.
  void ConfigurarDonwload1Click();

  bool Encontrado() const { return encontrado_; }
  const QByteArray &ArquivoPrograma() const { return programa_; }
  const QByteArray &ArquivoKit() const { return kit_; }

  // Ends the program once Install was started.
  std::function<void()> EncerraPrograma;
  // Prepares each download screen before it is shown (tests answer its dialogs here).
  std::function<void(TFrmAtualizarSoftware &)> PreparaDownload;
  // The time the whole check may take with the server (milliseconds).
  int PrazoMs;

 private:
  // Shows the download screen; true when Install was started (the program then ends).
  bool abreDownload(const QString &conexao);

  TRUX_Data_Module &dm_;
  Janela j_;
  ClienteFtp IdFTP1;
  QByteArray programa_;
  QByteArray kit_;
  bool encontrado_ = false;
};
