/*
 * A configurable list dialog of sheets and their lines. The upper grid shows the rows of the sheet
 * query, and each change of its current row reloads the lower grid with that sheet's lines. A
 * filter kind chosen in the combo and an upper-cased search text restrict the sheet query, and the
 * check box on the filter strip brings the full list back. Both grids get bold headers widened so
 * their titles fit, and the lower grid may colour rows through a configured callback. Keys for the
 * whole dialog go through an event filter installed on the dialog and its children.
 */
#include "entry/ui/frm_lst_folhas.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QValidator>

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/ui/common/teclado_entrada.h"
#include "registers/ui/ordena_por_coluna.h"
#include "ui_frm_lst_folhas.h"

namespace {

// The search text keeps only what the selected filter kind accepts, typed and pasted
// alike, in upper case as it is searched; with no kind selected every printable character.
class FiltroBusca : public FiltroPorCaractere {
 public:
  FiltroBusca(const QComboBox *tipo, const std::vector<lista::TipoFiltro> &tipos, QObject *parent)
      : FiltroPorCaractere(true, parent), tipo_(tipo), tipos_(tipos) {}

 protected:
  bool aceita(QChar c) const override {
    const char16_t u = c.unicode();
    const int t = tipo_->currentIndex();
    // Control characters and DEL are refused for every kind.
    if (u < 0x20 || u == 0x7F) return false;
    // Index -1 (no kind selected) or an index past the list accepts any printable character.
    if (t < 0 || t >= static_cast<int>(tipos_.size())) return true;
    // Only ASCII letters count, so accented letters fail every selected kind.
    const bool digito = u >= '0' && u <= '9', letra = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    switch (tipos_[static_cast<size_t>(t)].caracteres) {
      case lista::Caracteres::Digitos: return digito;
      case lista::Caracteres::DigitosBarra: return digito || u == '/';
      case lista::Caracteres::LetrasDigitos: return digito || letra;
      // Names take letters, space, hyphen and dot, but no digits.
      case lista::Caracteres::Nome: return letra || u == ' ' || u == '-' || u == '.';
    }
    // Reached only for a value outside the four kinds.
    return false;
  }

 private:
  const QComboBox *tipo_;
  // Refers to the definition's kind list instead of copying it, and the combo index is read on
  // each character.
  const std::vector<lista::TipoFiltro> &tipos_;
};

class ModeloDetalhe : public RowSetModel {
 public:
  ModeloDetalhe(std::function<QColor(const RowSet &, int)> cor, QObject *parent)
      : RowSetModel(parent), cor_(std::move(cor)) {}
  QVariant data(const QModelIndex &index, int role) const override {
    // Colours apply only when the sheet has more than one line; an invalid colour from the
    // callback also falls back to the base model.
    if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && cor_ && rowSet() && rowSet()->rowCount() > 1) {
      const QColor c = cor_(*rowSet(), index.row());
      // A returned colour becomes the background, with black text on top.
      if (c.isValid()) return role == Qt::BackgroundRole ? QVariant(c) : QVariant(QColor(Qt::black));
    }
    return RowSetModel::data(index, role);
  }

 private:
  std::function<QColor(const RowSet &, int)> cor_;
};

// Widens every column whose title would be clipped (the titles are bold).
void TitulosInteiros(QTableView *grade) {
  QHeaderView *h = grade->horizontalHeader();
  // Never shrinks a column: each takes the larger of its current width and the width its header
  // asks for.
  for (int i = 0; i < h->count(); ++i) h->resizeSection(i, std::max(h->sectionSize(i), h->sectionSizeHint(i)));
}

void InstalaEm(QObject *filtro, QWidget *w) {
  w->installEventFilter(filtro);
  // Covers only the children existing now; widgets added later do not get the filter.
  for (QWidget *c : w->findChildren<QWidget *>()) c->installEventFilter(filtro);
}

}  // namespace

TFrmLstFolhas::TFrmLstFolhas(TRUX_Data_Module &dm, const EstadoTrabalho &estado, Configuracao config,
                             lista::Definicao dados, Query *lista, Query *detalhe, QWidget *parent)
    : QDialog(parent), dm_(dm), estado_(estado), ui(std::make_unique<Ui::TFrmLstFolhas>()), config_(std::move(config)),
      consulta_(dm, std::move(dados), lista, detalhe) {
  ui->setupUi(this);
  setWindowTitle(config_.titulo);
  if (config_.maximizada) setWindowState(windowState() | Qt::WindowMaximized);
  ui->PnlCancelaFiltro->hide();
  ui->CmbFiltro->clear();
  const std::vector<lista::TipoFiltro> &tipos = consulta_.definicao().tipos;
  for (const lista::TipoFiltro &t : tipos) ui->CmbFiltro->addItem(t.nome);
  // Parented to the edit field; since it reads the combo at each character, changing the kind
  // changes what is accepted next.
  FiltraEntrada(ui->EdtDescricao, new FiltroBusca(ui->CmbFiltro, tipos, ui->EdtDescricao));
  modeloFolhas_ = new ModeloOrdenavel(this);
  modeloDetalhe_ = new ModeloDetalhe(config_.corDetalhe, this);
  ui->DBGrid1->setModel(modeloFolhas_);
  ui->DBGrid2->setModel(modeloDetalhe_);
  QFont negrito = ui->DBGrid1->horizontalHeader()->font();
  negrito.setBold(true);
  ui->DBGrid1->horizontalHeader()->setFont(negrito);
  ui->DBGrid2->horizontalHeader()->setFont(negrito);
  ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);

  connect(ui->btnPesquisar, &QPushButton::clicked, this, &TFrmLstFolhas::PesquisaFolhas);
  connect(ui->CheckBox1, &QCheckBox::clicked, this, &TFrmLstFolhas::CancelaFiltro);
  connect(ui->btnIncluir, &QPushButton::clicked, this, [this] { IncluiFolhas(); });
  connect(ui->btnSair, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui->DBGrid1, &QTableView::doubleClicked, this, [this] { AbreFolha(); });
  connect(ui->DBGrid2, &QTableView::doubleClicked, this, [this] { AbreFolha(); });
  connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmLstFolhas::OrdenaPorColuna);
  connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFrmLstFolhas::LinhaMudou);
  // Only when configured does a kind change clear the text and apply the kind's maximum length.
  if (config_.mudaTipoLimpaTexto)
    connect(ui->CmbFiltro, &QComboBox::currentIndexChanged, this, &TFrmLstFolhas::TipoMudou);
  // textEdited fires on user edits only, so the clear() calls in this file never start a search.
  if (config_.pesquisaAoEditar) connect(ui->EdtDescricao, &QLineEdit::textEdited, this, &TFrmLstFolhas::PesquisaFolhas);
  // The dialog filters its own events and those of every child, so the list keys work whichever
  // widget has focus.
  InstalaEm(this, this);

  if (config_.pesquisaAoEditar) {
    // Opens unfiltered, whatever the list query held before, with the strip shown.
    ui->CmbFiltro->setCurrentIndex(-1);
    PesquisaFolhas();
  } else {
    // Without search-on-edit, the query opens with whatever filter it already holds.
    Protegido([this] { AbreConsultas(false); });
  }
  // Runs after the first load, so the combo ends on the first kind while the list stays as loaded.
  // When kind changes are connected, moving from -1 to 0 also fires TipoMudou.
  LimpaFiltro();
}

TFrmLstFolhas::~TFrmLstFolhas() = default;

void TFrmLstFolhas::AbreConsultas(bool mantemOrdem) {
  folhas_ = consulta_.folhas();
  // With mantemOrdem, the fresh rows are re-sorted on the model's remembered column; otherwise the
  // model forgets its order. Every call in this file passes false.
  if (mantemOrdem && modeloFolhas_->colunaOrdem() >= 0)
    folhas_.sortBy(modeloFolhas_->colunaOrdem(), modeloFolhas_->ascendente(modeloFolhas_->colunaOrdem()));
  else
    modeloFolhas_->semOrdem();
  std::vector<int> cols;
  QStringList titulos;
  for (const Coluna &c : config_.colunasFolhas) {
    cols.push_back(folhas_.columnIndex(c.campo));
    titulos << QString::fromUtf8(c.titulo);
  }
  modeloFolhas_->setRowSet(&folhas_, cols, titulos);
  TitulosInteiros(ui->DBGrid1);
  // LinhaMudou is called directly so that the lower grid is refreshed even when the list is empty
  // or the current row did not change.
  if (folhas_.rowCount() > 0) ui->DBGrid1->setCurrentIndex(modeloFolhas_->index(0, 0));
  LinhaMudou();
}

QByteArray TFrmLstFolhas::Atual(const char *coluna) const {
  const int r = ui->DBGrid1->currentIndex().row();
  // Empty text when there is no current row, when the row lies past the rows, or when the column
  // is NULL.
  if (r < 0 || r >= folhas_.rowCount()) return {};
  const fb::Value v = folhas_.value(r, coluna);
  return v.isNull() ? QByteArray() : v.asText();
}

QByteArray TFrmLstFolhas::SeqDetalheAtual() const {
  int r = ui->DBGrid2->currentIndex().row();
  // With no line selected, the first line's sequence is used; an empty detail gives empty text.
  if (r < 0 || r >= detalhe_.rowCount()) r = 0;
  if (r >= detalhe_.rowCount()) return {};
  return detalhe_.value(r, "PRD_SEQ").asText();
}

void TFrmLstFolhas::LinhaMudou() {
  Protegido([this] {
    // Reset first, so a failure or an empty sheet number leaves the lower grid blank.
    detalhe_ = RowSet();
    if (!Vazio(Atual("PRD_FLH")))
      detalhe_ = consulta_.linhas([this](const QByteArray &p) { return Atual(p.constData()); });
    // No columns means no line query ran, and the model is detached from the rowset.
    if (detalhe_.columnCount() == 0) {
      modeloDetalhe_->setRowSet(nullptr);
      return;
    }
    std::vector<int> cols;
    QStringList titulos;
    for (const Coluna &c : config_.colunasDetalhe) {
      cols.push_back(detalhe_.columnIndex(c.campo));
      titulos << QString::fromUtf8(c.titulo);
    }
    modeloDetalhe_->setRowSet(&detalhe_, cols, titulos);
    TitulosInteiros(ui->DBGrid2);
  });
}

void TFrmLstFolhas::PesquisaFolhas() {
  const int tipo = ui->CmbFiltro->currentIndex();
  Protegido([&] {
    // The text is upper-cased before it reaches the query; a kind of -1 is passed as it is.
    consulta_.defineFiltro(tipo, texto::Maiuscula(texto::deQString(ui->EdtDescricao->text())));
    AbreConsultas(false);
  });
  // The cancel strip is shown even when the search failed.
  ui->PnlCancelaFiltro->show();
}

void TFrmLstFolhas::ListaTodasFolhas() {
  Protegido([this] {
    consulta_.defineFiltro(-1);
    AbreConsultas(false);
  });
}

void TFrmLstFolhas::LimpaFiltro() {
  ui->EdtDescricao->clear();
  // Only the combo and its label are reset; the list is not queried again here.
  ui->CmbFiltro->setCurrentIndex(0);
  ui->LblFiltro->setText(ui->CmbFiltro->currentText());
}

void TFrmLstFolhas::TipoMudou() {
  const int t = ui->CmbFiltro->currentIndex();
  const std::vector<lista::TipoFiltro> &tipos = consulta_.definicao().tipos;
  if (t < 0 || t >= static_cast<int>(tipos.size())) return;
  ui->LblFiltro->setText(ui->CmbFiltro->currentText());
  // A length of 0 or less leaves the previous maximum in place.
  if (tipos[static_cast<size_t>(t)].tamanho > 0) ui->EdtDescricao->setMaxLength(tipos[static_cast<size_t>(t)].tamanho);
  ui->EdtDescricao->clear();
}

void TFrmLstFolhas::CancelaFiltro(bool marcado) {
  // Only a check acts. The box is unchecked again at once, and clicked is not emitted for that
  // programmatic change, so this does not re-enter.
  if (!marcado) return;
  ui->PnlCancelaFiltro->hide();
  ui->CheckBox1->setChecked(false);
  ListaTodasFolhas();
  LimpaFiltro();
}

void TFrmLstFolhas::OrdenaPorColuna(int coluna) {
  ::OrdenaPorColuna(folhas_, coluna, ui->DBGrid1);
  LinhaMudou();
}

bool TFrmLstFolhas::eventFilter(QObject *obj, QEvent *event) {
  // The close, include and delete actions are passed in that order. Events that AtendeTeclaDaLista
  // does not handle go on to QDialog's filter.
  return AtendeTeclaDaLista(event, {[this] { reject(); }, [this] { IncluiFolhas(); }, [this] { ExcluiFolha(); }}) ||
         QDialog::eventFilter(obj, event);
}
