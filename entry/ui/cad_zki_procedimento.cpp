// The procedure panel of TFCad_ZKI and "Incluir".
#include <QApplication>
#include <QTimer>

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/rules/funcoes_banco.h"
#include "core/rules/mensagem_erro.h"
#include "core/rules/regras_paciente.h"
#include "core/rules/regras_procedimento.h"
#include "entry/ui/cad_zki.h"
#include "entry/ui/cad_zki_comum.h"
#include "entry/ui/folha_ui.h"
#include "ui_cad_zki.h"

using folha::NumeroInteiro;
using namespace cad_zki;

namespace {
// Converts a UTF-8 literal to QString so that the accented messages below display as written.
QString u8(const char *t) { return QString::fromUtf8(t); }
// Only the first two characters, the day part of the masked date, are tested, so a date whose day
// is blank counts as blank whatever the rest holds.
bool DiaEmBranco(const QByteArray &data) { return Vazio(data.left(2)); }
}  // namespace

// Switches to the procedure page; focus moves only when a field is given and enabled, so a null or
// disabled field just shows the page.
void TFCad_ZKI::MostraProcedimento(QWidget *foco) {
  ui->PgcCadastro->setCurrentWidget(ui->TbsProcedimento);
  if (foco && foco->isEnabled()) foco->setFocus(Qt::TabFocusReason);
}

// The procedure code is trimmed and padded on the left with "0" to ten characters, e.g.
// "301010072" becomes "0301010072"; most checks below take its first nine characters with left(9).
QByteArray TFCad_ZKI::Procedimento10() const { return PreencheEsquerda(texto::Trim(T(ui->PA_Edit)), "0", 10); }

// Passes the header competence and the kit version to AplicaTetoKit; umMes selects TetoKit::UmMes,
// otherwise TetoKit::QualquerPosterior. Service and CNPJ look-ups use false, while classification
// and secondary-procedure checks use true.
QByteArray TFCad_ZKI::CompetenciaCapada(bool umMes) const {
  return AplicaTetoKit(Competencia(), estado_.VersaoKit, umMes ? TetoKit::UmMes : TetoKit::QualquerPosterior);
}

void TFCad_ZKI::Limpa_Procedimento() {
  ui->PgcCadastro->setCurrentWidget(ui->TbsProcedimento);
  // Each of the eight edits is emptied, and its palette is reset so that any colour left by Pinta
  // or PintaCor goes away.
  for (QLineEdit *e : {ui->DT_ATEND_MaskEdit, ui->PA_Edit, ui->QTD_Edit, ui->CID_Edit, ui->NumAuto_Edit, ui->EdtServico,
                       ui->EdtClassificacao, ui->EdtCNPJ}) {
    Def(e, {});
    e->setPalette(QPalette());
    // Only the four fields that have a look-up get the F1 hint back; the others lose any alert
    // text set by PA_EditExit.
    e->setToolTip(e == ui->PA_Edit || e == ui->CID_Edit || e == ui->EdtServico || e == ui->EdtClassificacao
                      ? u8("F1-Pesquisar")
                      : QString());
  }
  for (QLabel *l : {ui->PRDDESCR_Label, ui->CIDDSCR_Label, ui->LblDescricaoServico, ui->LblDescricaoClassificacao})
    l->clear();
  // Index 0 counts as "not informed": btnOKClick turns it into code "00" and stores an empty
  // carater.
  ui->CmbCaraterAtendimento->setCurrentIndex(0);
  // The CNPJ edit stays disabled until PA_EditExit finds a procedure whose tpcc is "5".
  ui->EdtCNPJ->setEnabled(false);
  // Zero means no grid row is loaded into the panels, so btnOKClick writes to the current row or
  // to the first free one.
  linhaCarregada_ = 0;
}

void TFCad_ZKI::btnNovoClick() {
  // The procedure panel is cleared first, which also resets linhaCarregada_, before the patient
  // panel is re-enabled and emptied.
  Limpa_Procedimento();
  Habilita_Paciente(true);
  Limpa_Paciente();
  Zera_Paciente_Anterior();
  // This drops every validation flag gathered for the previous line, so none of them leaks into
  // the next row saved.
  valoresAtuais_ = {};
  MostraPaciente(ui->CNS_Edit_paciente);
}

// Returns true to let the focus leave and false to keep it. A blank day is accepted at once when
// the procedure allows it. A date that cannot be read is refused. A missing or later birth date is
// accepted here, but the user is sent to the patient page to fix it.
bool TFCad_ZKI::DT_ATEND_MaskEditExit() {
  const QByteArray at = TM(ui->DT_ATEND_MaskEdit);
  if (DiaEmBranco(at) && zki::AceitaDataEmBranco(T(ui->PA_Edit))) return true;
  const QDate d = zki::LeData(at);
  if (!d.isValid()) return false;
  const QDate n = zki::LeData(TM(ui->DT_NASC_MaskEdit));
  if (!n.isValid()) {
    MostraPaciente(ui->DT_NASC_MaskEdit);
    return true;
  }
  if (n > d) {
    MostraInformacao(u8("A data de nascimento é maior que a data de atendimento!"));
    MostraPaciente(ui->DT_NASC_MaskEdit);
    return true;
  }
  if (d < QDate(2007, 10, 1)) {
    MostraInformacao(u8("Data deve ser maior que 31/09/2007!"));
    return false;
  }
  // Builds yyyymm, e.g. 15/03/2024 gives "202403", and compares it as bytes with CompetenciaAtual;
  // this orders correctly while both are six digits.
  if (QByteArray::number(d.year() * 100 + d.month()) > estado_.CompetenciaAtual) {
    MostraInformacao(u8("A Data NÃO deve ser maior que a competência atual!"));
    return false;
  }
  return true;
}

bool TFCad_ZKI::PA_EditExit() {
  // The rule is cleared before any early return, so a refused or skipped exit leaves no stale rule
  // for EdtServicoExit and EdtClassificacaoExit.
  RegraCondicionada.clear();
  const qint64 mes = NumeroInteiro(T(ui->Mes_Edit));
  // With no valid header month, the header is reopened and the exit is accepted, so the focus can
  // go back to Mes_Edit without being trapped here.
  if (mes < 1 || mes > 12) {
    ui->PnlCabecalho->setEnabled(true);
    ui->Mes_Edit->setFocus(Qt::TabFocusReason);
    return true;
  }
  const QByteArray c = Competencia();
  const QByteArray p = Procedimento10();
  if (zki::JanelaCompetencia(c, estado_.CompetenciaAtual) == zki::JanelaCabecalho::Domrak &&
      !zki::ProcedimentoDomrak(p)) {
    MostraInformacao(u8("Competência válida, somente para produção DOMRAK!"));
    return false;
  }
  // When the focus has just gone to the date field, the remaining checks are skipped, so the date
  // can be typed before the age is worked out from it.
  if (QApplication::focusWidget() == ui->DT_ATEND_MaskEdit) return true;
  const QByteArray at = TM(ui->DT_ATEND_MaskEdit);
  // Only these two procedure prefixes may leave the attendance date blank, as the message below
  // states.
  const bool semData = p.startsWith("0302") || p.startsWith("080301");
  if (!semData && DiaEmBranco(at)) {
    MostraInformacao(
        u8("Data de Atendimento Inválida! apenas procedimentos de Fisioterapia/Acomp.Fisio.TFD "
           "podem ficar em branco."));
    ui->DT_ATEND_MaskEdit->setFocus(Qt::TabFocusReason);
    return false;
  }
  const QDate nasc = zki::LeData(TM(ui->DT_NASC_MaskEdit));
  // With a blank date the age is measured up to the first day of the competence, e.g. competence
  // "202403" uses 01/03/2024.
  IdadeAtual = DiaEmBranco(at) ? zki::IdadeEntre(nasc, zki::PrimeiroDia(c)) : zki::IdadeEntre(nasc, zki::LeData(at));
  if (NumeroInteiro(p) == 0) {
    MostraInformacao(u8("Código do Procedimento Obrigatório!"));
    return false;
  }
  const QByteArray cns = T(ui->CNS_Edit_paciente);
  // fl aliases valoresAtuais_.FLPA, so every later value ("E", "Q") goes straight into the flags
  // saved with the row.
  QByteArray &fl = valoresAtuais_.FLPA;
  fl = ValidaProcedimento(dm_, p, T(ui->Sexo_Edit), T(ui->CBO_Edit), IdadeAtual, "ZKI", c, cns, estado_.VersaoKit,
                          estado_.CompetenciaAtual);
  ui->PA_Edit->setToolTip(u8("F1-Pesquisar"));
  if (fl != "0") {
    const QByteArray msg = MensagemErro("PAM" + fl, "ZKI");
    // Code "2" is only an alert: yellow and red paint, the message in the tooltip and the real
    // description in the label. Other non-zero codes show the error text in place of the
    // description. In both cases a refusal keeps the focus.
    if (fl == "2") {
      PintaCor(ui->PA_Edit, kAmareloAlerta, Qt::red);
      ui->PA_Edit->setToolTip(u8("F1-Pesquisar \rAlerta: ") + texto::paraQString(msg));
      ui->PRDDESCR_Label->setText(texto::paraQString(zki::DescricaoProcedimento(dm_, p, c)));
      if (!Pergunta("PAM" + fl, "CONTINUA(C/Alerta)")) return false;
    } else {
      Pinta(ui->PA_Edit, fl);
      ui->PRDDESCR_Label->setText(texto::paraQString(msg));
      if (!Pergunta("PAM" + fl)) return false;
    }
  }
  // From competence "201210" on, the CNPJ is enabled only when the procedure's tpcc is "5", and
  // disabled for any other tpcc.
  if (c >= QByteArray("201210")) {
    ui->EdtCNPJ->setEnabled(BuscaTpccProcedimento(dm_, CompetenciaCapada(false), p) == "5");
  }
  // Two-digit row number, e.g. row 7 gives "07".
  const QByteArray linha = ZerosEsquerda(linhaAtual_, 2);
  // The exclusion and secondary-procedure checks run only when no earlier error was flagged;
  // either hit turns the flag into "E".
  if (fl == "0" && (ProcedimentoExcludente(dm_, p, cns, c, T(ui->Unidade_Edit), T(ui->CNS_Edit), T(ui->CBO_Edit),
                                           T(ui->Folha_Edit), linha) ||
                    zki::VerificaProcedimentoSecundario(dm_, grade_, linhaAtual_, cns, p, CompetenciaCapada(true)))) {
    fl = "E";
    Pinta(ui->PA_Edit, fl);
    if (!Pergunta("PAME")) return false;
  }
  if (fl == "0") {
    ui->PRDDESCR_Label->setText(texto::paraQString(zki::DescricaoProcedimento(dm_, p, c)));
    ui->PA_Edit->setPalette(QPalette());
    if (zki::ExigeCnsPaciente(dm_, p) && Vazio(cns)) {
      MostraInformacao(u8("Procedimento exige informação do CNS do Usuário!"));
      MostraPaciente(ui->CNS_Edit_paciente);
    }
  }
  // The grid's stored service for the current row wins. Otherwise a look-up fills the service and
  // its description, and the classification is filled only when that look-up also finds one.
  if (ui->EdtServico->isEnabled()) {
    if (!Vazio(grade_[linhaAtual_][zki::ColServico])) {
      Def(ui->EdtServico, texto::Trim(grade_[linhaAtual_][zki::ColServico]));
    } else if (const auto s = zki::BuscaServico(dm_, p, CompetenciaCapada(false))) {
      Def(ui->EdtServico, s->first);
      ui->LblDescricaoServico->setText(texto::paraQString(s->second));
      if (const auto cl = zki::BuscaClassificacao(dm_, s->first, p, CompetenciaCapada(true))) {
        Def(ui->EdtClassificacao, *cl);
        ui->LblDescricaoClassificacao->setText(texto::paraQString(zki::DescricaoClassificacao(dm_, s->first, *cl)));
      }
      ui->EdtClassificacao->setEnabled(true);
    }
  }
  RegraCondicionada = RegraProcedimento(dm_, p, c);
  // Rule "0001" forces service "114" and classification "007". The other-instrument test, which
  // sets flag "Q", runs only without that rule and from competence "201401" on.
  if (RegraCondicionada == "0001") {
    Def(ui->EdtServico, "114");
    Def(ui->EdtClassificacao, "007");
  } else if (c >= QByteArray("201401") && ProcedimentoEmOutroInstrumento(dm_, T(ui->Unidade_Edit), p, c, "ZKI")) {
    fl = "Q";
    Pinta(ui->PA_Edit, fl);
    if (!Pergunta("ERRQ")) return false;
  }
  return true;
}

bool TFCad_ZKI::QTD_EditExit() {
  // Text that reads as zero and is not all digits, such as "" or "ab", becomes "0"; "000" is left
  // as typed.
  if (NumeroInteiro(T(ui->QTD_Edit)) == 0 && !texto::SoAlgarismos(texto::Trim(T(ui->QTD_Edit)))) Def(ui->QTD_Edit, "0");
  const qint64 q = NumeroInteiro(T(ui->QTD_Edit));
  const QByteArray c = Competencia();
  const QByteArray p = Procedimento10();
  valoresAtuais_.FLQT = ValidaQuantidade(dm_, p.left(9), static_cast<int>(q), c);
  Pinta(ui->QTD_Edit, valoresAtuais_.FLQT);
  if (valoresAtuais_.FLQT != "0" && !Pergunta("QTD" + valoresAtuais_.FLQT)) return false;
  // Whether this quantity still fits the per-patient limit, given the other rows of the grid.
  const bool cabe = zki::VerificaQtdPaciente(dm_, grade_, linhaAtual_, T(ui->CNS_Edit_paciente), T(ui->PA_Edit), q, c);
  // After "201201" an excess only sets the advisory ADVQT to "4" and paints the field green,
  // without blocking. Before that, it raises FLQT to "4" and asks for confirmation, but only when
  // the quantity itself passed.
  if (c > QByteArray("201201")) {
    valoresAtuais_.ADVQT = cabe ? "0" : "4";
    if (!cabe) PintaCor(ui->QTD_Edit, kVerdeDinheiro, Qt::white);
  } else if (valoresAtuais_.FLQT == "0" && !cabe) {
    valoresAtuais_.FLQT = "4";
    Pinta(ui->QTD_Edit, "4");
    const Botao b = Mensagem(PedidoMensagem{TipoMensagem::Erro,
                                            u8("Erro: 018-EXCEDE QUANTIDADE MAXIMA DO PROCEDIMENTO,\rPARA O MESMO "
                                               "PACIENTE!\rCONTINUA(C/ERRO)"),
                                            {},
                                            Botao::Nao | Botao::Ok,
                                            Botao::Nao,
                                            Botao::Nao});
    if (b == Botao::Nao) return false;
  }
  return true;
}

bool TFCad_ZKI::CID_EditExit() {
  // The CID is trimmed and padded on the right with spaces to four characters, e.g. "A09" becomes
  // "A09 ".
  const QByteArray cid = PreencheDireita(texto::Trim(T(ui->CID_Edit)), " ", 4);
  valoresAtuais_.FLCID = ValidaCid(dm_, cid, Procedimento10().left(9), T(ui->Sexo_Edit), Competencia());
  bool ok = true;
  if (valoresAtuais_.FLCID != "0") {
    // Any non-zero CID code paints with "1", whatever the code, while the label shows that code's
    // message.
    Pinta(ui->CID_Edit, "1");
    ui->CIDDSCR_Label->setText(texto::paraQString(MensagemErro("CID" + valoresAtuais_.FLCID, "ZKI")));
    ok = Pergunta("CID" + valoresAtuais_.FLCID);
  } else {
    Pinta(ui->CID_Edit, "0");
    ui->CIDDSCR_Label->setText(texto::paraQString(zki::DescricaoCid(dm_, cid)));
  }
  if (!ok) return false;
  MostraProcedimento(ui->CmbCaraterAtendimento);
  return true;
}

bool TFCad_ZKI::CmbCaraterAtendimentoExit() {
  // FLCA is reset on every exit, so a fixed selection clears an earlier error.
  valoresAtuais_.FLCA = "0";
  const QString t = ui->CmbCaraterAtendimento->currentText();
  // The blank first entry is allowed only before "201204"; from then on it faces the digit test
  // below like any other text.
  if (ui->CmbCaraterAtendimento->currentIndex() == 0 && Competencia() < QByteArray("201204")) return true;
  // The first character of the selected text must be '1' to '6'; e.g. a text starting with "7"
  // sets FLCA to "1" and asks to continue.
  if (t.isEmpty() || t.at(0) < QLatin1Char('1') || t.at(0) > QLatin1Char('6')) {
    valoresAtuais_.FLCA = "1";
    return Pergunta("CAT1", "CONTINUA COM ERRO");
  }
  return true;
}

bool TFCad_ZKI::EdtServicoExit() {
  QByteArray s = texto::Trim(T(ui->EdtServico));
  // An empty service is accepted without any check, and FLER keeps its earlier value.
  if (s.isEmpty()) return true;
  ui->LblDescricaoServico->clear();
  // Padded on the left with "0" to three characters, e.g. "14" becomes "014".
  s = PreencheEsquerda(s, "0", 3);
  Def(ui->EdtServico, s);
  ui->EdtClassificacao->setEnabled(true);
  const QByteArray p = Procedimento10();
  valoresAtuais_.FLER = ValidaServico(dm_, p.left(9), CompetenciaCapada(false), s, estado_.VersaoKit);
  if (valoresAtuais_.FLER == "0")
    ui->LblDescricaoServico->setText(texto::paraQString(zki::DescricaoServico(dm_, s, p, CompetenciaCapada(false))));
  ui->EdtServico->setPalette(QPalette());
  // Each field that differs from rule 0001 shows the warning, so two wrong fields show it twice;
  // the values are not changed here.
  if (RegraCondicionada == "0001") {
    if (s != "114") MostraInformacao(u8("Atenção, Procedimento exige regra condicionada 0001."));
    if (texto::Trim(T(ui->EdtClassificacao)) != "007")
      MostraInformacao(u8("Atenção, Procedimento exige regra condicionada 0001."));
  }
  if (valoresAtuais_.FLER != "0") {
    Pinta(ui->EdtServico, "1");
    if (!Pergunta("ERR" + valoresAtuais_.FLER)) return false;
  }
  ui->EdtClassificacao->setFocus(Qt::TabFocusReason);
  return true;
}

bool TFCad_ZKI::EdtClassificacaoExit() {
  ui->LblDescricaoClassificacao->clear();
  const QByteArray s = texto::Trim(T(ui->EdtServico));
  QByteArray cl = texto::Trim(T(ui->EdtClassificacao));
  // A service without a classification is refused; a classification with no service still goes
  // through the validation below.
  if (!s.isEmpty() && cl.isEmpty()) {
    MostraInformacao(u8("Atenção, o campo Serviço esta preenchido! Favor preencher a Classificação."));
    return false;
  }
  if (!cl.isEmpty()) {
    cl = PreencheEsquerda(cl, "0", 3);
    Def(ui->EdtClassificacao, cl);
  }
  valoresAtuais_.FLER =
      ValidaServicoClassificacao(dm_, s, cl, Procedimento10().left(9), CompetenciaCapada(false), estado_.VersaoKit);
  if (valoresAtuais_.FLER == "0")
    ui->LblDescricaoClassificacao->setText(texto::paraQString(zki::DescricaoClassificacao(dm_, s, cl)));
  ui->EdtClassificacao->setPalette(QPalette());
  // Rule "0001" rewrites both fields after the validation, so FLER reflects what was typed, not
  // the forced values.
  if (RegraCondicionada == "0001") {
    Def(ui->EdtServico, "114");
    Def(ui->EdtClassificacao, "007");
  }
  if (valoresAtuais_.FLER != "0") {
    Pinta(ui->EdtClassificacao, "1");
    return Pergunta("ERR" + valoresAtuais_.FLER);
  }
  return true;
}

bool TFCad_ZKI::EdtCNPJExit() {
  // Only the digits of the masked CNPJ are kept; empty input refuses the exit, while an invalid
  // number sets FLER to "J" and asks to continue.
  const QByteArray d = zki::SoDigitosCnpj(TM(ui->EdtCNPJ));
  if (d.isEmpty()) {
    MostraInformacao(u8("Atenção! CNPJ é Obrigatório para o procedimento!"));
    return false;
  }
  ui->EdtCNPJ->setPalette(QPalette());
  if (!ValidaCNPJ(d)) {
    valoresAtuais_.FLER = "J";
    Pinta(ui->EdtCNPJ, "J");
    return Pergunta("ERRJ");
  }
  return true;
}

void TFCad_ZKI::btnOKClick() {
  MostraPaciente(nullptr);
  // Shows the message and sends the focus to the field on the patient or procedure page; the
  // checks below return with it so the row is not written.
  auto recusa = [this](const char *msg, QWidget *campo, bool paciente) {
    MostraInformacao(u8(msg));
    if (paciente)
      MostraPaciente(campo);
    else
      MostraProcedimento(campo);
  };
  const QByteArray cns = T(ui->CNS_Edit_paciente);
  if (!Vazio(cns) && texto::Trim(cns) == texto::Trim(T(ui->CNS_Edit)))
    return recusa("CNS do Usuario é igual ao CNS do Profissional!", ui->CNS_Edit_paciente, true);
  const QDate nasc = zki::LeData(TM(ui->DT_NASC_MaskEdit));
  if (!nasc.isValid()) return recusa("Data de Nascimento Inválida!", ui->DT_NASC_MaskEdit, true);
  if (Vazio(T(ui->Nome_Edit))) return recusa("Nome do Paciente Obrigatório!", ui->Nome_Edit, true);
  if (T(ui->Sexo_Edit) != "M" && T(ui->Sexo_Edit) != "F")
    return recusa("Sexo do Paciente deve ser M ou F!", ui->Sexo_Edit, true);
  if (ui->RacaCor_ComboBox->currentIndex() < 0)
    return recusa("Escolha uma opção de raça/cor valida na tela!", ui->RacaCor_ComboBox, true);
  // The municipality code must be longer than five characters once trimmed.
  if (texto::Trim(T(ui->Municipio_Edit)).size() <= 5)
    return recusa("Codigo do Municipio Inválido!", ui->Municipio_Edit, true);
  ui->PgcCadastro->setCurrentWidget(ui->TbsProcedimento);
  const QByteArray pa = T(ui->PA_Edit);
  // The procedure must be longer than nine characters once trimmed.
  if (texto::Trim(pa).size() <= 9)
    return recusa("Código do Procedimento Obrigatório ou incompleto!", ui->PA_Edit, false);
  const QByteArray c = Competencia();
  const QByteArray at = TM(ui->DT_ATEND_MaskEdit);
  // A missing date is used only when the procedure allows it and the day is blank. The age check
  // then uses the first day of the competence, or today if that date is invalid.
  const bool semData = zki::AceitaDataEmBranco(pa) && DiaEmBranco(at);
  QDate atend;
  if (semData) {
    atend = zki::PrimeiroDia(c);
    if (!atend.isValid()) atend = QDate::currentDate();
  } else {
    atend = zki::LeData(at);
    if (!atend.isValid()) return recusa("Data de Atendimento Inválida!", ui->DT_ATEND_MaskEdit, false);
    if (atend < QDate(2007, 10, 1)) recusa("Data deve ser maior que 31/09/2007!", ui->DT_ATEND_MaskEdit, false);
    if (QByteArray::number(atend.year() * 100 + atend.month()) > estado_.CompetenciaAtual)
      recusa("A Data NÃO deve ser maior que a competência atual!", ui->DT_ATEND_MaskEdit, false);
  }
  if (nasc > atend)
    return recusa("A data de nascimento é maior que a data de atendimento!", ui->DT_NASC_MaskEdit, true);
  const QByteArray cid = PreencheDireita(texto::Trim(T(ui->CID_Edit)), " ", 4);
  QByteArray codigoCid;
  if (!Protegido([&] { codigoCid = ValidaCid(dm_, cid, "000000000", T(ui->Sexo_Edit), c); })) return;
  // Any result other than "0" refuses the row.
  if (codigoCid != "0") return recusa("CID Obrigatório ou Inválido!", ui->CID_Edit, false);
  const QString car = ui->CmbCaraterAtendimento->currentText();
  // Index 0 gives "00"; any other entry gives its first character padded to two, e.g. a text
  // starting with "3" gives "03".
  const QByteArray codCarater = ui->CmbCaraterAtendimento->currentIndex() == 0
                                    ? QByteArray("00")
                                    : PreencheEsquerda(texto::deQString(car.left(1)), "0", 2);
  bool exige = false;
  // The CNS requirement is not looked up when the carater is "02".
  if (codCarater != "02" && !Protegido([&] { exige = zki::ExigeCnsPaciente(dm_, pa); })) return;
  if (exige && Vazio(cns))
    return recusa("Procedimento exige informação do CNS do Usuário!", ui->CNS_Edit_paciente, true);

  // The row that takes the line: the one loaded into the panels, or the current one
  // when it is empty, else the first free one.
  int r = linhaCarregada_ > 0 ? linhaCarregada_ : linhaAtual_;
  // A fresh line never overwrites an occupied current row; when no row is free, the user is sent
  // to Gravar instead.
  if (linhaCarregada_ == 0 && !grade_[r].vazia()) {
    const auto livre = zki::ProximaLinhaLivre(grade_);
    if (!livre) {
      MostraInformacao(u8("ATENÇÃO :O ZOK limita em até 99 linhas a produção de ZOK-I"));
      ui->btnGravar->setFocus(Qt::TabFocusReason);
      return;
    }
    r = *livre;
  }
  // The patient is read from the panel before the registration, because its address fields are
  // copied into the row below.
  const Paciente paciente = PacienteDoPainel();
  // The professional and the patient are registered before the grid is touched, so a failure here
  // leaves the grid unchanged.
  if (!Protegido([&] {
        zki::GravaProfissional(dm_, T(ui->CNS_Edit), T(ui->Nome_Prof_Edit), T(ui->CBO_Edit),
                               ZerosEsquerda(NumeroInteiro(T(ui->Unidade_Edit)), 7));
        zki::RegistraPaciente(dm_, paciente);
      }))
    return;
  // The register commits released the stored sheet's row locks: take them again, so
  // that another workstation cannot change the sheet before this one saves it.
  if (chave_.chave() && !chave_.semLinhas()) {
    // A lock failure clears the key and is reported, but the row is still placed in the grid
    // below.
    try {
      zki::FolhaAindaVazia(dm_, *chave_.chave());
    } catch (const folha::FolhaBloqueada &) {
      chave_.limpa();
      MostraBloqueioFolha();
    } catch (const std::exception &e) {
      MostraErroPadrao(e);
    }
  }

  zki::LinhaGrade &l = grade_[r];
  l[zki::ColCns] = cns;
  l[zki::ColNome] = T(ui->Nome_Edit);
  l[zki::ColDtNasc] = TM(ui->DT_NASC_MaskEdit);
  l[zki::ColSexo] = T(ui->Sexo_Edit);
  l[zki::ColMunicipio] = T(ui->Municipio_Edit);
  // A blank-date line stores an empty date, not the masked text.
  l[zki::ColDtAtendimento] = semData ? QByteArray() : at;
  l[zki::ColProcedimento] = pa;
  l[zki::ColQtd] = T(ui->QTD_Edit);
  l[zki::ColCid] = T(ui->CID_Edit);
  l[zki::ColCarater] = ui->CmbCaraterAtendimento->currentIndex() == 0 ? QByteArray() : codCarater;
  l[zki::ColAutorizacao] = T(ui->NumAuto_Edit);
  l[zki::ColRaca] = texto::deQString(ui->RacaCor_ComboBox->currentText());
  l[zki::ColEtnia] = T(ui->Etnia_Edit);
  l[zki::ColNacionalidade] = T(ui->Nacionalidade_Edit);
  l[zki::ColServico] = T(ui->EdtServico);
  l[zki::ColClassificacao] = T(ui->EdtClassificacao);
  l[zki::ColCnpj] = zki::SoDigitosCnpj(TM(ui->EdtCNPJ));
  l[zki::ColCep] = paciente.CEPPCN;
  l[zki::ColLogradouro] = paciente.CO_LOGRAD;
  l[zki::ColEndereco] = paciente.LOGPCN;
  l[zki::ColComplemento] = paciente.CPLPCN;
  l[zki::ColNumero] = paciente.NUMPCN;
  l[zki::ColBairro] = paciente.BAIRRO_PCNTE;
  l[zki::ColDdd] = paciente.DDTEL_PCNTE;
  l[zki::ColTelefone] = paciente.TEL_PCNTE;
  l[zki::ColEmail] = paciente.EMAIL_PCNTE;
  // The row keeps the flags gathered by the exit checks, together with the current checksum.
  l.valores = valoresAtuais_;
  l.valores.ChkSum = ChkSumAtual;
  MostraLinha(r);

  ui->PgcCadastro->setCurrentWidget(ui->TbsPaciente);
  Habilita_Paciente(true);
  Limpa_Paciente();
  // Limpa_Procedimento resets linhaCarregada_, so the next line is treated as new.
  Limpa_Procedimento();
  Zera_Paciente_Anterior();
  valoresAtuais_ = {};
  ui->PgcCadastro->setCurrentWidget(ui->TbsPaciente);
  // The last row has no successor, so the focus goes to Gravar instead of the grid.
  if (r == zki::kLinhasFolha) {
    linhaAtual_ = r;
    ui->btnGravar->setFocus(Qt::TabFocusReason);
    return;
  }
  // Moves to the next free row, or to the last row when none is free.
  linhaAtual_ = zki::ProximaLinhaLivre(grade_).value_or(zki::kLinhasFolha);
  SelecionaLinha(linhaAtual_);
  ui->ZKI_StringGrid->setFocus(Qt::TabFocusReason);
  // Queued with a zero delay so that it runs after the focus change above has been processed.
  QTimer::singleShot(0, this, [this] { EnterNaGrade(); });
}
