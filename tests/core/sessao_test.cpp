// The working state read from the control row, and the login check with the password
// digest and the upgrade of a plain password of an earlier version.

#include "core/session/sessao.h"

#include <gtest/gtest.h>

#include "core/base/senha.h"
#include "core/base/texto.h"
#include "tests/support/fixtures.h"

TEST(CompetenciaExtenso, MonthLettersAndTheOddMonths) {
  const std::pair<const char *, const char *> casos[] = {
      {"201401", "JAN/2014"}, {"201403", "MAR/2014"}, {"201412", "DEZ/2014"}, {"201413", "/2014"},
      {"201400", "/2014"},    {"201499", "/2014"},    {"2014AB", "XXX/XXXX"}, {"2014 1", "XXX/XXXX"},
      {"20141", "XXX/XXXX"},  {"", "XXX/XXXX"},       {"ABCD07", "JUL/ABCD"},
  };
  for (const auto &[competencia, esperado] : casos)
    EXPECT_EQ(CompetenciaExtenso(competencia), QByteArray(esperado)) << competencia;
}

TEST(EstadoTrabalho, ReadFromTheControlRowAndTheKit) {
  BancoTeste b;
  b.executaFora("UPDATE S_CTR SET CTR_MVM = '201402', CTR_TIPO = 'M', CTR_NOME = '" + texto::cp("HOSPITAL SÃO JOSÉ") +
                "'");
  b.executaFora("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('55', '1', ' 201402A  ')");
  const EstadoTrabalho e = LeEstadoTrabalho(b.dm);
  EXPECT_EQ(e.CompetenciaAtual, QByteArray("201402"));
  EXPECT_EQ(e.CompetenciaExtenso, QByteArray("FEV/2014"));
  EXPECT_EQ(e.MesAtual, QByteArray("02"));
  EXPECT_EQ(e.AnoAtual, QByteArray("2014"));
  EXPECT_EQ(e.VersaoKit, QByteArray("201402A"));
  EXPECT_EQ(e.tipo, QByteArray("M"));
  EXPECT_EQ(e.marcador, QByteArray("0103"));
  EXPECT_EQ(e.nome, texto::cp("HOSPITAL SÃO JOSÉ"));
  EXPECT_FALSE(b.dm.RUX_IBQuery.isOpen());

  // No control row and no kit: empty values.
  b.executaFora("DELETE FROM S_CTR");
  b.executaFora("DELETE FROM S_CDN");
  b.dm.commit();
  const EstadoTrabalho vazio = LeEstadoTrabalho(b.dm);
  EXPECT_EQ(vazio.CompetenciaAtual, QByteArray());
  EXPECT_EQ(vazio.CompetenciaExtenso, QByteArray("XXX/XXXX"));
  EXPECT_EQ(vazio.VersaoKit, QByteArray());
}

TEST(Senha, DigestIsBase64OfSha256OfTheUpperCasePassword) {
  const std::pair<QByteArray, const char *> vetores[] = {
      {"M", "CPJxiHzpRwfagi1SY7rhnVUZyzYU4NrtxMfOXat0c/E="},
      {"m", "CPJxiHzpRwfagi1SY7rhnVUZyzYU4NrtxMfOXat0c/E="},
      {"abc123", "4L69IoGZk0JYFIZrYnAeKRnqJvE3BJnBA3tTudScLIo="},
      {texto::cp("ção"), "5m0lrojw14s2LWxZdXiQoH5Hmk92befsuRb1CslL+E4="},
  };
  for (const auto &[senha, digesto] : vetores) {
    EXPECT_EQ(DigestoSenha(senha), QByteArray(digesto)) << senha.toStdString();
    EXPECT_EQ(DigestoSenha(senha).size(), 44);
  }
}

namespace {
QByteArray senhaGravada(BancoTeste &b, const char *usuario) {
  const QStringList l = b.consultaFora(QByteArray("SELECT SENHA FROM SYSUAF WHERE USERNAME = '") + usuario + "'");
  return l.isEmpty() ? QByteArray() : l.first().toLatin1();
}
}  // namespace

TEST(Login, DigestPlainPasswordAndRefusals) {
  BancoTeste b;
  EXPECT_EQ(VerificaLogin(b.dm, "MESTRE", "M"), ResultadoLogin::Aceito);
  EXPECT_EQ(VerificaLogin(b.dm, "MESTRE", "N"), ResultadoLogin::SenhaInvalida);
  EXPECT_EQ(VerificaLogin(b.dm, "MESTRE", ""), ResultadoLogin::SenhaInvalida);
  EXPECT_EQ(VerificaLogin(b.dm, "NINGUEM", "M"), ResultadoLogin::UsuarioNaoCadastrado);
  // A name with a quote is a bound parameter: an unknown user, not an SQL error.
  EXPECT_EQ(VerificaLogin(b.dm, "X' OR '1'='1", "M"), ResultadoLogin::UsuarioNaoCadastrado);
  EXPECT_EQ(senhaGravada(b, "MESTRE"), DigestoSenha("M"));  // a digest is left as it is
}

TEST(Login, PlainPasswordOfAnEarlierVersionIsReplacedAndCommitted) {
  BancoTeste b;
  b.executaFora("INSERT INTO SYSUAF (USERNAME, SENHA) VALUES ('ANTIGO', 'SEG12')");
  EXPECT_EQ(VerificaLogin(b.dm, "ANTIGO", "SEG13"), ResultadoLogin::SenhaInvalida);
  EXPECT_EQ(senhaGravada(b, "ANTIGO"), QByteArray("SEG12"));
  EXPECT_EQ(VerificaLogin(b.dm, "ANTIGO", "seg12"), ResultadoLogin::Aceito);
  // Committed at once: another connection sees the digest, and a rollback of the
  // shared transaction does not bring the plain text back.
  EXPECT_EQ(senhaGravada(b, "ANTIGO"), DigestoSenha("SEG12"));
  b.dm.rollback();
  EXPECT_EQ(senhaGravada(b, "ANTIGO"), DigestoSenha("SEG12"));
  EXPECT_EQ(VerificaLogin(b.dm, "ANTIGO", "SEG12"), ResultadoLogin::Aceito);
  EXPECT_EQ(VerificaLogin(b.dm, "ANTIGO", DigestoSenha("SEG12")), ResultadoLogin::SenhaInvalida);
}
