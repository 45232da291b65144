#pragma once
// TFrmIportacaoDuplicada, "Lista de Items Duplicados na Iportação": the keys of the staged
// lines marked duplicate, consolidated and individualized, each with the number of its
// marked lines; "Gravar" copies the clean staged lines of both origins into S_PRD and
// empties the staging table; it stays disabled after it, with nothing read again. It is
// enabled while a list has a row or a clean line waits (an import stopped before its
// copy leaves its lines staged). Opened by the import when it finds duplicates and from
// the main window's menu. Its reads and "Gravar" are long engine calls: the windows keep
// painting, and the program's end stops them (a read stopped as the screen opens closes
// it once it shows). A close during "Gravar" (Sair, Esc, the window's close) stops it,
// undoes the copy and closes the screen.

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
  TestaParada paradaDasLeituras();

  TRUX_Data_Module &dm_;
  std::unique_ptr<Ui::TFrmIportacaoDuplicada> ui;
  Query QryS_Prd_Temp;
  Query QryS_Prd_Temp_ZKI;
  RowSet zok_, zki_;
  RowSetModel *modeloZok_ = nullptr;
  RowSetModel *modeloZki_ = nullptr;
};
