/*
 * Edits one consolidated sheet: a header of unit, month, year and sheet number, plus kLinhasFolha
 * lines of procedure, CBO, age and quantity. ControleSaida calls the per-field exit checks, and a
 * Tag of 1 suspends them while code fills fields. showEvent queues FormActivate once; a full
 * header there goes through Folha_EditExit to CarregaFolhaAtual, which loads the rows and records
 * the sheet key. Each line's validation flags live in linhas_, and FolhaDaTela merges them with
 * the typed texts. Grava_ZOK writes only when the header still matches the recorded key, the lines
 * pass and the typed total equals the sum of quantities.
 */
#include "entry/ui/cad_zok.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>

#include "core/db/data_module.h"
#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/rules/mensagem_erro.h"
#include "core/rules/regras_procedimento.h"
#include "core/base/texto.h"
#include "core/ui/common/controle_saida.h"
#include "core/ui/frm_localizar.h"
#include "core/ui/common/teclado_entrada.h"
#include "entry/ui/f_totfolha.h"
#include "entry/ui/folha_ui.h"
#include "ui_cad_zok.h"

using zokc::NumeroInteiro;

namespace {

const QColor kVermelho(178, 34, 34);         // 0x002222B2
const QColor kVermelhoClaro(255, 128, 128);  // the warning of a procedure of another instrument

QString u8(const char *t) { return QString::fromUtf8(t); }

// Localizar modes of the two look-ups; sub-kind 1 is the consolidated bulletin.
constexpr int kModoOcupacoes = 2;
constexpr int kModoProcedimentos = 3;

}  // namespace

TFCad_ZOK::TFCad_ZOK(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFCad_ZOK>()), dm_(dm), estado_(estado) {
  ui->setupUi(this);
  for (int n = 1; n <= zokc::kLinhasFolha; ++n) {
    const QString nn = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    const auto i = static_cast<size_t>(n - 1);
    proc_[i] = findChild<QLineEdit *>(QStringLiteral("PROC") + nn + QStringLiteral("_Edit"));
    cbo_[i] = findChild<QLineEdit *>(QStringLiteral("CBO") + nn + QStringLiteral("_Edit"));
    idade_[i] = findChild<QLineEdit *>(QStringLiteral("IDADE") + nn + QStringLiteral("_Edit"));
    qtd_[i] = findChild<QLineEdit *>(QStringLiteral("QTD") + nn + QStringLiteral("_Edit"));
  }
  for (QLineEdit *e : {ui->Unidade_Edit, ui->Mes_Edit, ui->Ano_Edit, ui->Folha_Edit})
    FiltraEntrada(e, FiltroEntrada::Conjunto::Digitos);
  for (size_t i = 0; i < proc_.size(); ++i) {
    for (QLineEdit *e : {proc_[i], idade_[i], qtd_[i]}) FiltraEntrada(e, FiltroEntrada::Conjunto::Digitos);
    FiltraEntrada(cbo_[i], FiltroEntrada::Conjunto::Qualquer, true);
    for (QLineEdit *e : {proc_[i], cbo_[i], idade_[i], qtd_[i]}) LarguraParaDigitos(e);
  }

  teclado_ = new TecladoEntrada(this);
  teclado_->defineEnterNoBotao(EnterNoBotao::Avanca);
  teclado_->defineAvancoPadrao(Avanco::AoCompletar);
  // Tag 1 keeps the checks suspended until showEvent sets it to 0.
  teclado_->setTag(1);
  saida_ = new ControleSaida(*teclado_);
  saida_->defineBotoesSaida({ui->Saida_Button});
  saida_->defineVerificacao(ui->Unidade_Edit, [this] { return Unidade_EditExit(); });
  saida_->defineVerificacao(ui->Mes_Edit, [this] { return Mes_EditExit(); });
  saida_->defineVerificacao(ui->Ano_Edit, [this] { return Ano_EditExit(); });
  saida_->defineVerificacao(ui->Folha_Edit, [this] { return Folha_EditExit(); });
  for (int n = 1; n <= zokc::kLinhasFolha; ++n) {
    // Leaving a procedure field makes its line the current one, even towards a button.
    saida_->defineVerificacao(
        procedimento(n), [this, n] { return PROC_EditExit(n); },
        {{ui->Saida_Button, ui->RepeteLinha_BitBtn, ui->APG_LIN_BitBtn}, false, [this, n] { linhaAtual_ = n; }});
    if (n >= 2) saida_->defineEntrada(procedimento(n), [this, n] { PROC_EditEnter(n); });
    saida_->defineVerificacao(cbo(n), [this, n] { return CBO_EditExit(n); },
                              {{ui->Saida_Button, ui->APG_LIN_BitBtn}, false});
    saida_->defineVerificacao(idade(n), [this, n] { return IDADE_EditExit(n); });
    saida_->defineVerificacao(quantidade(n), [this, n] { return QTD_EditExit(n); });
    // After the keyboard scheme: F8 and the keypad's + reach this filter first.
    procedimento(n)->installEventFilter(this);
  }

  connect(teclado_, &TecladoEntrada::teclaF4, this, &TFCad_ZOK::Grava_ZOK);
  connect(teclado_, &TecladoEntrada::teclaEsc, this, &TFCad_ZOK::Sair);
  // F1 opens the procedure look-up on a procedure field and the occupation look-up on a CBO field;
  // other fields ignore it.
  connect(teclado_, &TecladoEntrada::teclaF1, this, [this](QWidget *campo) {
    for (int n = 1; n <= zokc::kLinhasFolha; ++n) {
      if (campo == procedimento(n)) Pesquisa(procedimento(n), kModoProcedimentos);
      if (campo == cbo(n)) Pesquisa(cbo(n), kModoOcupacoes);
    }
  });
  connect(ui->btnGravar, &QPushButton::clicked, this, &TFCad_ZOK::Grava_ZOK);
  connect(ui->Saida_Button, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui->RepeteLinha_BitBtn, &QPushButton::clicked, this, &TFCad_ZOK::RepeteLinha);
  connect(ui->APG_LIN_BitBtn, &QPushButton::clicked, this, &TFCad_ZOK::ApagaLinha);
}

TFCad_ZOK::~TFCad_ZOK() = default;

int TFCad_ZOK::Tag() const { return teclado_->tag(); }
void TFCad_ZOK::setTag(int tag) { teclado_->setTag(tag); }

void TFCad_ZOK::DefineCabecalho(const QByteArray &unidade, const QByteArray &mes, const QByteArray &ano,
                                const QByteArray &folha) {
  // The header is filled with the checks suspended. FormActivate later treats a fully filled
  // header as a stored sheet and loads it.
  setTag(1);
  defineTexto(ui->Unidade_Edit, unidade);
  defineTexto(ui->Mes_Edit, mes);
  defineTexto(ui->Ano_Edit, ano);
  defineTexto(ui->Folha_Edit, folha);
  setTag(0);
}

QByteArray TFCad_ZOK::textoDe(const QLineEdit *e) const { return texto::deQString(e->text()); }

// Puts a text into a field with the checks and the advance suspended.
void TFCad_ZOK::defineTexto(QLineEdit *e, const QByteArray &t) {
  // The previous Tag is restored rather than forced to 0, so a call made inside RepeteLinha or
  // ApagaLinha, where Tag is already 1, keeps the checks suspended.
  const int antes = Tag();
  setTag(1);
  e->setText(texto::paraQString(t));
  setTag(antes);
}

void TFCad_ZOK::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (ativado_) return;
  ativado_ = true;
  setTag(0);
  // Once, after the window is up: later activations (after a look-up or the total
  // prompt) must not load the sheet again over the typed lines.
  QMetaObject::invokeMethod(this, &TFCad_ZOK::FormActivate, Qt::QueuedConnection);
}

void TFCad_ZOK::FormActivate() {
  // Every line's flags are reset before anything is loaded. A complete header locks the header
  // group and loads the sheet; otherwise the current month and year are preset and the unit is
  // asked for.
  ui->RepeteLinha_BitBtn->setEnabled(false);
  linhaAtual_ = 0;
  for (zokc::LinhaTela &l : linhas_) l = zokc::LinhaTela{};
  const bool armazenada = !Vazio(textoDe(ui->Unidade_Edit)) && !Vazio(textoDe(ui->Mes_Edit)) &&
                          !Vazio(textoDe(ui->Ano_Edit)) && !Vazio(textoDe(ui->Folha_Edit));
  if (armazenada) {
    ui->GroupBox1->setEnabled(false);
    Folha_EditExit();
    return;
  }
  defineTexto(ui->Mes_Edit, estado_.MesAtual);
  defineTexto(ui->Ano_Edit, estado_.AnoAtual);
  ui->Unidade_Edit->setFocus();
}

QByteArray TFCad_ZOK::Competencia() const {
  return zokc::CompetenciaCabecalho(textoDe(ui->Ano_Edit), textoDe(ui->Mes_Edit));
}

// A failed look-up returns false without touching the flag. Normal clears the late flag only when
// defineAtrasada is set, Atrasada always sets it, and Recusada clears it, reports the error and
// focuses the month.
bool TFCad_ZOK::ConfereJanela(bool defineAtrasada) {
  zokc::Janela j = zokc::Janela::Recusada;
  if (!Protegido([&] { j = zokc::JanelaCompetencia(Competencia(), estado_.CompetenciaAtual); })) return false;
  switch (j) {
    case zokc::Janela::Normal:
      if (defineAtrasada) competenciaAtrasada_ = false;
      return true;
    case zokc::Janela::Atrasada: competenciaAtrasada_ = true; return true;
    case zokc::Janela::Recusada: break;
  }
  MostraErro(u8("Competência inválida!"));
  competenciaAtrasada_ = false;
  ui->Mes_Edit->setFocus();
  return false;
}

bool TFCad_ZOK::Unidade_EditExit() {
  // Leaving towards the exit button skips the check.
  if (QApplication::focusWidget() == ui->Saida_Button) return true;
  // Zero-padded to seven digits, e.g. "12345" gives "0012345"; a zero unit or a failed ValidaCNES
  // refuses the exit.
  const QByteArray v = ZerosEsquerda(NumeroInteiro(textoDe(ui->Unidade_Edit)), 7);
  if (v != "0000000" && ValidaCNES(v)) {
    defineTexto(ui->Unidade_Edit, v);
    return true;
  }
  MostraErro(u8("Numero inválido!"));
  return false;
}

bool TFCad_ZOK::Mes_EditExit() {
  const qint64 m = NumeroInteiro(textoDe(ui->Mes_Edit));
  if (m >= 1 && m <= 12) return true;
  MostraErro(u8("Mês inválido!"));
  return false;
}

bool TFCad_ZOK::Ano_EditExit() {
  // A zero month moves the focus to it, but the result still comes from the window check.
  if (NumeroInteiro(textoDe(ui->Mes_Edit)) == 0) ui->Mes_Edit->setFocus();
  return ConfereJanela(true);
}

std::optional<zokc::ChaveFolha> TFCad_ZOK::ChaveDoCabecalho() const {
  const qint64 folha = NumeroInteiro(textoDe(ui->Folha_Edit));
  const QByteArray v = ZerosEsquerda(NumeroInteiro(textoDe(ui->Unidade_Edit)), 7);
  const qint64 mes = NumeroInteiro(textoDe(ui->Mes_Edit));
  // No key when the sheet number is outside 1..kFolhaMaxima, the unit is zero or the month is
  // outside 1..12; otherwise the sheet is padded to three digits, e.g. 5 gives "005".
  if (folha < 1 || folha > zokc::kFolhaMaxima || v == "0000000" || mes < 1 || mes > 12) return std::nullopt;
  return zokc::ChaveFolha{v, Competencia(), ZerosEsquerda(folha, 3)};
}

bool TFCad_ZOK::Folha_EditExit() {
  const qint64 folha = NumeroInteiro(textoDe(ui->Folha_Edit));
  // Each refusal reopens the header group so that the field in error can be reached.
  if (folha < 1 || folha > zokc::kFolhaMaxima) {
    MostraErro(u8("Folha inválida!"));
    ui->GroupBox1->setEnabled(true);
    ui->Folha_Edit->setFocus();
    return false;
  }
  if (NumeroInteiro(textoDe(ui->Unidade_Edit)) == 0) {
    ui->GroupBox1->setEnabled(true);
    ui->Unidade_Edit->setFocus();
    return false;
  }
  const qint64 mes = NumeroInteiro(textoDe(ui->Mes_Edit));
  if (mes < 1 || mes > 12) {
    MostraErro(u8("Mês inválido!"));
    ui->GroupBox1->setEnabled(true);
    ui->Mes_Edit->setFocus();
    return false;
  }
  if (!ConfereJanela(false)) {
    ui->GroupBox1->setEnabled(true);
    ui->Mes_Edit->setFocus();
    return false;
  }
  defineTexto(ui->Folha_Edit, ZerosEsquerda(folha, 3));
  CarregaFolhaAtual(*ChaveDoCabecalho());
  return true;
}

void TFCad_ZOK::CarregaFolhaAtual(const zokc::ChaveFolha &chave) {
  // Every line is emptied and the key dropped before loading, so any failure below leaves empty
  // lines and no key, which blocks Grava_ZOK.
  auto esvazia = [this] {
    for (int n = 1; n <= zokc::kLinhasFolha; ++n) inclui_campos(n, "", "", "", 0, "0", "0", "0", "0");
  };
  chave_.reset();
  esvazia();
  std::vector<zokc::LinhaGravada> linhas;
  try {
    linhas = zokc::CarregaFolha(dm_, chave);
  } catch (const zokc::FolhaBloqueada &) {
    ui->GroupBox1->setEnabled(true);
    MostraBloqueioFolha();
    ui->Unidade_Edit->setFocus();
    return;
  } catch (const std::exception &e) {
    ui->GroupBox1->setEnabled(true);
    MostraErroPadrao(e);
    ui->Unidade_Edit->setFocus();
    return;
  }
  if (!Protegido([&] {
        for (const zokc::LinhaGravada &l : linhas)
          inclui_campos(l.linha, l.procedimento, l.cbo, l.idade, l.quantidade, l.flpa, l.flcbo, l.flida, l.flqt);
      })) {
    esvazia();
    ui->GroupBox1->setEnabled(true);
    ui->Unidade_Edit->setFocus();
    return;
  }
  // An empty sheet is recorded as such, so Grava_ZOK checks that the number is still free before
  // writing.
  AceitaChave(chave, linhas.empty());
  procedimento(1)->setFocus();
}

void TFCad_ZOK::AceitaChave(const zokc::ChaveFolha &chave, bool semLinhas) {
  chave_ = chave;
  semLinhas_ = semLinhas;
}

void TFCad_ZOK::Pinta(QLineEdit *e, const QByteArray &codigo) {
  // "0" or an empty code restores the default palette; any other code paints dark red with white
  // text.
  if (codigo == "0" || codigo.isEmpty()) {
    e->setPalette(QPalette());
    return;
  }
  QPalette p = e->palette();
  p.setColor(QPalette::Base, kVermelho);
  p.setColor(QPalette::Text, Qt::white);
  e->setPalette(p);
}

bool TFCad_ZOK::PerguntaPadrao(const QByteArray &chave) {
  // The error text gets the "continue with error" suffix, and only an answer of "S" counts as yes.
  return ConfirmaNaoPadrao(MensagemErro(chave, kOrigemConsolidado) + "!\rCONTINUA(C/ERRO)") == "S";
}

// A disabled age field is also hidden, set to "000" and given flag "0", so a stored age error does
// not survive.
void TFCad_ZOK::DefineIdade(int n, bool habilitada) {
  QLineEdit *e = idade(n);
  zokc::LinhaTela &l = linhas_[static_cast<size_t>(n - 1)];
  l.idadeHabilitada = habilitada;
  e->setEnabled(habilitada);
  e->setVisible(habilitada);
  if (!habilitada) {
    defineTexto(e, "000");
    l.flida = "0";
  }
}

void TFCad_ZOK::inclui_campos(int n, const QByteArray &pa, const QByteArray &cbo_t, const QByteArray &idade_t,
                              qint64 qt, const QByteArray &flpa, const QByteArray &flcbo, const QByteArray &flida,
                              const QByteArray &flqt) {
  // Line numbers outside 1..kLinhasFolha are ignored.
  if (n < 1 || n > zokc::kLinhasFolha) return;
  zokc::LinhaTela &l = linhas_[static_cast<size_t>(n - 1)];
  l.flpa = flpa;
  l.flcbo = flcbo;
  l.flida = flida;
  l.flqt = flqt;
  defineTexto(procedimento(n), pa);
  defineTexto(cbo(n), cbo_t);
  defineTexto(idade(n), idade_t);
  // A zero quantity is shown as an empty field.
  defineTexto(quantidade(n), qt == 0 ? QByteArray() : QByteArray::number(qt));
  Pinta(procedimento(n), flpa);
  Pinta(cbo(n), flcbo);
  Pinta(idade(n), flida);
  Pinta(quantidade(n), flqt);
  // A line whose age is disabled gets FLIDA "0", whatever was stored.
  DefineIdade(n, Vazio(pa) || zokc::ProcedimentoExigeIdade(dm_, NumeroInteiro(pa)));
}

zokc::Folha TFCad_ZOK::FolhaDaTela() const {
  // Flags come from linhas_, and texts are read fresh from the edits.
  zokc::Folha f = linhas_;
  for (int n = 1; n <= zokc::kLinhasFolha; ++n) {
    zokc::LinhaTela &l = f[static_cast<size_t>(n - 1)];
    l.procedimento = textoDe(procedimento(n));
    l.cbo = textoDe(cbo(n));
    l.idade = textoDe(idade(n));
    l.quantidade = textoDe(quantidade(n));
  }
  return f;
}

bool TFCad_ZOK::eventFilter(QObject *obj, QEvent *event) {
  // F8, or + on the keypad, in any procedure field repeats the previous line and consumes the key;
  // every other event goes on to QDialog.
  for (int n = 1; n <= zokc::kLinhasFolha; ++n) {
    if (obj != procedimento(n)) continue;
    if (event->type() == QEvent::KeyPress) {
      const auto *k = static_cast<QKeyEvent *>(event);
      if (k->key() == Qt::Key_F8 || (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier))) {
        RepeteLinha();
        return true;
      }
    }
    break;
  }
  return QDialog::eventFilter(obj, event);
}

// Runs once the exit check of the control left has accepted (ControleSaida).
void TFCad_ZOK::PROC_EditEnter(int n) {
  if (n < 2) return;
  linhaAtual_ = n;
  // Repeating is offered only while this line's procedure is still empty.
  ui->RepeteLinha_BitBtn->setEnabled(Vazio(textoDe(procedimento(n))));
}

// LinhaAtual was set when the field lost the focus (before the skip rules).
bool TFCad_ZOK::PROC_EditExit(int n) {
  QLineEdit *e = procedimento(n);
  const QByteArray t = textoDe(e);
  // The repeat button is turned off whenever the field is left, even when it is empty.
  ui->RepeteLinha_BitBtn->setEnabled(false);
  if (Vazio(t)) return true;
  const QByteArray c = Competencia();
  const qint64 p = NumeroInteiro(t);
  const QByteArray p10 = ZerosEsquerda(p, 10);
  zokc::LinhaTela &l = linhas_[static_cast<size_t>(n - 1)];
  bool ok = true;
  // semErro is false when the body throws, which refuses the exit as a rejected confirmation does.
  const bool semErro = Protegido([&] {
    l.flpa = zokc::CodigoProcedimento(dm_, estado_, t, c);
    Pinta(e, l.flpa);
    if (l.flpa != "0" && !PerguntaPadrao("PAM" + l.flpa)) {
      ok = false;
      return;
    }
    // Whether the age field is shown depends on the procedure just accepted.
    DefineIdade(n, zokc::ProcedimentoExigeIdade(dm_, p));
    if (competenciaAtrasada_ && !ExigeSeisMeses(dm_, t.left(9), c)) {
      const Botao b =
          Mensagem(PedidoMensagem{TipoMensagem::Erro,
                                  u8("Erro! Movimento selecionado, só aceita procedimentos de vigilância sanitária!\r"
                                     "Deseja continuar?"),
                                  {},
                                  Botao::Sim | Botao::Nao,
                                  Botao::Nao,
                                  Botao::Nao});
      if (b != Botao::Sim) return;
      Pinta(e, "1");
    }
    // Typed year and month as they stand (a one-digit month stays unpadded).
    const QByteArray m = textoDe(ui->Ano_Edit) + textoDe(ui->Mes_Edit);
    // The test uses the raw typed year and month and applies from "201401" on. Procedures under
    // rule "0001" are exempt; a hit paints light red and asks ERRQ.
    if (m >= QByteArray("201401") && RegraProcedimento(dm_, p10, m) != "0001" &&
        ProcedimentoEmOutroInstrumento(dm_, textoDe(ui->Unidade_Edit), p10, m, kOrigemConsolidado)) {
      QPalette pal = e->palette();
      pal.setColor(QPalette::Base, kVermelhoClaro);
      e->setPalette(pal);
      ok = PerguntaPadrao("ERRQ");
    }
  });
  return semErro && ok;
}

bool TFCad_ZOK::CBO_EditExit(int n) {
  // Going back to the same line's procedure skips the CBO check.
  if (QApplication::focusWidget() == procedimento(n)) return true;
  QLineEdit *e = cbo(n);
  const QByteArray t = textoDe(e);
  const QByteArray c = Competencia();
  const zokc::Folha f = FolhaDaTela();
  const qint64 p = zokc::CodigoProcedimentoLinha(f, n);
  zokc::LinhaTela &l = linhas_[static_cast<size_t>(n - 1)];
  bool ok = true;
  const bool semErro = Protegido([&] {
    // An empty CBO is fine when not required. When required, it is refused if the line has a
    // procedure; with no procedure the field is simply left unpainted.
    if (Vazio(t)) {
      if (!zokc::CboObrigatorio(dm_, estado_, p, c)) {
        l.flcbo = "0";
        return;
      }
      if (p != 0) {
        Pinta(e, "1");
        MostraInformacao(u8("o CBO é Obrigatório!"));
        ok = false;
        return;
      }
      Pinta(e, "0");
    } else {
      l.flcbo = zokc::CodigoCbo(dm_, t, p, c);
      Pinta(e, l.flcbo);
      if (l.flcbo != "0" && !PerguntaPadrao("CBO" + l.flcbo)) {
        ok = false;
        return;
      }
    }
    // The duplicate test is the current line's, which is not always this one (the
    // operator may have come here without passing the line's procedure field).
    const int atual = linhaAtual_;
    // Lines whose age is enabled are not checked for duplicates here, because IDADE_EditExit
    // checks them once the age is known.
    if (atual < 1 || atual > zokc::kLinhasFolha || linhas_[static_cast<size_t>(atual - 1)].idadeHabilitada) return;
    const int d = zokc::Duplicidade(FolhaDaTela(), atual);
    if (d > 0) {
      MostraErro(u8("Produção já digitada na linha ") + QString::number(d));
      ok = false;
    }
  });
  return semErro && ok;
}

bool TFCad_ZOK::IDADE_EditExit(int n) {
  QLineEdit *e = idade(n);
  const qint64 a = NumeroInteiro(textoDe(e));
  // Ages above 130 are refused before any look-up.
  if (a > 130) {
    MostraErro(u8("Idade Máxima de 130 Anos!"));
    return false;
  }
  zokc::LinhaTela &l = linhas_[static_cast<size_t>(n - 1)];
  bool ok = true;
  const bool semErro = Protegido([&] {
    const qint64 p = NumeroInteiro(textoDe(procedimento(n)));
    l.flida = zokc::CodigoIdade(dm_, estado_, p, a, Competencia());
    if (l.flida != "0") {
      Pinta(e, l.flida);
      if (!PerguntaPadrao("IDA" + l.flida)) {
        ok = false;
        return;
      }
    }
    // The age is stored padded to three digits, e.g. 7 gives "007", before the duplicate test
    // reads the sheet.
    defineTexto(e, ZerosEsquerda(a, 3));
    const int d = zokc::Duplicidade(FolhaDaTela(), n);
    if (d > 0) {
      MostraErro(u8("Produção já digitada na linha ") + QString::number(d));
      ok = false;
      return;
    }
    if (l.flida == "0") Pinta(e, "0");
  });
  return semErro && ok;
}

bool TFCad_ZOK::QTD_EditExit(int n) {
  QLineEdit *e = quantidade(n);
  zokc::LinhaTela &l = linhas_[static_cast<size_t>(n - 1)];
  // The code depends only on the quantity and the procedure, without a database look-up.
  l.flqt = zokc::CodigoQuantidade(NumeroInteiro(textoDe(e)), NumeroInteiro(textoDe(procedimento(n))));
  Pinta(e, l.flqt);
  if (l.flqt != "0") return PerguntaPadrao("QTD" + l.flqt);
  // The last line's quantity passes the focus to Gravar.
  if (n == zokc::kLinhasFolha) ui->btnGravar->setFocus();
  return true;
}

void TFCad_ZOK::Pesquisa(QLineEdit *campo, int modo) {
  QByteArray codigo;
  if (!Protegido([&] {
        TFrm_Localizar dlg(dm_, estado_, this);
        // Sub-kind 1 selects the consolidated bulletin in the look-up.
        dlg.DefineModoPesquisa(modo, 1);
        dlg.exec();
        codigo = dlg.CodigoRetorno;
      }))
    return;
  // An empty return, e.g. a cancelled look-up, leaves the field unchanged.
  if (!Vazio(codigo)) campo->setText(texto::paraQString(codigo));
}

void TFCad_ZOK::Grava_ZOK() {
  const qint64 folha = NumeroInteiro(textoDe(ui->Folha_Edit));
  const qint64 mes = NumeroInteiro(textoDe(ui->Mes_Edit));
  // Header faults here only move the focus, without a message.
  if (folha < 1 || folha > zokc::kFolhaMaxima) {
    ui->Folha_Edit->setFocus();
    return;
  }
  if (NumeroInteiro(textoDe(ui->Unidade_Edit)) == 0) {
    ui->Unidade_Edit->setFocus();
    return;
  }
  if (mes < 1 || mes > 12) {
    ui->Mes_Edit->setFocus();
    return;
  }
  {
    // The window is checked again, but the late flag set when the sheet was opened is kept.
    const bool atrasada = competenciaAtrasada_;
    if (!ConfereJanela(false)) return;
    competenciaAtrasada_ = atrasada;
  }
  // Only the sheet that was loaded (and locked) may be written.
  if (!chave_) {
    ui->GroupBox1->setEnabled(true);
    ui->Unidade_Edit->setFocus();
    return;
  }
  // A header edited since loading no longer names the locked sheet, so saving is refused.
  if (ChaveDoCabecalho() != chave_) {
    ui->GroupBox1->setEnabled(true);
    ui->Folha_Edit->setFocus();
    return;
  }
  const zokc::Folha f = FolhaDaTela();
  std::optional<QString> recusa;
  if (!Protegido([&] { recusa = zokc::ConfereLinhas(dm_, estado_, f, chave_->competencia); })) return;
  if (recusa) {
    MostraErro(*recusa);
    procedimento(1)->setFocus();
    return;
  }
  // The typed total must equal the sum of quantities, e.g. lines of 3, 5 and 2 need 10; cancelling
  // or typing 0 returns without saving.
  const qint64 soma = zokc::SomaQuantidades(f);
  qint64 total = 0;
  {
    TFTotFolha prompt(soma, this);
    prompt.exec();
    total = prompt.TotalCancelado ? 0 : prompt.TotalDigitado;
  }
  if (total == 0) {
    procedimento(1)->setFocus();
    return;
  }
  if (total != soma) {
    MostraErro(u8("Diferença no Total da Folha!"));
    procedimento(1)->setFocus();
    return;
  }
  if (semLinhas_) {
    // The sheet had no rows when it was accepted, so nothing locked it: another
    // workstation may have saved the same number meanwhile.
    folha::Reconferencia r;
    const zokc::ChaveFolha anterior = *chave_;
    if (!Protegido([&] {
          r = folha::ReconfereFolhaNova(
              [&] { return zokc::FolhaAindaVazia(dm_, anterior); },
              [&] { return zokc::ProximaFolha(dm_, anterior.unidade, anterior.competencia); });
        }))
      return;
    // When the number was taken meanwhile, the key is dropped. If a next number is given, the
    // header shows it and it is accepted as a new empty sheet; otherwise the sheet is refused.
    if (r.ocupada) {
      MostraBloqueioFolha();
      chave_.reset();
      if (r.proxima) {
        defineTexto(ui->Folha_Edit, ZerosEsquerda(*r.proxima, 3));
        AceitaChave({anterior.unidade, anterior.competencia, ZerosEsquerda(*r.proxima, 3)}, true);
      } else {
        MostraErro(u8("Folha inválida!"));
      }
      procedimento(1)->setFocus();
      return;
    }
  }
  if (!Protegido([&] { zokc::GravaFolha(dm_, *chave_, f, estado_.CompetenciaAtual); })) {
    procedimento(1)->setFocus();
    return;
  }
  // The sheet now has rows, so the next save does not redo the free-number check.
  semLinhas_ = false;
  // With InclusaoFolha at zero, the dialog closes after a single save.
  if (InclusaoFolha == 0) {
    accept();
    return;
  }
  if (!Confirma(u8("Atenção deseja continuar a inclusão.\rMantendo o cabeçalho?"))) {
    accept();
    return;
  }
  // The lines are cleared only when a next sheet number was obtained and accepted.
  if (Proxima_Folha()) Limpa_Linhas();
}

bool TFCad_ZOK::Proxima_Folha() {
  std::optional<qint64> proxima;
  const QByteArray unidade = textoDe(ui->Unidade_Edit);
  // The look-up uses the raw typed year and month, while the key below uses Competencia().
  if (!Protegido([&] { proxima = zokc::ProximaFolha(dm_, unidade, textoDe(ui->Ano_Edit) + textoDe(ui->Mes_Edit)); }))
    return false;
  if (!proxima) return false;
  // A next number beyond kFolhaMaxima is refused, and the current key stays as it was.
  if (*proxima > zokc::kFolhaMaxima) {
    MostraErro(u8("Folha inválida!"));
    return false;
  }
  const QByteArray nova = ZerosEsquerda(*proxima, 3);
  defineTexto(ui->Folha_Edit, nova);
  procedimento(1)->setFocus();
  // The header is locked, so the new key cannot be changed before saving.
  ui->GroupBox1->setEnabled(false);
  AceitaChave({ZerosEsquerda(NumeroInteiro(unidade), 7), Competencia(), nova}, true);
  return true;
}

void TFCad_ZOK::Limpa_Linhas() {
  for (int n = 1; n <= zokc::kLinhasFolha; ++n) {
    zokc::LinhaTela &l = linhas_[static_cast<size_t>(n - 1)];
    // Flags go back to "0" and fields are emptied with the checks suspended.
    l.flpa = l.flcbo = l.flida = l.flqt = "0";
    for (QLineEdit *e : {procedimento(n), cbo(n), idade(n), quantidade(n)}) {
      defineTexto(e, {});
      e->setPalette(QPalette());
    }
    // The age field is made visible again, but its enabled state and idadeHabilitada stay as they
    // were.
    idade(n)->setVisible(true);
  }
}

void TFCad_ZOK::RepeteLinha() {
  const int n = linhaAtual_;
  if (n < 2 || n > zokc::kLinhasFolha) return;
  const zokc::Folha f = FolhaDaTela();
  const qint64 p = zokc::CodigoProcedimentoLinha(f, n - 1);
  const QByteArray b = zokc::CboLinha(f, n - 1);
  // Nothing is copied unless the previous line has both a procedure and a CBO.
  if (p == 0 || Vazio(b)) return;
  setTag(1);
  Protegido([&] {
    const QByteArray p10 = ZerosEsquerda(p, 10);
    defineTexto(cbo(n), b);
    defineTexto(procedimento(n), p10);
    zokc::LinhaTela &l = linhas_[static_cast<size_t>(n - 1)];
    const zokc::LinhaTela &ant = linhas_[static_cast<size_t>(n - 2)];
    // The previous line's procedure and CBO flags are copied with the values, since the copied
    // fields are not checked again.
    l.flpa = ant.flpa;
    l.flcbo = ant.flcbo;
    Pinta(procedimento(n), l.flpa);
    Pinta(cbo(n), l.flcbo);
    DefineIdade(n, zokc::ProcedimentoExigeIdade(dm_, p));
    // Moved while Tag is 1: the copied fields are not checked again.
    if (l.idadeHabilitada)
      idade(n)->setFocus();
    else
      cbo(n)->setFocus();
  });
  setTag(0);
}

void TFCad_ZOK::ApagaLinha() {
  setTag(1);
  const int n = linhaAtual_;
  // The confirmation shows the line as two digits, e.g. "07"; clearing goes through inclui_campos
  // with empty values and "0" flags.
  if (Confirma(u8("Exclui a linha ") + texto::paraQString(ZerosEsquerda(n, 2)) + QStringLiteral(" ?")))
    Protegido([&] { inclui_campos(n, "", "", "", 0, "0", "0", "0", "0"); });
  setTag(0);
}

void TFCad_ZOK::Sair() {
  // Only Ok closes the dialog, without saving; Cancelar is the default and escape button.
  const Botao b = Mensagem(PedidoMensagem{TipoMensagem::Confirmacao,
                                          u8("Atenção! Deseja realmente sair sem salvar alterações?"),
                                          {},
                                          Botao::Ok | Botao::Cancelar,
                                          Botao::Cancelar,
                                          Botao::Cancelar});
  if (b == Botao::Ok) reject();
}
