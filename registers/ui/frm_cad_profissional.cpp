/*
 * Edits one professional and one occupation/establishment pair through four filtered fields whose
 * exit checks are registered with ControleSaida. The card is checked and, when already registered,
 * fills the name. The CBO and CNES are checked by the profissional rules. DefineAlteracao switches
 * to edit mode and keeps the pair as first shown, so the save can tell AlteraProfissional which
 * pair it replaces. Fields written by code go through defineTexto, which holds the keyboard
 * handler's tag at 1 during the write.
 */
#include "registers/ui/frm_cad_profissional.h"

#include <QPushButton>

#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/ui/common/controle_saida.h"
#include "core/ui/common/teclado_entrada.h"
#include "core/ui/frm_localizar.h"
#include "registers/profissional.h"
#include "ui_frm_cad_profissional.h"

namespace {
constexpr int kModoOcupacoes = 2;
}  // namespace

TFrmCadProfissional::TFrmCadProfissional(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmCadProfissional>()), dm_(dm), estado_(estado) {
  ui->setupUi(this);
  FiltraEntrada(ui->EdtCnsProfissional, FiltroEntrada::Conjunto::Digitos);
  FiltraEntrada(ui->EdtCNES, FiltroEntrada::Conjunto::Digitos);
  FiltraEntrada(ui->EdtCBO, FiltroEntrada::Conjunto::LetrasDigitos);
  FiltraEntrada(ui->EdtNome, FiltroEntrada::Conjunto::Qualquer, true);

  teclado_ = new TecladoEntrada(this);
  teclado_->defineEnterNoBotao(EnterNoBotao::Avanca);
  teclado_->defineAvancoPadrao(Avanco::TeclaAposCheio);
  // CNES advances as soon as it is complete; the other fields advance on a key pressed when full.
  teclado_->defineAvanco(ui->EdtCNES, Avanco::AoCompletar);
  saida_ = new ControleSaida(*teclado_);
  saida_->defineBotoesSaida({ui->BtnSair});
  saida_->defineVerificacao(ui->EdtCnsProfissional, [this] { return EdtCnsProfissionalExit(); });
  saida_->defineVerificacao(ui->EdtCBO, [this] { return EdtCBOExit(); });
  saida_->defineVerificacao(ui->EdtCNES, [this] { return EdtCNESExit(); });

  connect(teclado_, &TecladoEntrada::teclaEsc, this, &QDialog::reject);
  connect(teclado_, &TecladoEntrada::teclaF1, this, [this](QWidget *campo) {
    if (campo == ui->EdtCBO) PesquisaCBO();
  });
  connect(ui->btnGravar, &QPushButton::clicked, this, &TFrmCadProfissional::btnGravarClick);
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
  LimpaCampos();
}

TFrmCadProfissional::~TFrmCadProfissional() = default;

void TFrmCadProfissional::DefineAlteracao(const QByteArray &cns, const QByteArray &nome, const QByteArray &cbo,
                                          const QByteArray &cnes) {
  alteracao_ = true;
  // The pair as loaded, kept apart from the fields so the update can find the row being replaced
  // even after CBO or CNES are edited.
  cboOriginal_ = cbo;
  cnesOriginal_ = cnes;
  defineTexto(ui->EdtCnsProfissional, cns);
  defineTexto(ui->EdtNome, nome);
  defineTexto(ui->EdtCBO, cbo);
  defineTexto(ui->EdtCNES, cnes);
  // The saves find the rows by card: a changed card would change nothing.
  ui->EdtCnsProfissional->setReadOnly(true);
}

QByteArray TFrmCadProfissional::textoDe(const QLineEdit *e) const { return texto::deQString(e->text()); }

void TFrmCadProfissional::defineTexto(QLineEdit *e, const QByteArray &t) {
  // The previous tag is restored after the write, so a tag set by a caller survives.
  const int antes = teclado_->tag();
  teclado_->setTag(1);
  e->setText(texto::paraQString(t));
  teclado_->setTag(antes);
}

void TFrmCadProfissional::LimpaCampos() {
  // Only the texts are cleared: edit mode and the card's read-only state stay as they were.
  for (QLineEdit *e : {ui->EdtCnsProfissional, ui->EdtNome, ui->EdtCBO, ui->EdtCNES}) defineTexto(e, {});
}

bool TFrmCadProfissional::EdtCnsProfissionalExit() {
  // The card's format is checked before any database access; a format error holds the focus.
  if (const auto erro = profissional::ConfereCns(textoDe(ui->EdtCnsProfissional))) {
    MostraErro(*erro);
    return false;
  }
  std::optional<QByteArray> nome;
  if (!Protegido([&] { nome = profissional::NomeDoProfissional(dm_, textoDe(ui->EdtCnsProfissional)); })) return false;
  // An unregistered card keeps the name the operator typed.
  if (nome) defineTexto(ui->EdtNome, *nome);
  return true;
}

bool TFrmCadProfissional::EdtCBOExit() {
  std::optional<QString> erro;
  // The CBO check reads the database. A failure under Protegido also keeps the focus on the field.
  if (!Protegido([&] { erro = profissional::ConfereCbo(dm_, textoDe(ui->EdtCBO)); })) return false;
  if (erro) {
    MostraErro(*erro);
    return false;
  }
  return true;
}

bool TFrmCadProfissional::EdtCNESExit() {
  if (const auto erro = profissional::ConfereCnes(textoDe(ui->EdtCNES))) {
    MostraErro(*erro);
    return false;
  }
  return true;
}

void TFrmCadProfissional::PesquisaCBO() {
  QByteArray codigo;
  if (!Protegido([&] {
        TFrm_Localizar dlg(dm_, estado_, this);
        dlg.DefineModoPesquisa(kModoOcupacoes);
        dlg.exec();
        codigo = dlg.CodigoRetorno;
      }))
    return;
  // The picked code is written with setText directly, not through defineTexto. A blank code leaves
  // the field unchanged.
  if (!texto::EmBranco(codigo)) ui->EdtCBO->setText(texto::paraQString(codigo));
}

void TFrmCadProfissional::btnGravarClick() {
  const QByteArray cns = textoDe(ui->EdtCnsProfissional), nome = textoDe(ui->EdtNome), cbo = textoDe(ui->EdtCBO),
                   cnes = textoDe(ui->EdtCNES);
  if (!alteracao_) {
    // An insert failure keeps the fields. A success empties them for the next professional and
    // keeps the dialog open.
    if (!Protegido([&] { profissional::IncluiProfissional(dm_, cns, nome, cbo, cnes); })) return;
    LimpaCampos();
    ui->EdtCnsProfissional->setFocus();
    return;
  }
  // The update receives the original pair and the new one, then the dialog closes.
  if (!Protegido([&] { profissional::AlteraProfissional(dm_, cns, nome, cboOriginal_, cnesOriginal_, cbo, cnes); }))
    return;
  accept();
}
