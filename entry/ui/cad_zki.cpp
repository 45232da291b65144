// The frame of the individualized sheet: header, grid, loading, saving and keys. The
// patient panel is in cad_zki_paciente.cpp, the procedure panel in
// cad_zki_procedimento.cpp.
#include "entry/ui/cad_zki.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QScrollBar>
#include <QTimer>

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "core/rules/mensagem_erro.h"
#include "core/rules/regras_paciente.h"
#include "core/rules/regras_procedimento.h"
#include "core/ui/common/controle_saida.h"
#include "core/ui/common/teclado_entrada.h"
#include "core/ui/frm_localizar.h"
#include "entry/ui/cad_zki_comum.h"
#include "entry/ui/folha_ui.h"
#include "ui_cad_zki.h"

using folha::NumeroInteiro;
using namespace cad_zki;

// Builds the screen once, in an order that matters. It sets the input filters, then the grid's
// size and columns, then the keyboard controller. The exit controller comes next because it is
// built on the keyboard controller, and the per-field checks are registered through it. The key
// and button connections follow, and last an event filter on the dialog and every child that
// exists at that point.
TFCad_ZKI::TFCad_ZKI(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFCad_ZKI>()), dm_(dm), estado_(estado) {
  // Every line below reaches widgets through `ui`, so setupUi has to run first.
  ui->setupUi(this);
  // The grid comes last in the field order but above the bottom panel on the screen.
  ui->layoutPrincipal->removeWidget(ui->PnlRodape);
  // indexOf is read after the removal, so `+ 1` puts the panel directly below the grid wherever it
  // sat before.
  ui->layoutPrincipal->insertWidget(ui->layoutPrincipal->indexOf(ui->ZKI_StringGrid) + 1, ui->PnlRodape);

  using C = FiltroEntrada::Conjunto;
  // These fields accept digits only: codes, counts, CEP, phone, procedure, quantity, service and
  // classification. The remaining fields get their own character sets below.
  for (QLineEdit *e : {ui->Unidade_Edit, ui->CNS_Edit, ui->Mes_Edit, ui->Ano_Edit, ui->Folha_Edit, ui->EdtCodigoIne,
                       ui->CNS_Edit_paciente, ui->Nacionalidade_Edit, ui->Etnia_Edit, ui->EDT_CEP_PCNTE,
                       ui->Municipio_Edit, ui->EDT_LOGRAD_PCNTE, ui->EDT_DDTEL_PCNTE, ui->EDT_TEL_PCNTE, ui->PA_Edit,
                       ui->QTD_Edit, ui->EdtServico, ui->EdtClassificacao})
    FiltraEntrada(e, C::Digitos);
  // The professional's and the patient's names allow the same extra characters and differ only in
  // the filter's third argument.
  FiltraEntrada(ui->Nome_Prof_Edit, new FiltroCaracteres(" -.", true, false, ui->Nome_Prof_Edit));
  FiltraEntrada(ui->CBO_Edit, C::Qualquer, true);
  FiltraEntrada(ui->Nome_Edit, new FiltroCaracteres(" -.", true, true, ui->Nome_Edit));
  FiltraEntrada(ui->Sexo_Edit, new FiltroSexo(ui->Sexo_Edit));
  for (QLineEdit *e : {ui->EDT_END_PCNTE, ui->EDT_COMPL_PCNTE, ui->EDT_BAIRRO_PCNTE})
    FiltraEntrada(e, new FiltroCaracteres(" ()-/", true, true, e));
  FiltraEntrada(ui->EDT_NUM_PCNTE, C::Qualquer, true);
  FiltraEntrada(ui->EDT_EMAIL_PCNTE, new FiltroCaracteres(" -.@_", true, true, ui->EDT_EMAIL_PCNTE));
  FiltraEntrada(ui->CID_Edit, C::Qualquer, true);
  FiltraEntrada(ui->NumAuto_Edit, C::LetrasDigitos, true);
  // A new patient starts with this nationality. EnterNaGrade applies the same default when there
  // is no row above.
  ui->Nacionalidade_Edit->setText(QStringLiteral("010"));
  // No race is selected until the operator or a loaded row picks one.
  ui->RacaCor_ComboBox->setCurrentIndex(-1);

  auto *g = ui->ZKI_StringGrid;
  // Fixed size: kColunas columns and kLinhasFolha rows. Elsewhere rows are 1-based, so sheet row r
  // is table row r - 1.
  g->setColumnCount(zki::kColunas);
  g->setRowCount(zki::kLinhasFolha);
  g->verticalHeader()->hide();
  // Rows as tall as a line edit's text, and the grid takes the height the panels leave,
  // never less than four lines of the sheet.
  g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 8);
  // Minimum height is the header, four rows, the horizontal scroll bar and two frame widths. For
  // example, with a font height of 16 the rows are 24 px, so the four rows take 96 px.
  g->setMinimumHeight(g->horizontalHeader()->sizeHint().height() + 4 * g->verticalHeader()->defaultSectionSize() +
                      g->horizontalScrollBar()->sizeHint().height() + 2 * g->frameWidth());
  ui->layoutPrincipal->setStretchFactor(g, 1);
  // One pixel width per column, in column order. The array has to keep exactly kColunas entries
  // because the loop below indexes it by column.
  static const int kLarguras[zki::kColunas] = {32, 103, 229, 81, 49, 91, 86, 93, 49, 49, 57, 84, 97, 64,
                                               74, 64,  64,  95, 64, 64, 64, 64, 64, 64, 64, 64, 64};
  for (int c = 0; c < zki::kColunas; ++c) {
    // Titles come from zki::TituloColuna as UTF-8.
    g->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(zki::TituloColuna(c))));
    g->setColumnWidth(c, kLarguras[c]);
  }

  // The keyboard controller also holds the Tag flag that Tag()/setTag() expose. It therefore has
  // to exist before anything calls Def or Tag.
  teclado_ = new TecladoEntrada(this);
  // Enter on a button advances the focus like a field would; Unidade advances once full, and Sexo
  // advances on the keystroke after it is full.
  teclado_->defineEnterNoBotao(EnterNoBotao::Avanca);
  teclado_->defineAvanco(ui->Unidade_Edit, Avanco::AoCompletar);
  teclado_->defineAvanco(ui->Sexo_Edit, Avanco::TeclaAposCheio);
  // Tag stays 1 until the first show (showEvent sets 0), so the PA_Edit auto-advance ignores any
  // text set before that.
  teclado_->setTag(1);
  // The exit controller is built on the keyboard controller, so it must follow it.
  saida_ = new ControleSaida(*teclado_);
  saida_->defineBotoesSaida({ui->BtnSair, ui->btnNovo, ui->btnGravar});
  const QList<QWidget *> soSair{ui->BtnSair};
  // Registers `f` as the check run when the focus leaves `campo`, with `pulam` as the widget list
  // for that check. An empty list becomes the three bottom buttons.
  auto verifica = [this](QWidget *campo, std::function<bool()> f, QList<QWidget *> pulam = {}) {
    if (pulam.isEmpty()) pulam = {ui->BtnSair, ui->btnNovo, ui->btnGravar};
    saida_->defineVerificacao(campo, std::move(f), {pulam, false});
  };
  // The header fields pass only BtnSair as their list. The patient and procedure fields pass the
  // three buttons, and most of them also pass the field before them.
  verifica(
      ui->Unidade_Edit, [this] { return Unidade_EditExit(); }, soSair);
  verifica(
      ui->Mes_Edit, [this] { return Mes_EditExit(); }, soSair);
  verifica(
      ui->Ano_Edit, [this] { return Ano_EditExit(); }, soSair);
  verifica(
      ui->CNS_Edit, [this] { return CNS_EditExit(); }, soSair);
  verifica(
      ui->Nome_Prof_Edit, [this] { return Nome_Prof_EditExit(); }, soSair);
  verifica(
      ui->CBO_Edit, [this] { return CBO_EditExit(); }, soSair);
  verifica(
      ui->EdtCodigoIne, [this] { return EdtCodigoIneExit(); }, soSair);
  // Folha's list names every header field, so it differs from the other header fields, which list
  // only BtnSair.
  verifica(ui->Folha_Edit, [this] { return Folha_EditExit(); },
           {ui->BtnSair, ui->CNS_Edit, ui->Nome_Prof_Edit, ui->CBO_Edit, ui->Unidade_Edit, ui->Mes_Edit, ui->Ano_Edit});
  const QList<QWidget *> b{ui->BtnSair, ui->btnNovo, ui->btnGravar};
  // Returns a copy of the three buttons with the given widgets appended. It is used only while the
  // constructor runs.
  auto mais = [&b](std::initializer_list<QWidget *> l) {
    QList<QWidget *> r = b;
    for (QWidget *w : l) r << w;
    return r;
  };
  verifica(ui->CNS_Edit_paciente, [this] { return CNS_Edit_pacienteExit(); });
  verifica(
      ui->Nome_Edit, [this] { return Nome_EditExit(); }, mais({ui->CNS_Edit_paciente, ui->ZKI_StringGrid}));
  verifica(
      ui->DT_NASC_MaskEdit, [this] { return DT_NASC_MaskEditExit(); },
      mais({ui->CNS_Edit_paciente, ui->Nome_Edit, ui->Sexo_Edit}));
  verifica(
      ui->Sexo_Edit, [this] { return Sexo_EditExit(); }, mais({ui->Nome_Edit}));
  verifica(
      ui->Municipio_Edit, [this] { return Municipio_EditExit(); }, mais({ui->DT_NASC_MaskEdit}));
  verifica(
      ui->Nacionalidade_Edit, [this] { return Nacionalidade_EditExit(); }, mais({ui->Municipio_Edit}));
  verifica(
      ui->RacaCor_ComboBox, [this] { return RacaCor_ComboBoxExit(); }, mais({ui->Nacionalidade_Edit}));
  verifica(
      ui->Etnia_Edit, [this] { return Etnia_EditExit(); }, mais({ui->RacaCor_ComboBox}));
  verifica(ui->EDT_CEP_PCNTE, [this] { return EDT_CEP_PCNTEExit(); });
  verifica(ui->EDT_LOGRAD_PCNTE, [this] { return EDT_LOGRAD_PCNTEExit(); });
  verifica(ui->EDT_END_PCNTE, [this] { return EnderecoExit(ui->EDT_END_PCNTE, "N"); });
  verifica(ui->EDT_NUM_PCNTE, [this] { return EnderecoExit(ui->EDT_NUM_PCNTE, "O"); });
  verifica(ui->EDT_BAIRRO_PCNTE, [this] { return EnderecoExit(ui->EDT_BAIRRO_PCNTE, "P"); });
  verifica(ui->EDT_DDTEL_PCNTE, [this] { return EDT_DDTEL_PCNTEExit(); });
  {
    // The e-mail list is the buttons, PA_Edit, and every tab-focusable widget of the patient group
    // except the e-mail edit itself.
    QList<QWidget *> pulaEmail = mais({ui->PA_Edit});
    for (QWidget *w : ui->GroupBox1->findChildren<QWidget *>())
      if (w != ui->EDT_EMAIL_PCNTE && (w->focusPolicy() & Qt::TabFocus)) pulaEmail << w;
    verifica(
        ui->EDT_EMAIL_PCNTE, [this] { return EDT_EMAIL_PCNTEExit(); }, pulaEmail);
  }
  verifica(
      ui->DT_ATEND_MaskEdit, [this] { return DT_ATEND_MaskEditExit(); }, mais({ui->Etnia_Edit}));
  verifica(ui->PA_Edit, [this] { return PA_EditExit(); });
  verifica(
      ui->QTD_Edit, [this] { return QTD_EditExit(); }, mais({ui->PA_Edit}));
  verifica(
      ui->CID_Edit, [this] { return CID_EditExit(); }, mais({ui->QTD_Edit}));
  verifica(ui->CmbCaraterAtendimento, [this] { return CmbCaraterAtendimentoExit(); });
  verifica(
      ui->EdtServico, [this] { return EdtServicoExit(); }, mais({ui->QTD_Edit}));
  verifica(ui->EdtClassificacao, [this] { return EdtClassificacaoExit(); });
  verifica(ui->EdtCNPJ, [this] { return EdtCNPJExit(); });

  // F4 and the Gravar button share Grava_ZKI; Esc and the Sair button share Sair.
  connect(teclado_, &TecladoEntrada::teclaF4, this, &TFCad_ZKI::Grava_ZKI);
  connect(teclado_, &TecladoEntrada::teclaEsc, this, &TFCad_ZKI::Sair);
  // F1 is dispatched by the field that had the focus. Each test is independent and at most one
  // matches.
  connect(teclado_, &TecladoEntrada::teclaF1, this, [this](QWidget *campo) {
    if (campo == ui->CNS_Edit) Pesquisa(ui->CNS_Edit, kModoProfissional);
    if (campo == ui->CBO_Edit) Pesquisa(ui->CBO_Edit, kModoOcupacao);
    if (campo == ui->EdtCodigoIne)
      Pesquisa(ui->EdtCodigoIne, kModoEquipe, [this](TFrm_Localizar &d) { d.CnesFiltro = T(ui->Unidade_Edit); });
    if (campo == ui->CNS_Edit_paciente) CNS_Edit_pacienteF1();
    // Runs a lookup. A non-empty code is written with Def, so the Tag-guarded handlers ignore it.
    // The description label is cleared so the field's check can refill it, and the check then runs
    // inside Protegido. The check's bool result is discarded.
    auto comCheck = [this](QLineEdit *e, int modo, QLabel *rotulo, std::function<bool()> check) {
      Pesquisa(e, modo, {}, [this, e, rotulo, check](const QByteArray &cod, const QByteArray &) {
        if (Vazio(cod)) return;
        Def(e, cod);
        if (rotulo) rotulo->clear();
        Protegido([&] { check(); });
      });
    };
    if (campo == ui->Municipio_Edit)
      comCheck(ui->Municipio_Edit, 4, ui->MUNDSCR_Label, [this] { return Municipio_EditExit(); });
    if (campo == ui->Nacionalidade_Edit)
      comCheck(ui->Nacionalidade_Edit, 6, ui->NacionalidadeDesc_Label, [this] { return Nacionalidade_EditExit(); });
    if (campo == ui->Etnia_Edit) comCheck(ui->Etnia_Edit, 5, ui->Etniadesc_Label, [this] { return Etnia_EditExit(); });
    if (campo == ui->EDT_LOGRAD_PCNTE)
      comCheck(ui->EDT_LOGRAD_PCNTE, 12, ui->LBL_LOGRAD_PCNTE, [this] { return EDT_LOGRAD_PCNTEExit(); });
    if (campo == ui->PA_Edit) comCheck(ui->PA_Edit, 3, ui->PRDDESCR_Label, [this] { return PA_EditExit(); });
    if (campo == ui->CID_Edit) comCheck(ui->CID_Edit, 0, ui->CIDDSCR_Label, [this] { return CID_EditExit(); });
    // Service and classification share one lookup, filtered by the procedure, the header
    // competence and the current service. The chosen description goes straight into the matching
    // label, and the field's own check then runs.
    if (campo == ui->EdtServico || campo == ui->EdtClassificacao) {
      const bool servico = campo == ui->EdtServico;
      auto *e = servico ? ui->EdtServico : ui->EdtClassificacao;
      Pesquisa(
          e, servico ? 10 : 11,
          [this](TFrm_Localizar &d) {
            d.ProcedimentoFiltro = T(ui->PA_Edit);
            d.CompetenciaFiltro = Competencia();
            d.ServicoFiltro = T(ui->EdtServico);
          },
          [this, servico, e](const QByteArray &cod, const QByteArray &desc) {
            if (Vazio(cod)) return;
            Def(e, cod);
            (servico ? ui->LblDescricaoServico : ui->LblDescricaoClassificacao)->setText(texto::paraQString(desc));
            Protegido([&] { servico ? EdtServicoExit() : EdtClassificacaoExit(); });
          });
    }
  });
  connect(ui->btnGravar, &QPushButton::clicked, this, &TFCad_ZKI::Grava_ZKI);
  connect(ui->BtnSair, &QPushButton::clicked, this, &TFCad_ZKI::Sair);
  connect(ui->btnOK, &QPushButton::clicked, this, &TFCad_ZKI::btnOKClick);
  connect(ui->btnNovo, &QPushButton::clicked, this, &TFCad_ZKI::btnNovoClick);
  connect(ui->BtCartaoYuq, &QPushButton::clicked, this, &TFCad_ZKI::BtCartaoYuqClick);
  // cellClicked gives a 0-based row; linhaAtual_ is 1-based.
  connect(ui->ZKI_StringGrid, &QTableWidget::cellClicked, this, [this](int row, int) {
    linhaAtual_ = row + 1;
    ZKI_StringGridClick();
  });
  // Moves on once the trimmed procedure code reaches 10 characters. This happens only while Tag is
  // 0, so not inside Def or before the first show, and only when the field has the focus.
  connect(ui->PA_Edit, &QLineEdit::textChanged, this, [this] {
    if (Tag() == 0 && texto::Trim(T(ui->PA_Edit)).size() == 10 && ui->PA_Edit->hasFocus())
      teclado_->proximoCampo(ui->PA_Edit);
  });
  // F6 and F7 anywhere on the screen; the grid's Enter and Del; "+" in the card.
  installEventFilter(this);
  // Only widgets that exist now get the filter; a child created later would not pass through
  // eventFilter.
  for (QWidget *w : findChildren<QWidget *>()) w->installEventFilter(this);
}

TFCad_ZKI::~TFCad_ZKI() = default;

// The flag lives in the keyboard controller, so both it and this dialog read the same value.
int TFCad_ZKI::Tag() const { return teclado_->tag(); }
void TFCad_ZKI::setTag(int tag) { teclado_->setTag(tag); }

// The field's text converted with texto::deQString.
QByteArray TFCad_ZKI::T(const QLineEdit *e) const { return texto::deQString(e->text()); }

// displayText shows an input mask's blanks as '_'. Replacing them makes an unfilled mask read as
// spaces, for example "12/__/____" becomes "12/  /    ".
QByteArray TFCad_ZKI::TM(const QLineEdit *e) const {
  QString t = e->displayText();
  t.replace(QLatin1Char('_'), QLatin1Char(' '));
  return texto::deQString(t);
}

// Raises Tag to 1 while setting the text, so handlers that act only at Tag 0 ignore this change.
// It then restores the previous value, so a Def nested in a Tag-1 section keeps it at 1.
void TFCad_ZKI::Def(QLineEdit *e, const QByteArray &t) {
  const int antes = Tag();
  setTag(1);
  e->setText(texto::paraQString(t));
  // A field the focus is already in shows its new text selected, as on entering it:
  // what the operator types then replaces it.
  if (e->hasFocus()) e->selectAll();
  setTag(antes);
}

// Every header field is written through Def, so none of them triggers the Tag-0 handlers.
void TFCad_ZKI::DefineCabecalho(const QByteArray &unidade, const QByteArray &mes, const QByteArray &ano,
                                const QByteArray &folha, const QByteArray &cns, const QByteArray &cbo) {
  Def(ui->Unidade_Edit, unidade);
  Def(ui->Mes_Edit, mes);
  Def(ui->Ano_Edit, ano);
  Def(ui->Folha_Edit, folha);
  Def(ui->CNS_Edit, cns);
  Def(ui->CBO_Edit, cbo);
}

void TFCad_ZKI::HabilitaPaineis() {
  ui->GroupBox1->setEnabled(true);
  ui->GroupBox2->setEnabled(true);
}

// Built from the year and month edits by folha::CompetenciaCabecalho; it reflects whatever those
// edits hold at the moment.
QByteArray TFCad_ZKI::Competencia() const { return folha::CompetenciaCabecalho(T(ui->Ano_Edit), T(ui->Mes_Edit)); }

void TFCad_ZKI::Status(const char *utf8) { ui->MSG_Panel0->setText(QString::fromUtf8(utf8)); }

// mostrado_ makes the start run only on the first show. FormShow is queued so it runs after the
// show has finished, when focus and selection can be set.
void TFCad_ZKI::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (mostrado_) return;
  mostrado_ = true;
  // From here on Tag is 0, which enables the PA_Edit auto-advance.
  setTag(0);
  QMetaObject::invokeMethod(this, &TFCad_ZKI::FormShow, Qt::QueuedConnection);
}

void TFCad_ZKI::FormShow() {
  grade_ = zki::Grade{};
  for (int r = 1; r <= zki::kLinhasFolha; ++r) MostraLinha(r);
  // If all four key fields are already filled before the first show, this is a stored sheet. Its
  // header edits are disabled and it loads through Folha_EditExit. Otherwise month and year come
  // from the working state and the operator starts at Unidade.
  const bool armazenada =
      !Vazio(T(ui->Unidade_Edit)) && !Vazio(T(ui->Mes_Edit)) && !Vazio(T(ui->Ano_Edit)) && !Vazio(T(ui->Folha_Edit));
  if (armazenada) {
    for (QLineEdit *e : {ui->Unidade_Edit, ui->CNS_Edit, ui->CBO_Edit, ui->Mes_Edit, ui->Ano_Edit, ui->Folha_Edit})
      e->setEnabled(false);
    // The result is not used; on refusal Folha_EditExit has already re-enabled the header through
    // RecusaCarga.
    Folha_EditExit();
  } else {
    Def(ui->Mes_Edit, estado_.MesAtual);
    Def(ui->Ano_Edit, estado_.AnoAtual);
    ui->Unidade_Edit->setFocus(Qt::TabFocusReason);
  }
  // LinhaInicial opens that row only when it is within 1..kLinhasFolha and a sheet has been
  // accepted (chave_ holds a key).
  if (LinhaInicial > 0 && LinhaInicial <= zki::kLinhasFolha && chave_.chave()) {
    linhaAtual_ = LinhaInicial;
    SelecionaLinha(linhaAtual_);
    ZKI_StringGridClick();
  }
  ui->PgcCadastro->setCurrentWidget(ui->TbsPaciente);
  // EquipeInicial is kept, trimmed, only when it is non-empty and all digits. Otherwise it is
  // cleared.
  if (!Vazio(EquipeInicial) && texto::SoAlgarismos(texto::Trim(EquipeInicial)))
    Def(ui->EdtCodigoIne, texto::Trim(EquipeInicial));
  else
    EquipeInicial.clear();
  // The team code's maximum length depends on how CompetenciaAtual compares with a fixed
  // competence: 10 after it, 12 up to it.
  ui->EdtCodigoIne->setMaxLength(estado_.CompetenciaAtual > QByteArray("201507") ? 10 : 12);
}

// Code "0" or empty restores the default palette; any other code paints the widget red with white
// text.
void TFCad_ZKI::Pinta(QWidget *e, const QByteArray &codigo) {
  if (codigo == "0" || codigo.isEmpty())
    e->setPalette(QPalette());
  else
    PintaCor(e, kVermelho, Qt::white);
}

// Changes only the Base and Text roles, on a copy of the widget's current palette.
void TFCad_ZKI::PintaCor(QWidget *e, const QColor &fundo, const QColor &textoCor) {
  QPalette p = e->palette();
  p.setColor(QPalette::Base, fundo);
  p.setColor(QPalette::Text, textoCor);
  e->setPalette(p);
}

// The message is looked up by `chave` for "ZKI", then "!", a line break and `fim` are appended.
// The result is true only when the answer is "S".
bool TFCad_ZKI::Pergunta(const QByteArray &chave, const char *fim) {
  return ConfirmaNaoPadrao(MensagemErro(chave, "ZKI") + "!\r" + fim) == "S";
}

// The modal lookup runs inside Protegido; if it throws, nothing is written. With `escolhido`, that
// callback gets the trimmed code and the description even when they are empty. Without it, a
// non-empty code is written with setText rather than Def.
void TFCad_ZKI::Pesquisa(QLineEdit *campo, int modo, std::function<void(TFrm_Localizar &)> prepara,
                         std::function<void(const QByteArray &, const QByteArray &)> escolhido) {
  QByteArray codigo, descricao;
  if (!Protegido([&] {
        TFrm_Localizar dlg(dm_, estado_, this);
        if (prepara) prepara(dlg);
        dlg.DefineModoPesquisa(modo, 0);
        dlg.exec();
        codigo = texto::Trim(dlg.CodigoRetorno);
        descricao = dlg.DescricaoRetorno;
      }))
    return;
  if (escolhido) return escolhido(codigo, descricao);
  if (!Vazio(codigo)) campo->setText(texto::paraQString(codigo));
}

// An empty row 1 is taken as a sheet with nothing typed, and the dialog closes without asking.
// Otherwise the operator must confirm, with Cancel preselected.
void TFCad_ZKI::Sair() {
  if (grade_[1].vazia()) {
    reject();
    return;
  }
  const Botao b = Mensagem(PedidoMensagem{TipoMensagem::Confirmacao,
                                          QString::fromUtf8("Atenção! Deseja realmente sair sem salvar alterações?"),
                                          {},
                                          Botao::Ok | Botao::Cancelar,
                                          Botao::Cancelar,
                                          Botao::Cancelar});
  if (b == Botao::Ok) reject();
}

// ---- grid ----

void TFCad_ZKI::MostraLinha(int r) {
  // `r` is 1-based. Column 0 shows the row number and the others show the row's values. Five
  // columns are coloured from their flags, where "0" means no error.
  auto *g = ui->ZKI_StringGrid;
  const zki::LinhaGrade &l = grade_[r];
  const QByteArray c = Competencia();
  for (int col = 0; col < zki::kColunas; ++col) {
    auto *item = g->item(r - 1, col);
    if (!item) {
      item = new QTableWidgetItem;
      g->setItem(r - 1, col, item);
    }
    item->setText(col == 0 ? QString::number(r) : texto::paraQString(l[col]));
    QColor fundo, letra;
    const zki::ValoresLinha &v = l.valores;
    switch (col) {
      case zki::ColMunicipio:
        if (v.FLMUN != "0") fundo = kVermelho;
        break;
      case zki::ColProcedimento:
        // Procedure flag "2" gets the alert colours (yellow with red text); any other non-"0" flag
        // is red.
        if (v.FLPA == "2") {
          fundo = kAmareloAlerta;
          letra = Qt::red;
        } else if (v.FLPA != "0") {
          fundo = kVermelho;
        }
        break;
      case zki::ColQtd:
        // With a competence at or before the fixed threshold, flag "4" is green and any other
        // non-"0" flag is red. Later competences paint every non-"0" flag red. From the threshold
        // on (>=), ADVQT "4" then forces green, even over red.
        if (v.FLQT != "0") fundo = c > QByteArray("201201") || v.FLQT != "4" ? kVermelho : kVerdeDinheiro;
        if (c >= QByteArray("201201") && v.ADVQT == "4") fundo = kVerdeDinheiro;
        break;
      case zki::ColCid:
        if (v.FLCID != "0") fundo = kVermelho;
        break;
      case zki::ColCarater:
        if (v.FLCA != "0") fundo = kVermelho;
        break;
      default: break;
    }
    // An invalid colour clears the role, so a cell returns to default colours once its flag
    // clears.
    item->setData(Qt::BackgroundRole, fundo.isValid() ? QVariant(fundo) : QVariant());
    item->setData(Qt::ForegroundRole, letra.isValid() ? QVariant(letra) : QVariant());
  }
}

// Selects column 1 because column 0 only holds the row number, then retitles both panels for row
// `r`.
void TFCad_ZKI::SelecionaLinha(int r) {
  ui->ZKI_StringGrid->setCurrentCell(r - 1, 1);
  Legendas(r);
}

void TFCad_ZKI::Legendas(int r, bool semEspaco) {
  // The row number is padded to two digits: row 5 gives "Usuário Seqüência : 05", or "...: 05"
  // with semEspaco.
  const QString nn = texto::paraQString(ZerosEsquerda(r, 2));
  const char *sep = semEspaco ? ": " : " : ";
  ui->GroupBox1->setTitle(QString::fromUtf8("Usuário Seqüência") + QLatin1String(sep) + nn);
  ui->GroupBox2->setTitle(QString::fromUtf8("Procedimento Seqüência") + QLatin1String(sep) + nn);
}

// Empties and redraws all rows, then puts the current row back to 1.
void TFCad_ZKI::Limpa_Grid() {
  grade_ = zki::Grade{};
  for (int r = 1; r <= zki::kLinhasFolha; ++r) MostraLinha(r);
  linhaAtual_ = 1;
  linhaCarregada_ = 0;
  ui->ZKI_StringGrid->setCurrentCell(0, 1);
  Legendas(1, true);
}

// Enter in the grid: the row above is the patient that "+" repeats.
void TFCad_ZKI::EnterNaGrade() {
  // Row 1 has no row above it, so the patient to repeat is reset, keeping only the default
  // nationality. For any other row, eight columns of the row above are copied, in
  // PacienteAnterior's member order.
  const int r = linhaAtual_;
  if (r <= 1) {
    PacienteAnterior = {};
    PacienteAnterior.nacionalidade = "010";
  } else {
    const zki::LinhaGrade &a = grade_[r - 1];
    PacienteAnterior = {a[zki::ColCns],       a[zki::ColNome], a[zki::ColDtNasc], a[zki::ColSexo],
                        a[zki::ColMunicipio], a[zki::ColRaca], a[zki::ColEtnia],  a[zki::ColNacionalidade]};
  }
  MostraPaciente(ui->CNS_Edit_paciente);
}

// Only FLER survives the clearing of the row.
void TFCad_ZKI::ApagaLinhaGrade() {
  zki::LinhaGrade &l = grade_[linhaAtual_];
  const QByteArray fler = l.valores.FLER;
  l = zki::LinhaGrade{};
  l.valores.FLER = fler;
  MostraLinha(linhaAtual_);
}

// Installed on the dialog and every child, so each key press and focus change passes here first
// for the widget that receives it. Returning true consumes the event.
bool TFCad_ZKI::eventFilter(QObject *obj, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    if (obj == ui->ZKI_StringGrid) {
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        linhaAtual_ = ui->ZKI_StringGrid->currentRow() + 1;
        // currentRow is -1 when no cell is current, which would give row 0; the row is clamped to
        // 1.
        if (linhaAtual_ < 1) linhaAtual_ = 1;
        EnterNaGrade();
        return true;
      }
      if (k->key() == Qt::Key_Delete) {
        linhaAtual_ = std::max(1, ui->ZKI_StringGrid->currentRow() + 1);
        ApagaLinhaGrade();
        return true;
      }
    }
    // F6 and F7 without Ctrl switch panels from any widget, and the key is consumed.
    if ((k->key() == Qt::Key_F6 || k->key() == Qt::Key_F7) && !(k->modifiers() & Qt::ControlModifier)) {
      if (k->key() == Qt::Key_F6)
        MostraPaciente(ui->CNS_Edit_paciente);
      else
        MostraProcedimento(ui->DT_ATEND_MaskEdit);
      return true;
    }
    // A typed "+" in the patient CNS repeats the previous patient and is not inserted into the
    // field.
    if (obj == ui->CNS_Edit_paciente && k->text() == QLatin1String("+")) {
      RepetePaciente();
      return true;
    }
  }
  // On focus entry, the status bar shows the keys for that field, and the patient CNS and Folha
  // fields run their enter hooks.
  if (event->type() == QEvent::FocusIn) {
    if (obj == ui->CNS_Edit_paciente) CNS_Edit_pacienteEnter();
    if (obj == ui->CNS_Edit) Status(" F1-Pesquisar  / F4 - Grava/ ESC - Cancela/ DEL - Apaga Linha");
    if (obj == ui->ZKI_StringGrid) Status(" Enter - Altera / DEL - Exclui  / ESC - Cancela / Retorna");
    if (obj == ui->Folha_Edit) Folha_EditEnter();
    for (QObject *campo : {static_cast<QObject *>(ui->Nome_Edit), static_cast<QObject *>(ui->Municipio_Edit),
                           static_cast<QObject *>(ui->Etnia_Edit), static_cast<QObject *>(ui->Nacionalidade_Edit),
                           static_cast<QObject *>(ui->EDT_LOGRAD_PCNTE)})
      if (obj == campo) Status(" F1-Pesquisar  / ESC - Cancela / Retorna");
  }
  return QDialog::eventFilter(obj, event);
}

// ---- header ----

bool TFCad_ZKI::Unidade_EditExit() {
  // The number is padded to seven digits, for example "1234" becomes "0001234". Zero is refused
  // and the result must pass ValidaCNES. The padded value is written back, and the team code is
  // enabled only from a fixed competence of CompetenciaAtual on.
  const QByteArray v = ZerosEsquerda(NumeroInteiro(T(ui->Unidade_Edit)), 7);
  if (v != "0000000" && ValidaCNES(v)) {
    Def(ui->Unidade_Edit, v);
    ui->EdtCodigoIne->setEnabled(estado_.CompetenciaAtual >= QByteArray("201208"));
    return true;
  }
  MostraErro(QString::fromUtf8("Numero inválido!"));
  return false;
}

bool TFCad_ZKI::Mes_EditExit() {
  const qint64 m = NumeroInteiro(T(ui->Mes_Edit));
  if (m >= 1 && m <= 12) return true;
  MostraErro(QString::fromUtf8("Mês inválido!"));
  return false;
}

bool TFCad_ZKI::Ano_EditExit() {
  // The month is checked again here because the competence below depends on it. If it is bad, the
  // focus returns to the month with no message.
  const qint64 m = NumeroInteiro(T(ui->Mes_Edit));
  if (m < 1 || m > 12) {
    ui->Mes_Edit->setFocus(Qt::TabFocusReason);
    return false;
  }
  // Normal passes. Domrak also passes but shows a notice first. Recusada falls out of the switch
  // to the error.
  switch (zki::JanelaCompetencia(Competencia(), estado_.CompetenciaAtual)) {
    case zki::JanelaCabecalho::Normal: return true;
    case zki::JanelaCabecalho::Domrak:
      MostraInformacao(QString::fromUtf8("Competência válida, somente para produção DOMRAK!"));
      return true;
    case zki::JanelaCabecalho::Recusada: break;
  }
  MostraErro(QString::fromUtf8("Competência inválida!"));
  ui->Mes_Edit->setFocus(Qt::TabFocusReason);
  return false;
}

bool TFCad_ZKI::CNS_EditExit() {
  const QByteArray cns = T(ui->CNS_Edit);
  // A blank CNS, or one whose number is zero, is refused as missing.
  if (Vazio(cns) || NumeroInteiro(cns) == 0) {
    MostraErro(QString::fromUtf8("CNS Profissional Obrigatorio!"));
    return false;
  }
  // ValidaCNS answers "0" when valid; any other code becomes the message key "ERR" + code.
  const QByteArray codigo = ValidaCNS(cns);
  if (codigo != "0") {
    MostraErro(texto::paraQString(MensagemErro("ERR" + codigo, "ZKI")));
    return false;
  }
  std::optional<QByteArray> nome;
  // A failing lookup refuses the exit. A CNS with no stored name still passes, leaving the name as
  // typed.
  if (!Protegido([&] { nome = zki::NomeProfissional(dm_, cns); })) return false;
  if (nome) Def(ui->Nome_Prof_Edit, *nome);
  return true;
}

bool TFCad_ZKI::Nome_Prof_EditExit() {
  const QByteArray n = T(ui->Nome_Prof_Edit);
  // The name is optional; only a non-empty name must pass ValidaNome.
  if (Vazio(n) || ValidaNome(n, 1)) return true;
  MostraErro(QString::fromUtf8("Nome Profissional, Invalido!"));
  return false;
}

bool TFCad_ZKI::CBO_EditExit() {
  const QByteArray cbo = T(ui->CBO_Edit);
  if (Vazio(cbo)) {
    MostraErro(QString::fromUtf8("CBO Profissional Obrigatorio!"));
    return false;
  }
  QByteArray codigo = "4";
  // codigo starts as "4". A code of five or fewer trimmed characters therefore fails with message
  // key "CBO4" without any lookup; longer codes go through ValidaCBO.
  if (texto::Trim(cbo).size() > 5 && !Protegido([&] { codigo = ValidaCBO(dm_, cbo, " ", " "); })) return false;
  if (codigo == "0") return true;
  MostraErro(texto::paraQString(MensagemErro("CBO" + codigo, "ZKI")));
  return false;
}

bool TFCad_ZKI::EdtCodigoIneExit() {
  // An invalid team code is cleared silently and never blocks the exit.
  if (!zki::EquipeValida(T(ui->EdtCodigoIne))) Def(ui->EdtCodigoIne, {});
  return true;
}

void TFCad_ZKI::Folha_EditEnter() {
  // Runs only on an empty field. It proposes the next number from zki::ProximaFolha, padded to
  // three digits (7 becomes "007") and selected so typing replaces it.
  if (!T(ui->Folha_Edit).isEmpty()) return;
  std::optional<qint64> p;
  if (!Protegido([&] {
        p = zki::ProximaFolha(dm_, T(ui->Unidade_Edit), T(ui->Ano_Edit) + T(ui->Mes_Edit), T(ui->CNS_Edit),
                              T(ui->CBO_Edit), false);
      }))
    return;
  if (!p) return;
  Def(ui->Folha_Edit, ZerosEsquerda(*p, 3));
  ui->Folha_Edit->selectAll();
}

// Returns nullopt when the sheet is outside 1..kFolhaMaxima, the unit is zero or the month is
// outside 1..12. Folha_EditExit refuses the same cases first, so the dereference there always has
// a value.
std::optional<zki::ChaveFolha> TFCad_ZKI::ChaveDoCabecalho() const {
  const qint64 f = NumeroInteiro(T(ui->Folha_Edit));
  const QByteArray v = ZerosEsquerda(NumeroInteiro(T(ui->Unidade_Edit)), 7);
  const qint64 m = NumeroInteiro(T(ui->Mes_Edit));
  if (f < 1 || f > folha::kFolhaMaxima || v == "0000000" || m < 1 || m > 12) return std::nullopt;
  return zki::ChaveFolha{v, Competencia(), ZerosEsquerda(f, 3), T(ui->CNS_Edit), T(ui->CBO_Edit)};
}

// Drops the accepted key, disables the grid, both panels and Gravar, and makes the whole header
// editable again.
void TFCad_ZKI::RecusaCarga() {
  chave_.limpa();
  ui->ZKI_StringGrid->setEnabled(false);
  ui->GroupBox1->setEnabled(false);
  ui->GroupBox2->setEnabled(false);
  ui->btnGravar->setEnabled(false);
  ui->PnlCabecalho->setEnabled(true);
  for (QLineEdit *e : {ui->Unidade_Edit, ui->CNS_Edit, ui->CBO_Edit, ui->Mes_Edit, ui->Ano_Edit, ui->Folha_Edit})
    e->setEnabled(true);
}

bool TFCad_ZKI::Folha_EditExit() {
  // Shows the message (if any), refuses the load and sends the focus to the field at fault.
  auto recusa = [this](QLineEdit *foco, const char *msg) {
    if (msg) MostraErro(QString::fromUtf8(msg));
    RecusaCarga();
    foco->setFocus(Qt::TabFocusReason);
    return false;
  };
  const qint64 f = NumeroInteiro(T(ui->Folha_Edit));
  // Checks run in order: sheet range, unit, month, professional CNS, then the competence window.
  // The first failure decides the message and where the focus goes.
  if (f < 1 || f > folha::kFolhaMaxima) return recusa(ui->Folha_Edit, "Folha inválida!");
  if (NumeroInteiro(T(ui->Unidade_Edit)) == 0) return recusa(ui->Unidade_Edit, nullptr);
  const qint64 m = NumeroInteiro(T(ui->Mes_Edit));
  if (m < 1 || m > 12) return recusa(ui->Mes_Edit, "Mês inválido!");
  if (Vazio(T(ui->CNS_Edit))) return recusa(ui->CNS_Edit, "CNS Profissional Obrigatorio!");
  if (zki::JanelaCompetencia(Competencia(), estado_.CompetenciaAtual) == zki::JanelaCabecalho::Recusada)
    return recusa(ui->Mes_Edit, "Competência inválida!");
  // Writes the number back padded to three digits.
  Def(ui->Folha_Edit, ZerosEsquerda(f, 3));
  // Once a sheet has been accepted, Folha advances on completion like Unidade.
  teclado_->defineAvanco(ui->Folha_Edit, Avanco::AoCompletar);
  const QByteArray c = Competencia();
  // Service and classification are enabled from one fixed competence on, and the address fields
  // from a later one. The telephone number edit is always disabled here.
  const bool servico = c >= QByteArray("201208");
  ui->EdtServico->setEnabled(servico);
  ui->EdtClassificacao->setEnabled(servico);
  const bool endereco = c >= QByteArray("201303");
  for (QLineEdit *e : {ui->EDT_CEP_PCNTE, ui->EDT_LOGRAD_PCNTE, ui->EDT_END_PCNTE, ui->EDT_NUM_PCNTE,
                       ui->EDT_COMPL_PCNTE, ui->EDT_BAIRRO_PCNTE, ui->EDT_DDTEL_PCNTE, ui->EDT_EMAIL_PCNTE})
    e->setEnabled(endereco);
  ui->EDT_TEL_PCNTE->setEnabled(false);
  // Safe to dereference: every case that makes ChaveDoCabecalho empty was refused above.
  Carrega_Folha(*ChaveDoCabecalho());
  return true;
}

// The key is dropped and the grid and values are emptied before reading, so a failed read shows
// nothing of the previous sheet.
void TFCad_ZKI::Carrega_Folha(const zki::ChaveFolha &chave) {
  chave_.limpa();
  Limpa_Grid();
  valoresAtuais_ = {};
  zki::FolhaCarregada f;
  try {
    f = zki::CarregaFolha(dm_, chave);
  } catch (const folha::FolhaBloqueada &) {
    RecusaCarga();
    MostraBloqueioFolha();
    ui->Unidade_Edit->setFocus(Qt::TabFocusReason);
    return;
  } catch (const std::exception &e) {
    RecusaCarga();
    MostraErroPadrao(e);
    ui->Unidade_Edit->setFocus(Qt::TabFocusReason);
    return;
  }
  // Only the rows that came back are copied and redrawn; the others stay empty from Limpa_Grid.
  for (auto &[r, l] : f.linhas) {
    grade_[r] = l;
    MostraLinha(r);
  }
  // The current row is the one after the last row read: 12 read gives row 13, and a full sheet
  // gives the last row. If that row is occupied, the first free row is used, or the last row when
  // none is free.
  int atual = f.lidas < zki::kLinhasFolha ? f.lidas + 1 : zki::kLinhasFolha;
  if (!grade_[atual].vazia()) atual = zki::ProximaLinhaLivre(grade_).value_or(zki::kLinhasFolha);
  linhaAtual_ = atual;
  if (f.excedeu)
    Mensagem(TipoMensagem::Personalizada,
             QString::fromUtf8("ATENÇÃO :O ZOK limita em até 99 linhas a produção de ZOK-I\r\rapenas as 99 primeiras "
                               "linhas foram lidas, o restante sera excluido.\r\ro RUX aceita mais de as 99 linhas do "
                               "formulario, apenas o ZOK não aceita"));
  // The key is accepted together with whether the sheet had no stored lines; a sheet with none is
  // checked again before its first save.
  chave_.aceita(chave, f.linhas.empty());
  ui->ZKI_StringGrid->setEnabled(true);
  HabilitaPaineis();
  ui->btnGravar->setEnabled(true);
  ui->PnlCabecalho->setEnabled(false);
  ui->PgcCadastro->setCurrentWidget(ui->TbsPaciente);
  SelecionaLinha(linhaAtual_);
  ui->ZKI_StringGrid->setFocus(Qt::TabFocusReason);
  // The grid's Enter, queued: the row above becomes the patient to repeat.
  QTimer::singleShot(0, this, [this] {
    if (chave_.chave()) EnterNaGrade();
  });
}

// ---- save ----

void TFCad_ZKI::Grava_ZKI() {
  // A check counts only while its edit's own flag is enabled (a stored sheet's header
  // edits are disabled); the header panel itself is disabled once a sheet is accepted.
  auto ativo = [](QLineEdit *e) { return !e->testAttribute(Qt::WA_ForceDisabled); };
  // Re-enables the header and focuses the field at fault, with no message.
  auto falha = [this](QLineEdit *campo) {
    ui->PnlCabecalho->setEnabled(true);
    campo->setFocus(Qt::TabFocusReason);
  };
  const qint64 f = NumeroInteiro(T(ui->Folha_Edit));
  const QByteArray v = ZerosEsquerda(NumeroInteiro(T(ui->Unidade_Edit)), 7);
  const QByteArray cns = T(ui->CNS_Edit);
  const qint64 m = NumeroInteiro(T(ui->Mes_Edit));
  const QByteArray cbo = zki::CboChave(T(ui->CBO_Edit));
  const QByteArray c = Competencia();
  QByteArray codigoCbo = "0";
  // The CBO is validated against the header competence only while its edit is active; a failing
  // lookup abandons the save.
  if (ativo(ui->CBO_Edit) && !Protegido([&] { codigoCbo = ValidaCBO(dm_, cbo, " ", c); })) return;
  const std::pair<bool, QLineEdit *> checagens[] = {{f < 1 || f > folha::kFolhaMaxima, ui->Folha_Edit},
                                                    {v == "0000000" || !ValidaCNES(v), ui->Unidade_Edit},
                                                    {cns == "000000000000000" || ValidaCNS(cns) != "0", ui->CNS_Edit},
                                                    {m < 1 || m > 12, ui->Mes_Edit},
                                                    {cbo == "000000" || codigoCbo != "0", ui->CBO_Edit}};
  // The first failing check on an active field stops the save; failures on disabled fields are
  // ignored.
  for (const auto &[erro, campo] : checagens) {
    if (!erro || !ativo(campo)) continue;
    falha(campo);
    return;
  }
  // The save has its own competence window, separate from the one checked at header entry.
  if (!zki::JanelaGravacao(c, estado_.CompetenciaAtual)) {
    MostraErro(QString::fromUtf8("Competência inválida!"));
    ui->PnlCabecalho->setEnabled(true);
    ui->Mes_Edit->setEnabled(true);
    ui->Mes_Edit->setFocus(Qt::TabFocusReason);
    return;
  }
  // Only the sheet that was accepted (and, when stored, locked) may be written.
  const std::optional<zki::ChaveFolha> cab = ChaveDoCabecalho();
  // Both the key and the header are required, and they must match. A header changed after
  // acceptance, or a dropped key, sends the operator back to Folha.
  if (!chave_.chave() || !cab || !(*cab == *chave_.chave())) {
    ui->PnlCabecalho->setEnabled(true);
    ui->Folha_Edit->setEnabled(true);
    ui->Folha_Edit->setFocus(Qt::TabFocusReason);
    return;
  }
  if (!zki::EquipeValida(T(ui->EdtCodigoIne))) Def(ui->EdtCodigoIne, {});
  // The team code is cleared if invalid, then split by DivideEquipe according to both competences.
  const zki::Equipe equipe = zki::DivideEquipe(T(ui->EdtCodigoIne), c, estado_.CompetenciaAtual);
  // The first row with an invalid age blocks the save; its number is shown with two digits.
  if (const auto r = zki::LinhaIdadeInvalida(grade_)) {
    MostraErro(QString::fromUtf8("Idade do usuario da linha ") + texto::paraQString(ZerosEsquerda(*r, 2)) +
               QString::fromUtf8("inválido!"));
    return;
  }
  const zki::ChaveFolha chave = *chave_.chave();
  // A sheet accepted with no stored lines is checked again. If it is still free, the save
  // continues. If it is now taken, the key moves to the next free number, which is accepted as a
  // new sheet and shown, and nothing is written. If there is no next number, the key is dropped
  // and an error is shown.
  if (chave_.semLinhas()) {
    folha::Reconferencia rc;
    if (!Protegido([&] {
          rc = folha::ReconfereFolhaNova(
              [&] { return zki::FolhaAindaVazia(dm_, chave); },
              [&] { return zki::ProximaFolha(dm_, chave.unidade, chave.competencia, chave.cnsmed, chave.cbo, true); });
        }))
      return;
    if (rc.ocupada) {
      MostraBloqueioFolha();
      chave_.limpa();
      if (rc.proxima) {
        zki::ChaveFolha nova = chave;
        nova.folha = ZerosEsquerda(*rc.proxima, 3);
        Def(ui->Folha_Edit, nova.folha);
        chave_.aceita(nova, true);
      } else {
        MostraErro(QString::fromUtf8("Folha inválida!"));
      }
      return;
    }
  }
  // A failed write shows its error through Protegido and leaves the key and grid as they were.
  if (!Protegido([&] { zki::GravaFolha(dm_, chave, T(ui->Nome_Prof_Edit), equipe, grade_, estado_.CompetenciaAtual); }))
    return;
  // valoresAtuais_ is taken from the last row of the sheet after a successful write.
  valoresAtuais_ = grade_[zki::kLinhasFolha].valores;
  chave_.gravou();
  // Only InclusaoFolha 1 offers to continue; any other value closes the dialog as accepted.
  if (InclusaoFolha != 1) {
    accept();
    return;
  }
  if (!Confirma(QString::fromUtf8("Atenção deseja continuar a inclusão.\rMantendo o cabeçalho?"))) {
    accept();
    return;
  }
  ui->PnlCabecalho->setEnabled(true);
  // On success the panels, the grid and the previous patient are emptied, the header is locked
  // again and the patient panel opens. On failure the header stays editable.
  if (Proxima_Folha()) {
    Limpa_Paciente();
    Limpa_Procedimento();
    Zera_Paciente_Anterior();
    Limpa_Grid();
    valoresAtuais_ = {};
    ui->PnlCabecalho->setEnabled(false);
    MostraPaciente(ui->CNS_Edit_paciente);
  }
}

bool TFCad_ZKI::Proxima_Folha() {
  // Asks for the next free number, with the last argument true, and refuses a number above
  // kFolhaMaxima. It then writes the number padded to three digits and accepts the new key as a
  // sheet with no stored lines.
  std::optional<qint64> p;
  if (!Protegido([&] {
        p = zki::ProximaFolha(dm_, T(ui->Unidade_Edit), T(ui->Ano_Edit) + T(ui->Mes_Edit), T(ui->CNS_Edit),
                              T(ui->CBO_Edit), true);
      }))
    return false;
  if (!p) return false;
  if (*p > folha::kFolhaMaxima) {
    MostraErro(QString::fromUtf8("Folha inválida!"));
    return false;
  }
  const QByteArray nova = ZerosEsquerda(*p, 3);
  Def(ui->Folha_Edit, nova);
  if (auto k = ChaveDoCabecalho()) chave_.aceita(*k, true);
  return true;
}
