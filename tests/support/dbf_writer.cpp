/*
 * Lays out dBASE files byte by byte from a field list. EscritorDbf keeps formatted records in
 * memory and builds the header only in bytes(), so counts and sizes always match what was added.
 * EscritorDbfArquivo writes a header with count 0 on opening, streams records in chunks and
 * patches the count in fecha(). Both share cabecalho and formataRegistro. CamposKit and KitTeste
 * supply the kit's field layouts and one sample row per file, written into a temporary folder.
 */
#include "tests/support/dbf_writer.h"

#include <QFile>
#include <stdexcept>

namespace {

// One byte for the deletion mark plus every width: S_CDN's 2 + 8 + 40 gives 51.
int tamanhoRegistroDe(const std::vector<CampoDbfEscrito> &campos) {
  int t = 1;  // deletion mark
  for (const auto &c : campos) t += c.tamanho;
  return t;
}

// A 32-byte file header, one 32-byte descriptor per field and the 0x0D terminator; version 0x30
// adds 263 more, hence 296. Three fields give 129, or 392 with 0x30.
int tamanhoCabecalhoDe(quint8 versao, size_t campos) {
  const int n = static_cast<int>(campos);
  return versao == 0x30 ? 296 + 32 * n : 32 + 32 * n + 1;
}

// Little-endian; only the low 16 bits are kept.
void poe16(QByteArray &b, int pos, int v) {
  b[pos] = static_cast<char>(v & 0xFF);
  b[pos + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Little-endian, low four bytes: 0x01020304 is stored as 04 03 02 01.
void poe32(QByteArray &b, int pos, qint64 v) {
  for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Every byte not set here stays zero, including the 263-byte area of version 0x30, which follows
// the terminator.
QByteArray cabecalho(const std::vector<CampoDbfEscrito> &campos, quint8 versao, quint8 ano, quint8 mes, quint8 dia,
                     quint8 idioma, int registros) {
  const int tc = tamanhoCabecalhoDe(versao, campos.size());
  QByteArray h(tc, '\0');
  h[0] = static_cast<char>(versao);
  h[1] = static_cast<char>(ano);
  h[2] = static_cast<char>(mes);
  h[3] = static_cast<char>(dia);
  poe32(h, 4, registros);
  poe16(h, 8, tc);
  poe16(h, 10, tamanhoRegistroDe(campos));
  h[29] = static_cast<char>(idioma);
  // Offsets start at 1 because byte 0 of a record is the deletion mark: widths 2, 8 and 40 give
  // offsets 1, 3 and 11.
  int desl = 1;
  for (size_t i = 0; i < campos.size(); ++i) {
    const int base = 32 + 32 * static_cast<int>(i);
    // Names longer than 11 bytes are cut; shorter ones are zero-filled by the buffer.
    const QByteArray nome = campos[i].nome.left(11);
    for (int k = 0; k < nome.size(); ++k) h[base + k] = nome[k];
    h[base + 11] = campos[i].tipo;
    poe32(h, base + 12, desl);
    h[base + 16] = static_cast<char>(campos[i].tamanho);
    h[base + 17] = static_cast<char>(campos[i].decimais);
    desl += campos[i].tamanho;
  }
  h[32 + 32 * static_cast<int>(campos.size())] = '\x0D';
  return h;
}

// Values past the field count are ignored and missing ones become blanks; each is cut at its
// width, so every record is tamanhoRegistroDe bytes long.
QByteArray formataRegistro(const std::vector<CampoDbfEscrito> &campos, const QByteArray *valores, size_t n,
                           bool apagado) {
  QByteArray r;
  r.reserve(tamanhoRegistroDe(campos));
  r.append(apagado ? '*' : ' ');
  for (size_t i = 0; i < campos.size(); ++i) {
    const int w = campos[i].tamanho;
    QByteArray v = i < n ? valores[i].left(w) : QByteArray();
    const QByteArray pad(w - v.size(), ' ');
    // For example, "10.00" in PA_TOTAL's width of 12 becomes seven blanks followed by the value.
    if (campos[i].tipo == 'N' || campos[i].tipo == 'F')
      r.append(pad).append(v);
    else
      r.append(v).append(pad);
  }
  return r;
}

}  // namespace

EscritorDbf::EscritorDbf(std::vector<CampoDbfEscrito> campos) : campos_(std::move(campos)) {}

EscritorDbf &EscritorDbf::versao(quint8 v) {
  versao_ = v;
  return *this;
}

EscritorDbf &EscritorDbf::data(quint8 ano, quint8 mes, quint8 dia) {
  ano_ = ano;
  mes_ = mes;
  dia_ = dia;
  return *this;
}

EscritorDbf &EscritorDbf::idioma(quint8 byte) {
  idioma_ = byte;
  return *this;
}

EscritorDbf &EscritorDbf::registro(std::initializer_list<QByteArray> valores, bool apagado) {
  dados_.append(formataRegistro(campos_, valores.begin(), valores.size(), apagado));
  ++registros_;
  return *this;
}

EscritorDbf &EscritorDbf::registro(const std::vector<QByteArray> &valores, bool apagado) {
  dados_.append(formataRegistro(campos_, valores.data(), valores.size(), apagado));
  ++registros_;
  return *this;
}

int EscritorDbf::tamanhoCabecalho() const { return tamanhoCabecalhoDe(versao_, campos_.size()); }

int EscritorDbf::tamanhoRegistro() const { return tamanhoRegistroDe(campos_); }

// The header is computed at this call, so versao, data and idioma may be set after the records.
QByteArray EscritorDbf::bytes() const {
  return cabecalho(campos_, versao_, ano_, mes_, dia_, idioma_, registros_) + dados_ + '\x1A';
}

void EscritorDbf::grava(const QString &caminho) const {
  QFile f(caminho);
  const QByteArray b = bytes();
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(b) != b.size())
    throw std::runtime_error("cannot write " + caminho.toStdString());
}

// pendente holds formatted records not yet written; registros counts every record for the header
// patch.
struct EscritorDbfArquivo::Estado {
  QFile arquivo;
  std::vector<CampoDbfEscrito> campos;
  int registros = 0;
  QByteArray pendente;
};

EscritorDbfArquivo::EscritorDbfArquivo(const QString &caminho, std::vector<CampoDbfEscrito> campos)
    : e_(std::make_unique<Estado>()) {
  e_->arquivo.setFileName(caminho);
  e_->campos = std::move(campos);
  if (!e_->arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("cannot write " + caminho.toStdString());
  // Uses the same defaults as EscritorDbf (version 0x03, date bytes 124, 1, 15, language 0), with
  // a record count of 0 until fecha.
  e_->arquivo.write(cabecalho(e_->campos, 0x03, 124, 1, 15, 0, 0));
}

EscritorDbfArquivo::~EscritorDbfArquivo() = default;

void EscritorDbfArquivo::registro(const std::vector<QByteArray> &valores) {
  e_->pendente.append(formataRegistro(e_->campos, valores.data(), valores.size(), false));
  ++e_->registros;
  // Flushes once the buffer passes 1 << 20 = 1,048,576 bytes, so memory stays near one chunk.
  if (e_->pendente.size() > (1 << 20)) {
    e_->arquivo.write(e_->pendente);
    e_->pendente.clear();
  }
}

// Must follow the last registro; without it the file keeps a count of 0 and has no 0x1A mark. The
// count lives at bytes 4 to 7, so the seek rewrites only those.
void EscritorDbfArquivo::fecha() {
  e_->pendente.append('\x1A');
  e_->arquivo.write(e_->pendente);
  e_->pendente.clear();
  QByteArray n(4, '\0');
  poe32(n, 0, e_->registros);
  if (!e_->arquivo.seek(4) || e_->arquivo.write(n) != 4 || !e_->arquivo.flush())
    throw std::runtime_error("cannot write " + e_->arquivo.fileName().toStdString());
  e_->arquivo.close();
}

// Names are matched exactly, uppercase and without extension; each brace gives name, type, width
// and decimals, with decimals defaulting to 0. An unknown name gives a file with no descriptors.
std::vector<CampoDbfEscrito> CamposKit(const QByteArray &arquivo) {
  if (arquivo == "S_PA")
    return {{"PA_ID", 'C', 9},     {"PA_DV", 'C', 1},      {"PA_TOTAL", 'N', 12, 2}, {"PA_DC", 'C', 60},
            {"PA_RUB", 'C', 4},    {"PA_TPCC", 'C', 1},    {"PA_CPX", 'C', 4},       {"PA_CTF", 'C', 4},
            {"PA_DOC", 'C', 1},    {"PA_IDADEMX", 'N', 4}, {"PA_IDADEMN", 'N', 4},   {"PA_SEXO", 'C', 1},
            {"PA_QTDMAX", 'N', 4}, {"PA_IDEZOK", 'C', 1},  {"PA_CNSPCN", 'C', 1},    {"PA_CNRAC", 'C', 1},
            {"PA_6MESES", 'C', 1}, {"PA_EXIGCBO", 'C', 1}, {"PA_CMP", 'C', 6}};
  if (arquivo == "S_CDN") return {{"CDN_TB", 'C', 2}, {"CDN_IT", 'C', 8}, {"CDN_DSCR", 'C', 40}};
  if (arquivo == "S_PACID")
    return {{"PACID_PA", 'C', 10}, {"PACID_CID", 'C', 5}, {"PACID_PRIN", 'C', 1}, {"PACID_CMP", 'C', 6}};
  if (arquivo == "S_PACBO") return {{"PACBO_PA", 'C', 9}, {"PACBO_CBO", 'C', 6}, {"PACBO_CMP", 'C', 6}};
  if (arquivo == "CADMUN")
    return {{"CODUF", 'C', 2}, {"CODMUNIC", 'C', 4}, {"NOME", 'C', 40}, {"CONDIC", 'C', 2}, {"DTHABIL", 'C', 6}};
  if (arquivo == "S_CID")
    return {{"CD_COD", 'C', 4},     {"OPC", 'C', 1},       {"CAT", 'C', 1},        {"SUBCAT", 'C', 1},
            {"CD_DESCR", 'C', 50},  {"RESTRSEXO", 'C', 1}, {"CAMPOS_RAD", 'C', 3}, {"ESTADIO", 'C', 1},
            {"REPETE_RAD", 'C', 1}, {"CMP_INI", 'C', 6},   {"CMP_FIM", 'C', 6}};
  if (arquivo == "S_PAPA")
    return {{"PAPA_CMP", 'C', 6},
            {"PAPA_TRAT", 'C', 2},
            {"PAPA_PRINC", 'C', 9},
            {"PAPA_SECUN", 'C', 9},
            {"PAPA_QTMAX", 'C', 4}};
  if (arquivo == "S_PASRV")
    return {{"PASRV_CMP", 'C', 6}, {"PASRV_PA", 'C', 9}, {"PASRV_SRV", 'C', 3}, {"PASRV_CSF", 'C', 3}};
  if (arquivo == "S_PAREGR") return {{"REG_CMP", 'C', 6}, {"REG_PA", 'C', 10}, {"REG_REGRA", 'C', 4}};
  if (arquivo == "S_CEP") return {{"CEP", 'C', 8}, {"MUNICIPIO", 'C', 7}};
  return {};
}

// One sample row per file, in CamposKit order. nomes has the same keys as linhas, and its file
// names differ from the keys in case and extension.
KitTeste::KitTeste()
    : linhas{
          {"S_PA", {{"030101012", "7", "10.00", "CONSULTA", "0001", "1", "01", "02", "1", "0", "0", "A", "1", "N", "N",
                     "N", "S", "S", "202401"}}},
          {"S_CDN", {{"55", "1", "202401A"}}},
          {"S_PACID", {{"0301010129", "A000X", "S", "202401"}}},
          {"S_PACBO", {{"030101012", "225125", "202401"}}},
          {"CADMUN", {{"35", "5030", "SAO PAULO", "01", "200001"}}},
          {"S_CID", {{"A00", "1", "2", "3", "COLERA", "M", "ABC", "4", "5", "200801", "209912"}}},
          {"S_PAPA", {{"202401", "97", "030101012", "030101020", "0001"}}},
          {"S_PASRV", {{"202401", "030101012", "101", "1"}}},
          {"S_PAREGR", {{"202401", "030101012", "0001"}}},
          {"S_CEP", {{"01001000", "355030"}}},
      },
      nomes{{"S_PA", "S_PA.DBF"},       {"S_CDN", "s_cdn.dbf"},   {"S_PACID", "S_PACID.dbf"},
            {"S_PACBO", "s_pacbo.DBF"}, {"CADMUN", "cadmun.dbf"}, {"S_CID", "S_Cid.Dbf"},
            {"S_PAPA", "S_PAPA.DBF"},   {"S_PASRV", "s_pasrv.dbf"}, {"S_PAREGR", "S_PAREGR.DBF"},
            {"S_CEP", "s_cep.dbf"}} {
  if (!dir.isValid()) throw std::runtime_error("no temporary folder");
}

// Writes every file still in linhas, truncating any earlier copy; nomes.at throws
// std::out_of_range for a key with no file name.
void KitTeste::grava() const {
  for (const auto &[arquivo, rows] : linhas) {
    EscritorDbf w(CamposKit(arquivo));
    for (const auto &r : rows) w.registro(r);
    w.grava(caminho(arquivo));
  }
}

// The key stays in nomes, so caminho still resolves for it after removal.
void KitTeste::remove(const QByteArray &arquivo) {
  QFile::remove(caminho(arquivo));
  linhas.erase(arquivo);
}
