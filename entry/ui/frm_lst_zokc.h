#pragma once
// TFrmLstZOKC, "ZOK-C - Boletins Existentes no Movimento": the stored consolidated
// sheets (every competence), with the lines of the selected one beneath. A double click
// opens the sheet in TFCad_ZOK, Insert or "Incluir Folha" starts new sheets, Delete
// removes the whole selected sheet, Esc or "Sair" closes. A click on a column title of
// the sheet grid sorts it, reversing on each further click. Lines of a sheet of two or
// more lines that carry a flag are coloured. Nothing is locked here.
#include <QByteArray>
#include <QDialog>
#include <memory>

#include "core/db/query.h"
#include "core/db/rowset.h"
#include "core/session/sessao.h"

namespace Ui {
class TFrmLstZOKC;
}
class TRUX_Data_Module;
class TFCad_ZOK;
class ModeloOrdenavel;

class TFrmLstZOKC : public QDialog {
  Q_OBJECT

 public:
  // `estado`: the main window's working state, handed to the entry screen.
  TFrmLstZOKC(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);
  ~TFrmLstZOKC() override;

  void PesquisaFolhas();
  void ListaTodasFolhas();
  void LimpaFiltro();
  void IncluiFolhas();
  void AbreFolha();
  void ExcluiFolha();

  const RowSet &folhas() const { return CdsLstZOK; }
  const RowSet &detalhe() const { return detalhe_; }

 protected:
  bool eventFilter(QObject *obj, QEvent *event) override;

 private:
  void AbreConsultas(bool mantemOrdem);
  void LinhaMudou();
  void OrdenaPorColuna(int coluna);
  void CancelaFiltro(bool marcado);
  void MostraEntrada(TFCad_ZOK &tela);
  QByteArray Atual(const char *coluna) const;

  std::unique_ptr<Ui::TFrmLstZOKC> ui;
  TRUX_Data_Module &dm_;
  EstadoTrabalho estado_;
  Query QryLstZOK;
  Query QryDetalheZOK;
  RowSet CdsLstZOK;
  RowSet detalhe_;
  ModeloOrdenavel *modeloFolhas_ = nullptr;
  RowSetModel *modeloDetalhe_ = nullptr;
};
