#pragma once
// TFrmLstProfissional, "Lista de Profissionais": the professionals (card and name) with
// the occupation/establishment pairs of the current one beneath, narrowed while the
// operator types in the filter edit (by card prefix or by a part of the name). "Incluir"
// or Insert opens the entry screen for new professionals, a double click on either grid
// opens it for the current professional and pair, Delete removes the professional (every
// row of the card and every pair), "Exportar" writes the whole register to the
// professional file. Esc or "Sair" closes.

#include <QByteArray>
#include <QDialog>
#include <memory>

#include "core/db/rowset.h"
#include "core/session/sessao.h"

namespace Ui {
class TFrmLstProfissional;
}
class QFileDialog;
class TRUX_Data_Module;

class TFrmLstProfissional : public QDialog {
  Q_OBJECT

 public:
  TFrmLstProfissional(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);
  ~TFrmLstProfissional() override;

  void EdtDescricaoChange();
  void btnIncluirClick();
  void GrdProfissionalDblClick();
  void ExcluiProfissional();
  void BitBtn1Click();

  const RowSet &profissionais() const { return CdsProfissional; }
  const RowSet &pares() const { return pares_; }

 protected:
  bool eventFilter(QObject *obj, QEvent *event) override;

 private:
  void CmbFiltroChange(int indice);
  void LinhaMudou();
  QByteArray Atual(const RowSet &rs, int linha, const char *coluna) const;
  void Reabre();

  std::unique_ptr<Ui::TFrmLstProfissional> ui;
  TRUX_Data_Module &dm_;
  EstadoTrabalho estado_;
  RowSet CdsProfissional;
  RowSet pares_;
  RowSetModel *modeloLista_ = nullptr;
  RowSetModel *modeloPares_ = nullptr;
};
