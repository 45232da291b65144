// The patient panel of TFCad_ZKI: identification, local register look-up, the
// national register fill and the field checks.
#include <QApplication>

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/rules/mensagem_erro.h"
#include "core/rules/regras_paciente.h"
#include "core/rules/funcoes_banco.h"
#include "core/ui/common/teclado_entrada.h"
#include "core/ui/frm_localizar.h"
#include "entry/ui/cad_zki.h"
#include "entry/ui/cad_zki_comum.h"
#include "registers/consulta_base_federal.h"
#include "ui_cad_zki.h"

using folha::NumeroInteiro;
using namespace cad_zki;

namespace {
// Wraps a UTF-8 literal as a QString for the message boxes and labels of this panel.
QString u8(const char *t) { return QString::fromUtf8(t); }
// True only when w itself holds the application focus. BtCartaoYuqClick uses it so that the
// federal look-up runs only when its button is the focused widget.
bool FocoEm(QWidget *w) { return QApplication::focusWidget() == w; }
}  // namespace

// Switches to the patient tab. Focus moves only when a widget is given and it is enabled, so a
// null or disabled target just shows the tab.
void TFCad_ZKI::MostraPaciente(QWidget *foco) {
  ui->PgcCadastro->setCurrentWidget(ui->TbsPaciente);
  if (foco && foco->isEnabled()) foco->setFocus(Qt::TabFocusReason);
}

// Forgets the last searched patient. Exit handlers compare the typed CNS and name with
// PacientePesquisado, so after this the next CNS or name exit runs a fresh look-up. The date is
// reset to the blank mask form, the same text TM gives for an empty date edit.
void TFCad_ZKI::Zera_Paciente_Anterior() {
  PacientePesquisado = {};
  PacientePesquisado.dtnasc = "  /  /    ";
}

// Locks or unlocks the seven identification widgets as a group. Municipality and address edits are
// left alone. Callers lock them when the panel's mark equals the stored checksum, and unlock them
// when it differs.
void TFCad_ZKI::Habilita_Paciente(bool h) {
  ui->PgcCadastro->setCurrentWidget(ui->TbsPaciente);
  for (QWidget *w :
       std::initializer_list<QWidget *>{ui->CNS_Edit_paciente, ui->Nome_Edit, ui->DT_NASC_MaskEdit, ui->Sexo_Edit,
                                        ui->Nacionalidade_Edit, ui->RacaCor_ComboBox, ui->Etnia_Edit})
    w->setEnabled(h);
}

// Empties every line edit of GroupBox1 and restores its default palette, which removes the colours
// Pinta set. Nationality falls back to "010". The race is deselected and the phone edit disabled.
void TFCad_ZKI::Limpa_Paciente() {
  ui->PgcCadastro->setCurrentWidget(ui->TbsPaciente);
  for (QLineEdit *e : ui->GroupBox1->findChildren<QLineEdit *>()) {
    Def(e, {});
    e->setPalette(QPalette());
  }
  Def(ui->Nacionalidade_Edit, "010");
  ChkSumAtual.clear();
  for (QLabel *l : {ui->NacionalidadeDesc_Label, ui->Etniadesc_Label, ui->MUNDSCR_Label, ui->LBL_LOGRAD_PCNTE})
    l->clear();
  ui->RacaCor_ComboBox->setCurrentIndex(-1);
  ui->EDT_TEL_PCNTE->setEnabled(false);
  // Zero means no grid row is tied to the panels any more, so any look-up or clear detaches the
  // panel from the row loaded earlier.
  linhaCarregada_ = 0;
}

// Accepts either a stored code or the combo text, since CodigoRaca reduces both to a code.
void TFCad_ZKI::SelecionaRaca(const QByteArray &codigoOuTexto) {
  const QByteArray cod = CodigoRaca(codigoOuTexto);
  // "99" selects the last combo entry; codes 1 to 5 map to index n-1 (e.g. "03" gives index 2);
  // anything else leaves the combo unselected.
  if (cod == "99") {
    ui->RacaCor_ComboBox->setCurrentIndex(ui->RacaCor_ComboBox->count() - 1);
    return;
  }
  const qint64 n = NumeroInteiro(cod);
  ui->RacaCor_ComboBox->setCurrentIndex(n >= 1 && n <= 5 ? static_cast<int>(n - 1) : -1);
}

// Builds a patient from the panel. The date goes from the masked display form through
// DataParaGravar, and the race code comes from the combo text. MarcaDoPaciente takes this result
// to tell whether the panel still matches the stored checksum.
Paciente TFCad_ZKI::PacienteDoPainel() const {
  Paciente p;
  p.CNS = T(ui->CNS_Edit_paciente);
  p.NOME = T(ui->Nome_Edit);
  p.DTNASC = zki::DataParaGravar(TM(ui->DT_NASC_MaskEdit));
  p.SEXO = T(ui->Sexo_Edit);
  p.RACA = CodigoRaca(texto::deQString(ui->RacaCor_ComboBox->currentText()));
  p.IBGE = T(ui->Municipio_Edit);
  p.ETNIA = T(ui->Etnia_Edit);
  p.NACIONALIDADE = T(ui->Nacionalidade_Edit);
  p.CO_LOGRAD = T(ui->EDT_LOGRAD_PCNTE);
  p.CEPPCN = T(ui->EDT_CEP_PCNTE);
  p.LOGPCN = T(ui->EDT_END_PCNTE);
  p.CPLPCN = T(ui->EDT_COMPL_PCNTE);
  p.NUMPCN = T(ui->EDT_NUM_PCNTE);
  p.BAIRRO_PCNTE = T(ui->EDT_BAIRRO_PCNTE);
  p.DDTEL_PCNTE = T(ui->EDT_DDTEL_PCNTE);
  p.EMAIL_PCNTE = T(ui->EDT_EMAIL_PCNTE);
  p.TEL_PCNTE = T(ui->EDT_TEL_PCNTE);
  p.CHK_SUM = T(ui->EdtChkSumPaciente);
  return p;
}

// Tag is held at 1 while the stored fields are written and reset to 0 afterwards.
void TFCad_ZKI::PreencheDoRegistro(const Paciente &p) {
  setTag(1);
  // CampoFoco 0 tells CNS_Edit_pacienteExit that a record was found, so it moves focus to the name
  // edit.
  CampoFoco = 0;
  Def(ui->Nome_Edit, p.NOME);
  const QByteArray d = Vazio(p.DTNASC) ? QByteArray() : zki::DataParaMostrar(p.DTNASC);
  // A stored date whose display form has five characters or fewer is not written, leaving the mask
  // blank.
  if (d.size() > 5) Def(ui->DT_NASC_MaskEdit, d);
  Def(ui->Sexo_Edit, p.SEXO);
  Def(ui->Municipio_Edit, p.IBGE);
  Def(ui->Nacionalidade_Edit, p.NACIONALIDADE);
  if (!Vazio(p.RACA)) SelecionaRaca(p.RACA);
  Def(ui->Etnia_Edit, p.ETNIA);
  // Ethnicity and phone are only ever enabled here, never disabled, and only when the record has a
  // value for them.
  if (!Vazio(p.ETNIA)) ui->Etnia_Edit->setEnabled(true);
  Def(ui->EDT_LOGRAD_PCNTE, p.CO_LOGRAD);
  Def(ui->EDT_CEP_PCNTE, p.CEPPCN);
  Def(ui->EDT_END_PCNTE, p.LOGPCN);
  Def(ui->EDT_COMPL_PCNTE, p.CPLPCN);
  Def(ui->EDT_NUM_PCNTE, p.NUMPCN);
  Def(ui->EDT_BAIRRO_PCNTE, p.BAIRRO_PCNTE);
  Def(ui->EDT_DDTEL_PCNTE, p.DDTEL_PCNTE);
  Def(ui->EDT_EMAIL_PCNTE, p.EMAIL_PCNTE);
  Def(ui->EDT_TEL_PCNTE, p.TEL_PCNTE);
  if (!Vazio(p.TEL_PCNTE)) ui->EDT_TEL_PCNTE->setEnabled(true);
  setTag(0);
}

// Returns true only when a stored record was found. No look-up happens when every identification
// field is already filled, or when both CNS and name are empty. porCartao chooses an exact CNS
// look-up or a name-contains look-up.
bool TFCad_ZKI::Procura_Paciente(bool porCartao) {
  const QByteArray cns = T(ui->CNS_Edit_paciente), nome = T(ui->Nome_Edit);
  const bool tudo = !Vazio(cns) && !Vazio(nome) && !Vazio(T(ui->Sexo_Edit)) && !Vazio(T(ui->Municipio_Edit)) &&
                    !Vazio(T(ui->Nacionalidade_Edit)) && ui->RacaCor_ComboBox->currentIndex() >= 0;
  if (tudo || (Vazio(cns) && Vazio(nome))) return false;
  std::optional<Paciente> p;
  try {
    p = porCartao ? LePacientePorCns(dm_, texto::Trim(cns)) : LePacienteNomeContem(dm_, texto::Trim(nome));
  } catch (const std::exception &) {
    return false;  // a failed look-up leaves the panel as typed
  }
  // Recorded before the panel is cleared, so exiting again with the same CNS or name does not
  // repeat the search.
  PacientePesquisado.cns = texto::Trim(cns);
  PacientePesquisado.nome = texto::Trim(nome);
  // The panel is wiped and only the typed CNS (and the name when nothing is found) is put back. A
  // miss therefore also drops the other typed fields.
  Limpa_Paciente();
  Def(ui->CNS_Edit_paciente, cns);
  if (!p) {
    Def(ui->Nome_Edit, nome);
    return false;
  }
  PreencheDoRegistro(*p);
  PacientePesquisado.dtnasc = TM(ui->DT_NASC_MaskEdit);
  PacientePesquisado.sexo = p->SEXO;
  PacientePesquisado.municipio = p->IBGE;
  PacientePesquisado.nacionalidade = p->NACIONALIDADE;
  PacientePesquisado.raca = texto::deQString(ui->RacaCor_ComboBox->currentText());
  PacientePesquisado.etnia = p->ETNIA;
  // With a stored checksum, the mark is recomputed from the stored record. Identification stays
  // locked while the two agree and becomes editable when they differ.
  if (!Vazio(p->CHK_SUM)) {
    Def(ui->EdtChkSumPaciente, p->CHK_SUM);
    ChkSumAtual = zki::MarcaDoPaciente(*p);
    Habilita_Paciente(ChkSumAtual != p->CHK_SUM);
  }
  return true;
}

// The "+" hint appears under the same condition RepetePaciente needs: an empty CNS and name, and a
// remembered previous patient.
void TFCad_ZKI::CNS_Edit_pacienteEnter() {
  const bool vazio = Vazio(T(ui->CNS_Edit_paciente)) && Vazio(T(ui->Nome_Edit));
  if (vazio && (!Vazio(PacienteAnterior.cns) || !Vazio(PacienteAnterior.nome)))
    Status("+ Repete CNS anterior,  F1-Pesquisar  / ESC - Cancela / Retorna");
  else
    Status(" F1-Pesquisar  / ESC - Cancela / Retorna");
}

// Copies only the remembered identification fields, and only into a panel whose CNS and name are
// both empty. Address fields are untouched.
void TFCad_ZKI::RepetePaciente() {
  if (!Vazio(T(ui->CNS_Edit_paciente)) || !Vazio(T(ui->Nome_Edit))) return;
  const PacienteLembrado &a = PacienteAnterior;
  Def(ui->CNS_Edit_paciente, a.cns);
  Def(ui->Nome_Edit, a.nome);
  Def(ui->DT_NASC_MaskEdit, a.dtnasc);
  Def(ui->Sexo_Edit, a.sexo);
  Def(ui->Municipio_Edit, a.municipio);
  if (!Vazio(a.raca)) SelecionaRaca(a.raca);
  Def(ui->Etnia_Edit, a.etnia);
  Def(ui->Nacionalidade_Edit, a.nacionalidade);
}

bool TFCad_ZKI::CNS_Edit_pacienteExit() {
  CampoFoco = 7;
  QWidget *agora = QApplication::focusWidget();
  // Focus went to the grid, the page control, or a page widget outside both field groups. The mark
  // is then recomputed from the panel so the identification lock follows any edits made before
  // leaving.
  if (agora == ui->ZKI_StringGrid || agora == ui->PgcCadastro ||
      (agora && ui->PgcCadastro->isAncestorOf(agora) && !ui->GroupBox1->isAncestorOf(agora) &&
       !ui->GroupBox2->isAncestorOf(agora))) {
    const QByteArray marca = T(ui->EdtChkSumPaciente);
    if (!Vazio(marca) && marca != "0") {
      ChkSumAtual = zki::MarcaDoPaciente(PacienteDoPainel());
      Habilita_Paciente(ChkSumAtual != marca);
    }
  }
  const QByteArray cns = T(ui->CNS_Edit_paciente);
  if (!Vazio(cns)) {
    // A CNS with non-digits is refused with no message. An all-zero one is refused with an error.
    if (!texto::SoAlgarismos(texto::Trim(cns))) return false;
    if (NumeroInteiro(cns) == 0) {
      MostraErro(u8("CNS Invalido!"));
      return false;
    }
    // The patient's card may not repeat the professional's card from the header.
    if (texto::Trim(cns) == texto::Trim(T(ui->CNS_Edit))) {
      MostraInformacao(u8("CNS do Usuario é igual ao CNS do Profissional!"));
      return false;
    }
    valoresAtuais_.FLER = ValidaCNS(cns);
    Pinta(ui->CNS_Edit_paciente, valoresAtuais_.FLER);
    // ValidaCNS's code is kept in FLER and painted. Any code other than "0" needs the user's
    // consent through Pergunta, or the exit is refused.
    if (valoresAtuais_.FLER != "0" && !Pergunta("ERR" + valoresAtuais_.FLER)) return false;
  }
  // The look-up runs only for a non-empty CNS that differs from the last searched one.
  if (texto::Trim(cns) != PacientePesquisado.cns && !Vazio(cns)) {
    Procura_Paciente(true);
    if (CampoFoco == 0 && ui->Nome_Edit->isEnabled()) ui->Nome_Edit->setFocus(Qt::TabFocusReason);
  }
  // CampoFoco is restored to 7, the value at which the other exit handlers perform their checks.
  CampoFoco = 7;
  return true;
}

// An invalid name is refused even while CampoFoco suppresses the remaining checks.
bool TFCad_ZKI::Nome_EditExit() {
  const QByteArray nome = T(ui->Nome_Edit);
  if (!Vazio(nome) && !ValidaNome(nome, 1)) {
    MostraErro(texto::paraQString(MensagemErro("ERRA", "ZKI")));
    return false;
  }
  // A CampoFoco other than 7 skips this exit's checks once and re-arms them. The same pattern is
  // used by the other identification exits.
  if (CampoFoco != 7) {
    CampoFoco = 7;
    return true;
  }
  if (Vazio(nome)) {
    MostraInformacao(u8("Nome do Paciente Obrigatório!"));
    return true;
  }
  // A name look-up runs only when no CNS is typed and the name changed since the last search.
  if (texto::Trim(nome) != PacientePesquisado.nome && Vazio(T(ui->CNS_Edit_paciente))) Procura_Paciente(false);
  return true;
}

bool TFCad_ZKI::DT_NASC_MaskEditExit() {
  if (CampoFoco != 7) {
    CampoFoco = 7;
    return true;
  }
  // Only a date that LeData can parse from the masked text lets focus leave.
  return zki::LeData(TM(ui->DT_NASC_MaskEdit)).isValid();
}

bool TFCad_ZKI::Sexo_EditExit() {
  if (CampoFoco != 7) {
    CampoFoco = 7;
    return true;
  }
  const QByteArray s = T(ui->Sexo_Edit);
  // A wrong sex is reported but never blocks the exit.
  if (s != "M" && s != "F") MostraInformacao(u8("Sexo do Paciente deve ser M ou F!"));
  return true;
}

bool TFCad_ZKI::Municipio_EditExit() {
  if (CampoFoco != 7) {
    CampoFoco = 7;
    return true;
  }
  const QByteArray m = texto::Trim(T(ui->Municipio_Edit));
  // A code of five characters or fewer is reported and accepted unchecked. Longer codes go to
  // ValidaMunicipio.
  if (m.size() <= 5) {
    MostraInformacao(u8("Codigo do Municipio Inválido!"));
    return true;
  }
  valoresAtuais_.FLMUN = ValidaMunicipio(dm_, m);
  bool ok = true;
  // A non-"0" result paints the edit, shows the error text in the label and asks whether to
  // continue. A "0" result shows the municipality's name.
  if (valoresAtuais_.FLMUN != "0") {
    Pinta(ui->Municipio_Edit, "1");
    ui->MUNDSCR_Label->setText(texto::paraQString(MensagemErro("MUN" + valoresAtuais_.FLMUN, "ZKI")));
    ok = Pergunta("MUN" + valoresAtuais_.FLMUN);
  } else {
    Pinta(ui->Municipio_Edit, "0");
    ui->MUNDSCR_Label->setText(texto::paraQString(NomeMunicipio(dm_, m)));
  }
  // With the street-type edit disabled, the address part is skipped: the procedure tab opens and
  // the exit is accepted whatever the answer to the question above.
  if (!ui->EDT_LOGRAD_PCNTE->isEnabled()) {
    MostraProcedimento(ui->DT_ATEND_MaskEdit);
    return true;
  }
  return ok;
}

bool TFCad_ZKI::Nacionalidade_EditExit() {
  if (CampoFoco != 7) {
    CampoFoco = 7;
    return true;
  }
  QByteArray n = texto::Trim(T(ui->Nacionalidade_Edit));
  // One or two characters are zero-padded to three, e.g. "10" becomes "010". An empty code is
  // reported and accepted.
  if (n.size() <= 2 && n.size() > 0) n = PreencheEsquerda(n, "0", 3);
  if (n.size() <= 2) {
    MostraInformacao(u8("Codigo da Nacionalidade Inválido!"));
    return true;
  }
  Def(ui->Nacionalidade_Edit, n);
  valoresAtuais_.FLER = ValidaNacionalidade(dm_, n, Competencia());
  if (valoresAtuais_.FLER != "0") {
    Pinta(ui->Nacionalidade_Edit, "1");
    ui->NacionalidadeDesc_Label->setText(texto::paraQString(MensagemErro("ERR" + valoresAtuais_.FLER, "ZKI")));
    return Pergunta("ERR" + valoresAtuais_.FLER);
  }
  Pinta(ui->Nacionalidade_Edit, "0");
  ui->NacionalidadeDesc_Label->setText(texto::paraQString(DescricaoTabela(dm_, "31", texto::Trim(n))));
  // Any nationality other than "010" clears and disables ethnicity.
  if (n != "010") {
    Def(ui->Etnia_Edit, {});
    ui->Etniadesc_Label->clear();
    ui->Etnia_Edit->setEnabled(false);
  }
  return true;
}

bool TFCad_ZKI::RacaCor_ComboBoxExit() {
  if (CampoFoco != 7) {
    CampoFoco = 7;
    return true;
  }
  if (ui->RacaCor_ComboBox->currentIndex() < 0) {
    MostraInformacao(u8("Escolha uma opção valida na tela!"));
    return false;
  }
  const QByteArray cod = CodigoRaca(texto::deQString(ui->RacaCor_ComboBox->currentText()));
  // Ethnicity is opened only for race code "05", from competência "201010" on, with nationality
  // "010". Otherwise it is cleared and disabled and focus jumps to the CEP when that is enabled.
  if (cod == "05" && Competencia() >= QByteArray("201010") && T(ui->Nacionalidade_Edit) == "010") {
    ui->Etnia_Edit->setEnabled(true);
    ui->Etnia_Edit->setFocus(Qt::TabFocusReason);
  } else {
    Def(ui->Etnia_Edit, {});
    ui->Etnia_Edit->setEnabled(false);
    if (ui->EDT_CEP_PCNTE->isEnabled()) ui->EDT_CEP_PCNTE->setFocus(Qt::TabFocusReason);
  }
  return true;
}

bool TFCad_ZKI::Etnia_EditExit() {
  if (CampoFoco != 7) {
    CampoFoco = 7;
    return true;
  }
  QByteArray e = texto::Trim(T(ui->Etnia_Edit));
  // An empty ethnicity is accepted. Otherwise it is padded to four digits, e.g. "12" becomes
  // "0012", and checked against competência, race and nationality.
  if (e.isEmpty()) return true;
  e = PreencheEsquerda(e, "0", 4);
  Def(ui->Etnia_Edit, e);
  valoresAtuais_.FLER =
      ValidaEtnia(dm_, e, Competencia(), CodigoRaca(texto::deQString(ui->RacaCor_ComboBox->currentText())),
                  T(ui->Nacionalidade_Edit));
  if (valoresAtuais_.FLER != "0") {
    Pinta(ui->Etnia_Edit, "1");
    ui->Etniadesc_Label->setText(texto::paraQString(MensagemErro("ERR" + valoresAtuais_.FLER, "ZKI")));
    return Pergunta("ERR" + valoresAtuais_.FLER);
  }
  Pinta(ui->Etnia_Edit, "0");
  ui->Etniadesc_Label->setText(texto::paraQString(DescricaoTabela(dm_, "58", texto::Trim(e))));
  return true;
}

bool TFCad_ZKI::EDT_CEP_PCNTEExit() {
  const QByteArray cep = texto::Trim(T(ui->EDT_CEP_PCNTE));
  // Before competência "201306" an empty CEP is allowed. From then on every CEP is looked up.
  if (Competencia() < QByteArray("201306") && cep.isEmpty()) return true;
  const QByteArray m = MunicipioDoCep(dm_, cep);
  // "0" from MunicipioDoCep means no municipality was found. FLER is set to "M" and the user is
  // asked under "ERRM".
  if (m == "0") {
    valoresAtuais_.FLER = "M";
    Pinta(ui->EDT_CEP_PCNTE, "M");
    return Pergunta("ERRM");
  }
  Pinta(ui->EDT_CEP_PCNTE, "0");
  Def(ui->Municipio_Edit, m);
  // The municipality that replaced the typed one gets its own check.
  CampoFoco = 7;
  // The municipality check's own result is ignored. A found CEP always accepts the exit, though
  // the check may still switch to the procedure tab.
  Municipio_EditExit();
  return true;
}

bool TFCad_ZKI::EDT_LOGRAD_PCNTEExit() {
  const QByteArray c = Competencia();
  // The street type is not checked before "201303" and may be empty before "201306". It is
  // zero-padded to three, e.g. "81" becomes "081".
  if (c < QByteArray("201303")) return true;
  QByteArray l = texto::Trim(T(ui->EDT_LOGRAD_PCNTE));
  if (c < QByteArray("201306") && l.isEmpty()) return true;
  l = PreencheEsquerda(l, "0", 3);
  Def(ui->EDT_LOGRAD_PCNTE, l);
  valoresAtuais_.FLER = ValidaLogradouro(dm_, l);
  if (valoresAtuais_.FLER != "0") {
    Pinta(ui->EDT_LOGRAD_PCNTE, "1");
    ui->LBL_LOGRAD_PCNTE->setText(texto::paraQString(MensagemErro("ERR" + valoresAtuais_.FLER, "ZKI")));
    return Pergunta("ERR" + valoresAtuais_.FLER);
  }
  Pinta(ui->EDT_LOGRAD_PCNTE, "0");
  ui->LBL_LOGRAD_PCNTE->setText(texto::paraQString(DescricaoTabela(dm_, "61", texto::Trim(l))));
  return true;
}

// Shared check for the free-text address edits. A filled edit is painted normal. From competência
// "201306" an empty one puts the given code in FLER, paints it and asks under "ERR" plus that
// code.
bool TFCad_ZKI::EnderecoExit(QLineEdit *e, const char *codigo) {
  const bool vazio = Vazio(T(e));
  if (Competencia() < QByteArray("201306") && vazio) return true;
  if (!vazio) {
    Pinta(e, "0");
    return true;
  }
  valoresAtuais_.FLER = codigo;
  Pinta(e, codigo);
  return Pergunta(QByteArray("ERR") + codigo);
}

bool TFCad_ZKI::EDT_DDTEL_PCNTEExit() {
  if (Competencia() < QByteArray("201303")) return true;
  const bool tem = !Vazio(T(ui->EDT_DDTEL_PCNTE));
  // The phone number is only editable once an area code is typed, and focus then moves to it.
  ui->EDT_TEL_PCNTE->setEnabled(tem);
  if (tem) ui->EDT_TEL_PCNTE->setFocus(Qt::TabFocusReason);
  return true;
}

bool TFCad_ZKI::EDT_EMAIL_PCNTEExit() {
  const QByteArray c = Competencia();
  if (c < QByteArray("201303")) return true;
  const QByteArray m = T(ui->EDT_EMAIL_PCNTE);
  // A non-empty address that ValidaEmail rejects keeps focus here. Otherwise the exit opens the
  // procedure tab at the attendance date.
  if (c >= QByteArray("201210") && !Vazio(m) && !ValidaEmail(m)) {
    MostraInformacao(u8("Atenção! E-mail náo e valido"));
    return false;
  }
  MostraProcedimento(ui->DT_ATEND_MaskEdit);
  return true;
}

void TFCad_ZKI::CNS_Edit_pacienteF1() {
  QByteArray codigo, descricao;
  // When Protegido reports failure, nothing in the panel changes. The same holds when the search
  // returns neither a code nor a description.
  if (!Protegido([&] {
        TFrm_Localizar dlg(dm_, estado_, this);
        dlg.DefineModoPesquisa(kModoPaciente, 0);
        dlg.exec();
        codigo = texto::Trim(dlg.CodigoRetorno);
        descricao = texto::Trim(dlg.DescricaoRetorno);
      }))
    return;
  if (Vazio(codigo) && Vazio(descricao)) return;
  // A choice replaces the whole panel. A returned code goes to the CNS edit; otherwise the
  // description goes to the name, which takes focus.
  for (QLineEdit *e :
       {ui->CNS_Edit_paciente, ui->Nome_Edit, ui->DT_NASC_MaskEdit, ui->Sexo_Edit, ui->Municipio_Edit, ui->Etnia_Edit,
        ui->Nacionalidade_Edit, ui->EDT_CEP_PCNTE, ui->EDT_LOGRAD_PCNTE, ui->EDT_END_PCNTE, ui->EDT_NUM_PCNTE,
        ui->EDT_COMPL_PCNTE, ui->EDT_BAIRRO_PCNTE, ui->EDT_DDTEL_PCNTE, ui->EDT_TEL_PCNTE, ui->EDT_EMAIL_PCNTE})
    Def(e, {});
  ui->RacaCor_ComboBox->setCurrentIndex(-1);
  if (!Vazio(codigo)) {
    Def(ui->CNS_Edit_paciente, codigo);
  } else {
    Def(ui->Nome_Edit, descricao);
    ui->Nome_Edit->setFocus(Qt::TabFocusReason);
  }
}

void TFCad_ZKI::BtCartaoYuqClick() {
  // The stored checksum is cleared before the guard, so it is lost even when no consultation runs.
  Def(ui->EdtChkSumPaciente, {});
  const QByteArray cns = T(ui->CNS_Edit_paciente);
  if (!FocoEm(ui->BtCartaoYuq) || Vazio(cns)) return;
  nubrel::TelaConsulta tela;
  // espera shows or hides the waiting label. preenche skips a null answer.
  tela.espera = [this](bool mostra) {
    ui->LblConsultaCartao->setText(u8("Consultando a Base Federal do Cartão Nacional de Saúde. Aguarde..."));
    ui->LblConsultaCartao->setVisible(mostra);
  };
  tela.preenche = [this](const nubrel::UsuarioYUQType *u) {
    if (u) Preenche_Paciente_Cartao(*u);
  };
  nubrel::ConsultaBaseFederal(cns, tela);
}

void TFCad_ZKI::Preenche_Paciente_Cartao(const nubrel::UsuarioYUQType &u) {
  auto tenta = [](auto &&f) {
    try {
      f();
    } catch (const std::exception &) {
      // each step that fails is skipped
    }
  };
  // Each optional part of the answer that is missing becomes an empty value.
  const QDate d = u.dataNascimento ? nubrel::XSDateParaData(*u.dataNascimento) : QDate();
  const QByteArray nasc = d.isValid() ? texto::deQString(d.toString(QStringLiteral("dd/MM/yyyy"))) : QByteArray();
  const QByteArray sexo = u.Sexo ? texto::Trim(u.Sexo->codigoSexo) : QByteArray();
  const QByteArray pais = u.DadosNacionalidade && u.DadosNacionalidade->PaisNascimento
                              ? texto::Trim(u.DadosNacionalidade->PaisNascimento->codigoPais)
                              : QByteArray();
  const QByteArray raca = u.RacaCor ? texto::Trim(u.RacaCor->codigoRacaCor) : QByteArray();
  const QByteArray etnia = u.EtniaIndigena ? texto::Trim(u.EtniaIndigena->codigoEtniaIndigena) : QByteArray();
  // The mark is computed from the register's values, not the typed ones, and stored as the panel's
  // checksum. Later exits compare it with the panel to decide whether the identification stays
  // locked.
  Paciente marca;
  marca.CNS = T(ui->CNS_Edit_paciente);
  marca.DTNASC = zki::DataParaGravar(nasc);
  marca.SEXO = sexo;
  marca.NACIONALIDADE = pais;
  marca.RACA = raca;
  marca.ETNIA = etnia;
  ChkSumAtual = zki::MarcaDoPaciente(marca);
  Def(ui->EdtChkSumPaciente, ChkSumAtual);
  ui->CNS_Edit_paciente->setEnabled(false);
  // Each value the register supplied is written and locked. An empty one leaves its edit open for
  // typing.
  auto preenche = [this](QLineEdit *e, const QByteArray &v) {
    Def(e, v);
    e->setEnabled(Vazio(v));
  };
  setTag(1);
  // Each step runs in tenta, so an exception in one step does not stop the later steps. The name
  // is cut to 30 characters.
  tenta([&] { preenche(ui->Nome_Edit, u.NomeCompleto ? u.NomeCompleto->Nome.left(30) : QByteArray()); });
  tenta([&] { preenche(ui->DT_NASC_MaskEdit, nasc); });
  tenta([&] { preenche(ui->Sexo_Edit, sexo); });
  tenta([&] { preenche(ui->Nacionalidade_Edit, pais); });
  setTag(0);
  CampoFoco = 7;
  tenta([&] { Nacionalidade_EditExit(); });
  tenta([&] {
    // The race combo is enabled just long enough for RacaCor_ComboBoxExit to run, then stays
    // locked only when the register gave a race. With no race, the combo is unselected and that
    // check shows its message.
    ui->RacaCor_ComboBox->setEnabled(true);
    if (!Vazio(raca)) SelecionaRaca(raca);
    ui->Etnia_Edit->setEnabled(true);
    ui->EDT_CEP_PCNTE->setEnabled(true);
    CampoFoco = 7;
    RacaCor_ComboBoxExit();
    ui->RacaCor_ComboBox->setEnabled(Vazio(raca));
  });
  tenta([&] {
    // A register ethnicity overrides what RacaCor_ComboBoxExit decided and is locked, then checked
    // with CampoFoco 7.
    if (Vazio(etnia)) return;
    Def(ui->Etnia_Edit, etnia);
    ui->Etnia_Edit->setEnabled(false);
    CampoFoco = 7;
    Etnia_EditExit();
  });
}

// A grid row into the panels.
void TFCad_ZKI::ZKI_StringGridClick() {
  const int r = linhaAtual_;
  // Rows outside 1..kLinhasFolha are ignored.
  if (r < 1 || r > zki::kLinhasFolha) return;
  Legendas(r);
  // Both panels and the searched-patient memory are cleared and identification is unlocked before
  // the row is copied in. The row's stored values replace valoresAtuais_.
  Limpa_Procedimento();
  Limpa_Paciente();
  Zera_Paciente_Anterior();
  Habilita_Paciente(true);
  const zki::LinhaGrade &l = grade_[r];
  ChkSumAtual = l.valores.ChkSum;
  valoresAtuais_ = l.valores;
  setTag(1);
  Def(ui->CNS_Edit_paciente, l[zki::ColCns]);
  Def(ui->Nome_Edit, l[zki::ColNome]);
  Def(ui->DT_NASC_MaskEdit, l[zki::ColDtNasc]);
  Def(ui->Sexo_Edit, l[zki::ColSexo]);
  if (!Vazio(l[zki::ColRaca])) SelecionaRaca(l[zki::ColRaca]);
  Def(ui->Etnia_Edit, l[zki::ColEtnia]);
  ui->Etnia_Edit->setEnabled(!Vazio(l[zki::ColEtnia]));
  Def(ui->Nacionalidade_Edit, l[zki::ColNacionalidade]);
  Def(ui->EDT_CEP_PCNTE, l[zki::ColCep]);
  Def(ui->Municipio_Edit, l[zki::ColMunicipio]);
  Def(ui->EDT_LOGRAD_PCNTE, l[zki::ColLogradouro]);
  Def(ui->EDT_END_PCNTE, l[zki::ColEndereco]);
  Def(ui->EDT_COMPL_PCNTE, l[zki::ColComplemento]);
  Def(ui->EDT_NUM_PCNTE, l[zki::ColNumero]);
  Def(ui->EDT_BAIRRO_PCNTE, l[zki::ColBairro]);
  Def(ui->EDT_DDTEL_PCNTE, l[zki::ColDdd]);
  Def(ui->EDT_TEL_PCNTE, l[zki::ColTelefone]);
  ui->EDT_TEL_PCNTE->setEnabled(!Vazio(l[zki::ColTelefone]));
  Def(ui->EDT_EMAIL_PCNTE, l[zki::ColEmail]);
  Def(ui->EdtChkSumPaciente, l.valores.ChkSum);
  const QByteArray marca = l.valores.ChkSum;
  // As with a look-up, identification is relocked when the panel's mark still equals the row's
  // checksum.
  if (!Vazio(marca) && marca != "0") Habilita_Paciente(zki::MarcaDoPaciente(PacienteDoPainel()) != marca);
  Def(ui->DT_ATEND_MaskEdit, Vazio(l[zki::ColDtAtendimento]) ? QByteArray() : l[zki::ColDtAtendimento]);
  Def(ui->PA_Edit, l[zki::ColProcedimento]);
  Def(ui->QTD_Edit, l[zki::ColQtd]);
  if (!Vazio(l[zki::ColCnpj])) {
    ui->EdtCNPJ->setEnabled(true);
    Def(ui->EdtCNPJ, zki::MascaraCnpj(l[zki::ColCnpj]));
  }
  // Before competência "201208", service and classification are disabled and not filled.
  // Afterwards, classification is editable only when the row has a service.
  if (Competencia() < QByteArray("201208")) {
    ui->EdtServico->setEnabled(false);
    ui->EdtClassificacao->setEnabled(false);
  } else {
    Def(ui->EdtServico, texto::Trim(l[zki::ColServico]));
    Def(ui->EdtClassificacao, texto::Trim(l[zki::ColClassificacao]));
    ui->EdtClassificacao->setEnabled(!Vazio(l[zki::ColServico]));
  }
  Def(ui->CID_Edit, l[zki::ColCid]);
  if (!Vazio(l[zki::ColCarater])) {
    // The carater column holds a combo index. A number outside the combo's range leaves the
    // selection unchanged.
    const qint64 n = NumeroInteiro(l[zki::ColCarater]);
    if (n >= 0 && n < ui->CmbCaraterAtendimento->count())
      ui->CmbCaraterAtendimento->setCurrentIndex(static_cast<int>(n));
  }
  Def(ui->NumAuto_Edit, l[zki::ColAutorizacao]);
  setTag(0);
  // Recording the row's CNS and name as already searched means leaving those edits unchanged does
  // not trigger a look-up. Such a look-up would clear the panel through Limpa_Paciente.
  PacientePesquisado = {texto::Trim(l[zki::ColCns]),
                        texto::Trim(l[zki::ColNome]),
                        l[zki::ColDtNasc],
                        l[zki::ColSexo],
                        l[zki::ColMunicipio],
                        l[zki::ColRaca],
                        l[zki::ColEtnia],
                        l[zki::ColNacionalidade]};
  // Set last, after Limpa_Paciente zeroed it, to tie the panels to this row.
  linhaCarregada_ = r;
  if (ui->CNS_Edit_paciente->isEnabled())
    MostraPaciente(ui->CNS_Edit_paciente);
  else
    MostraProcedimento(ui->DT_ATEND_MaskEdit);
}
