#pragma once
// TFrmSplash, the login: user name and password, both upper case. Enter moves on and,
// once a password is typed, checks the pair (VerificaLogin); Esc cancels. The screen
// closes with Accepted only for a matching pair, and UsuarioLogado then holds the
// name as typed (Windows-1252).

#include <QByteArray>
#include <QDialog>
#include <memory>

namespace Ui {
class TFrmSplash;
}
class TRUX_Data_Module;

class TFrmSplash : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSplash(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFrmSplash() override;

  QByteArray UsuarioLogado;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Entra();

  std::unique_ptr<Ui::TFrmSplash> ui;
  TRUX_Data_Module &dm_;
};
