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

class QFileSystemModel;
class TRUX_Data_Module;

namespace Ui {
class TDir_param;
}

// The roots offered in place of drives: "/", the home folder and mounted media.
QStringList UnidadesDisponiveis();

class TDir_param : public QDialog {
 public:
  explicit TDir_param(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TDir_param() override;

  // The folder chosen in the folder list.
  const QString &pasta() const { return pasta_; }
  // Shows `folder` in the lists (its root in the drive box).
  void mostraPasta(const QString &folder);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void DriveComboBox2Change(int index);
  void DirectoryListBox2Change();
  void atualizaArquivos();
  void OK_BitBtnClick();
  void Novo_BitBtnClick();
  void Cancela_BitBtnClick();
  void Ajuda_BitBtnClick();

  TRUX_Data_Module &dm_;
  std::unique_ptr<Ui::TDir_param> ui;
  QFileSystemModel *pastas_ = nullptr;
  QString pasta_;
  bool ativado_ = false;
};
