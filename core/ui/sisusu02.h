#pragma once
// TF_SISUSU02, "Altera Senha": asks a user's new password. exec() gives Accepted only
// for "Gravar" with a password typed; an empty one closes as cancelled.

#include <QByteArray>
#include <QDialog>
#include <memory>

namespace Ui {
class TF_SISUSU02;
}

class TF_SISUSU02 : public QDialog {
  Q_OBJECT

 public:
  explicit TF_SISUSU02(QWidget *parent = nullptr);
  ~TF_SISUSU02() override;

  QByteArray NovaSenha() const;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Gravar();

  std::unique_ptr<Ui::TF_SISUSU02> ui;
};
