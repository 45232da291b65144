#pragma once
// The production report screens: which establishment, errors only, with values, and
// the output (printer, PDF file, text file); "&OK" produces the report through the
// report engine and closes the screen; a close request while it runs stops the report
// (no file is written: the earlier file of the name stays) and closes the screen.
// TF_REL_ZOK and TF_REL_ZKI are its two variants.

#include <QByteArray>
#include <memory>

#include "core/ui/common/dialogo_execucao.h"
#include "exchange/relatorio/relatorio_producao.h"

class QPrinter;
class QShowEvent;
class TRUX_Data_Module;

namespace Ui {
class TF_REL_Producao;
}

class TF_REL_Producao : public DialogoDeExecucao {
  Q_OBJECT
 public:
  // `versao`: the program version; `competencia`: the text of the main window's
  // AnoMes_Label (Windows-1252 bytes).
  TF_REL_Producao(TRUX_Data_Module &dm, relprod::Variante variante, const QByteArray &versao,
                  const QByteArray &competencia, QWidget *parent = nullptr);
  ~TF_REL_Producao() override;

  // Fills the establishment list, once per opening of the screen.
  void FormActivate();
  // "&OK": the print or save dialog, then the report; the screen closes after it.
  // An error shows the default error box and the screen stays open.
  void btnSalvarClick();
  void btnSairClick() { close(); }

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  std::unique_ptr<Ui::TF_REL_Producao> ui;
  TRUX_Data_Module &dm_;
  relprod::Variante variante_;
  QByteArray versao_;
  QByteArray competencia_;
  bool ativado_ = false;
  std::unique_ptr<QPrinter> impressora_;
};

// "Relatorio de ZOK Consolidado".
class TF_REL_ZOK : public TF_REL_Producao {
  Q_OBJECT
 public:
  TF_REL_ZOK(TRUX_Data_Module &dm, const QByteArray &versao, const QByteArray &competencia, QWidget *parent = nullptr);
};

// "Relatorio de ZOK Individual".
class TF_REL_ZKI : public TF_REL_Producao {
  Q_OBJECT
 public:
  TF_REL_ZKI(TRUX_Data_Module &dm, const QByteArray &versao, const QByteArray &competencia, QWidget *parent = nullptr);
};
