#pragma once
// TFrmIportacaoDuplicada, "Lista de Items Duplicados na Iportação": the keys of the staged
// lines marked duplicate, consolidated and individualized, each with the number of its
// marked lines; "Gravar" copies the clean staged lines of both origins into S_PRD and
// empties the staging table. It is enabled while a list has a row or a clean line waits
// (an import stopped before its copy leaves its lines staged). Opened by the import when
// it finds duplicates and from the main window's menu. While "Gravar" runs the window
// keeps painting; a close then (Sair, Esc, the window's close, the program's end) stops
// it, undoes the copy and closes the screen.

#include <memory>

#include "core/ui/common/dialogo_execucao.h"

#include "core/db/query.h"
#include "core/db/rowset.h"

namespace Ui {
class TFrmIportacaoDuplicada;
}
class TRUX_Data_Module;

class TFrmIportacaoDuplicada : public DialogoDeExecucao {
  Q_OBJECT
 public:
  explicit TFrmIportacaoDuplicada(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFrmIportacaoDuplicada() override;

  void ListaDuplicados();
  void BtnGravarClick();

 private:
  void fechaListas();

  TRUX_Data_Module &dm_;
  std::unique_ptr<Ui::TFrmIportacaoDuplicada> ui;
  Query QryS_Prd_Temp;
  Query QryS_Prd_Temp_ZKI;
  RowSet zok_, zki_;
  RowSetModel *modeloZok_ = nullptr;
  RowSetModel *modeloZki_ = nullptr;
};
