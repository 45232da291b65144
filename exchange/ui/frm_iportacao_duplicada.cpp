#include "exchange/ui/frm_iportacao_duplicada.h"

#include <QApplication>
#include <QPushButton>

#include "core/base/encerramento.h"
#include "core/base/mensagem.h"
#include "core/db/data_module.h"
#include "exchange/importa_producao.h"
#include "ui_frm_iportacao_duplicada.h"

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

RowSet Abre(Query &q, const char *origem) {
  q.close();
  q.setSql(importacao::SqlDuplicados(origem));
  q.setParam("ORG", origem);
  q.open();
  return q.fetchAll();
}

}  // namespace

TFrmIportacaoDuplicada::TFrmIportacaoDuplicada(TRUX_Data_Module &dm, QWidget *parent)
    : DialogoDeExecucao(parent), dm_(dm), ui(std::make_unique<Ui::TFrmIportacaoDuplicada>()),
      QryS_Prd_Temp(dm, QStringLiteral("QryS_Prd_Temp")), QryS_Prd_Temp_ZKI(dm, QStringLiteral("QryS_Prd_Temp_ZKI")) {
  ui->setupUi(this);
  modeloZok_ = new RowSetModel(this);
  modeloZki_ = new RowSetModel(this);
  ui->DBGridZOK->setModel(modeloZok_);
  ui->DBGridZKI->setModel(modeloZki_);
  connect(ui->BtnGravar, &QPushButton::clicked, this, [this] { Protegido([this] { BtnGravarClick(); }); });
  connect(ui->btnSair, &QPushButton::clicked, this, &QDialog::close);
  // FormCreate
  Protegido([this] { ListaDuplicados(); });
}

TFrmIportacaoDuplicada::~TFrmIportacaoDuplicada() = default;

void TFrmIportacaoDuplicada::fechaListas() {
  modeloZok_->setRowSet(nullptr);
  modeloZki_->setRowSet(nullptr);
  zok_ = {};
  zki_ = {};
}

void TFrmIportacaoDuplicada::ListaDuplicados() {
  QApplication::processEvents();
  if (!importacao::HaLinhasPendentes(dm_)) {
    ui->BtnGravar->setEnabled(false);
    return;
  }
  fechaListas();
  zok_ = Abre(QryS_Prd_Temp, "ZOK");
  zki_ = Abre(QryS_Prd_Temp_ZKI, "ZKI");
  modeloZok_->setRowSet(&zok_, {},
                        {u("Tipo de Formulario"), u("CNES"), u("CMP - Comp do proc"), u("Núm da folha"),
                         u("Núm. sequencial"), u("Total ")});
  modeloZki_->setRowSet(&zki_, {},
                        {u("Tipo de Formulario"), u("CNES"), u("CMP - Comp do proc"), u("N.folha"), u("N.Seq."),
                         u("CNS Profiss."), u("CBO"), u("TOTAL")});
  ui->BtnGravar->setEnabled(zok_.rowCount() > 0 || zki_.rowCount() > 0 || importacao::HaLinhasLimpas(dm_));
}

void TFrmIportacaoDuplicada::BtnGravarClick() {
  ui->BtnGravar->setEnabled(false);
  fechaListas();
  bool gravou = false;
  executa({ui->btnSair}, [&] {
    const TestaParada parar = testaParada();
    importacao::GravaLinhasLimpas(dm_, [&parar] { return parar() || EncerramentoPedido(); });
    gravou = true;
  });
  if (!gravou) return;
  MostraInformacao(u(importacao::kSucesso));
  ListaDuplicados();
}
