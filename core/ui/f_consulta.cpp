/*
 * Implements the pick-list dialog: the caller stores caption, SQL text and columns through the
 * Define methods, and the first showEvent runs Preenche, which fills the table from the data
 * module's shared RUX_IBQuery. An event filter on the grid turns Enter, Esc, Backspace and digits
 * into accept, reject and the digit search of ProcuraDigitos, and swallows other printable keys.
 * After exec the current row and column are read back as bytes through texto::deQString.
 * ConsultaTabela chains these steps for a code word found by ProcuraCodigoConsulta.
 */
#include "core/ui/f_consulta.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

#include "core/lookup/consulta_tabela.h"
#include "core/db/data_module.h"
#include "core/base/mensagem.h"
#include "core/db/query.h"
#include "core/ui/common/cursor_espera.h"
#include "core/ui/common/grade_consulta.h"
#include "core/base/texto.h"
#include "ui_f_consulta.h"

TF_Consulta::TF_Consulta(TRUX_Data_Module &dm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_Consulta>()), dm_(dm) {
  ui->setupUi(this);
  // Single cells are selected so that the current column is meaningful for TextoCelulaAtual.
  ui->Consulta_SortGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  ui->Consulta_SortGrid->verticalHeader()->hide();
  ui->Consulta_SortGrid->installEventFilter(this);
  connect(ui->Consulta_SortGrid, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Consulta::~TF_Consulta() = default;

void TF_Consulta::DefineTitulo(const QString &titulo) { setWindowTitle(titulo); }

void TF_Consulta::DefineSQL(const QByteArray &sql) { sql_ = sql; }

void TF_Consulta::DefineColunas(const QStringList &titulos, const std::vector<int> &larguras) {
  titulos_ = titulos;
  larguras_ = larguras;
}

void TF_Consulta::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (preenchido_) return;
  preenchido_ = true;
  Preenche();
}

void TF_Consulta::Preenche() {
  QTableWidget *g = ui->Consulta_SortGrid;
  const CursorDeEspera ampulheta;
  // Sorting is off during the fill so each inserted row stays at the index it was given; it is
  // turned back on at the end.
  g->setSortingEnabled(false);
  g->clear();
  g->setRowCount(0);
  g->setColumnCount(static_cast<int>(titulos_.size()));
  g->setHorizontalHeaderLabels(titulos_);
  // The widest column the caller gave is the description: it takes the free width.
  int descricao = 0;
  for (int c = 0; c < static_cast<int>(larguras_.size()) && c < g->columnCount(); ++c) {
    g->setColumnWidth(c, larguras_[static_cast<size_t>(c)]);
    // descricao starts at column 0 and moves only to a strictly wider one: widths {60, 300, 300}
    // pick column 1, the first of the widest.
    if (larguras_[static_cast<size_t>(c)] > larguras_[static_cast<size_t>(descricao)]) descricao = c;
  }
  const int n = static_cast<int>(larguras_.size());
  Protegido([&] {
    Query &q = dm_.RUX_IBQuery;
    q.close();
    q.clearSql();
    q.addSql(sql_);
    q.open();
    // Only as many fields as there are widths are shown, and no more than the query returns: 3
    // widths over a 5-column result fill columns 0 to 2.
    const int campos = std::min(n, static_cast<int>(q.columns().size()));
    while (!q.eof()) {
      const int linha = g->rowCount();
      g->insertRow(linha);
      for (int c = 0; c < campos; ++c)
        g->setItem(linha, c, new QTableWidgetItem(texto::paraQString(texto::Trim(q.field(c).asText()))));
      q.next();
    }
    q.close();
  });
  // An empty result still gets one row so the current cell (0, 0) exists; its cells hold no items
  // and read back as empty.
  if (g->rowCount() == 0) g->insertRow(0);
  AjustaGradeConsulta(g, descricao);  // after the fill: sizing to contents follows every new row
  g->setSortingEnabled(true);
  // The rows are in query order, so no column is marked as sorted until the operator clicks a
  // title.
  g->horizontalHeader()->setSortIndicatorShown(false);
  g->setCurrentCell(0, 0);
}

QByteArray TF_Consulta::TextoDaColuna(int coluna) const {
  const QTableWidget *g = ui->Consulta_SortGrid;
  const QTableWidgetItem *it = g->item(g->currentRow(), coluna);
  return it ? texto::deQString(it->text()) : QByteArray();
}

QByteArray TF_Consulta::TextoCelulaAtual() const { return TextoDaColuna(ui->Consulta_SortGrid->currentColumn()); }

void TF_Consulta::ProcuraDigitos() {
  ui->PnlDigitos->setText(digitos_);
  if (digitos_.isEmpty()) return;
  QTableWidget *g = ui->Consulta_SortGrid;
  for (int r = 0; r < g->rowCount(); ++r) {
    const QTableWidgetItem *it = g->item(r, 0);
    // A prefix test on the first column in the grid's present order, so after a sort the first
    // match in that order wins; the current column is kept, or 0 when there is none.
    if (it && it->text().startsWith(digitos_)) {
      g->setCurrentCell(r, std::max(g->currentColumn(), 0));
      g->scrollToItem(it, QAbstractItemView::PositionAtTop);
      return;
    }
  }
}

bool TF_Consulta::eventFilter(QObject *obj, QEvent *event) {
  if (obj == ui->Consulta_SortGrid && event->type() == QEvent::KeyPress) {
    const auto *k = static_cast<QKeyEvent *>(event);
    switch (k->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: accept(); return true;
      case Qt::Key_Escape: reject(); return true;
      case Qt::Key_Backspace:
        digitos_.chop(1);
        ProcuraDigitos();
        return true;
      default:
        // Only digits with no modifier other than the keypad one count, so Ctrl+1 goes on to the
        // dialog.
        if (k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9 && !(k->modifiers() & ~Qt::KeypadModifier)) {
          digitos_ += QChar(static_cast<char16_t>(u'0' + (k->key() - Qt::Key_0)));
          ProcuraDigitos();
          return true;
        }
        // Letters do not move the grid to a row beginning with them.
        if (!k->text().isEmpty() && k->text().at(0).isPrint()) return true;
        break;
    }
  }
  return QDialog::eventFilter(obj, event);
}

QByteArray ConsultaTabela(TRUX_Data_Module &dm, const QByteArray &codeWord, QWidget *parent, int coluna) {
  const CodigoConsulta *c = ProcuraCodigoConsulta(codeWord);
  if (!c) return {};
  TF_Consulta dlg(dm, parent);
  dlg.DefineTitulo(c->titulo);
  dlg.DefineSQL(c->sql);
  dlg.DefineColunas(c->colunas, c->larguras);
  if (dlg.exec() != QDialog::Accepted) return {};
  return coluna >= 0 ? dlg.TextoDaColuna(coluna) : dlg.TextoCelulaAtual();
}
