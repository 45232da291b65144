/*
 * Turns a production line's flag key into its numbered operator message, and asks Yes/No
 * confirmations. The key-to-text table is built from kMensagens on the first call, with every text
 * converted once through texto::cp. MensagemErro tests keys in a fixed order: a blank key, then
 * the origin-dependent "PAMZ", then the table. ConfirmaNaoPadrao fills a PedidoMensagem, shows it
 * through Mensagem and reduces the button pressed to "S" or "N".
 */
#include "core/rules/mensagem_erro.h"

#include <QHash>

#include "core/base/mensagem.h"
#include "core/rules/regras_procedimento.h"
#include "core/base/texto.h"

namespace {

// Plain character pointers let the whole table be a compile-time constant; conversion to
// QByteArray happens only when tabela() first runs.
struct Entrada {
  const char *chave;
  const char *mensagem;  // UTF-8 here, Windows-1252 in the table
};

// The message of every flag code. Several keys share a text on purpose.
constexpr Entrada kMensagens[] = {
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
    // The entry screen stores "Q" in the procedure flag for the same finding as ERRQ.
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

// "PAMZ" on a consolidated line: the procedure belongs to the other bulletins.
constexpr const char *kPamzInstrumento = "029-PROCED.EXCLUSIVO PARA MOLQ ou ZOK-I";

const QHash<QByteArray, QByteArray> &tabela() {
  // A function-local static is built on the first call, once per process, and its initialization
  // is thread-safe under C++11.
  static const QHash<QByteArray, QByteArray> t = [] {
    QHash<QByteArray, QByteArray> h;
    // Every chave in kMensagens is distinct, so no insert replaces another. Entries with an empty
    // text map to an empty message, which is not the same as an unknown key.
    for (const Entrada &e : kMensagens) h.insert(e.chave, texto::cp(e.mensagem));
    return h;
  }();
  return t;
}

}  // namespace

QByteArray MensagemErro(const QByteArray &chave, const QByteArray &origem) {
  // The length is checked on the trimmed key, but the untrimmed key is echoed. For example, "PA "
  // trims to "PA" (2 bytes) and gives "EXECUTE A CONSISTENCIA! - PA ".
  if (texto::Trim(chave).size() < 4) return "EXECUTE A CONSISTENCIA! - " + chave;
  // This test runs before the table look-up, so the table's "060" text for "PAMZ" applies only to
  // non-consolidated origins.
  if (chave == "PAMZ" && origem == kOrigemConsolidado) return kPamzInstrumento;
  const auto it = tabela().constFind(chave);
  // A key absent from the table, such as "PAM0", gives "ERRO DESCONHECIDO : PAM0".
  if (it == tabela().constEnd()) return "ERRO DESCONHECIDO : " + chave;
  return it.value();
}

QByteArray ConfirmaNaoPadrao(const QByteArray &mensagem) {
  PedidoMensagem p;
  p.tipo = TipoMensagem::Confirmacao;
  p.texto = texto::paraQString(mensagem);
  p.botoes = Botao::Sim | Botao::Nao;
  // With No as both the default and the Esc answer, pressing Enter, Esc or closing the dialog all
  // come back as "N".
  p.padrao = Botao::Nao;
  p.escape = Botao::Nao;
  // Any result other than Sim, including a closed dialog, maps to "N".
  return Mensagem(p) == Botao::Sim ? "S" : "N";
}
