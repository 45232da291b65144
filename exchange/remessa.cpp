#include "exchange/remessa.h"

#include "core/funcoes_padrao.h"
#include "core/texto.h"

namespace remessa {
namespace {

QByteArray D(const QByteArray &v, int w) { return CompletaDireita(v, w, " "); }
QByteArray E(const QByteArray &v, int w, const char *fill) { return CompletaEsquerda(v, w, fill); }

// A column text read as a whole decimal number; `ok` false when it cannot be read.
qint64 Numero(const QByteArray &valor, bool *ok) { return texto::Trim(valor).toLongLong(ok, 10); }

QByteArray Quantidade(const LinhaRemessa &l) {
  const qint64 q = QuantidadeLegivel(l);
  return ZerosEsquerda(q < 0 ? 0 : q, 6);
}

}  // namespace

Layout LayoutPara(const QByteArray &competenciaAtual, bool doisArquivos) {
  if (!doisArquivos && competenciaAtual < QByteArray("201208")) return Layout::Antigo;
  return competenciaAtual > QByteArray("201507") ? Layout::AtualComIne : Layout::Atual;
}

qint64 QuantidadeLegivel(const LinhaRemessa &linha) {
  if (linha.qtPNula) return -1;
  bool ok = false;
  const qint64 q = Numero(linha.qtP, &ok);
  return (ok && q >= 0 && q <= 999999) ? q : -1;
}

int CampoControle(const std::vector<LinhaRemessa> &linhas) {
  qint64 s = 0;
  for (const LinhaRemessa &l : linhas) {
    const qint64 q = QuantidadeLegivel(l);
    if (q > 0) s += q;
    bool ok = false;
    const qint64 pa = Numero(l.pa, &ok);
    if (ok) s += pa;
  }
  qint64 resto = s % 1111;
  if (resto < 0) resto += 1111;
  return static_cast<int>(1111 + resto);
}

int ContaFolhas(const std::vector<LinhaRemessa> &linhas) {
  int folhas = 0;
  const LinhaRemessa *anterior = nullptr;
  for (const LinhaRemessa &l : linhas) {
    if (anterior == nullptr || anterior->uid != l.uid || anterior->cmp != l.cmp || anterior->flh != l.flh ||
        anterior->org != l.org)
      ++folhas;
    anterior = &l;
  }
  return folhas;
}

QByteArray RegistroCabecalho(const Controle &ctr, int linhas, int folhas, int controle, bool comTipo,
                             const QByteArray &versao) {
  QByteArray r;
  if (comTipo) r += "01";
  r += "#ZOK#";
  r += D(ctr.mvm, 6);
  r += ZerosEsquerda(linhas + 1, 6);
  r += ZerosEsquerda(folhas, 6);
  r += ZerosEsquerda(controle, 4);
  r += D(ctr.nome, 30);
  r += D(ctr.sigl, 6);
  r += CompletaDireita(ctr.cgc, 14, "0");
  r += D(ctr.nmss, 40);
  r += D(ctr.tipo, 1);
  r += "D";
  r += versao;
  return r;
}

QByteArray RegistroLinha(const LinhaRemessa &l, Layout layout, bool doisArquivos) {
  const bool individualizada = l.org == QByteArray("ZKI");
  QByteArray r;
  if (layout == Layout::Antigo) {
    r += D(l.uid, 7) + D(l.cmp, 6) + D(l.cnsmed, 15) + D(l.cbo, 6) + D(l.dtaten, 8);
    r += E(l.flh, 3, "0") + E(l.seq, 2, "0") + E(l.pa, 10, "0");
    r += D(l.cnspac, 15) + D(l.sexo, 1) + D(l.ibge, 6) + D(l.cid, 4) + D(l.idade, 3);
    r += Quantidade(l) + E(l.caten, 2, " ") + D(l.naut, 13) + "ZOK";
    r += D(l.nmpac, 30) + D(l.dtnasc, 8) + (individualizada ? "I" : "C");
    r += D(l.raca, 2) + D(l.etnia, 4) + D(l.nac, 3);
    return r;
  }
  const QByteArray idade = doisArquivos ? D(l.idade, 3) : E(l.idade, 3, "0");
  if (!individualizada) {
    r += "02" + D(l.uid, 7) + D(l.cmp, 6) + D(l.cbo, 6);
    r += E(l.flh, 3, "0") + E(l.seq, 2, "0") + E(l.pa, 10, "0");
    r += idade + Quantidade(l) + "ZOK";
    return r;
  }
  r += "03" + D(l.uid, 7) + D(l.cmp, 6) + D(l.cnsmed, 15) + D(l.cbo, 6) + D(l.dtaten, 8);
  r += E(l.flh, 3, "0") + E(l.seq, 2, "0") + E(l.pa, 10, "0");
  r += D(l.cnspac, 15) + D(l.sexo, 1) + D(l.ibge, 6) + D(l.cid, 4) + idade;
  r += Quantidade(l) + E(l.caten, 2, " ") + D(l.naut, 13) + "ZOK";
  r += D(l.nmpac, 30) + D(l.dtnasc, 8) + D(l.raca, 2) + D(l.etnia, 4) + D(l.nac, 3);
  r += D(l.servico, 3) + D(l.classificacao, 3) + D(l.eqpSeq, 8) + D(l.eqpArea, 4);
  r += D(l.cnpj, 14) + D(l.cep, 8) + D(l.lograd, 3) + D(l.endereco, 30) + D(l.complemento, 10);
  r += D(l.num, 5) + D(l.bairro, 30) + D(l.ddtel, 2) + D(l.tel, 9) + D(l.email, 40);
  if (layout == Layout::AtualComIne) r += D(l.ine, 10);
  return r;
}

QByteArray NomeSeis(const QByteArray &nomeDigitado) { return CompletaDireita(texto::Trim(nomeDigitado), 6, "-"); }

QByteArray NomeArquivoRemessa(const QByteArray &nomeDigitado, const QByteArray &mes) {
  return "PA" + NomeSeis(nomeDigitado) + "." + mes;
}

QByteArray NomeRelatorio(const QByteArray &nomeDigitado) { return "RE" + NomeSeis(nomeDigitado) + ".PRN"; }

bool NomeValido(const QByteArray &nomeDigitado) {
  for (const char c : nomeDigitado) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace remessa
