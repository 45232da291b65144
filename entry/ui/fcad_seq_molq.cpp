/*
 * Edits one procedure line of an authorization in a modal dialog. The constructor sets the input
 * filters, the sequence label and keyboard and exit control, and makes PA_EditExit the check for
 * leaving the procedure field. That check rejects a zero or repeated code and asks the procedure
 * rules for an error code. On an error it paints the field red and asks whether to go on. OK
 * reruns the check when the current text is not the one last accepted, then copies every field
 * into Linha and the label into RotuloTipo.
 */
#include "entry/ui/fcad_seq_molq.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "core/base/funcoes_padrao.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/rules/mensagem_erro.h"
#include "core/rules/regras_procedimento.h"
#include "core/ui/common/controle_saida.h"
#include "core/ui/common/teclado_entrada.h"
#include "ui_fcad_seq_molq.h"

namespace {
// Field background for a procedure the rules flag with an error; the text is drawn white over it.
const QColor kVermelho(178, 34, 34);  // 0x002222B2
}

TF_cad_Seq_MOLQ::TF_cad_Seq_MOLQ(TRUX_Data_Module &dm, const EstadoTrabalho &estado, std::vector<molq::Linha> linhas,
                                 int linha, QByteArray sexo, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_cad_Seq_MOLQ>()), dm_(dm), estado_(estado),
      linhas_(std::move(linhas)), linha_(linha), sexo_(std::move(sexo)) {
  ui->setupUi(this);
  for (QLineEdit *e : {ui->PA_Edit, ui->QTD_Edit, ui->CNPJ_Edit}) FiltraEntrada(e, FiltroEntrada::Conjunto::Digitos);
  for (QLineEdit *e : {ui->CBO_Edit, ui->CIDPRI_Edit, ui->CIDSEC_Edit})
    FiltraEntrada(e, FiltroEntrada::Conjunto::Qualquer, true);
  FiltraEntrada(ui->NotaFiscal_Edit, FiltroEntrada::Conjunto::Qualquer);
  ui->Seq_Label->setText(QStringLiteral("Seq.") + texto::paraQString(ZerosEsquerda(linha_, 2)) +
                         QStringLiteral(" Código"));

  // Exit control is built on the keyboard handler, and leaving PA_Edit is tied to PA_EditExit's
  // result.
  teclado_ = new TecladoEntrada(this);
  teclado_->defineEnterNoBotao(EnterNoBotao::Avanca);
  saida_ = new ControleSaida(*teclado_);
  saida_->defineBotoesSaida({ui->Saida_Button});
  saida_->defineVerificacao(ui->PA_Edit, [this] { return PA_EditExit(); });
  connect(teclado_, &TecladoEntrada::teclaEsc, this, &QDialog::reject);
  connect(ui->OK_BitBtn, &QPushButton::clicked, this, &TF_cad_Seq_MOLQ::OK_BitBtnClick);
  connect(ui->Saida_Button, &QPushButton::clicked, this, &QDialog::reject);
  ui->PA_Edit->setFocus();
}

TF_cad_Seq_MOLQ::~TF_cad_Seq_MOLQ() = default;

QByteArray TF_cad_Seq_MOLQ::textoDe(const char *nome) const {
  return texto::deQString(findChild<QLineEdit *>(QLatin1String(nome))->text());
}

void TF_cad_Seq_MOLQ::DefineLinha(const molq::Linha &l) {
  // Saves the handler's tag and sets it to 1 only while the fields are filled. Afterwards it
  // restores the saved value rather than assuming 0.
  const int antes = teclado_->tag();
  teclado_->setTag(1);
  ui->PA_Edit->setText(texto::paraQString(l.procedimento));
  ui->PRDDESCR_Label->setText(texto::paraQString(l.descricao));
  ui->CBO_Edit->setText(texto::paraQString(l.cbo));
  ui->QTD_Edit->setText(texto::paraQString(l.quantidade));
  ui->CIDPRI_Edit->setText(texto::paraQString(l.cidPrincipal));
  ui->CIDSEC_Edit->setText(texto::paraQString(l.cidSecundario));
  ui->CNPJ_Edit->setText(texto::paraQString(l.cnpj));
  ui->NotaFiscal_Edit->setText(texto::paraQString(l.notaFiscal));
  teclado_->setTag(antes);
}

bool TF_cad_Seq_MOLQ::PA_EditExit() {
  // Cleared first, so any rejection below leaves OK obliged to run the check again.
  aceito_.reset();
  const QByteArray t = textoDe("PA_Edit");
  const qint64 p = molq::Inteiro(t);
  // A code that reads as 0 counts as missing.
  if (p == 0) {
    MostraInformacao(QString::fromUtf8("Código do Procedimento Obrigatório!"));
    return false;
  }
  // r is the sequence of another grid line that already holds this code; 0 means none.
  if (const int r = molq::LinhaRepetida(linhas_, linha_, t); r > 0) {
    MostraInformacao(QString::fromUtf8("Código do Procedimento já informado na sequência ") + QString::number(r));
    return false;
  }
  bool ok = true;
  // semErro is false when Protegido reports that the block failed, and the code is then not
  // accepted.
  const bool semErro = Protegido([&] {
    // The rules get the code padded to ten places, while the repeat check and the description
    // lookup use the text as typed.
    const QByteArray codigo = molq::CodigoProcedimento(dm_, estado_, ZerosEsquerda(p, 10), sexo_);
    // "0" from the rules means no error: the default palette comes back and, if the procedure is
    // found, its description and label are taken.
    if (codigo == "0") {
      ui->PA_Edit->setPalette(QPalette());
      if (const auto proc = molq::LeProcedimento(dm_, t)) {
        ui->PRDDESCR_Label->setText(texto::paraQString(proc->descricao));
        // When the procedure is not found, rotulo_ keeps whatever an earlier check left.
        rotulo_ = molq::RotuloDoLaudo(*proc);
      }
      return;
    }
    // On an error the label becomes three spaces rather than nullopt, so OK still hands a value
    // back.
    rotulo_ = QByteArray("   ");
    ui->PRDDESCR_Label->clear();
    QPalette pal = ui->PA_Edit->palette();
    pal.setColor(QPalette::Base, kVermelho);
    pal.setColor(QPalette::Text, Qt::white);
    ui->PA_Edit->setPalette(pal);
    // The message key joins "PAM" with the rules' code. Any answer other than "N" keeps the code
    // with its error.
    ok = ConfirmaNaoPadrao(MensagemErro("PAM" + codigo, kOrigemAutorizacao) + "!\rCONTINUA COM ERRO?") != "N";
  });
  if (semErro && ok) aceito_ = t;
  return semErro && ok;
}

void TF_cad_Seq_MOLQ::OK_BitBtnClick() {
  // OK pressed without leaving the procedure (its shortcut, or the focus still in the
  // field) runs the field's checks on a code they have not accepted yet.
  if (aceito_ != textoDe("PA_Edit") && !PA_EditExit()) {
    ui->PA_Edit->setFocus();
    return;
  }
  // Fields are read by object name through textoDe; the description comes from the label that the
  // check filled.
  Linha.procedimento = textoDe("PA_Edit");
  Linha.descricao = texto::deQString(ui->PRDDESCR_Label->text());
  Linha.cbo = textoDe("CBO_Edit");
  Linha.quantidade = textoDe("QTD_Edit");
  Linha.cidPrincipal = textoDe("CIDPRI_Edit");
  Linha.cidSecundario = textoDe("CIDSEC_Edit");
  Linha.cnpj = textoDe("CNPJ_Edit");
  Linha.notaFiscal = textoDe("NotaFiscal_Edit");
  // nullopt only when no check in this dialog has set a label.
  RotuloTipo = rotulo_;
  accept();
}
