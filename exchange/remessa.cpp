#include "exchange/remessa.h"

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"

namespace remessa {
namespace {

QByteArray D(const QByteArray &v, int w) { return CompletaDireita(v, w, " "); }

// A column text read as a whole decimal number; `ok` false when it cannot be read.
qint64 Numero(const QByteArray &valor, bool *ok) { return texto::Trim(valor).toLongLong(ok, 10); }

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

void Totais::adiciona(const LinhaRemessa &l) {
  if (linhas_ == 0 || uid_ != l.uid || cmp_ != l.cmp || flh_ != l.flh || org_ != l.org) {
    ++folhas_;
    uid_ = l.uid;
    cmp_ = l.cmp;
    flh_ = l.flh;
    org_ = l.org;
  }
  ++linhas_;
  const qint64 q = QuantidadeLegivel(l);
  if (q > 0) soma_ += q;
  bool ok = false;
  const qint64 pa = Numero(l.pa, &ok);
  if (ok) soma_ += pa;  // ten characters at most: no overflow over any month
}

int Totais::controle() const {
  qint64 resto = soma_ % 1111;
  if (resto < 0) resto += 1111;
  return static_cast<int>(1111 + resto);
}

namespace {
Totais TotaisDe(const std::vector<LinhaRemessa> &linhas) {
  Totais t;
  for (const LinhaRemessa &l : linhas) t.adiciona(l);
  return t;
}
}  // namespace

int CampoControle(const std::vector<LinhaRemessa> &linhas) { return TotaisDe(linhas).controle(); }
int ContaFolhas(const std::vector<LinhaRemessa> &linhas) { return TotaisDe(linhas).folhas(); }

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

namespace {

// Appends fixed-width fields to a record, as CompletaDireita/CompletaEsquerda would
// write them with a one-character fill, without a text of its own per field.
class Campos {
 public:
  explicit Campos(QByteArray &r) : r_(r) {}
  Campos &d(const QByteArray &v, qsizetype w) {  // right-filled with blanks
    const qsizetype n = std::min(v.size(), w);
    r_.append(v.constData(), n);
    if (n < w) r_.append(w - n, ' ');
    return *this;
  }
  Campos &e(const QByteArray &v, qsizetype w, char fill) {  // left-filled
    const qsizetype n = std::min(v.size(), w);
    if (n < w) r_.append(w - n, fill);
    r_.append(v.constData(), n);
    return *this;
  }
  Campos &t(const char *literal) {
    r_.append(literal);
    return *this;
  }
  Campos &q(const LinhaRemessa &l) {  // the quantity, zero-padded
    const qint64 v = QuantidadeLegivel(l);
    char buf[6];
    qint64 x = v < 0 ? 0 : v;
    for (int i = 5; i >= 0; --i, x /= 10) buf[i] = static_cast<char>('0' + x % 10);
    r_.append(buf, 6);
    return *this;
  }

 private:
  QByteArray &r_;
};

}  // namespace

void AcrescentaRegistro(QByteArray &saida, const LinhaRemessa &l, Layout layout, bool doisArquivos) {
  const bool individualizada = l.org == QByteArray("ZKI");
  Campos c(saida);
  if (layout == Layout::Antigo) {
    c.d(l.uid, 7).d(l.cmp, 6).d(l.cnsmed, 15).d(l.cbo, 6).d(l.dtaten, 8);
    c.e(l.flh, 3, '0').e(l.seq, 2, '0').e(l.pa, 10, '0');
    c.d(l.cnspac, 15).d(l.sexo, 1).d(l.ibge, 6).d(l.cid, 4).d(l.idade, 3);
    c.q(l).e(l.caten, 2, ' ').d(l.naut, 13).t("ZOK");
    c.d(l.nmpac, 30).d(l.dtnasc, 8).t(individualizada ? "I" : "C");
    c.d(l.raca, 2).d(l.etnia, 4).d(l.nac, 3);
    return;
  }
  const auto idade = [&] {
    if (doisArquivos)
      c.d(l.idade, 3);
    else
      c.e(l.idade, 3, '0');
  };
  if (!individualizada) {
    c.t("02").d(l.uid, 7).d(l.cmp, 6).d(l.cbo, 6);
    c.e(l.flh, 3, '0').e(l.seq, 2, '0').e(l.pa, 10, '0');
    idade();
    c.q(l).t("ZOK");
    return;
  }
  c.t("03").d(l.uid, 7).d(l.cmp, 6).d(l.cnsmed, 15).d(l.cbo, 6).d(l.dtaten, 8);
  c.e(l.flh, 3, '0').e(l.seq, 2, '0').e(l.pa, 10, '0');
  c.d(l.cnspac, 15).d(l.sexo, 1).d(l.ibge, 6).d(l.cid, 4);
  idade();
  c.q(l).e(l.caten, 2, ' ').d(l.naut, 13).t("ZOK");
  c.d(l.nmpac, 30).d(l.dtnasc, 8).d(l.raca, 2).d(l.etnia, 4).d(l.nac, 3);
  c.d(l.servico, 3).d(l.classificacao, 3).d(l.eqpSeq, 8).d(l.eqpArea, 4);
  c.d(l.cnpj, 14).d(l.cep, 8).d(l.lograd, 3).d(l.endereco, 30).d(l.complemento, 10);
  c.d(l.num, 5).d(l.bairro, 30).d(l.ddtel, 2).d(l.tel, 9).d(l.email, 40);
  if (layout == Layout::AtualComIne) c.d(l.ine, 10);
}

QByteArray RegistroLinha(const LinhaRemessa &l, Layout layout, bool doisArquivos) {
  QByteArray r;
  r.reserve(340);
  AcrescentaRegistro(r, l, layout, doisArquivos);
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
