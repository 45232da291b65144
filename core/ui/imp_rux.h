#pragma once
// TFImp_RUX, "Importação dos arquivos do KIT BDRUX": the operator picks the kit's folder
// and imports it (core/importa_kit.h does the work). While the import runs the folder
// controls and "&Importar" are disabled and a close request ("Sair", Esc, the window's
// close) is a cancel taken at the next record, or at once inside a long engine statement
// (which the engine then cancels): the current group is rolled back and the screen
// closes. After a run the controls stay disabled until the screen is opened again.
//
// The kit version (the code-table row of table 55) is announced at once through
// VersaoKitImportada, for the main window's status panel. A fatal fault of the DBF
// reader is shown in an error box and then ends the program through EncerraPrograma.

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "core/kit/importa_kit.h"
#include "core/ui/common/dialogo_execucao.h"

namespace Ui {
class TFImp_RUX;
}
class QFileSystemModel;
class TRUX_Data_Module;

class TFImp_RUX : public DialogoDeExecucao {
  Q_OBJECT

 public:
  explicit TFImp_RUX(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFImp_RUX() override;

  // Ends the program after a fatal fault of the DBF reader (the error box has been
  // shown and the pending work rolled back). Default: QCoreApplication::exit(1).
  std::function<void()> EncerraPrograma;

  void FormActivate();
  void DriveComboBox1Change();
  void DirectoryListBox1Change();
  void Importa_BitBtnClick();

  // The folder the folder list shows.
  QString Pasta() const;
  const QByteArray &CompetenciaTrabalho() const { return kit_.competencia(); }

 Q_SIGNALS:
  // The description of the kit version just imported (Windows-1252 converted).
  void VersaoKitImportada(const QString &versao);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  class Acompanhamento;
  void mostraProgresso();
  void habilitaControles(bool sim);

  std::unique_ptr<Ui::TFImp_RUX> ui;
  TRUX_Data_Module &dm_;
  QFileSystemModel *pastas_ = nullptr;
  std::unique_ptr<Acompanhamento> acompanha_;
  ImportaKit kit_;
  bool ativado_ = false;
  qint64 lidosArquivo_ = 0;
  qint64 lidosTotal_ = 0;
  QByteArray chave_;
  QElapsedTimer relogio_;

  friend class Acompanhamento;
};
