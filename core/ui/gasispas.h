#pragma once
// TF_GASISPAS, "Altera Senha": the logged-in user changes its own password. The
// screen closes only after a successful change or through "Sair".

#include <QByteArray>
#include <QDialog>
#include <memory>

#include "core/session/usuarios.h"

namespace Ui {
class TF_GASISPAS;
}
class TecladoEntrada;
class TRUX_Data_Module;

class TF_GASISPAS : public QDialog {
  Q_OBJECT

 public:
  // `usuario`: the logged-in user's name (Windows-1252), shown in USERNAME_LABEL.
  TF_GASISPAS(TRUX_Data_Module &dm, const QByteArray &usuario, QWidget *parent = nullptr);
  ~TF_GASISPAS() override;

  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void Gravar();
  void Sair();

  std::unique_ptr<Ui::TF_GASISPAS> ui;
  usuarios::CadastroUsuarios cadastro_;
  QByteArray usuario_;
  TecladoEntrada *teclado_ = nullptr;
  bool podeFechar_ = false;
};
