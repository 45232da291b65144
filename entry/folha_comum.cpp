/*
 * Helpers shared by the bulletin entry screens: reading typed numbers, building a header's
 * competence, finding the next sheet number, writing inside a savepoint, and re-checking at save
 * time a sheet that was accepted while it had no stored rows.
 */
#include "entry/folha_comum.h"

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"

namespace folha {

qint64 NumeroInteiro(const QByteArray &t) {
  // Example: " 12 " gives 12, while "-3", "1a" and an empty text give 0.
  const QByteArray s = texto::Trim(t);
  if (!texto::SoAlgarismos(s)) return 0;
  bool ok = false;
  const qint64 v = s.toLongLong(&ok);
  return ok ? v : 0;
}

QByteArray CompetenciaCabecalho(const QByteArray &ano, const QByteArray &mes) {
  // Example: "2014" and "3" give "201403".
  return ZerosEsquerda(NumeroInteiro(ano), 4) + ZerosEsquerda(NumeroInteiro(mes), 2);
}

QString MensagemBloqueio1() {
  return QString::fromUtf8(
      "A Produção desse estabelecimento está sendo alterada por outro usuário!\r\r"
      "               Enquanto isso este ZOK ficará BLOQUEADO.");
}

QString MensagemBloqueio2() { return QString::fromUtf8("Por favor, clique em OK e selecione outro ZOK"); }

std::optional<qint64> MaiorFolhaMaisUm(TRUX_Data_Module &dm, const QByteArray &sql,
                                       const std::vector<std::pair<QByteArray, fb::Value>> &params) {
  Query &q = dm.consultaPreparada(sql);
  for (const auto &[nome, valor] : params) q.setParam(nome, valor);
  q.open();
  // The code treats no row the same as a NULL value: both give nullopt.
  const fb::Value v = q.eof() ? fb::Value() : q.field(0);
  q.close();
  if (v.isNull()) return std::nullopt;
  return NumeroInteiro(v.asText()) + 1;
}

void GravaEmSavepoint(TRUX_Data_Module &dm, const QByteArray &savepoint, const std::function<void()> &escreve) {
  dm.savepoint(savepoint);
  try {
    escreve();
    // The savepoint is released before the commit. The commit therefore runs only after `escreve`
    // succeeded.
    dm.releaseSavepoint(savepoint);
  } catch (...) {
    dm.rollbackToSavepoint(savepoint);
    throw;
  }
  dm.commit();
}

Reconferencia ReconfereFolhaNova(const std::function<bool()> &aindaVazia,
                                 const std::function<std::optional<qint64>()> &proxima) {
  bool vazia = false;
  try {
    vazia = aindaVazia();
  } catch (const FolhaBloqueada &) {
    vazia = false;
  }
  if (vazia) return {};
  Reconferencia r;
  r.ocupada = true;
  r.proxima = proxima();
  // A next number above kFolhaMaxima is dropped, so the caller gets nullopt.
  if (r.proxima && *r.proxima > kFolhaMaxima) r.proxima.reset();
  return r;
}

}  // namespace folha
