#include "entry/ui/frm_lst_zokc.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QValidator>

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/rules/mensagem_erro.h"
#include "core/rules/regras_procedimento.h"
#include "core/base/texto.h"
#include "entry/ui/cad_zok.h"
#include "entry/zok_consolidado.h"
#include "registers/ui/ordena_por_coluna.h"
#include "ui_frm_lst_zokc.h"

namespace {

constexpr const char *kSqlFolhas = "SELECT DISTINCT PRD_UID, PRD_CMP, PRD_FLH FROM S_PRD WHERE PRD_ORG = :PRD_ORG";
constexpr const char *kSqlOrdemFolhas = " ORDER BY PRD_UID, PRD_CMP, PRD_FLH";
// One condition per filter kind, in the order of CmbFiltro; the text is a parameter.
constexpr const char *kCondicoes[] = {" AND PRD_UID STARTING WITH :Filtro", " AND PRD_CMP STARTING WITH :Filtro",
                                      " AND PRD_FLH CONTAINING :Filtro"};
constexpr const char *kSqlDetalhe =
    "SELECT PRD_UID, PRD_CMP, PRD_CBO, PRD_FLH, PRD_SEQ, PRD_PA, PRD_IDADE, PRD_QT_P, PRD_FLPA, PRD_FLCBO, "
    "PRD_FLCA, PRD_FLIDA, PRD_FLQT, PRD_FLER, PRD_FLMUN, PRD_FLCID, PRD_RACA, PRD_ETNIA, PRD_NAC, PRD_CNPJ "
    "FROM S_PRD WHERE PRD_ORG = 'ZOK' AND PRD_UID = :PRD_UID AND PRD_CMP = :PRD_CMP AND PRD_FLH = :PRD_FLH "
    "ORDER BY PRD_SEQ";
constexpr const char *kFlags[] = {"PRD_FLPA", "PRD_FLCBO", "PRD_FLCA", "PRD_FLIDA",
                                  "PRD_FLQT", "PRD_FLER",  "PRD_FLMUN", "PRD_FLCID"};

// The search text: digits for CNES and FOLHA, digits and "/" for COMPETENCIA; typed
// and pasted alike, refused characters dropped.
class FiltroBusca : public QValidator {
 public:
  FiltroBusca(const QComboBox *tipo, QObject *parent) : QValidator(parent), tipo_(tipo) {}
  State validate(QString &input, int &pos) const override {
    const bool barra = tipo_->currentIndex() == 1;
    QString limpo;
    int novaPos = pos;
    for (int i = 0; i < input.size(); ++i) {
      const QChar c = input[i];
      if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (barra && c == QLatin1Char('/')))
        limpo += c;
      else if (i < pos)
        --novaPos;
    }
    input = limpo;
    pos = novaPos;
    return Acceptable;
  }

 private:
  const QComboBox *tipo_;
};

// The detail grid: a flagged line of a sheet of two or more lines in 0x008080FF.
class ModeloDetalhe : public RowSetModel {
 public:
  using RowSetModel::RowSetModel;
  QVariant data(const QModelIndex &index, int role) const override {
    if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && rowSet() && rowSet()->rowCount() > 1) {
      bool marcada = false;
      for (const char *f : kFlags) {
        const fb::Value v = rowSet()->value(index.row(), f);
        if (!v.isNull() && texto::Trim(v.asText()) != "0") marcada = true;
      }
      if (marcada) return role == Qt::BackgroundRole ? QVariant(QColor(255, 128, 128)) : QVariant(QColor(Qt::black));
    }
    return RowSetModel::data(index, role);
  }
};

void InstalaEm(QObject *filtro, QWidget *w) {
  w->installEventFilter(filtro);
  for (QWidget *c : w->findChildren<QWidget *>()) c->installEventFilter(filtro);
}

}  // namespace

TFrmLstZOKC::TFrmLstZOKC(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TFrmLstZOKC>()),
      dm_(dm),
      estado_(estado),
      QryLstZOK(dm, QStringLiteral("QryLstZOK")),
      QryDetalheZOK(dm, QStringLiteral("QryDetalheZOK")) {
  ui->setupUi(this);
  ui->PnlCancelaFiltro->hide();
  ui->EdtDescricao->setValidator(new FiltroBusca(ui->CmbFiltro, ui->EdtDescricao));
  modeloFolhas_ = new ModeloOrdenavel(this);
  modeloDetalhe_ = new ModeloDetalhe(this);
  ui->DBGrid1->setModel(modeloFolhas_);
  ui->DBGrid2->setModel(modeloDetalhe_);
  QFont negrito = ui->DBGrid1->horizontalHeader()->font();
  negrito.setBold(true);
  ui->DBGrid1->horizontalHeader()->setFont(negrito);
  ui->DBGrid2->horizontalHeader()->setFont(negrito);
  ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);
  QryLstZOK.setSql(QByteArray(kSqlFolhas) + kSqlOrdemFolhas);
  QryDetalheZOK.setSql(kSqlDetalhe);

  connect(ui->btnPesquisar, &QPushButton::clicked, this, &TFrmLstZOKC::PesquisaFolhas);
  connect(ui->CheckBox1, &QCheckBox::clicked, this, &TFrmLstZOKC::CancelaFiltro);
  connect(ui->btnIncluir, &QPushButton::clicked, this, &TFrmLstZOKC::IncluiFolhas);
  connect(ui->btnSair, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TFrmLstZOKC::AbreFolha);
  connect(ui->DBGrid2, &QTableView::doubleClicked, this, &TFrmLstZOKC::AbreFolha);
  connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmLstZOKC::OrdenaPorColuna);
  connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFrmLstZOKC::LinhaMudou);
  InstalaEm(this, this);

  Protegido([this] { AbreConsultas(false); });
  LimpaFiltro();
}

TFrmLstZOKC::~TFrmLstZOKC() = default;

// Reads the sheet list through the SQL in force (and the detail of its current row).
void TFrmLstZOKC::AbreConsultas(bool mantemOrdem) {
  QryLstZOK.close();
  QryLstZOK.setParam("PRD_ORG", kOrigemConsolidado);
  QryLstZOK.open();
  CdsLstZOK = QryLstZOK.fetchAll();
  if (mantemOrdem && modeloFolhas_->colunaOrdem() >= 0)
    CdsLstZOK.sortBy(modeloFolhas_->colunaOrdem(), modeloFolhas_->ascendente(modeloFolhas_->colunaOrdem()));
  else
    modeloFolhas_->semOrdem();
  modeloFolhas_->setRowSet(&CdsLstZOK, {0, 1, 2},
                           {QStringLiteral("CNES"), QStringLiteral("COMPETENCIA"), QStringLiteral("FOLHA")});
  if (CdsLstZOK.rowCount() > 0) ui->DBGrid1->setCurrentIndex(modeloFolhas_->index(0, 0));
  LinhaMudou();
}

QByteArray TFrmLstZOKC::Atual(const char *coluna) const {
  const int r = ui->DBGrid1->currentIndex().row();
  if (r < 0 || r >= CdsLstZOK.rowCount()) return {};
  return CdsLstZOK.value(r, coluna).asText();
}

void TFrmLstZOKC::LinhaMudou() {
  Protegido([this] {
    detalhe_ = RowSet();
    if (!Vazio(Atual("PRD_FLH"))) {
      QryDetalheZOK.close();
      QryDetalheZOK.setParam("PRD_UID", Atual("PRD_UID"));
      QryDetalheZOK.setParam("PRD_CMP", Atual("PRD_CMP"));
      QryDetalheZOK.setParam("PRD_FLH", Atual("PRD_FLH"));
      QryDetalheZOK.open();
      detalhe_ = QryDetalheZOK.fetchAll();
    }
    if (detalhe_.columnCount() == 0) {
      modeloDetalhe_->setRowSet(nullptr);
      return;
    }
    modeloDetalhe_->setRowSet(&detalhe_,
                              {detalhe_.columnIndex("PRD_SEQ"), detalhe_.columnIndex("PRD_PA"),
                               detalhe_.columnIndex("PRD_CBO"), detalhe_.columnIndex("PRD_IDADE"),
                               detalhe_.columnIndex("PRD_QT_P")},
                              {QStringLiteral("SEQ"), QStringLiteral("PROCEDIMENTO"), QStringLiteral("CBO"),
                               QStringLiteral("IDADE"), QStringLiteral("QUANTIDADE")});
  });
}

void TFrmLstZOKC::PesquisaFolhas() {
  const int tipo = ui->CmbFiltro->currentIndex();
  QByteArray sql = kSqlFolhas;
  if (tipo >= 0 && tipo < static_cast<int>(std::size(kCondicoes))) sql += kCondicoes[tipo];
  QryLstZOK.setSql(sql + kSqlOrdemFolhas);
  if (tipo >= 0 && tipo < static_cast<int>(std::size(kCondicoes)))
    QryLstZOK.setParam("Filtro", texto::deQString(ui->EdtDescricao->text()));
  Protegido([this] { AbreConsultas(false); });
  ui->PnlCancelaFiltro->show();
}

void TFrmLstZOKC::ListaTodasFolhas() {
  QryLstZOK.setSql(QByteArray(kSqlFolhas) + kSqlOrdemFolhas);
  Protegido([this] { AbreConsultas(false); });
}

void TFrmLstZOKC::LimpaFiltro() {
  ui->EdtDescricao->clear();
  ui->CmbFiltro->setCurrentIndex(0);
  ui->LblFiltro->setText(ui->CmbFiltro->currentText());
}

void TFrmLstZOKC::CancelaFiltro(bool marcado) {
  if (!marcado) return;
  ui->PnlCancelaFiltro->hide();
  ui->CheckBox1->setChecked(false);
  ListaTodasFolhas();
  LimpaFiltro();
}

void TFrmLstZOKC::OrdenaPorColuna(int coluna) {
  ::OrdenaPorColuna(CdsLstZOK, coluna, ui->DBGrid1);
  LinhaMudou();
}

void TFrmLstZOKC::MostraEntrada(TFCad_ZOK &tela) { tela.exec(); }

void TFrmLstZOKC::IncluiFolhas() {
  {
    TFCad_ZOK tela(dm_, estado_, this);
    tela.DefineCabecalho({}, {}, {}, {});
    tela.InclusaoFolha = 1;
    MostraEntrada(tela);
  }
  Protegido([this] { AbreConsultas(true); });
}

void TFrmLstZOKC::AbreFolha() {
  const QByteArray flh = Atual("PRD_FLH");
  if (Vazio(flh)) return;
  const QByteArray cmp = Atual("PRD_CMP");
  {
    TFCad_ZOK tela(dm_, estado_, this);
    tela.DefineCabecalho(Atual("PRD_UID"), cmp.mid(4, 2), cmp.left(4), flh);
    tela.InclusaoFolha = 0;
    MostraEntrada(tela);
  }
  Protegido([this] { AbreConsultas(false); });
}

void TFrmLstZOKC::ExcluiFolha() {
  const zokc::ChaveFolha chave{Atual("PRD_UID"), Atual("PRD_CMP"), Atual("PRD_FLH")};
  if (Vazio(chave.unidade) || Vazio(chave.competencia) || Vazio(chave.folha)) return;
  if (ConfirmaNaoPadrao("Deseja Excluir o ZOK do CNES " + chave.unidade + " Comp. " + chave.competencia + " Folha " +
                        chave.folha + " ?") != "S")
    return;
  Protegido([&] {
    zokc::ExcluiFolha(dm_, chave);
    AbreConsultas(true);
  });
  LimpaFiltro();
}

bool TFrmLstZOKC::eventFilter(QObject *obj, QEvent *event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    const auto *k = static_cast<QKeyEvent *>(event);
    const int tecla = k->key();
    if ((tecla == Qt::Key_Escape || tecla == Qt::Key_Insert || tecla == Qt::Key_Delete) &&
        k->modifiers() == Qt::NoModifier) {
      if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // the line edit does not take the key for itself
        return true;
      }
      if (tecla == Qt::Key_Escape) reject();
      if (tecla == Qt::Key_Insert) IncluiFolhas();
      if (tecla == Qt::Key_Delete) ExcluiFolha();
      return true;
    }
  }
  return QDialog::eventFilter(obj, event);
}
