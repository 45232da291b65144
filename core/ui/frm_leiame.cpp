/*
 * Fills the memo from the read-me file in the constructor. Each line is read with its line endings
 * stripped, converted with texto::paraQString, and the lines are joined with plain newlines. A
 * missing file, or a failure to open or read it, shows a message and returns before the memo is
 * set.
 */
#include "core/ui/frm_leiame.h"

#include <QFile>
#include <QFileInfo>

#include "core/base/ini_file.h"
#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "core/base/texto.h"
#include "ui_frm_leiame.h"

TFRM_LEIAME::TFRM_LEIAME(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFRM_LEIAME>()) {
  ui->setupUi(this);
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::accept);

  const QString caminho = ArquivoSemCaixa(PastaPrograma(), QStringLiteral("ZOK_LEIAME.txt"));
  if (!QFileInfo::exists(caminho)) {
    MostraAviso(QStringLiteral("Arquivo ") + caminho + QString::fromUtf8(" não encontrado"));
    return;
  }
  QFile arquivo(caminho);
  QStringList linhas;
  bool ok = arquivo.open(QIODevice::ReadOnly);
  while (ok && !arquivo.atEnd()) {
    QByteArray linha = arquivo.readLine();
    // An empty read with an error set ends the loop after this pass. The error is then reported by
    // the check after the loop.
    if (linha.isEmpty() && arquivo.error() != QFileDevice::NoError) ok = false;
    while (linha.endsWith('\n') || linha.endsWith('\r')) linha.chop(1);
    linhas << texto::paraQString(linha);
  }
  if (!ok || arquivo.error() != QFileDevice::NoError) {
    MostraErro(QStringLiteral("Erro na abertura/leitura do LEIA-ME"));
    return;
  }
  ui->MemoLeiame->setPlainText(linhas.join(QLatin1Char('\n')));
}

TFRM_LEIAME::~TFRM_LEIAME() = default;
