/*
 * Edits the local data through a modal dialog: the fields are filled once from
 * controle::LeDadosLocais on the first show, and Gravar builds a controle::DadosLocais from them
 * and hands it to controle::GravaDadosLocais. A refusal comes back as a field tag with a message;
 * the dialog then shows the message and moves the focus to the matching control instead of
 * closing. Text passes between widgets and data through texto::paraQString and texto::deQString.
 * Esc, reported by TecladoEntrada, and Sair both reject.
 */
#include "core/ui/dados_locais.h"

#include <algorithm>

#include "core/session/controle.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/ui/common/teclado_entrada.h"
#include "ui_dados_locais.h"

using controle::CampoLocais;

namespace {

// Digits only, at most 14. The field itself sets no maximum length, which would cut
// a pasted text before its separators are dropped: "12.345.678/0001-95" keeps all
// fourteen digits.
class FiltroCnpj : public FiltroEntrada {
 public:
  explicit FiltroCnpj(QObject *parent) : FiltroEntrada(Conjunto::Digitos, false, parent) {}
  // The base filter first drops characters outside its set, then the text is cut to 14 digits and
  // the cursor kept inside it: "123456789012345" with pos 15 becomes 14 digits with pos 14. The
  // answer is always Acceptable, so the field never blocks a short number.
  State validate(QString &input, int &pos) const override {
    FiltroEntrada::validate(input, pos);
    if (input.size() > kDigitos) {
      input.truncate(kDigitos);
      pos = std::min(pos, kDigitos);
    }
    return Acceptable;
  }

 private:
  static constexpr int kDigitos = 14;
};

}  // namespace

TFDados_Locais::TFDados_Locais(TRUX_Data_Module &dm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFDados_Locais>()), dm_(dm) {
  ui->setupUi(this);
  ui->UF_ListBox->addItems(controle::Estados());
  ui->UF_ListBox->setCurrentIndex(0);
  for (QLineEdit *e : {ui->Nome_Edit, ui->Sigla_Edit, ui->NMSecretaria_Edit})
    FiltraEntrada(e, FiltroEntrada::Conjunto::Qualquer);
  FiltraEntrada(ui->CNPJ_Edit, new FiltroCnpj(ui->CNPJ_Edit));
  teclado_ = new TecladoEntrada(this);
  connect(teclado_, &TecladoEntrada::teclaEsc, this, &QDialog::reject);
  connect(ui->btnGravar, &QPushButton::clicked, this, &TFDados_Locais::Gravar);
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

TFDados_Locais::~TFDados_Locais() = default;

void TFDados_Locais::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Only the first show loads; a later show after a hide keeps what the operator typed.
  if (carregado_) return;
  carregado_ = true;
  Protegido([this] {
    const controle::DadosLocais d = controle::LeDadosLocais(dm_);
    ui->Nome_Edit->setText(texto::paraQString(d.nome));
    ui->Sigla_Edit->setText(texto::paraQString(d.sigla));
    ui->CNPJ_Edit->setText(texto::paraQString(d.cnpj));
    ui->NMSecretaria_Edit->setText(texto::paraQString(d.secretaria));
    (d.municipal ? ui->Munic_RadioButton : ui->Estadual_RadioButton)->setChecked(true);
    // d.uf is used as the combo index, so it follows the order of controle::Estados() added in the
    // constructor.
    ui->UF_ListBox->setCurrentIndex(d.uf);
  });
}

void TFDados_Locais::Gravar() {
  controle::DadosLocais d;
  d.nome = texto::deQString(ui->Nome_Edit->text());
  d.sigla = texto::deQString(ui->Sigla_Edit->text());
  d.cnpj = texto::deQString(ui->CNPJ_Edit->text());
  d.secretaria = texto::deQString(ui->NMSecretaria_Edit->text());
  d.municipal = ui->Munic_RadioButton->isChecked();
  d.uf = ui->UF_ListBox->currentIndex();
  std::optional<controle::Recusa<CampoLocais>> recusa;
  // When Protegido reports failure the dialog stays open and nothing else happens; an empty recusa
  // means the save went through and the dialog closes.
  if (!Protegido([&] { recusa = controle::GravaDadosLocais(dm_, d); })) return;
  if (!recusa) {
    accept();
    return;
  }
  MostraAviso(recusa->mensagem);
  // Nome_Edit is the focus used for a refused field that the switch does not list.
  QWidget *campo = ui->Nome_Edit;
  switch (recusa->campo) {
    case CampoLocais::Nome: campo = ui->Nome_Edit; break;
    case CampoLocais::Sigla: campo = ui->Sigla_Edit; break;
    case CampoLocais::Cnpj: campo = ui->CNPJ_Edit; break;
    case CampoLocais::Secretaria: campo = ui->NMSecretaria_Edit; break;
    case CampoLocais::Estado: campo = ui->UF_ListBox; break;
  }
  campo->setFocus();
}
