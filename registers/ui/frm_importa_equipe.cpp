/*
 * Drives the team import. btnPesqArqClick only fills the path edit, and btnGravarClick runs the
 * stages inside executa: extraction, line count, emptying of the table, opening the reader and
 * importing. Each stage has its own try block, so a failure maps to one Resultado. The outcome is
 * shown only after executa returns, so no message box opens during the run. Every outcome except
 * success and stop leaves the record button disabled.
 */
#include "registers/ui/frm_importa_equipe.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <QApplication>
#include <QFileDialog>
#include <exception>

#include "core/base/divisor_linhas.h"
#include "core/base/hora_de_eventos.h"
#include "core/base/mensagem.h"
#include "registers/importa_equipe.h"
#include "ui_frm_importa_equipe.h"

namespace {

QString u8(const char *t) { return QString::fromUtf8(t); }

// Builds and shows a message box from UTF-8 literals and returns the button that was pressed; by
// default there is a single Ok button, which is also the default.
Botao Caixa(TipoMensagem tipo, const char *titulo, const char *textoUtf8,
            Botoes botoes = static_cast<unsigned>(Botao::Ok), Botao padrao = Botao::Ok) {
  PedidoMensagem p;
  p.tipo = tipo;
  p.titulo = u8(titulo);
  p.texto = u8(textoUtf8);
  p.botoes = botoes;
  p.padrao = padrao;
  return Mensagem(p);
}

// The outcome of one btnGravarClick run, reported once the run has ended.
enum class Resultado { Sucesso, Cancelado, ErroPadrao, ErroExtracao, ErroEsvaziamento, ErroImportacao };

}  // namespace

TFrmImportaEquipe::TFrmImportaEquipe(TRUX_Data_Module &dm, QWidget *parent)
    : DialogoDeExecucao(parent), ui(std::make_unique<Ui::TFrmImportaEquipe>()), dm_(dm) {
  ui->setupUi(this);
  ui->Label1->setText(
      u8("O arquivo EQUIPESESFBRASILAAAAMM.zip pode ser encontrado no site do RUX: "
         "http://rux.yuq.example"));
  ui->Label3->hide();
  // A range of 0..1 at value 0 keeps the gauge empty until the line count is known.
  ui->Gauge1->setRange(0, 1);
  ui->Gauge1->setValue(0);
  connect(ui->btnPesqArq, &QPushButton::clicked, this, &TFrmImportaEquipe::btnPesqArqClick);
  connect(ui->btnGravar, &QPushButton::clicked, this, &TFrmImportaEquipe::btnGravarClick);
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmImportaEquipe::~TFrmImportaEquipe() = default;

void TFrmImportaEquipe::btnPesqArqClick() {
  QFileDialog dlg(this);
  dlg.setObjectName(QStringLiteral("opnDlgArq"));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setNameFilter(QStringLiteral("Documentos Zip (.zip) (*.zip)"));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  ui->edtArq->setText(dlg.selectedFiles().constFirst());
}

void TFrmImportaEquipe::btnGravarClick() {
  if (emExecucao()) return;
  const QString caminho = ui->edtArq->text().trimmed();
  if (caminho.isEmpty()) {
    Caixa(TipoMensagem::Aviso, "AVISO", "ARQUIVO A SER IMPORTADO NÃO FOI INFORMADO!");
    return;
  }
  // Nao is the default button, so Enter alone does not start the import.
  if (Caixa(TipoMensagem::Confirmacao, "AVISO", "PROCESSO DEMORADO, DESEJA IMPORTAR?", Botao::Sim | Botao::Nao,
            Botao::Nao) != Botao::Sim)
    return;

  Resultado resultado = Resultado::Sucesso;
  // Holds a standard exception from the extraction, the count or the reader, so it can be rethrown
  // through Protegido after executa has returned.
  std::exception_ptr erro;
  executa({ui->btnGravar}, [&] {
    // Until the emptying, a stop leaves the table as it was.
    QString arquivo;
    qsizetype total = 0;
    try {
      const TestaParada parar = testaParada();
      arquivo = equipe::ExtraiArquivoEquipes(caminho, parar);
      total = equipe::ContaLinhasEquipes(arquivo, parar);
    } catch (const Cancelado &) {
      resultado = Resultado::Cancelado;
      return;
    } catch (const equipe::ErroExtracao &) {
      resultado = Resultado::ErroExtracao;
      return;
    } catch (const std::exception &) {
      resultado = Resultado::ErroPadrao;
      erro = std::current_exception();
      return;
    }
    // The line count becomes the gauge maximum, clamped to at least 1 and at most int's maximum; a
    // file of 0 lines gives a range of 0..1.
    ui->Gauge1->setRange(0, static_cast<int>(std::clamp<qsizetype>(total, 1, std::numeric_limits<int>::max())));
    try {
      ui->Label3->show();
      QApplication::processEvents();
      // The last point at which a stop keeps the old rows, because the table has not been emptied
      // yet.
      if (pedidoParar()) {
        ui->Label3->hide();
        resultado = Resultado::Cancelado;
        return;
      }
      equipe::EsvaziaEquipes(dm_, testaParada());
      ui->Label3->hide();
      QApplication::processEvents();
    } catch (const Cancelado &) {
      ui->Label3->hide();
      resultado = Resultado::Cancelado;
      return;
    } catch (const std::exception &) {
      ui->Label3->hide();
      resultado = Resultado::ErroEsvaziamento;
      return;
    }
    std::optional<LeitorLinhas> linhas;
    try {
      linhas.emplace(arquivo, equipe::kTamanhoLinhaEquipe);
    } catch (const std::exception &) {
      resultado = Resultado::ErroPadrao;
      erro = std::current_exception();
      return;
    }
    ui->Gauge1->setValue(0);
    try {
      equipe::ImportaEquipes(dm_, *linhas, [this](int feitas) {
        // min keeps the value inside the range when more teams are reported than lines were
        // counted.
        ui->Gauge1->setValue(std::min(feitas, ui->Gauge1->maximum()));
        // Events are processed at every 1000th team (1000, 2000, ...) or when HoraDeVerEventos
        // says so, which lets a close request reach pedidoParar without processing events on every
        // row.
        if (feitas % 1000 == 0 || HoraDeVerEventos()) QApplication::processEvents();
        // Throwing Cancelado from the progress callback leaves ImportaEquipes; the catch below
        // turns it into a stop.
        if (pedidoParar()) throw Cancelado();
      });
    } catch (const Cancelado &) {
      resultado = Resultado::Cancelado;
    } catch (const std::exception &) {
      resultado = Resultado::ErroImportacao;
    }
  });

  switch (resultado) {
    case Resultado::Sucesso:
      Caixa(TipoMensagem::Informacao, "SUCESSO", "ARQUIVO IMPORTADO COM SUCESSO!");
      ui->Gauge1->setValue(0);
      QApplication::processEvents();
      return;
    case Resultado::Cancelado: return;
    case Resultado::ErroImportacao: Caixa(TipoMensagem::Erro, "ERRO", "NÃO FOI POSSÍVEL IMPORTAR O ARQUIVO!"); return;
    case Resultado::ErroExtracao: Caixa(TipoMensagem::Erro, "ERRO", "ERRO AO TENTAR EXTRAIR O ARQUIVO!"); break;
    case Resultado::ErroEsvaziamento:
      Caixa(TipoMensagem::Erro, "ERRO", "PROCESSO DE IMPORTAÇÃO DO ARQUIVO INTERROMPIDO!");
      break;
    // Rethrows the saved exception inside Protegido, so it is handled as Protegido handles any
    // error, now outside the run.
    case Resultado::ErroPadrao: Protegido([&] { std::rethrow_exception(erro); }); break;
  }
  // Until the screen is opened again.
  ui->btnGravar->setEnabled(false);
}
