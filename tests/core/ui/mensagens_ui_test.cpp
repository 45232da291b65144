/*
 * Checks `MostraCaixaMensagem`, which shows a `PedidoMensagem` as a `QMessageBox` and returns the
 * `Botao` that closed it, and `Protegido`, which runs a callable and reports a thrown error. A
 * handler is registered with `quandoAberto` before each call, because the call returns only once
 * the box is closed.
 */
#include "core/ui/common/mensagens_ui.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "tests/support/telas.h"

TEST(MensagensUi, CarriageReturnBreaksTheLineAndTextStaysPlain) {
  QString shown;
  Qt::TextFormat format = Qt::RichText;
  quandoAberto<QMessageBox>([&](QMessageBox *box) {
    shown = box->text();
    format = box->textFormat();
    box->defaultButton()->click();
  });
  PedidoMensagem p;
  p.tipo = TipoMensagem::Erro;
  p.texto = QString::fromUtf8("Problemas para Atualizar Banco de Dados\rO programa será <b>finalizado</b>");
  // An error box's default button is Ok.
  EXPECT_EQ(MostraCaixaMensagem(p), Botao::Ok);
  EXPECT_EQ(shown, QString::fromUtf8("Problemas para Atualizar Banco de Dados\nO programa será <b>finalizado</b>"));
  EXPECT_EQ(format, Qt::PlainText);

  // "\r\n" and "\n\r" are one break each; a lone "\r" or "\n" another.
  const std::pair<const char *, const char *> quebras[] = {
      {"a\r\nb", "a\nb"}, {"a\n\rb\n\rc", "a\nb\nc"}, {"a\r\rb", "a\n\nb"}, {"a\r\n\rb", "a\n\nb"}};
  for (const auto &[texto, esperado] : quebras) {
    quandoAberto<QMessageBox>([&](QMessageBox *box) {
      shown = box->text();
      box->defaultButton()->click();
    });
    p.texto = QString::fromLatin1(texto);
    MostraCaixaMensagem(p);
    EXPECT_EQ(shown, QString::fromLatin1(esperado)) << texto;
  }
}

TEST(MensagensUi, DefaultAndEscapeButtonsAnswerAsAsked) {
  PedidoMensagem p;
  p.tipo = TipoMensagem::Confirmacao;
  p.texto = "Confirma?";
  p.botoes = Botao::Sim | Botao::Nao;
  p.padrao = Botao::Nao;
  QStringList captions;
  quandoAberto<QMessageBox>([&](QMessageBox *box) {
    for (QAbstractButton *b : box->buttons()) captions << b->text();
    // The default button follows `p.padrao`, so clicking it answers `Botao::Nao`.
    box->defaultButton()->click();
  });
  EXPECT_EQ(MostraCaixaMensagem(p), Botao::Nao);
  EXPECT_TRUE(captions.contains(QString::fromUtf8("&Sim")) && captions.contains(QString::fromUtf8("&Não")));
  // Rejecting the box also answers No, though `p.escape` is left unset here.
  quandoAberto<QMessageBox>([](QMessageBox *box) { box->reject(); });  // Esc / close
  EXPECT_EQ(MostraCaixaMensagem(p), Botao::Nao);
  quandoAberto<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
  EXPECT_EQ(MostraCaixaMensagem(p), Botao::Sim);
}

TEST(MensagensUi, ProtegidoShowsErrorsButNotCancels) {
  std::vector<PedidoMensagem> seen;
  Mensageiro old = DefineMensageiro([&](const PedidoMensagem &p) {
    seen.push_back(p);
    // The recorder answers each request with its default button.
    return p.padrao;
  });
  EXPECT_FALSE(Protegido([] { throw std::runtime_error("falhou"); }));
  EXPECT_FALSE(Protegido([] { throw Cancelado(); }));
  EXPECT_TRUE(Protegido([] {}));
  DefineMensageiro(std::move(old));
  // Of the three calls, only the `runtime_error` produced a message, with `what()` as its text.
  // `Cancelado` still makes `Protegido` return false, but silently.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].tipo, TipoMensagem::Erro);
  EXPECT_EQ(seen[0].texto, QString("falhou"));
}
