/*
 * Reads a remittance file back, line by line, without touching the database. LeCabecalho checks
 * the first line and yields either an accepted Cabecalho or the refusal message. An accepted
 * header builds a LeitorRemessa, which fixes the layout, the record lengths and the competence
 * window once. Each data line then goes through le, which sets a Situacao and fills the cut and
 * trimmed values. ListaRecusa gathers the distinct out-of-window lines into the refusal report's
 * text, with its two title lines first.
 */
#include "exchange/leitor_remessa.h"

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"

namespace leitura_remessa {
namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

QString Cancelada(const char *texto) { return u(texto) + u("\" \rImportação Cancelada"); }

// Letter 0, or any letter not listed, gives the corrupted-header message.
QString Sistema(char letra) {
  switch (letra) {
    case 'S': return Cancelada("Atenção, Arquivo gerado pelo KELTOVA não deve ser importado");
    case 'N': return Cancelada("Atenção, Arquivo gerado pelo QUARVELINTO não deve ser importado");
    case 'M': return Cancelada("Atenção, Arquivo gerado pelo BRUNDEL não deve ser importado");
    case 'C': return Cancelada("Atenção, Arquivo gerado pelo DOMRAK não deve ser importado");
    default: return Cancelada("Atenção, O Cabeçalho do arquivo esta corrompido!");
  }
}

// The letter of a "#S", "#N", "#M" or "#C" at `pos`, or 0.
char LetraSistema(QByteArrayView l, qsizetype pos) {
  // A line that ends right after the '#' has no letter and gives 0.
  if (l.size() < pos + 2 || l[pos] != '#') return 0;
  const char c = l[pos + 1];
  return (c == 'S' || c == 'N' || c == 'M' || c == 'C') ? c : 0;
}

// The slice is clamped to the line's end: for a 9-byte line, Trecho(l, 7, 6) gives 2 bytes, and a
// position past the end gives an empty array.
QByteArray Trecho(QByteArrayView l, qsizetype pos, qsizetype n) {
  if (pos >= l.size()) return {};
  return l.sliced(pos, std::min(n, l.size() - pos)).toByteArray();
}

// Blank after trimming, as texto::Trim finds it, without a copy of the line.
bool SoBrancos(QByteArrayView l) {
  for (const char c : l)
    if (static_cast<unsigned char>(c) > 0x20) return false;
  return true;
}

// Bytes from 0x80 up are not counted as control bytes, so Windows-1252 accented letters pass.
bool ComControles(QByteArrayView l) {
  for (const char c : l)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') return true;
  return false;
}

}  // namespace

// The competences are six-digit YYYYMM byte strings, so byte-wise comparison orders them by date.
Cabecalho LeCabecalho(QByteArrayView l, const QByteArray &competenciaAtual) {
  Cabecalho c;
  if (l.startsWith("01")) {
    c.layoutNovo = true;
    if (Trecho(l, 2, 5) != "#ZOK#") {
      const char letra = LetraSistema(l, 2);
      const QByteArray cmp = Trecho(l, 7, 6);
      // Without "#ZOK#" at bytes 2-6, only "#C" with a file competence from 201501 to 201606
      // passes this check; any other letter or competence gives Sistema's message.
      if (letra != 'C' || cmp < QByteArray("201501") || cmp > QByteArray("201606")) {
        c.mensagem = Sistema(letra);
        return c;
      }
    }
    c.competencia = Trecho(l, 7, 6);
  } else if (l.startsWith("#ZOK#")) {
    c.competencia = Trecho(l, 5, 6);
  } else {
    c.mensagem = Sistema(LetraSistema(l, 0));
    return c;
  }
  // An exact match is required, so a well-formed header of another month is still refused and
  // aceito stays false.
  if (c.competencia != competenciaAtual) {
    c.mensagem = u("Atenção, A competência do arquivo é diferente da competência atual!\rImportação Cancelada");
    return c;
  }
  c.aceito = true;
  return c;
}

// For a working competence of 201110, the window starts at 201106 and the fifth month is 201105.
LeitorRemessa::LeitorRemessa(const Cabecalho &cabecalho, QByteArray competenciaAtual, SeisMeses seisMeses)
    : novo_(cabecalho.layoutNovo),
      layout_(cabecalho.layoutNovo ? remessa::LayoutPara(competenciaAtual, true) : remessa::Layout::Antigo),
      competenciaArquivo_(cabecalho.competencia), inicioJanela_(SomaMeses(competenciaAtual, -4)),
      quintoMes_(SomaMeses(competenciaAtual, -5)), permiteSeisMeses_(cabecalho.competencia >= QByteArray("201107")),
      seisMeses_(std::move(seisMeses)) {
  tamanho_[0] = remessa::TamanhoRegistro(layout_, false);
  tamanho_[1] = remessa::TamanhoRegistro(layout_, true);
}

// With a working competence of 201110 and a file of 201110: 201106 to 201110 fit, and 201111 does
// not. 201105 fits only for a file from 201107 on and when seisMeses accepts the procedure. 201104
// never fits.
bool LeitorRemessa::naJanela(const remessa::LinhaRemessa &v) const {
  const QByteArray &cmp = v.cmp;
  if (!CompetenciaValida(cmp) || cmp > competenciaArquivo_) return false;
  if (cmp >= inicioJanela_) return true;
  return permiteSeisMeses_ && cmp == quintoMes_ && seisMeses_ && seisMeses_(v.pa, cmp);
}

void LeitorRemessa::le(QByteArrayView linha, LinhaLida &l, AlemDaLinha alem) const {
  // This resets the quantity, so a reused LinhaLida never keeps the previous line's value.
  l.quantidade = 0;
  // When alem.texto is set, bytes beyond the given part were not blank, so the line is not treated
  // as blank.
  if (!alem.texto && SoBrancos(linha)) {
    l.situacao = Situacao::EmBranco;
    return;
  }
  // The control-byte check runs before the record type is looked at, so such a line refuses the
  // file whatever its type.
  if (alem.controle || ComControles(linha)) {
    l.situacao = Situacao::Corrompida;
    return;
  }
  bool conhecida = true;
  if (novo_) {
    l.individualizada = linha.startsWith("03");
    conhecida = l.individualizada || linha.startsWith("02");
  } else {
    // A line of 148 bytes or fewer has no byte at index 148, so it reads as individualized.
    l.individualizada = !(linha.size() > 148 && linha[148] == 'C');
  }
  if (!conhecida) {
    // A record of another type: no fields, so its empty competence is out of the window.
    remessa::CortaRegistro({}, layout_, false, l.bruta);
    l.bruta.org.clear();
    l.valores = l.bruta;
    l.situacao = Situacao::ForaDaJanela;
    return;
  }
  // Fields are cut by position: a short line reads blanks past its end (its trailing
  // blanks stripped, or a record without the fields a later layout adds), and bytes past
  // the record are not read.
  const qsizetype tamanho = tamanho_[l.individualizada ? 1 : 0];
  // For a record length of 200 and a 180-byte line, 20 blanks are appended. completa lives in l
  // and keeps its capacity between calls, and the view points into it while CortaRegistro runs.
  if (linha.size() < tamanho) {
    QByteArray &completa = l.completa;
    completa.resize(0);
    completa.append(linha.data(), linha.size());
    completa.append(tamanho - linha.size(), ' ');
    linha = completa;
  }
  remessa::CortaRegistro(linha, layout_, l.individualizada, l.bruta);
  remessa::LinhaRemessa &v = l.valores;
  v = l.bruta;
  using L = remessa::LinhaRemessa;
  // Every field trimmed but the patient's name and four address texts, which keep their blanks.
  for (QByteArray L::*c :
       {&L::uid,    &L::cmp,  &L::cnsmed, &L::cbo,   &L::dtaten,  &L::flh,           &L::seq,    &L::pa,
        &L::cnspac, &L::sexo, &L::ibge,   &L::cid,   &L::idade,   &L::qtP,           &L::caten,  &L::naut,
        &L::dtnasc, &L::raca, &L::etnia,  &L::nac,   &L::servico, &L::classificacao, &L::eqpSeq, &L::eqpArea,
        &L::cnpj,   &L::cep,  &L::num,    &L::ddtel, &L::tel,     &L::email,         &L::ine})
    v.*c = texto::Trim(v.*c);
  // The window is checked before the quantity, so an out-of-window line with a bad quantity only
  // goes to the refusal list.
  if (!naJanela(v)) {
    l.situacao = Situacao::ForaDaJanela;
    return;
  }
  // "0" and "999999" are accepted; "1234567", "12a" and an empty field are refused.
  if (v.qtP.isEmpty() || v.qtP.size() > 6 || !texto::SoAlgarismos(v.qtP)) {
    l.situacao = Situacao::QuantidadeInvalida;
    return;
  }
  l.quantidade = v.qtP.toLongLong();
  l.situacao = Situacao::Aceita;
}

ListaRecusa::ListaRecusa()
    : linhas_{"DUPLICIDADE OU COMP.INVALIDA ENCONTRADA NO ZOK - IMPORTACAO CANCELADA",
              "COMPET.  CNES    FLH - CNS.PROF.     CBO PROF."} {}

// The key is built from the untrimmed fields, so its columns keep their widths. The set drops a
// repeated key, and linhas_ keeps the order in which keys were first seen.
void ListaRecusa::adiciona(const remessa::LinhaRemessa &b) {
  QByteArray r = b.cmp + "  " + b.uid + "    " + b.flh;
  if (!texto::Trim(b.cnsmed).isEmpty()) r += "   " + b.cnsmed + "   " + b.cbo;
  if (vistas_.insert(r).second) linhas_.push_back(r);
}

// The last line also ends with CR LF.
QByteArray ListaRecusa::texto() const {
  QByteArray t;
  for (const QByteArray &l : linhas_) t += l + "\r\n";
  return t;
}

}  // namespace leitura_remessa
