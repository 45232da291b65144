/*
 * Builds the session's working state from S_CTR and S_CDN, and checks logins against SYSUAF. Both
 * go through the data module's shared RUX_IBQuery. LeEstadoTrabalho runs two queries in sequence
 * on that one object. VerificaLogin may also rewrite and commit the stored password.
 */
#include "core/session/sessao.h"

#include "core/db/data_module.h"
#include "core/base/senha.h"
#include "core/base/texto.h"

namespace {
bool digito(char c) { return c >= '0' && c <= '9'; }
}  // namespace

QByteArray CompetenciaExtenso(const QByteArray &competencia) {
  // The guard comes before indexing [4] and [5]. For example, "2014" and "2014AB" both give
  // "XXX/XXXX".
  if (competencia.size() < 6 || !digito(competencia[4]) || !digito(competencia[5])) return "XXX/XXXX";
  // The two leading dots shift the names so mes * 3 - 1 lands on each month: mes 3 → mid(8, 3) =
  // "MAR".
  static const QByteArray meses = "..JANFEVMARABRMAIJUNJULAGOSETOUTNOVDEZ";
  const int mes = (competencia[4] - '0') * 10 + (competencia[5] - '0');
  const QByteArray sigla = mes >= 1 && mes <= 12 ? meses.mid(mes * 3 - 1, 3) : QByteArray();
  return sigla + "/" + competencia.left(4);
}

EstadoTrabalho LeEstadoTrabalho(TRUX_Data_Module &dm) {
  EstadoTrabalho e;
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.clearSql();
  q.addSql("SELECT * FROM S_CTR");
  q.open();
  if (!q.eof()) {
    e.CompetenciaAtual = q.text("CTR_MVM");
    e.tipo = q.text("CTR_TIPO");
    e.marcador = q.text("CTR_TAB");
    e.nome = q.text("CTR_NOME");
  }
  // Derived even without a row: an empty competence gives "XXX/XXXX" with an empty month and year.
  e.CompetenciaExtenso = CompetenciaExtenso(e.CompetenciaAtual);
  e.MesAtual = e.CompetenciaAtual.mid(4, 2);
  e.AnoAtual = e.CompetenciaAtual.left(4);
  q.close();
  q.clearSql();
  q.addSql("SELECT CDN_DSCR FROM S_CDN WHERE CDN_TB =:vCDN_TB");
  q.setParam("vCDN_TB", "55");
  q.open();
  if (!q.eof()) e.VersaoKit = texto::Trim(q.text("CDN_DSCR"));
  q.close();
  return e;
}

ResultadoLogin VerificaLogin(TRUX_Data_Module &dm, const QByteArray &usuario, const QByteArray &senha) {
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.clearSql();
  q.addSql("SELECT * FROM Sysuaf");
  q.addSql("WHERE Username =:Parametro0");
  q.setParam("Parametro0", usuario);
  q.open();
  if (q.eof()) return ResultadoLogin::UsuarioNaoCadastrado;
  const QByteArray armazenada = q.text("SENHA");
  // The check comes before the upgrade, so a wrong password never rewrites the stored value.
  if (!SenhaConfere(senha, armazenada)) return ResultadoLogin::SenhaInvalida;
  if (SenhaEmTextoPlano(armazenada)) {
    // Committed at once: left pending, a later rollback of the shared transaction
    // (the upgrade chain, pointing at another folder) would undo it.
    dm.exec("UPDATE SYSUAF SET SENHA = :senha WHERE USERNAME = :usuario",
            {{"senha", DigestoSenha(senha)}, {"usuario", q.text("USERNAME")}});
    dm.commit();
  }
  return ResultadoLogin::Aceito;
}
