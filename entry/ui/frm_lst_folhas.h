#pragma once
// The list of stored sheets of a bulletin, with the lines of the selected one beneath:
// search by a filter kind, sort by a column title, colours of flagged lines, and the
// screen-level keys Insert (new sheets), Delete (the selected sheet) and Esc. One
// component for both bulletins; TFrmLstZOKC and TFrmLstZKI give its configuration and
// open their own entry screens. Nothing is locked here.
#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/db/rowset.h"
#include "core/session/sessao.h"
#include "entry/lista_folhas.h"

namespace Ui {
class TFrmLstFolhas;
}
class TRUX_Data_Module;
class ModeloOrdenavel;

class TFrmLstFolhas : public QDialog {
  Q_OBJECT

 public:
  struct Coluna {
    const char *campo;
    const char *titulo;
  };
  struct Configuracao {
    QString titulo;
    // A change of kind sets the label and the length and empties the text.
    bool mudaTipoLimpaTexto = false;
    // The search also runs on every edit of the text by the operator.
    bool pesquisaAoEditar = false;
    bool maximizada = false;
    std::vector<Coluna> colunasFolhas;
    std::vector<Coluna> colunasDetalhe;
    // The background of a line of the detail (invalid: drawn plainly).
    std::function<QColor(const RowSet &, int linha)> corDetalhe;
  };

  // `dados`: what the list reads (entry/lista_folhas.h); `lista`, `detalhe` as there.
  TFrmLstFolhas(TRUX_Data_Module &dm, const EstadoTrabalho &estado, Configuracao config, lista::Definicao dados,
                Query *lista, Query *detalhe, QWidget *parent = nullptr);
  ~TFrmLstFolhas() override;

  void PesquisaFolhas();
  void ListaTodasFolhas();
  void LimpaFiltro();
  virtual void IncluiFolhas() = 0;
  virtual void AbreFolha() = 0;
  virtual void ExcluiFolha() = 0;

  const RowSet &folhas() const { return folhas_; }
  const RowSet &detalhe() const { return detalhe_; }

 protected:
  bool eventFilter(QObject *obj, QEvent *event) override;
  // Reads the sheet list through the SQL in force (and the detail of its current row);
  // `mantemOrdem` keeps the column sort.
  void AbreConsultas(bool mantemOrdem);
  // A column of the current sheet row ('' without one).
  QByteArray Atual(const char *coluna) const;
  // The SEQ of the detail's current line, else of its first ('' when it has none).
  QByteArray SeqDetalheAtual() const;
  TRUX_Data_Module &dm_;
  EstadoTrabalho estado_;

 private:
  void LinhaMudou();
  void OrdenaPorColuna(int coluna);
  void CancelaFiltro(bool marcado);
  void TipoMudou();

  std::unique_ptr<Ui::TFrmLstFolhas> ui;
  Configuracao config_;
  lista::ConsultaFolhas consulta_;
  RowSet folhas_;
  RowSet detalhe_;
  ModeloOrdenavel *modeloFolhas_ = nullptr;
  RowSetModel *modeloDetalhe_ = nullptr;
};
