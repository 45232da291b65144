#pragma once
// TFrmImportacao, "Importação de Remessa TXT": the operator picks a remittance file of
// another installation in the folder and file lists and imports it
// (exchange/importa_producao.h does the work). While the import runs both buttons are
// disabled; closing the screen (Sair, Esc, the window's close) then stops the reading at
// its next line, rolls back what it staged, and the screen closes.

#include <QString>
#include <memory>

#include "core/session/sessao.h"
#include "core/ui/common/dialogo_execucao.h"

class QFileSystemModel;
class QModelIndex;
class SeletorPasta;
class TRUX_Data_Module;

namespace Ui {
class TFrmImportacao;
}

class TFrmImportacao : public DialogoDeExecucao {
  Q_OBJECT
 public:
  TFrmImportacao(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);
  ~TFrmImportacao() override;

  // The folder chosen in the folder list; shows `folder` in the lists.
  QString pasta() const;
  void mostraPasta(const QString &folder);

  void FileListBox1Click(const QModelIndex &index);
  void edtArquivoExit();
  void OK_ButtonClick();

 private:
  class Tela;

  TRUX_Data_Module &dm_;
  EstadoTrabalho estado_;
  std::unique_ptr<Ui::TFrmImportacao> ui;
  SeletorPasta *seletor_ = nullptr;
  QFileSystemModel *arquivos_ = nullptr;
};
