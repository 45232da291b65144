#pragma once
// The export screen: the folder, the name of one remittance file or of the two files
// (primary care and medium/high complexity), and "&Exportar", which runs the export.
// While the export runs its button is disabled; closing the screen (Sair, Esc, the
// window's close) during the consistency pass stops the pass, which rolls back what it
// has not committed, and during the writing of the remittance files abandons them (the
// earlier files of their names stay, S_PRD is not cleared); the screen closes when the
// run has stopped.

#include <memory>

#include "core/session/sessao.h"
#include "core/ui/common/dialogo_execucao.h"

class SeletorPasta;
class TRUX_Data_Module;

namespace Ui {
class TFExp_RUX;
}

class TFExp_RUX : public DialogoDeExecucao {
  Q_OBJECT
 public:
  // `versaoKitRotulo`: the kit version text of the main window's status label, for the
  // control reports.
  TFExp_RUX(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const QByteArray &versaoKitRotulo,
            QWidget *parent = nullptr);
  ~TFExp_RUX() override;

  // The folder chosen in the folder list.
  QString pasta() const;
  // Shows `folder` in the drive and folder lists.
  void mostraPasta(const QString &folder);

  void btnIncluirClick();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  class Tela;
  void FormActivate();
  void NomeArq_EditKeyUp();

  TRUX_Data_Module &dm_;
  EstadoTrabalho estado_;
  QByteArray versaoKitRotulo_;
  std::unique_ptr<Ui::TFExp_RUX> ui;
  SeletorPasta *seletor_ = nullptr;
  bool ativado_ = false;
};
