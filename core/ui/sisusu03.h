#pragma once
// TF_SISUSU03, "Adiciona Usuário": asks the name and password of a new user.
// exec() gives Accepted for "Gravar", Rejected for "Sair"; the caller checks the values.

#include <QByteArray>
#include <QDialog>
#include <memory>

namespace Ui {
class TF_SISUSU03;
}
class TecladoEntrada;

class TF_SISUSU03 : public QDialog {
  Q_OBJECT

 public:
  explicit TF_SISUSU03(QWidget *parent = nullptr);
  ~TF_SISUSU03() override;

  // The typed values as Windows-1252 bytes.
  QByteArray Usuario() const;
  QByteArray Senha() const;

 private:
  std::unique_ptr<Ui::TF_SISUSU03> ui;
  TecladoEntrada *teclado_ = nullptr;
};
