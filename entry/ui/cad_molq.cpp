/*
 * The screen for entering a MOLQ authorization: an accepted number loads and locks it through
 * molq::CarregaAutorizacao and only then enables the tabs. Loaded fields go into the line edits by
 * object name, and the procedure lines live in linhas_, which MostraGrade copies into the grid.
 * Each line is edited in TF_cad_Seq_MOLQ; the principal line's dialog also sets the type label,
 * which decides the complementary panels that TabSheet4Enter shows. Saving reads the fields back
 * by name and calls molq::GravaAutorizacao, but only for the number that was loaded, with nova_
 * telling whether a row existed then. Text set by code is written with the keyboard tag at 1, and
 * the tag is restored afterwards.
 */
#include "entry/ui/cad_molq.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QTableWidget>

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/rules/mensagem_erro.h"
#include "core/ui/common/controle_saida.h"
#include "core/ui/common/teclado_entrada.h"
#include "entry/ui/fcad_seq_molq.h"
#include "ui_cad_molq.h"

namespace {

QString u8(const char *t) { return QString::fromUtf8(t); }

// Typed in upper case: the CIDs, the S/N and P/N answers, the sex and the doctor's name.
const char *const kMaiusculas[] = {
    "CIDPRI_Edit",    "CIDSECUN_Edit", "CIDCAS_Edit",   "CID10TOP_Edit", "CID1TRATA_Edit",     "CID2TRATA_Edit",
    "CID3TRATA_Edit", "CIDAREA1_Edit", "CIDAREA2_Edit", "CIDAREA3_Edit", "TRANSPLANTADO_Edit", "GESTANTE_Edit",
    "ACESSO_Edit",    "HIV_Edit",      "HCV_Edit",      "HBSAG_Edit",    "ULTRAABDOM_Edit",    "LINFONODOS_Edit",
    "CONTTRAT_Edit",  "Sexo_Edit",     "NOMERESP_Edit",
};

// A masked date as the operator sees it, blanks as spaces ("  /  /    " when empty).
QByteArray TextoMascarado(const QLineEdit *e) {
  // displayText shows the mask's unfilled places as '_'. Turning them into spaces gives the
  // blank-padded form the operator sees.
  return texto::deQString(e->displayText().replace(QLatin1Char('_'), QLatin1Char(' ')));
}

// A custom message with only an OK button, which is also its default and escape answer.
void Mensagem_Simples(const QString &texto) {
  Mensagem(
      PedidoMensagem{TipoMensagem::Personalizada, texto, {}, static_cast<unsigned>(Botao::Ok), Botao::Ok, Botao::Ok});
}

// The line number, then the eight Linha fields in declaration order. Column 8 (the invoice) has
// width 0 and is hidden.
constexpr int kColunas = 9;

}  // namespace

TFCad_MOLQ::TFCad_MOLQ(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFCad_MOLQ>()), dm_(dm), estado_(estado) {
  ui->setupUi(this);
  // The number takes digits only, and every unmasked edit of the tabs takes any character. The
  // next line applies the third argument to the kMaiusculas names on top of that.
  FiltraEntrada(ui->Numero_Edit, FiltroEntrada::Conjunto::Digitos);
  for (QLineEdit *e : ui->MOLQ_PageControl->findChildren<QLineEdit *>())
    if (e->inputMask().isEmpty()) FiltraEntrada(e, FiltroEntrada::Conjunto::Qualquer);
  for (const char *n : kMaiusculas) FiltraEntrada(campo(n), FiltroEntrada::Conjunto::Qualquer, true);
  // findText gives -1 when the item is missing, which leaves the box with no selection.
  ui->RacaCor_ComboBox->setCurrentIndex(ui->RacaCor_ComboBox->findText(u8("99 Sem informação")));
  // Stays disabled until AtualizaGravar sees a loaded number and a principal procedure.
  ui->Grava_Button->setEnabled(false);

  QTableWidget *g = ui->MOLQ_StringGrid;
  const int larguras[kColunas] = {21, 102, 489, 78, 64, 64, 233, 120, 0};
  for (int c = 0; c < kColunas; ++c) g->setColumnWidth(c, larguras[c]);
  g->setColumnHidden(8, true);
  g->verticalHeader()->setVisible(false);
  // The grid always holds at least the principal line, even when it is empty.
  linhas_.assign(1, molq::Linha{});
  MostraGrade();
  // The complementary panels show only as the report type asks, when their tab is
  // entered: until then the page asks no room for all eight at once.
  for (QFrame *p : ui->TabSheet4->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly))
    if (p->objectName().endsWith(QLatin1String("_Panel"))) p->hide();

  teclado_ = new TecladoEntrada(this);
  teclado_->defineEnterNoBotao(EnterNoBotao::Avanca);
  // The tag stays 1 through construction; showEvent sets it to 0 on the first show.
  teclado_->setTag(1);
  // Only the requesting CNES advances as soon as it is complete. The executing one gains this only
  // after its first accepted exit.
  teclado_->defineAvanco(ui->CNESSOLIC_Edit, Avanco::AoCompletar);
  saida_ = new ControleSaida(*teclado_);
  saida_->defineBotoesSaida({ui->Saida_Button, ui->Grava_Button});
  // Each check shows its own message and returns false when the value is refused.
  saida_->defineVerificacao(ui->Numero_Edit, [this] { return Numero_EditExit(); });
  saida_->defineVerificacao(ui->CNESSOLIC_Edit, [this] { return CNES_EditExit(ui->CNESSOLIC_Edit); });
  saida_->defineVerificacao(ui->CNESEXEC_Edit, [this] {
    if (!CNES_EditExit(ui->CNESEXEC_Edit)) return false;
    teclado_->defineAvanco(ui->CNESEXEC_Edit, Avanco::AoCompletar);
    return true;
  });
  saida_->defineVerificacao(ui->DTINIVAL_MaskEdit, [this] { return DTINIVAL_MaskEditExit(); });
  // After the keyboard scheme: the grid's keys reach this filter first.
  g->installEventFilter(this);

  // F4 saves only when the button would allow it.
  connect(teclado_, &TecladoEntrada::teclaF4, this, [this] {
    if (ui->Grava_Button->isEnabled()) Grava_ButtonClick();
  });
  // Esc does nothing here: "&Saida" closes the screen.
  connect(ui->MOLQ_PageControl, &QTabWidget::currentChanged, this, [this](int i) {
    // Both tabs are re-evaluated on every entry, because sex, birth date and the type label may
    // have changed since.
    if (ui->MOLQ_PageControl->widget(i) == ui->TabSheet3) TabSheet3Enter();
    if (ui->MOLQ_PageControl->widget(i) == ui->TabSheet4) TabSheet4Enter();
  });
  // The clicked cell is already current, so Altera_proced picks its row through LinhaSelecionada.
  connect(g, &QTableWidget::cellDoubleClicked, this, [this] { Altera_proced(); });
  connect(ui->Grava_Button, &QPushButton::clicked, this, &TFCad_MOLQ::Grava_ButtonClick);
  // "&Consiste" has nothing to check.
  connect(ui->Saida_Button, &QPushButton::clicked, this, &QDialog::reject);
}

TFCad_MOLQ::~TFCad_MOLQ() = default;

int TFCad_MOLQ::Tag() const { return teclado_->tag(); }
void TFCad_MOLQ::setTag(int tag) { teclado_->setTag(tag); }

QLineEdit *TFCad_MOLQ::campo(const char *nome) const { return findChild<QLineEdit *>(QLatin1String(nome)); }

QByteArray TFCad_MOLQ::textoDe(const QLineEdit *e) const {
  // Masked edits are read as displayed, so an empty date keeps its slashes and spaces rather than
  // becoming "".
  return e->inputMask().isEmpty() ? texto::deQString(e->text()) : TextoMascarado(e);
}

void TFCad_MOLQ::defineTexto(QLineEdit *e, const QByteArray &t) {
  const int antes = Tag();
  setTag(1);
  e->setText(texto::paraQString(t));
  setTag(antes);
}

// Collects every named line edit of the tabs, keyed by its object name in Latin-1, whether or not
// it maps to a column.
molq::Campos TFCad_MOLQ::CamposDaTela() const {
  molq::Campos c;
  for (const QLineEdit *e : ui->MOLQ_PageControl->findChildren<QLineEdit *>())
    if (!e->objectName().isEmpty()) c[e->objectName().toLatin1()] = textoDe(e);
  return c;
}

void TFCad_MOLQ::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Only the first show sets the tag to 0 and schedules FormActivate. Queuing it lets the
  // activation run after the show event has finished.
  if (ativado_) return;
  ativado_ = true;
  setTag(0);
  QMetaObject::invokeMethod(this, &TFCad_MOLQ::FormActivate, Qt::QueuedConnection);
}

void TFCad_MOLQ::FormActivate() {
  ui->MOLQ_PageControl->setCurrentIndex(0);
  // The tabs stay disabled until Numero_EditExit accepts a number.
  ui->MOLQ_PageControl->setEnabled(false);
  ui->Numero_Edit->setFocus();
}

void TFCad_MOLQ::MostraBloqueio() {
  Mensagem_Simples(molq::MensagemBloqueio1());
  Mensagem_Simples(molq::MensagemBloqueio2());
}

bool TFCad_MOLQ::Numero_EditExit() {
  const QByteArray n = texto::Trim(textoDe(ui->Numero_Edit));
  // Both a blank field and thirteen zeros are refused.
  if (n.isEmpty() || n == "0000000000000") {
    MostraInformacao(u8("Número da MOLQ Obrigatório!"));
    return false;
  }
  // Every accepted exit loads the number, the one already loaded included.
  if (!procura_molq(n)) {
    ui->Numero_Edit->setFocus();
    return false;
  }
  ui->MOLQ_PageControl->setCurrentIndex(0);
  ui->MOLQ_PageControl->setEnabled(true);
  ui->NUMMOLQANT_Edit->setFocus();
  return true;
}

bool TFCad_MOLQ::procura_molq(const QByteArray &numero) {
  // The previous number is dropped first, so a failed or locked load leaves saving disabled. A
  // success sets numero_ and nova_ again.
  numero_.reset();
  AtualizaGravar();
  std::optional<molq::Autorizacao> a;
  try {
    a = molq::CarregaAutorizacao(dm_, numero);
  } catch (const molq::MolqBloqueada &) {
    MostraBloqueio();
    return false;
  } catch (const std::exception &e) {
    MostraErroPadrao(e);
    return false;
  }
  // When no row is stored, the screen is not cleared here and nova_ becomes true, so the next save
  // inserts.
  if (a) {
    const int antes = Tag();
    setTag(1);
    Zera_edits();
    // Stored names with no matching edit are skipped.
    for (const auto &[nome, valor] : a->campos)
      if (QLineEdit *e = campo(nome.constData())) e->setText(texto::paraQString(valor));
    ui->TIPOMOLQ_Label->setText(texto::paraQString(a->rotulo));
    DefineRaca(a->raca);
    // A header with no stored lines keeps the single empty line that Zera_edits left.
    if (!a->linhas.empty()) linhas_ = a->linhas;
    MostraGrade();
    setTag(antes);
  }
  numero_ = numero;
  nova_ = !a;
  AtualizaGravar();
  return true;
}

// Matches the code against the first two characters of each item. An empty code never matches and
// clears the selection. An unknown code such as "07" is appended as its own item, so saving writes
// "07" back unchanged.
void TFCad_MOLQ::DefineRaca(const QByteArray &raca) {
  QComboBox *c = ui->RacaCor_ComboBox;
  for (int i = 0; i < c->count(); ++i)
    if (texto::deQString(c->itemText(i)).left(2) == raca.left(2) && !raca.isEmpty()) return c->setCurrentIndex(i);
  if (raca.isEmpty()) return c->setCurrentIndex(-1);
  // A code that is no item of the box stays as it was stored.
  c->addItem(texto::paraQString(raca));
  c->setCurrentIndex(c->count() - 1);
}

void TFCad_MOLQ::Zera_edits() {
  const int antes = Tag();
  setTag(1);
  for (QLineEdit *e : ui->MOLQ_PageControl->findChildren<QLineEdit *>()) e->clear();
  setTag(antes);
  linhas_.assign(1, molq::Linha{});
  MostraGrade();
}

bool TFCad_MOLQ::CNES_EditExit(QLineEdit *e) {
  // The typed text is read as a number and written as seven digits. Anything that is not a number
  // reads 0, which gives "0000000" and is refused.
  const QByteArray v = ZerosEsquerda(molq::Inteiro(textoDe(e)), 7);
  if (v != "0000000" && ValidaCNES(v)) {
    // The accepted value goes back into the edit in its seven-digit form.
    defineTexto(e, v);
    return true;
  }
  MostraErro(u8("Numero inválido!"));
  return false;
}

bool TFCad_MOLQ::DTINIVAL_MaskEditExit() {
  switch (molq::ConfereInicioValidade(textoDe(ui->DTINIVAL_MaskEdit), estado_.CompetenciaAtual)) {
    case molq::Validade::Aceita: return true;
    case molq::Validade::AntesDoInicio: MostraInformacao(u8("Data deve ser maior que 31/09/2007!")); break;
    case molq::Validade::AposCompetencia:
      MostraInformacao(u8("A Data NÃO deve ser maior que a competência atual!"));
      break;
  }
  return false;
}

void TFCad_MOLQ::TabSheet3Enter() {
  // The grid shows only once both sex and birth date are typed; until then the hint label takes
  // its place.
  const bool dados = !Vazio(textoDe(ui->Sexo_Edit)) && !Vazio(textoDe(ui->DTNASC_MaskEdit));
  ui->MOLQ_StringGrid->setVisible(dados);
  ui->InformeUsuario_Label->setVisible(!dados);
}

void TFCad_MOLQ::TabSheet4Enter() {
  // Every panel is taken out of the layout and hidden first, so a panel left from an earlier type
  // never lingers.
  const QList<QFrame *> paineis = ui->TabSheet4->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly);
  auto *layout = static_cast<QBoxLayout *>(ui->TabSheet4->layout());
  for (QFrame *p : paineis)
    if (p->objectName().endsWith(QLatin1String("_Panel"))) {
      p->hide();
      layout->removeWidget(p);
    }
  const std::vector<QByteArray> mostrar =
      molq::PaineisDoTipo(molq::TipoDoRotulo(texto::deQString(ui->TIPOMOLQ_Label->text())));
  // Top to bottom in the type's order, 2 pixels apart (the layout's spacing), the
  // hidden ones after them.
  int posicao = 1;
  // Insertion starts at index 1, after the layout's first item, keeping the type's order.
  for (const QByteArray &nome : mostrar) {
    auto *p = ui->TabSheet4->findChild<QFrame *>(QLatin1String(nome), Qt::FindDirectChildrenOnly);
    layout->insertWidget(posicao++, p);
    p->show();
  }
  // Hidden panels go back after the shown ones, so the layout still holds all of them.
  for (QFrame *p : paineis)
    if (p->objectName().endsWith(QLatin1String("_Panel")) && p->isHidden()) layout->insertWidget(posicao++, p);
  // A type label of " - " (a procedure without a report type) shows no panel, so the hint shows
  // instead.
  ui->InformePrincipal_Label->setVisible(mostrar.empty());
}

void TFCad_MOLQ::MostraGrade() {
  QTableWidget *g = ui->MOLQ_StringGrid;
  // Existing items are reused, and rows beyond linhas_ are dropped by the resize.
  g->setRowCount(static_cast<int>(linhas_.size()));
  for (int r = 0; r < g->rowCount(); ++r) {
    const molq::Linha &l = linhas_[static_cast<size_t>(r)];
    // A line without a procedure shows no number, e.g. a line just added by Insert before its
    // dialog is accepted.
    const QByteArray valores[kColunas] = {l.procedimento.isEmpty() ? QByteArray() : QByteArray::number(r + 1),
                                          l.procedimento,
                                          l.descricao,
                                          l.cbo,
                                          l.quantidade,
                                          l.cidPrincipal,
                                          l.cidSecundario,
                                          l.cnpj,
                                          l.notaFiscal};
    for (int c = 0; c < kColunas; ++c) {
      QTableWidgetItem *it = g->item(r, c);
      if (!it) {
        it = new QTableWidgetItem;
        g->setItem(r, c, it);
      }
      it->setText(texto::paraQString(valores[c]));
    }
  }
  // Without a current row, row 1 becomes current so Enter edits the principal line.
  if (g->currentRow() < 0 && g->rowCount() > 0) SelecionaLinha(1);
}

int TFCad_MOLQ::LinhaSelecionada() const {
  const int r = ui->MOLQ_StringGrid->currentRow();
  // No current row counts as row 1, the principal line.
  return r < 0 ? 1 : r + 1;
}

void TFCad_MOLQ::SelecionaLinha(int linha) {
  // Column 1 is the procedure column. The whole row is selected as well.
  ui->MOLQ_StringGrid->setCurrentCell(linha - 1, 1);
  ui->MOLQ_StringGrid->selectRow(linha - 1);
}

bool TFCad_MOLQ::eventFilter(QObject *obj, QEvent *event) {
  if (obj == ui->MOLQ_StringGrid) {
    if (event->type() == QEvent::FocusIn)
      ui->Mensagem_label->setText(u8("Tecle INS = incluir proced.Secund., DEL = Excluir proced., Enter = Alteração"));
    if (event->type() == QEvent::FocusOut) ui->Mensagem_label->clear();
    if (event->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent *>(event)->key();
      // Only Insert, Enter and Delete are consumed; every other key reaches the grid as usual.
      if (k == Qt::Key_Insert || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Delete) {
        MOLQ_StringGridKeyDown(k);
        return true;
      }
    }
  }
  return QDialog::eventFilter(obj, event);
}

void TFCad_MOLQ::MOLQ_StringGridKeyDown(int tecla) {
  if (tecla == Qt::Key_Insert) {
    if (Vazio(linhas_.front().procedimento)) {
      Mensagem_Simples(u8("O Procedimento Principal deve ser informado com a tecla ENTER!"));
      SelecionaLinha(1);
      return;
    }
    // PAP_SEQ's two digits cap the lines at 99.
    if (static_cast<int>(linhas_.size()) >= molq::kLinhasMaximas) {
      MostraInformacao(u8("Uma MOLQ tem no máximo 99 procedimentos!"));
      return;
    }
    // The new line is opened in the dialog at once. If the dialog is cancelled, it stays as an
    // empty unnumbered row.
    linhas_.emplace_back();
    MostraGrade();
    SelecionaLinha(static_cast<int>(linhas_.size()));
    Altera_proced();
    return;
  }
  if (tecla == Qt::Key_Delete) {
    // Row 1 holds the principal procedure and can only be edited.
    if (LinhaSelecionada() == 1) {
      Mensagem_Simples(u8("O Procedimento Principal não pode ser excluido!"));
      return;
    }
    Excluir_linha(LinhaSelecionada());
    return;
  }
  // Only Enter (Return or keypad) reaches here.
  Altera_proced();
}

void TFCad_MOLQ::Altera_proced() {
  const int linha = LinhaSelecionada();
  if (linha < 1 || linha > static_cast<int>(linhas_.size())) return;
  std::optional<molq::Linha> nova;
  std::optional<QByteArray> rotulo;
  // The dialog gets every line plus the patient's sex. Its line and label are kept only when it is
  // accepted.
  Protegido([&] {
    TF_cad_Seq_MOLQ dlg(dm_, estado_, linhas_, linha, textoDe(ui->Sexo_Edit), this);
    dlg.setWindowTitle(linha == 1 ? u8("Inclusão/Alteração Procedimento Principal")
                                  : u8("Inclusão/Alteração Procedimento Secundário"));
    dlg.DefineLinha(linhas_[static_cast<size_t>(linha - 1)]);
    if (dlg.exec() != QDialog::Accepted) return;
    nova = dlg.Linha;
    rotulo = dlg.RotuloTipo;
  });
  if (nova) {
    linhas_[static_cast<size_t>(linha - 1)] = *nova;
    // Only the principal procedure gives the report type.
    if (linha == 1 && rotulo) ui->TIPOMOLQ_Label->setText(texto::paraQString(*rotulo));
  }
  MostraGrade();
  SelecionaLinha(linha);
  // Accepting the principal line may be the first time saving becomes possible.
  AtualizaGravar();
}

void TFCad_MOLQ::Excluir_linha(int linha) {
  // Row 1 and rows outside the grid are ignored.
  if (linha < 2 || linha > static_cast<int>(linhas_.size())) return;
  const QByteArray codigo = linhas_[static_cast<size_t>(linha - 1)].procedimento;
  // Only the answer "S" deletes.
  if (ConfirmaNaoPadrao("Confirma a exclus" + texto::cp("ã") + "o do Procedimento (" + codigo + "?") != "S") return;
  // The numbers come from the row index, so the later lines renumber. For example, deleting row 3
  // of 4 turns old row 4 into row 3, and the selection moves to row 2.
  linhas_.erase(linhas_.begin() + (linha - 1));
  MostraGrade();
  SelecionaLinha(linha - 1);
}

void TFCad_MOLQ::AtualizaGravar() {
  // Both a loaded number and a principal procedure are required.
  ui->Grava_Button->setEnabled(numero_.has_value() && !linhas_.empty() && !Vazio(linhas_.front().procedimento));
}

void TFCad_MOLQ::Grava_ButtonClick() { Salva_MOLQ(); }

void TFCad_MOLQ::Salva_MOLQ() {
  if (!numero_ || Vazio(linhas_.front().procedimento)) return;
  // Only the number that was loaded (and locked) may be written.
  if (texto::Trim(textoDe(ui->Numero_Edit)) != *numero_) {
    ui->Numero_Edit->setFocus();
    return;
  }
  molq::Autorizacao a;
  a.campos = CamposDaTela();
  a.tipo = molq::TipoDoRotulo(texto::deQString(ui->TIPOMOLQ_Label->text()));
  // The first two characters of the shown item are the race code.
  a.raca = texto::deQString(ui->RacaCor_ComboBox->currentText()).left(2);
  a.linhas = linhas_;
  try {
    // GravaAutorizacao writes only the lines that have a procedure, so empty rows left in the grid
    // are dropped.
    molq::GravaAutorizacao(dm_, *numero_, a, estado_.CompetenciaAtual, nova_);
  } catch (const molq::MolqBloqueada &) {
    MostraBloqueio();
    return;
  } catch (const std::exception &e) {
    MostraErroPadrao(e);
    return;
  }
  // After a successful write the row exists, so later saves of this number update it. A failed
  // save leaves nova_ unchanged.
  nova_ = false;
}
