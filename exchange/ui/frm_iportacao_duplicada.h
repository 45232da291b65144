#pragma once
// TFrmIportacaoDuplicada, "Lista de Items Duplicados na Iportação": the keys of the staged
// lines marked duplicate, consolidated and individualized, each with the number of its
// marked lines; "Gravar" copies the clean staged lines of both origins into S_PRD and
// empties the staging table. Opened by the import when it finds duplicates and from the
// main window's menu.

#include <QDialog>
#include <memory>

#include "core/db/query.h"
#include "core/db/rowset.h"

namespace Ui {
class TFrmIportacaoDuplicada;
}
class TRUX_Data_Module;

class TFrmIportacaoDuplicada : public QDialog {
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
