#pragma once
// TF_Consulta, "Consulta": a pick-list grid over the rows of an SQL text. The caller
// gives the caption, the SQL text (a constant of the program) and the column titles
// and widths, shows it modally and, when it was accepted, reads the current cell.
// The grid is filled once, when the screen is first shown: one column per title, the
// first fields of each row as text (as many as there are widths), one empty row when
// the query returns none. Enter or a double click accepts; Esc or "Sair" cancels.
// Digits typed on the grid collect in the panel below it and move to the first row
// whose first cell begins with them (Backspace removes the last one); a sort by a
// column title is the grid's own.

#include <QByteArray>
#include <QDialog>
#include <QStringList>
#include <memory>
#include <vector>

namespace Ui {
class TF_Consulta;
}
class TRUX_Data_Module;

class TF_Consulta : public QDialog {
  Q_OBJECT

 public:
  explicit TF_Consulta(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TF_Consulta() override;

  void DefineTitulo(const QString &titulo);
  void DefineSQL(const QByteArray &sql);
  void DefineColunas(const QStringList &titulos, const std::vector<int> &larguras);

  // The text of the current cell (Windows-1252), empty when there is none.
  QByteArray TextoCelulaAtual() const;
  // The text of column `coluna` of the current row.
  QByteArray TextoDaColuna(int coluna) const;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *obj, QEvent *event) override;

 private:
  void Preenche();
  void ProcuraDigitos();

  std::unique_ptr<Ui::TF_Consulta> ui;
  TRUX_Data_Module &dm_;
  QByteArray sql_;
  QStringList titulos_;
  std::vector<int> larguras_;
  QString digitos_;
  bool preenchido_ = false;
};

// Modal look-up in a reference table by one of the code words of core/consulta_tabela.h.
// Returns the text of the chosen cell: the current cell, or column `coluna` of the
// current row when it is 0 or more; empty when the dialog was cancelled or the word
// is unknown (no dialog is shown then). A database error is shown in the default
// error box and the grid stays empty.
QByteArray ConsultaTabela(TRUX_Data_Module &dm, const QByteArray &codeWord, QWidget *parent = nullptr, int coluna = -1);
