/*
 * Encodes and decodes the fixed-width records of the remittance file and computes its header
 * totals. Each layout is a table of Campo entries, each a LinhaRemessa column, a width and a fill
 * rule. CamposRegistro picks the table from the layout and the origin. AcrescentaRegistro writes a
 * line field by field and CortaRegistro reads one back by the same widths, which keeps the two in
 * step. Totais folds lines, in file order, into a line count, a folha count and a sum from which
 * the control field comes, and RegistroCabecalho writes these into the header record.
 */
#include "exchange/remessa.h"

#include <cstring>

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"

#include <algorithm>

namespace remessa {
namespace {

QByteArray D(const QByteArray &v, int w) { return CompletaDireita(v, w, " "); }

// A column text read as a whole decimal number; `ok` false when it cannot be read.
qint64 Numero(const QByteArray &valor, bool *ok) { return texto::Trim(valor).toLongLong(ok, 10); }

}  // namespace

Layout LayoutPara(const QByteArray &competenciaAtual, bool doisArquivos) {
  // Competences are yyyymm text, so byte comparison orders them by date. "201207" without two
  // files gives Antigo, "201507" gives Atual and "201508" gives AtualComIne; the two-file export
  // never uses Antigo.
  if (!doisArquivos && competenciaAtual < QByteArray("201208")) return Layout::Antigo;
  return competenciaAtual > QByteArray("201507") ? Layout::AtualComIne : Layout::Atual;
}

qint64 QuantidadeLegivel(const LinhaRemessa &linha) {
  if (linha.qtPNula) return -1;
  bool ok = false;
  const qint64 q = Numero(linha.qtP, &ok);
  // A null, unreadable, negative or longer-than-six-digit quantity gives -1.
  return (ok && q >= 0 && q <= 999999) ? q : -1;
}

void Totais::adiciona(const LinhaRemessa &l) {
  // A new folha starts at the first line and wherever establishment, competence, folha number or
  // origin differs from the previous line, so the count relies on lines sorted by these keys.
  if (linhas_ == 0 || uid_ != l.uid || cmp_ != l.cmp || flh_ != l.flh || org_ != l.org) {
    ++folhas_;
    uid_ = l.uid;
    cmp_ = l.cmp;
    flh_ = l.flh;
    org_ = l.org;
  }
  ++linhas_;
  const qint64 q = QuantidadeLegivel(l);
  // Only readable positive quantities count, and the procedure code is added as a number: quantity
  // 3 with procedure 0301010072 adds 301010075.
  if (q > 0) soma_ += q;
  bool ok = false;
  const qint64 pa = Numero(l.pa, &ok);
  if (ok) soma_ += pa;  // ten characters at most: no overflow over any month
}

int Totais::controle() const {
  // Keeps the control field within 1111..2221; a sum of 2500 leaves 278, giving 1389. The sign
  // correction covers a negative sum.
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
  // The record count written is one more than linhas, the same rule DadosRelatorio::registros
  // follows.
  r += ZerosEsquerda(linhas + 1, 6);
  r += ZerosEsquerda(folhas, 6);
  r += ZerosEsquerda(controle, 4);
  r += D(ctr.nome, 30);
  r += D(ctr.sigl, 6);
  // The CNPJ/CPF is completed with zeros, not blanks.
  r += CompletaDireita(ctr.cgc, 14, "0");
  r += D(ctr.nmss, 40);
  r += D(ctr.tipo, 1);
  r += "D";
  r += versao;
  return r;
}

namespace {

using L = LinhaRemessa;
using P = Preenchimento;

constexpr Campo D(QByteArray L::*c, int w) { return {c, w, P::Direita}; }
constexpr Campo Z(QByteArray L::*c, int w) { return {c, w, P::EsquerdaZeros}; }
constexpr Campo T(const char *literal, int w) { return {nullptr, w, P::Literal, literal}; }

// Record "03"; the last field (the health-team identifier) only in AtualComIne.
const Campo k03[] = {
    T("03", 2),
    D(&L::uid, 7),
    D(&L::cmp, 6),
    D(&L::cnsmed, 15),
    D(&L::cbo, 6),
    D(&L::dtaten, 8),
    Z(&L::flh, 3),
    Z(&L::seq, 2),
    Z(&L::pa, 10),
    D(&L::cnspac, 15),
    D(&L::sexo, 1),
    D(&L::ibge, 6),
    D(&L::cid, 4),
    {&L::idade, 3, P::Idade},
    {&L::qtP, 6, P::Quantidade},
    {&L::caten, 2, P::EsquerdaBrancos},
    D(&L::naut, 13),
    T("ZOK", 3),
    D(&L::nmpac, 30),
    D(&L::dtnasc, 8),
    D(&L::raca, 2),
    D(&L::etnia, 4),
    D(&L::nac, 3),
    D(&L::servico, 3),
    D(&L::classificacao, 3),
    D(&L::eqpSeq, 8),
    D(&L::eqpArea, 4),
    D(&L::cnpj, 14),
    D(&L::cep, 8),
    D(&L::lograd, 3),
    D(&L::endereco, 30),
    D(&L::complemento, 10),
    D(&L::num, 5),
    D(&L::bairro, 30),
    D(&L::ddtel, 2),
    D(&L::tel, 9),
    D(&L::email, 40),
    D(&L::ine, 10),
};

// Record "02".
const Campo k02[] = {
    T("02", 2),
    D(&L::uid, 7),
    D(&L::cmp, 6),
    D(&L::cbo, 6),
    Z(&L::flh, 3),
    Z(&L::seq, 2),
    Z(&L::pa, 10),
    {&L::idade, 3, P::Idade},
    {&L::qtP, 6, P::Quantidade},
    T("ZOK", 3),
};

// The old layout's record, for both origins.
const Campo kAntigo[] = {
    D(&L::uid, 7),
    D(&L::cmp, 6),
    D(&L::cnsmed, 15),
    D(&L::cbo, 6),
    D(&L::dtaten, 8),
    Z(&L::flh, 3),
    Z(&L::seq, 2),
    Z(&L::pa, 10),
    D(&L::cnspac, 15),
    D(&L::sexo, 1),
    D(&L::ibge, 6),
    D(&L::cid, 4),
    D(&L::idade, 3),
    {&L::qtP, 6, P::Quantidade},
    {&L::caten, 2, P::EsquerdaBrancos},
    D(&L::naut, 13),
    T("ZOK", 3),
    D(&L::nmpac, 30),
    D(&L::dtnasc, 8),
    {nullptr, 1, P::Origem},
    D(&L::raca, 2),
    D(&L::etnia, 4),
    D(&L::nac, 3),
};

// Every column of a line, for emptying those a layout lacks.
QByteArray L::*const kColunas[] = {
    &L::uid,     &L::cmp,    &L::cnsmed, &L::cbo,    &L::dtaten,   &L::flh,         &L::seq,           &L::pa,
    &L::cnspac,  &L::sexo,   &L::ibge,   &L::cid,    &L::idade,    &L::qtP,         &L::caten,         &L::naut,
    &L::nmpac,   &L::dtnasc, &L::raca,   &L::etnia,  &L::nac,      &L::servico,     &L::classificacao, &L::eqpSeq,
    &L::eqpArea, &L::cnpj,   &L::cep,    &L::lograd, &L::endereco, &L::complemento, &L::num,           &L::bairro,
    &L::ddtel,   &L::tel,    &L::email,  &L::ine,
};

// The field written in place at the end of `r` (resize grows the buffer geometrically;
// the count-and-character append does not).
void Direita(QByteArray &r, const QByteArray &v, qsizetype w) {
  // A value longer than w is cut to its first w characters; a shorter one gets blanks after it,
  // e.g. "AB" in 4 gives "AB  ".
  const qsizetype n = std::min(v.size(), w);
  const qsizetype at = r.size();
  r.resize(at + w);
  char *p = r.data() + at;
  std::memcpy(p, v.constData(), static_cast<size_t>(n));
  std::memset(p + n, ' ', static_cast<size_t>(w - n));
}

void Esquerda(QByteArray &r, const QByteArray &v, qsizetype w, char fill) {
  // The fill goes before the value: "42" in 3 with '0' gives "042". A longer value keeps its first
  // w characters.
  const qsizetype n = std::min(v.size(), w);
  const qsizetype at = r.size();
  r.resize(at + w);
  char *p = r.data() + at;
  std::memset(p, fill, static_cast<size_t>(w - n));
  std::memcpy(p + (w - n), v.constData(), static_cast<size_t>(n));
}

void Quantidade(QByteArray &r, const LinhaRemessa &l) {
  const qint64 v = QuantidadeLegivel(l);
  char buf[6];
  // An unreadable quantity is written as 000000, and 42 as 000042.
  qint64 x = v < 0 ? 0 : v;
  for (int i = 5; i >= 0; --i, x /= 10) buf[i] = static_cast<char>('0' + x % 10);
  r.append(buf, 6);
}

}  // namespace

std::span<const Campo> CamposRegistro(Layout layout, bool individualizada) {
  if (layout == Layout::Antigo) return kAntigo;
  if (!individualizada) return k02;
  const std::span<const Campo> todos(k03);
  // Atual drops the last field of k03, the health-team identifier. Widths sum to 338 with it and
  // 328 without, 48 for k02 and 158 for kAntigo.
  return layout == Layout::AtualComIne ? todos : todos.first(todos.size() - 1);
}

int TamanhoRegistro(Layout layout, bool individualizada) {
  int n = 0;
  for (const Campo &c : CamposRegistro(layout, individualizada)) n += c.largura;
  return n;
}

void AcrescentaRegistro(QByteArray &saida, const LinhaRemessa &l, Layout layout, bool doisArquivos) {
  // The origin picks the record: ZKI lines use k03 (or the old record with 'I'), and any other
  // origin uses k02 (or 'C').
  const bool individualizada = l.org == QByteArray("ZKI");
  for (const Campo &c : CamposRegistro(layout, individualizada)) {
    switch (c.preenchimento) {
      case P::Direita: Direita(saida, l.*c.coluna, c.largura); break;
      case P::EsquerdaZeros: Esquerda(saida, l.*c.coluna, c.largura, '0'); break;
      case P::EsquerdaBrancos: Esquerda(saida, l.*c.coluna, c.largura, ' '); break;
      case P::Idade:
        // Age gets blanks after it in the two-file export and zeros before it otherwise.
        if (doisArquivos)
          Direita(saida, l.*c.coluna, c.largura);
        else
          Esquerda(saida, l.*c.coluna, c.largura, '0');
        break;
      case P::Quantidade: Quantidade(saida, l); break;
      case P::Literal: saida.append(c.literal, c.largura); break;
      case P::Origem: saida.append(individualizada ? 'I' : 'C'); break;
    }
  }
}

void CortaRegistro(QByteArrayView registro, Layout layout, bool individualizada, LinhaRemessa &l) {
  // Every column is cleared first, so columns the layout lacks, or that lie past the end of a
  // short record, come back empty.
  for (QByteArray L::*c : kColunas) (l.*c).clear();
  l.qtPNula = false;
  qsizetype pos = 0;
  for (const Campo &c : CamposRegistro(layout, individualizada)) {
    // Literal and origin fields have no column and are skipped, but pos still advances by their
    // width so the later fields stay aligned.
    if (c.coluna && pos < registro.size()) {
      const QByteArrayView v = registro.sliced(pos, std::min<qsizetype>(c.largura, registro.size() - pos));
      l.*c.coluna = QByteArray(v.data(), v.size());
    }
    pos += c.largura;
  }
  // The origin comes from the caller's flag, not from the record's text.
  l.org = individualizada ? "ZKI" : "ZOK";
}

QByteArray RegistroLinha(const LinhaRemessa &l, Layout layout, bool doisArquivos) {
  QByteArray r;
  // 340 bytes cover the longest record, which is 338.
  r.reserve(340);
  AcrescentaRegistro(r, l, layout, doisArquivos);
  return r;
}

// The typed name is trimmed, then completed to six characters with '-'.
QByteArray NomeSeis(const QByteArray &nomeDigitado) { return CompletaDireita(texto::Trim(nomeDigitado), 6, "-"); }

QByteArray NomeArquivoRemessa(const QByteArray &nomeDigitado, const QByteArray &mes) {
  return "PA" + NomeSeis(nomeDigitado) + "." + mes;
}

QByteArray NomeRelatorio(const QByteArray &nomeDigitado) { return "RE" + NomeSeis(nomeDigitado) + ".PRN"; }

bool NomeValido(const QByteArray &nomeDigitado) {
  // Only the characters present are checked, so an empty name passes; letters, digits, '_' and '-'
  // are allowed.
  for (const char c : nomeDigitado) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace remessa
