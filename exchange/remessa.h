#pragma once
// Remittance file records: the header and the line records of the three layouts,
// the control field, the sheet count and the file names. Plain functions over rows
// already fetched; every text is Windows-1252 bytes and every record is returned
// without its CR LF (kFimRegistro is appended by the writer).

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <span>
#include <vector>

namespace remessa {

inline constexpr char kFimRegistro[] = "\r\n";

// Which record layout a file uses.
enum class Layout {
  Antigo,      // one-file export before competence "201208": no record type
  Atual,       // records "02"/"03"
  AtualComIne  // as Atual, "03" followed by the health-team identifier
};

// The layout for an export: the two-file export never uses the old one; the
// health-team identifier comes with competences later than "201507".
Layout LayoutPara(const QByteArray &competenciaAtual, bool doisArquivos);

// The stored column texts of one production line, untrimmed.
struct LinhaRemessa {
  QByteArray uid, cmp, cnsmed, cbo, dtaten, flh, seq, pa, cnspac, sexo, ibge, cid, idade, qtP, caten, naut, nmpac,
      dtnasc, raca, etnia, nac, servico, classificacao, eqpSeq, eqpArea, cnpj, cep, lograd, endereco, complemento, num,
      bairro, ddtel, tel, email, ine, org;
  bool qtPNula = false;  // PRD_QT_P is NULL
};

// The control row fields the header carries.
struct Controle {
  QByteArray mvm, nome, sigl, cgc, nmss, tipo;
};

// The quantity as a whole number in 0..999999, or -1 when it cannot be read.
qint64 QuantidadeLegivel(const LinhaRemessa &linha);

// The header's counts of a file, gathered line by line in the file's order.
class Totais {
 public:
  void adiciona(const LinhaRemessa &linha);
  int linhas() const { return linhas_; }
  // Runs of consecutive lines with equal establishment, competence, sheet and origin.
  int folhas() const { return folhas_; }
  // 1111 + (S mod 1111), S being the sum of quantity plus procedure code of each line
  // (a value that cannot be read adds 0).
  int controle() const;

 private:
  int linhas_ = 0;
  int folhas_ = 0;
  qint64 soma_ = 0;
  QByteArray uid_, cmp_, flh_, org_;  // the previous line's sheet
};

int CampoControle(const std::vector<LinhaRemessa> &linhas);
int ContaFolhas(const std::vector<LinhaRemessa> &linhas);

// The header record; `linhas` is the number of exported lines (the header adds one).
QByteArray RegistroCabecalho(const Controle &ctr, int linhas, int folhas, int controle, bool comTipo,
                             const QByteArray &versao);

// How a field of a record is written.
enum class Preenchimento {
  Direita,          // the value then blanks, cut to the width
  EsquerdaZeros,    // zeros then the value, cut to the width (its first characters)
  EsquerdaBrancos,  // blanks then the value, as above
  Idade,            // EsquerdaZeros in the one-file export, Direita in the two-file export
  Quantidade,       // the quantity as a whole number, zero-padded ("000000" when unreadable)
  Literal,          // the fixed text `literal`
  Origem            // "I" for an individualized line, "C" for a consolidated one
};

// One field of a record: the column it carries (nullptr for Literal and Origem), its
// width and its padding. The field's position is the sum of the widths before it.
struct Campo {
  QByteArray LinhaRemessa::*coluna;
  int largura;
  Preenchimento preenchimento;
  const char *literal = nullptr;
};

// The fields of a line's record, in their order in the record: the record "03" of an
// individualized line or "02" of a consolidated one, or the old layout's one record.
// The writer and the reader both walk these tables.
std::span<const Campo> CamposRegistro(Layout layout, bool individualizada);
// The length of that record (without its CR LF).
int TamanhoRegistro(Layout layout, bool individualizada);

// Cuts a record of the given layout into `linha`: every column field gets the bytes at
// its positions as they stand (untrimmed; a field past the end of `registro` is cut
// short or empty), the quantity goes into qtP as text, and `org` is "ZKI" or "ZOK".
// Columns the layout lacks are emptied.
void CortaRegistro(QByteArrayView registro, Layout layout, bool individualizada, LinhaRemessa &linha);

// The record of one line in the given layout. `doisArquivos` changes how the age is
// padded (right with blanks instead of left with zeros).
QByteArray RegistroLinha(const LinhaRemessa &linha, Layout layout, bool doisArquivos);
// The same record appended to `saida`.
void AcrescentaRegistro(QByteArray &saida, const LinhaRemessa &linha, Layout layout, bool doisArquivos);

// The typed name trimmed, right-filled with "-" to 6 characters or cut to 6.
QByteArray NomeSeis(const QByteArray &nomeDigitado);
// "PA" + NomeSeis + "." + month, and the report's "RE" + NomeSeis + ".PRN".
QByteArray NomeArquivoRemessa(const QByteArray &nomeDigitado, const QByteArray &mes);
QByteArray NomeRelatorio(const QByteArray &nomeDigitado);
// A typed name holds only A-Z, a-z, 0-9, "_" and "-".
bool NomeValido(const QByteArray &nomeDigitado);

}  // namespace remessa
