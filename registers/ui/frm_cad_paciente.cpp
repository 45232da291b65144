/*
 * Edits one patient of the local register in a modal dialog. Keys are filtered per field. Each
 * field's exit check, registered with ControleSaida, validates the field against the rule tables
 * and may search the register. Gravar reads every field back through Campos to insert or update.
 * Bulk fills (LimpaCadastro, Preenche) run with the keyboard handler's tag set to 1 and restore it
 * after. The mode starts as inclusion, and CarregaPaciente or a successful search turns it to
 * alteration. The card button queries the national register, and PreencheDadosFederais fills and
 * locks what the answer carries, reusing the same exit checks.
 */
#include "registers/ui/frm_cad_paciente.h"

#include <QDate>
#include <QValidator>

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "core/lookup/localizar.h"
#include "core/rules/regras_paciente.h"
#include "core/ui/common/controle_saida.h"
#include "core/ui/common/teclado_entrada.h"
#include "core/ui/frm_localizar.h"
#include "registers/consulta_base_federal.h"
#include "ui_frm_cad_paciente.h"

namespace {

// The rules of this screen read the nationality and ethnicity tables of this month.
constexpr const char *kCompetenciaRegras = "201101";

QByteArray textoDe(const QLineEdit *e) { return texto::deQString(e->text()); }
void poe(QLineEdit *e, const QByteArray &t) { e->setText(texto::paraQString(t)); }

// The sex field: a letter typed is upper-cased and only "F" or "M" are kept.
class FiltroSexo : public QValidator {
 public:
  using QValidator::QValidator;
  // Keeps only F and M after upper-casing, then at most one letter: "xmf" becomes "MF", then "M".
  // It always returns Acceptable, so the field never holds an intermediate state, and the cursor
  // is clamped to the new length.
  State validate(QString &input, int &pos) const override {
    QString limpo;
    for (const QChar c : input) {
      const QChar m = c.toUpper();
      if (m == QLatin1Char('F') || m == QLatin1Char('M')) limpo += m;
    }
    input = limpo.left(1);
    pos = static_cast<int>(std::min<qsizetype>(pos, input.size()));
    return Acceptable;
  }
};

// A text of the register's answer, cut to the width of its column.
QByteArray corta(const QByteArray &t, int largura) { return texto::Trim(t).left(largura); }

// True when the field holds `v` as it stands: within its length, and its key filter
// drops nothing (a letter it upper-cases is still the same value).
bool Cabe(const QLineEdit *e, const QByteArray &v) {
  // The length test comes first: with a maxLength of 1, "MF" fails before any filter runs.
  if (v.size() > e->maxLength()) return false;
  const QValidator *filtro = e->validator();
  if (!filtro) return true;
  const QString original = texto::paraQString(v);
  QString filtrado = original;
  int pos = 0;
  filtro->validate(filtrado, pos);
  // Case is ignored so an upper-cased letter still counts as the same value: through FiltroSexo,
  // "m" gives "M" and passes, while "X" gives "" and fails.
  return filtrado.compare(original, Qt::CaseInsensitive) == 0;
}

}  // namespace

TFrmCadPaciente::TFrmCadPaciente(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmCadPaciente>()), dm_(dm), estado_(estado) {
  ui->setupUi(this);
  setFixedSize(755, 389);
  // The card panel appears only while a national-register query waits, through the espera callback
  // in BtCartaoYuqClick.
  ui->PnlConsultaCartao->hide();
  ui->PnlOcultos->hide();
  FiltraEntrada(ui->EdtCnsPaciente, FiltroEntrada::Conjunto::Digitos);
  FiltraEntrada(ui->EdtNome, FiltroEntrada::Conjunto::Qualquer, true);
  FiltraEntrada(ui->EdtSexo, new FiltroSexo(ui->EdtSexo));
  FiltraEntrada(ui->EdtNacionalidade, FiltroEntrada::Conjunto::Digitos);
  FiltraEntrada(ui->EdtEtnia, FiltroEntrada::Conjunto::Digitos);

  teclado_ = new TecladoEntrada(this);
  teclado_->defineEnterNoBotao(EnterNoBotao::Avanca);
  teclado_->defineAvancoPadrao(Avanco::TeclaAposCheio);
  saida_ = new ControleSaida(*teclado_);
  saida_->defineBotoesSaida({ui->BtnSair, ui->btnGravar});
  saida_->defineVerificacao(ui->EdtCnsPaciente, [this] { return EdtCnsPacienteExit(); });
  saida_->defineVerificacao(ui->EdtNome, [this] { return EdtNomeExit(); },
                            {{ui->BtnSair, ui->btnGravar, ui->EdtCnsPaciente}, false});
  saida_->defineVerificacao(ui->EdtSexo, [this] { return EdtSexoExit(); });
  saida_->defineVerificacao(ui->EdtDtNascimento, [this] { return EdtDtNascimentoExit(); });
  saida_->defineVerificacao(ui->EdtNacionalidade, [this] { return EdtNacionalidadeExit(); });
  saida_->defineVerificacao(ui->CmbRacaCor, [this] { return CmbRacaCorExit(); }, {{ui->BtnSair}, false});
  saida_->defineVerificacao(ui->EdtEtnia, [this] { return EdtEtniaExit(); },
                            {{ui->BtnSair, ui->btnGravar, ui->CmbRacaCor}, false});

  connect(teclado_, &TecladoEntrada::teclaEsc, this, &QDialog::reject);
  // F1 opens a look-up only on the nationality and ethnicity fields, and does nothing on the
  // others.
  connect(teclado_, &TecladoEntrada::teclaF1, this, [this](QWidget *campo) {
    if (campo == ui->EdtNacionalidade) Pesquisa(localizar::LocNacionalidade, ui->EdtNacionalidade);
    if (campo == ui->EdtEtnia) Pesquisa(localizar::LocEtnia, ui->EdtEtnia);
  });
  connect(ui->btnGravar, &QPushButton::clicked, this, &TFrmCadPaciente::btnGravarClick);
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui->BtCartaoYuq, &QToolButton::clicked, this, &TFrmCadPaciente::BtCartaoYuqClick);

  // LimpaCadastro leaves ethnicity enabled, so it is closed here. It opens only through
  // CmbRacaCorExit.
  LimpaCadastro();
  ui->EdtEtnia->setEnabled(false);
}

TFrmCadPaciente::~TFrmCadPaciente() = default;

int TFrmCadPaciente::Tag() const { return teclado_->tag(); }

// The look-up dialog runs under Protegido. A failure, or an empty returned code, leaves the field
// as it was. The field's exit check is not run on the picked code here.
void TFrmCadPaciente::Pesquisa(int modoPesquisa, QLineEdit *campo) {
  QByteArray codigo;
  if (!Protegido([&] {
        TFrm_Localizar dlg(dm_, estado_, this);
        dlg.DefineModoPesquisa(modoPesquisa, 2);
        dlg.exec();
        codigo = dlg.CodigoRetorno;
      }))
    return;
  if (!Vazio(codigo)) poe(campo, codigo);
}

void TFrmCadPaciente::LimpaCadastro() {
  const int antes = teclado_->tag();
  teclado_->setTag(1);
  // Every QLineEdit child is reset, including those on the hidden panels: emptied, enabled and
  // stripped of any style sheet.
  for (QLineEdit *e : findChildren<QLineEdit *>()) {
    e->clear();
    e->setEnabled(true);
    e->setStyleSheet({});
  }
  ui->CmbRacaCor->setEnabled(true);
  ui->CmbRacaCor->setCurrentIndex(-1);
  // The nationality goes back to its default "010" rather than empty.
  poe(ui->EdtNacionalidade, "010");
  ui->NacionalidadeDesc_Label->clear();
  ui->Etniadesc_Label->clear();
  teclado_->setTag(antes);
}

void TFrmCadPaciente::SelecionaRaca(const QByteArray &codigo) {
  // The stored code is padded to two digits before matching, so "5" looks for "05".
  const QByteArray procurado = PreencheEsquerda(texto::Trim(codigo), "0", 2);
  int achado = -1;
  // Every item is tested and the last match wins. With no match the index stays -1 and the combo
  // shows no selection.
  for (int i = 0; i < ui->CmbRacaCor->count(); ++i)
    if (CodigoRaca(texto::deQString(ui->CmbRacaCor->itemText(i))) == procurado) achado = i;
  ui->CmbRacaCor->setCurrentIndex(achado);
}

QByteArray TFrmCadPaciente::CodigoRacaAtual() const {
  // "00" stands for no selection, and it is what Campos saves when the combo is empty.
  if (ui->CmbRacaCor->currentIndex() < 0) return "00";
  return CodigoRaca(texto::deQString(ui->CmbRacaCor->currentText()));
}

// Every field from a stored row (the search and the opening for an alteration).
void TFrmCadPaciente::Preenche(const Paciente &p) {
  const int antes = teclado_->tag();
  teclado_->setTag(1);
  poe(ui->EdtCodigo, QByteArray::number(p.ID_CADCNS));
  poe(ui->EdtCnsPaciente, p.CNS);
  poe(ui->EdtNome, p.NOME);
  // DTNASC is stored as yyyyMMdd, so "19800512" shows as "12/05/1980". A value of five characters
  // or fewer leaves the date field untouched.
  if (p.DTNASC.size() > 5)
    poe(ui->EdtDtNascimento, p.DTNASC.mid(6, 2) + "/" + p.DTNASC.mid(4, 2) + "/" + p.DTNASC.left(4));
  poe(ui->EdtSexo, p.SEXO);
  poe(ui->EdtMunicipio, p.IBGE);
  poe(ui->EdtNacionalidade, p.NACIONALIDADE);
  poe(ui->EdtEtnia, p.ETNIA);
  poe(ui->EDT_CEP_PCNTE, p.CEPPCN);
  poe(ui->EDT_LOGRAD_PCNTE, p.CO_LOGRAD);
  poe(ui->EDT_END_PCNTE, p.LOGPCN);
  poe(ui->EDT_NUM_PCNTE, p.NUMPCN);
  poe(ui->EDT_COMPL_PCNTE, p.CPLPCN);
  poe(ui->EDT_BAIRRO_PCNTE, p.BAIRRO_PCNTE);
  poe(ui->EDT_DDTEL_PCNTE, p.DDTEL_PCNTE);
  poe(ui->EDT_TEL_PCNTE, p.TEL_PCNTE);
  poe(ui->EDT_EMAIL_PCNTE, p.EMAIL_PCNTE);
  SelecionaRaca(p.RACA);
  teclado_->setTag(antes);
}

void TFrmCadPaciente::CarregaPaciente(const Paciente &p) {
  Preenche(p);
  modo = Modo::Alteracao;
}

void TFrmCadPaciente::BuscaPaciente() {
  const QByteArray cns = textoDe(ui->EdtCnsPaciente);
  const QByteArray nome = textoDe(ui->EdtNome);
  if (Vazio(cns) && Vazio(nome)) return;
  std::optional<Paciente> p;
  try {
    // The card takes precedence: the name is searched only when the card is empty.
    p = !Vazio(cns) ? LePacientePorCns(dm_, cns) : LePacientePorNome(dm_, nome);
  } catch (const std::exception &) {
    return;  // the search is only a help while typing: a failure leaves the screen as typed
  }
  if (!p) return;
  // Clearing first resets enabled states, styles and labels left from the typing before the stored
  // row is shown.
  LimpaCadastro();
  modo = Modo::Alteracao;
  Preenche(*p);
}

// The fields as they stand, for the save.
Paciente TFrmCadPaciente::Campos() const {
  Paciente p;
  // An empty code field gives 0 through toLongLong.
  p.ID_CADCNS = static_cast<int>(textoDe(ui->EdtCodigo).toLongLong());
  p.CNS = textoDe(ui->EdtCnsPaciente);
  p.NOME = textoDe(ui->EdtNome);
  // The masked date's placeholder underscores become spaces, then dd/MM/yyyy is reordered:
  // "12/05/1980" gives "19800512".
  const QByteArray dt = texto::deQString(ui->EdtDtNascimento->displayText()).replace('_', ' ');
  p.DTNASC = dt.mid(6, 4) + dt.mid(3, 2) + dt.mid(0, 2);
  p.SEXO = textoDe(ui->EdtSexo);
  p.IBGE = textoDe(ui->EdtMunicipio);
  p.NACIONALIDADE = textoDe(ui->EdtNacionalidade);
  p.RACA = CodigoRacaAtual();
  p.ETNIA = textoDe(ui->EdtEtnia);
  p.CEPPCN = textoDe(ui->EDT_CEP_PCNTE);
  p.CO_LOGRAD = textoDe(ui->EDT_LOGRAD_PCNTE);
  p.LOGPCN = textoDe(ui->EDT_END_PCNTE);
  p.NUMPCN = textoDe(ui->EDT_NUM_PCNTE);
  p.CPLPCN = textoDe(ui->EDT_COMPL_PCNTE);
  p.BAIRRO_PCNTE = textoDe(ui->EDT_BAIRRO_PCNTE);
  p.DDTEL_PCNTE = textoDe(ui->EDT_DDTEL_PCNTE);
  p.TEL_PCNTE = textoDe(ui->EDT_TEL_PCNTE);
  p.EMAIL_PCNTE = textoDe(ui->EDT_EMAIL_PCNTE);
  return p;
}

void TFrmCadPaciente::btnGravarClick() {
  const Paciente p = Campos();
  // An insert keeps the dialog open for the next patient. An update closes it with accept. A
  // failed save returns with every field kept.
  if (modo == Modo::Inclusao) {
    if (!Protegido([&] {
          IncluiPaciente(dm_, p);
          dm_.commit();
        }))
      return;
    LimpaCadastro();
    ui->EdtCnsPaciente->setFocus();
    return;
  }
  if (!Protegido([&] {
        AlteraPaciente(dm_, p);
        dm_.commit();
      }))
    return;
  accept();
}

// --- field checks ----------------------------------------------------------------

bool TFrmCadPaciente::EdtCnsPacienteExit() {
  // Always true, so leaving the card never holds the focus. The search runs only while including.
  if (modo == Modo::Inclusao && !Vazio(textoDe(ui->EdtCnsPaciente))) BuscaPaciente();
  return true;
}

bool TFrmCadPaciente::EdtNomeExit() {
  if (Vazio(textoDe(ui->EdtNome))) {
    MostraInformacao(QString::fromUtf8("Nome do Paciente Obrigatório!"));
    return false;
  }
  // The name search runs only when no card was typed; otherwise the card exit has already
  // searched.
  if (modo == Modo::Inclusao && Vazio(textoDe(ui->EdtCnsPaciente))) BuscaPaciente();
  return true;
}

bool TFrmCadPaciente::EdtSexoExit() {
  const QByteArray s = textoDe(ui->EdtSexo);
  if (s == "M" || s == "F") return true;
  MostraInformacao(QStringLiteral("Sexo do Paciente deve ser M ou F!"));
  return false;
}

bool TFrmCadPaciente::EdtDtNascimentoExit() {
  // No message is shown. An impossible date such as "31/02/2000", or a partly typed mask, keeps
  // the focus.
  return QDate::fromString(ui->EdtDtNascimento->displayText(), QStringLiteral("dd/MM/yyyy")).isValid();
}

bool TFrmCadPaciente::EdtNacionalidadeExit() {
  // The code is padded to three digits and written back, so "10" becomes "010".
  const QByteArray codigo = PreencheEsquerda(textoDe(ui->EdtNacionalidade), "0", 3);
  poe(ui->EdtNacionalidade, codigo);
  QByteArray resultado;
  if (!Protegido([&] { resultado = ValidaNacionalidade(dm_, codigo, kCompetenciaRegras); })) return false;
  // The rule answers "0" for a valid code; any other answer refuses the field.
  if (resultado != "0") {
    MostraInformacao(QString::fromUtf8("Codigo da Nacionalidade Inválido!"));
    return false;
  }
  // A failure to read the description does not refuse the code.
  Protegido([&] { ui->NacionalidadeDesc_Label->setText(texto::paraQString(DescricaoTabela(dm_, "31", codigo))); });
  // Any nationality other than "010" closes and empties the ethnicity.
  if (codigo != "010") {
    ui->EdtEtnia->clear();
    ui->Etniadesc_Label->clear();
    ui->EdtEtnia->setEnabled(false);
  }
  return true;
}

bool TFrmCadPaciente::CmbRacaCorExit() {
  if (ui->CmbRacaCor->currentIndex() < 0) {
    MostraInformacao(QString::fromUtf8("Escolha uma opção valida na tela!"));
    return false;
  }
  // Ethnicity opens only for race "05" together with nationality "010"; every other pair clears
  // and closes it.
  if (CodigoRacaAtual() == "05" && textoDe(ui->EdtNacionalidade) == "010") {
    ui->EdtEtnia->setEnabled(true);
    ui->EdtEtnia->setFocus();
  } else {
    ui->EdtEtnia->clear();
    ui->Etniadesc_Label->clear();
    ui->EdtEtnia->setEnabled(false);
  }
  return true;
}

bool TFrmCadPaciente::EdtEtniaExit() {
  const QByteArray codigo = PreencheEsquerda(textoDe(ui->EdtEtnia), "0", 4);
  poe(ui->EdtEtnia, codigo);
  // Starting at "X" means that a code of three characters or fewer after trimming is refused
  // without consulting the rules.
  QByteArray resultado = "X";
  if (texto::Trim(codigo).size() > 3 && !Protegido([&] {
        resultado = ValidaEtnia(dm_, codigo, kCompetenciaRegras, CodigoRacaAtual(), textoDe(ui->EdtNacionalidade));
      }))
    return false;
  if (resultado != "0") {
    MostraInformacao(QString::fromUtf8("Codigo da Etnia Inválido!"));
    return false;
  }
  Protegido([&] { ui->Etniadesc_Label->setText(texto::paraQString(DescricaoTabela(dm_, "58", codigo))); });
  return true;
}

// --- the national register -----------------------------------------------------

void TFrmCadPaciente::BtCartaoYuqClick() {
  const QByteArray cns = textoDe(ui->EdtCnsPaciente);
  // An empty card does nothing: no query is made.
  if (Vazio(cns)) return;
  nubrel::TelaConsulta tela;
  tela.espera = [this](bool mostra) { ui->PnlConsultaCartao->setVisible(mostra); };
  // A null answer leaves the screen as typed.
  tela.preenche = [this](const nubrel::UsuarioYUQType *u) {
    if (u) PreencheDadosFederais(*u);
  };
  nubrel::ConsultaBaseFederal(cns, tela);
}

void TFrmCadPaciente::PreencheDadosFederais(const nubrel::UsuarioYUQType &u) {
  // The card is locked once the answer arrives, since the fields now follow that card.
  ui->EdtCnsPaciente->setEnabled(false);
  // Each step runs by itself: one that fails leaves the next to run.
  auto passo = [](auto &&f) {
    try {
      f();
    } catch (const std::exception &) {  // a field the answer cannot fill stays as it is; the next ones still fill
    }
  };
  // A value fills its field and locks it; a blank one, or one the answer does not carry,
  // leaves what the operator typed, the field open.
  auto fixa = [](QLineEdit *e, const QByteArray &v) {
    if (!Vazio(v)) poe(e, v);
    e->setEnabled(Vazio(v));
  };
  // A code that its field cannot hold is refused with the field's own message and the
  // field keeps its value: a filter would rewrite it into another code. False then.
  auto fixaCodigo = [&fixa](QLineEdit *e, const QByteArray &v, const char *mensagem) {
    const QByteArray t = texto::Trim(v);
    if (!Cabe(e, t)) {
      MostraInformacao(QString::fromUtf8(mensagem));
      e->setEnabled(true);
      return false;
    }
    fixa(e, t);
    return true;
  };
  // Set by the first step and read by the second: a refused nationality code skips its exit check.
  bool nacionalidadeAceita = true;
  passo([&] {
    // The name is cut to 30 characters. An absent name block gives an empty value, which leaves
    // the field open.
    fixa(ui->EdtNome, u.NomeCompleto ? corta(u.NomeCompleto->Nome, 30) : QByteArray());
    QByteArray nascimento;
    if (u.dataNascimento) {
      // A date that does not convert to a valid QDate stays empty, so the operator's date is kept
      // and the field stays open.
      const QDate d = nubrel::XSDateParaData(*u.dataNascimento);
      if (d.isValid()) nascimento = texto::deQString(d.toString(QStringLiteral("dd/MM/yyyy")));
    }
    fixa(ui->EdtDtNascimento, nascimento);
    fixaCodigo(ui->EdtSexo, u.Sexo ? u.Sexo->codigoSexo : QByteArray(), "Sexo do Paciente deve ser M ou F!");
    nacionalidadeAceita = fixaCodigo(ui->EdtNacionalidade,
                                     u.DadosNacionalidade && u.DadosNacionalidade->PaisNascimento
                                         ? u.DadosNacionalidade->PaisNascimento->codigoPais
                                         : QByteArray(),
                                     "Codigo da Nacionalidade Inválido!");
  });
  passo([&] {
    // This is the same check as when the operator leaves the field. It fills the description and
    // may close the ethnicity.
    if (nacionalidadeAceita) EdtNacionalidadeExit();
  });
  passo([&] {
    // The code is trimmed and compared with each item's CodigoRaca. A match locks the combo and
    // runs CmbRacaCorExit to decide the ethnicity. No match leaves the combo as it was.
    const QByteArray raca = u.RacaCor ? texto::Trim(u.RacaCor->codigoRacaCor) : QByteArray();
    for (int i = 0; i < ui->CmbRacaCor->count(); ++i)
      if (CodigoRaca(texto::deQString(ui->CmbRacaCor->itemText(i))) == raca) {
        ui->CmbRacaCor->setCurrentIndex(i);
        ui->CmbRacaCor->setEnabled(false);
        CmbRacaCorExit();
        break;
      }
  });
  passo([&] {
    // Ethnicity is filled only when the race step left it open.
    if (!ui->EdtEtnia->isEnabled()) return;
    if (fixaCodigo(ui->EdtEtnia, u.EtniaIndigena ? u.EtniaIndigena->codigoEtniaIndigena : QByteArray(),
                   "Codigo da Etnia Inválido!"))
      EdtEtniaExit();
  });
  passo([&] {
    // Only the first address is used. Its texts are written even when blank and stay editable,
    // each cut to its column's width.
    if (u.Enderecos.empty()) return;
    const nubrel::Endereco &e = u.Enderecos.front();
    if (e.TipoLogradouro)
      poe(ui->EDT_LOGRAD_PCNTE, PreencheEsquerda(corta(e.TipoLogradouro->codigoTipoLogradouro, 3), "0", 3));
    poe(ui->EDT_END_PCNTE, corta(e.nomeLogradouro, 30));
    poe(ui->EDT_NUM_PCNTE, corta(e.numero, 5));
    poe(ui->EDT_COMPL_PCNTE, corta(e.complemento, 10));
    if (e.Bairro) poe(ui->EDT_BAIRRO_PCNTE, corta(e.Bairro->descricaoBairro, 30));
    if (e.CEP) poe(ui->EDT_CEP_PCNTE, corta(e.CEP->numeroCEP, 8));
    if (e.Municipio) poe(ui->EdtMunicipio, corta(e.Municipio->codigoMunicipio, 6));
  });
  passo([&] {
    if (u.Telefones.empty()) return;
    const nubrel::Telefone &t = u.Telefones.front();
    // Only the first phone is used. The numbers are written in decimal and their leading digits
    // kept: a DDD of 123 would give "12".
    poe(ui->EDT_DDTEL_PCNTE, QByteArray::number(t.DDD).left(2));
    poe(ui->EDT_TEL_PCNTE, QByteArray::number(t.numeroTelefone).left(9));
  });
}
