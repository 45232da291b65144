#pragma once
// The database-folder dialog: the operator picks the folder of ZOKMAG.GDB (a short
// list of roots in place of drives, the folder tree, the files of the folder matching
// "zokmag.gdb"), tests the connection with "OK" (which writes BANCO) or creates a new
// database there with "Novo". Shown modally: created, exec()-ed, deleted; the caller
// then tests the connection itself.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

class SeletorPasta;
class TRUX_Data_Module;

namespace Ui {
class TDir_param;
}

class TDir_param : public QDialog {
 public:
  explicit TDir_param(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TDir_param() override;

  // The folder chosen in the folder list.
  const QString &pasta() const;
  // Shows `folder` in the lists (its root in the drive box).
  void mostraPasta(const QString &folder);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void atualizaArquivos();
  void OK_BitBtnClick();
  void Novo_BitBtnClick();
  void Cancela_BitBtnClick();
  void Ajuda_BitBtnClick();

  TRUX_Data_Module &dm_;
  std::unique_ptr<Ui::TDir_param> ui;
  SeletorPasta *seletor_ = nullptr;
  bool ativado_ = false;
};
