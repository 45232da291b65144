#pragma once
// TFrmCadProfissional, "Cadastro de Profissional": one professional (card and name) and
// one occupation/establishment pair. Opened by the professional list in insert mode (the
// screen stays open for the next professional after each save) or in edit mode, filled
// with the chosen professional and pair (closes after the save; the card cannot change).
// Each field is checked when the operator leaves it, unless the focus goes to "Sair".

#include <QByteArray>
#include <QDialog>
#include <memory>

#include "core/session/sessao.h"

namespace Ui {
class TFrmCadProfissional;
}
class QLineEdit;
class TRUX_Data_Module;
class TecladoEntrada;
class ControleSaida;

class TFrmCadProfissional : public QDialog {
  Q_OBJECT

 public:
  // `estado`: the main window's working state, for the occupation look-up.
  TFrmCadProfissional(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);
  ~TFrmCadProfissional() override;

  // Edit mode, with the professional and the pair to change (Windows-1252 texts; an empty
  // CBO and CNES for a professional without a pair).
  void DefineAlteracao(const QByteArray &cns, const QByteArray &nome, const QByteArray &cbo, const QByteArray &cnes);
  bool Alteracao() const { return alteracao_; }

  void btnGravarClick();

 private:
  QByteArray textoDe(const QLineEdit *e) const;
  void defineTexto(QLineEdit *e, const QByteArray &t);
  void LimpaCampos();
  bool EdtCnsProfissionalExit();
  bool EdtCBOExit();
  bool EdtCNESExit();
  void PesquisaCBO();

  std::unique_ptr<Ui::TFrmCadProfissional> ui;
  TRUX_Data_Module &dm_;
  EstadoTrabalho estado_;
  TecladoEntrada *teclado_ = nullptr;
  ControleSaida *saida_ = nullptr;
  bool alteracao_ = false;
  QByteArray cboOriginal_, cnesOriginal_;
};
