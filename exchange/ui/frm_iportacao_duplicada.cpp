#include "exchange/ui/frm_iportacao_duplicada.h"

#include <QCoreApplication>
#include <QPushButton>

#include "core/base/encerramento.h"
#include "core/base/hora_de_eventos.h"
#include "core/base/mensagem.h"
#include "core/db/data_module.h"
#include "exchange/importa_producao.h"
#include "ui_frm_iportacao_duplicada.h"

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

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

TestaParada TFrmIportacaoDuplicada::paradaDasLeituras() {
  return [this] {
    // Until the screen shows, the windows under it take input, and what they would start
    // must not reach the connection a read holds: their painting and the program's end
    // go through, their input waits.
    QCoreApplication::processEvents(isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return pedidoParar() || EncerramentoPedido();
  };
}

void TFrmIportacaoDuplicada::ListaDuplicados() {
  fechaListas();
  bool habilita = false;
  try {
    executa({ui->BtnGravar}, [&] {
      const TestaParada parar = paradaDasLeituras();
      ParaSePedido(parar);
      if (!importacao::HaLinhasPendentes(dm_, parar)) return;
      ParaSePedido(parar);
      zok_ = importacao::LeDuplicados(dm_, QryS_Prd_Temp, "ZOK", parar);
      ParaSePedido(parar);
      zki_ = importacao::LeDuplicados(dm_, QryS_Prd_Temp_ZKI, "ZKI", parar);
      if (zok_.rowCount() == 0 && zki_.rowCount() == 0) {
        ParaSePedido(parar);
        habilita = importacao::HaLinhasLimpas(dm_, parar);
      } else {
        habilita = true;
      }
      modeloZok_->setRowSet(&zok_, {},
                            {u("Tipo de Formulario"), u("CNES"), u("CMP - Comp do proc"), u("Núm da folha"),
                             u("Núm. sequencial"), u("Total ")});
      modeloZki_->setRowSet(&zki_, {},
                            {u("Tipo de Formulario"), u("CNES"), u("CMP - Comp do proc"), u("N.folha"), u("N.Seq."),
                             u("CNS Profiss."), u("CBO"), u("TOTAL")});
    });
  } catch (const Cancelado &) {
    fechaListas();
    ui->BtnGravar->setEnabled(false);
    // Stopped by the program's end before the screen showed: it closes as soon as it does.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    throw;
  } catch (...) {
    fechaListas();
    ui->BtnGravar->setEnabled(false);
    throw;
  }
  ui->BtnGravar->setEnabled(habilita);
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
  // The save emptied S_PRD_TEMP and committed: nothing is left to list or save, and a
  // read now would only meet the versions its deletion left behind.
}
