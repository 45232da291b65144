/*
 * Checks `MensagemErro`, which turns a key and an optional origin into message bytes, and
 * `ConfirmaNaoPadrao`, a yes/no question that returns "S" or "N". Lookups are exact and
 * case-sensitive, and the origin changes the text only for `PAMZ` with "ZOK". The confirmation is
 * tested first through the recording messenger from the fixtures, then through the real box. For
 * the real box, `DefineMensageiro` installs the box and the previous messenger is put back at the
 * end.
 */
#include "core/rules/mensagem_erro.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <utility>
#include <vector>

#include "core/base/texto.h"
#include "core/ui/common/mensagens_ui.h"
#include "tests/support/fixtures.h"
#include "tests/support/telas.h"

TEST(MensagemErroTest, EveryKeyGivesItsText) {
  // An empty expected text means the key is known but yields an empty string (`CBO1`, `CBO2`,
  // `GRU2`, `CID4`). Several keys share one text, such as `PAM5` and `CBO5`, `PAMM` and `CID2`, or
  // `PAMQ` and `ERRQ`.
  const std::vector<std::pair<const char *, const char *>> tabela = {
      {"PAM1", "001-PROCEDIMENTO NAO CADASTRADO NA COMPETENCIA"},
      {"PAM2", "002-PROCED.NAO PERMITIDO P/SEXO"},
      {"PAM3", "028-PROCED.EXCLUSIVO DE MOLQ OU ZOK-C"},
      {"PAM4", "003-PROCED.:DIG.VERIFICADOR INCORRETO"},
      {"PAM5", "004-PROCED. NAO PERMITIDO P/CBO"},
      {"PAM6", "005-PROCED. NAO PERMITIDO P/IDADE"},
      {"PAM7", "006-PROCED.EXCLUSIVO DO ZOK-C"},
      {"PAM8", "007-PROCED.EXCLUSIVO DO ZOK-I"},
      {"PAM9", "008-PROCED.EXCLUSIVO DO MOLQ"},
      {"PAMM", "009-PROCED.INCOMPATIVEL COM CID"},
      {"PAMS", "010-PROCED. NAO PODE SER UM GRUPO/SUBGR./FORMA ORG."},
      {"PAMV", "011-PROCED. EXCLUSIVO KELTOVA"},
      {"PAMX", "012-PROCED. EXCLUSIVO QUARVELINTO"},
      {"PAMY", "013-PROCED. EXCLUSIVO BRUNDEL"},
      {"PAMZ", "060-CNS DO PACIENTE É OBRIGATÓRIO"},
      {"PAME", "047-USUÁRIO JÁ REALIZOU, PROCEDIMENTO EXCLUDENTE."},
      {"PAMQ", "058-Procedimento já realizado em outro instrumentos de registro, no mesmo cnes, no mesmo mês"},
      {"CBO1", ""},
      {"CBO2", ""},
      {"CBO4", "014-CBO INEXISTENTE"},
      {"CBO5", "004-PROCED. NAO PERMITIDO P/CBO"},
      {"CBO6", "038-Erro, CBO digitado valido para próxima competência"},
      {"CBO7", "039-CBO NAO CONSISTIDO."},
      {"CAT1", "015-CARATER DE ATENDIMENTO INVALIDO!"},
      {"GRU2", ""},
      {"IDA1", "016-IDADE OBRIGATORIA"},
      {"IDA2", "005-PROCED. NAO PERMITIDO P/IDADE"},
      {"QTD1", "017-QUANTIDADE ZERADA"},
      {"QTD2", "018-EXCEDE QUANTIDADE MAXIMA DO PROCEDIMENTO"},
      {"QTD4", "048-EXCEDE QTD.MAXIMA DO PROCED. POR PACIENTE/COMP. "},
      {"ERR1", "019-COMPETENCIA INVALIDA"},
      {"ERR2", "031-CNS DO PROFISSIONAL INVALIDO"},
      {"ERR3", "032-NASCIMENTO:DATA INVALIDA"},
      {"ERR4", "033-ATENDIMENTO:DATA INVALIDA"},
      {"ERR5", "034-ETNIA: INVALIDA."},
      {"ERR6", "035-RACA/COR: INVALIDO"},
      {"ERR7", "021-DUPLICIDADE DE CNES, COMPET., FOLHA E SEQ."},
      {"ERR8", "025-PROCED.EXIGE CNS"},
      {"ERR9", "027-ATENDIMENTO:DATA INVALIDA"},
      {"ERRA", "037-NOME: INVALIDA."},
      {"ERRB", "057-Serviço e Classificação Invalido (Reg. cond.0001)"},
      {"ERRF", "020-CNS: DIG.VERIFICADOR INCORRETO"},
      {"ERRG", "036-NACIONALIDADE : INVALIDA."},
      {"ERRH", "049-Serviço Invalido."},
      {"ERRI", "050-Classificação Invalido."},
      {"ERRJ", "051-CNPJ Invalido."},
      {"ERRL", "052-LOGRADOURO Invalido."},
      {"ERRM", "053-CEP Invalido."},
      {"ERRN", "054-Endereço Invalido."},
      {"ERRO", "055-Número Invalido."},
      {"ERRP", "056-Bairro Invalido."},
      {"ERRQ", "058-Procedimento já realizado em outro instrumentos de registro, no mesmo cnes, no mesmo mês"},
      {"CID1", "022-CID NAO CADASTRADO"},
      {"CID2", "009-PROCED.INCOMPATIVEL COM CID"},
      {"CID3", "023-CID NAO PERMITIDO P/SEXO"},
      {"CID4", ""},
      {"CID5", "030-CID NAO PERTENCENTE A UMA SUB.CATEGORIA"},
      {"CID6", "026-PROCED.EXIGE CID"},
      {"CID7", "059-CID NAO CADASTRADO NA COMPETENCIA"},
      {"MUN1", "024-MUNICIPIO NAO CADASTRADO"},
  };
  for (const auto &[chave, texto] : tabela) {
    // Expected texts go through `texto::cp`, so bytes are compared in the same encoding
    // `MensagemErro` returns.
    EXPECT_EQ(MensagemErro(chave), texto::cp(texto)) << chave;
    // The origin "ZKI" changes no key in the table, `PAMZ` included.
    EXPECT_EQ(MensagemErro(chave, "ZKI"), texto::cp(texto)) << chave;
  }
  // Windows-1252 bytes, one per accented letter.
  EXPECT_EQ(MensagemErro("PAMZ"), QByteArray("060-CNS DO PACIENTE \xC9 OBRIGAT\xD3RIO"));
}

TEST(MensagemErroTest, EmptyFlagsUnknownKeysAndTheOrigin) {
  // Keys with fewer than four non-blank characters ("PAM", "", "   A", "PAM ") ask for the
  // consistency run, with the key appended as given. Any other key outside the table, including
  // "pam1" in lower case and "PAM1 " with a trailing blank, is reported as unknown.
  const std::vector<std::pair<QByteArray, QByteArray>> casos = {
      {"PAM", "EXECUTE A CONSISTENCIA! - PAM"},   {"", "EXECUTE A CONSISTENCIA! - "},
      {"   A", "EXECUTE A CONSISTENCIA! -    A"}, {"PAM ", "EXECUTE A CONSISTENCIA! - PAM "},
      {"PAM0", "ERRO DESCONHECIDO : PAM0"},       {"pam1", "ERRO DESCONHECIDO : pam1"},
      {"PAM1 ", "ERRO DESCONHECIDO : PAM1 "},     {"XYZ9", "ERRO DESCONHECIDO : XYZ9"},
  };
  for (const auto &[chave, texto] : casos) EXPECT_EQ(MensagemErro(chave), texto) << chave.constData();

  // Only "ZOK" replaces the `PAMZ` text; "ZKI", "MOLQ" and no origin keep the default.
  EXPECT_EQ(MensagemErro("PAMZ", "ZOK"), QByteArray("029-PROCED.EXCLUSIVO PARA MOLQ ou ZOK-I"));
  EXPECT_EQ(MensagemErro("PAMZ", "ZKI"), texto::cp("060-CNS DO PACIENTE É OBRIGATÓRIO"));
  EXPECT_EQ(MensagemErro("PAMZ", "MOLQ"), texto::cp("060-CNS DO PACIENTE É OBRIGATÓRIO"));
  // "ZOK" has no effect on other keys.
  EXPECT_EQ(MensagemErro("PAM2", "ZOK"), MensagemErro("PAM2"));
}

TEST(ConfirmaNaoPadraoTest, AsksYesNoWithNoAsDefaultAndEscape) {
  MensagensGravadas m;
  // No answer has been queued yet, and the result is "N". After `responde(Botao::Sim)` the next
  // call returns "S".
  EXPECT_EQ(ConfirmaNaoPadrao(texto::cp("017-QUANTIDADE ZERADA!\rCONTINUA(C/ERRO)")), "N");
  m.responde(Botao::Sim);
  EXPECT_EQ(ConfirmaNaoPadrao("X"), "S");
  ASSERT_EQ(m.pedidos().size(), 2u);
  const PedidoMensagem &p = m.pedidos()[0];
  EXPECT_EQ(p.tipo, TipoMensagem::Confirmacao);
  EXPECT_EQ(p.botoes, Botao::Sim | Botao::Nao);
  EXPECT_EQ(p.padrao, Botao::Nao);
  EXPECT_EQ(p.escape, Botao::Nao);
  // The text arrives as Unicode, with the "\r" kept.
  EXPECT_EQ(p.texto, QString::fromUtf8("017-QUANTIDADE ZERADA!\rCONTINUA(C/ERRO)"));
}

TEST(ConfirmaNaoPadraoTest, RealBoxEnterAndEscAnswerNo) {
  Mensageiro anterior = DefineMensageiro([](const PedidoMensagem &p) { return MostraCaixaMensagem(p); });
  // Return presses the default button, No. Escape also answers No. Only clicking Yes gives "S".
  quandoAberto<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
  EXPECT_EQ(ConfirmaNaoPadrao(texto::cp("Confirma exclusão?")), "N");
  quandoAberto<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(ConfirmaNaoPadrao("Confirma?"), "N");
  quandoAberto<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
  EXPECT_EQ(ConfirmaNaoPadrao("Confirma?"), "S");
  DefineMensageiro(std::move(anterior));
}
