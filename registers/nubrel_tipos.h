#pragma once
// Data of the national patient register (NUBREL) as the client reads it from the
// answer of `consultar`.
//
// Texts are Windows-1252 bytes (the answer's Unicode text converted; a character
// 1252 cannot hold becomes "?"). An object property is a std::optional: it holds an
// object whenever the answer has its element, also an empty one; properties whose
// element is missing keep their empty default (empty text, zero, no object).
//
// Only the parts the screens fill from are read (name, birth date, sex, country of
// birth, race, ethnicity, first address, first phone); the rest of the person record
// is skipped, so a fault there cannot fail a query.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nubrel {

// A date of the answer: year from characters 1-4 of the text, month from 6-7, day
// from 9-10. The parts are kept as read; they are not checked to form a valid date.
struct TXSNubrelDate {
  int Ano = 0;
  int Mes = 0;
  int Dia = 0;
};

struct NomeCompletoType {
  QByteArray Nome;
};

struct SexoType {
  QByteArray codigoSexo;
  QByteArray descricaoSexo;
};

struct RacaCorType {
  QByteArray codigoRacaCor;
  QByteArray codigoRacaCorAntigo;
  QByteArray descricaoRacaCor;
};

struct EtniaIndigenaType {
  QByteArray codigoEtniaIndigena;
  QByteArray descricaoEtniaIndigena;
};

struct PaisType {
  QByteArray codigoPais;
  QByteArray codigoPaisAntigo;
  QByteArray nomePais;
};

struct DadosNacionalidadeType {
  QByteArray nacionalidade;
  std::optional<PaisType> PaisNascimento;
};

struct UFType {
  QByteArray codigoUF;
  QByteArray siglaUF;
  QByteArray codigoRegiao;
  QByteArray nomeUF;
};

struct MunicipioType {
  QByteArray codigoMunicipio;
  QByteArray nomeMunicipio;
  std::optional<UFType> UF;
};

struct TipoLogradouroType {
  QByteArray codigoTipoLogradouro;
  QByteArray descricaoTipoLogradouro;
};

struct BairroType {
  QByteArray codigoBairro;
  QByteArray descricaoBairro;
};

struct CEPType {
  QByteArray numeroCEP;
};

struct Endereco {
  QByteArray TipoEndereco;
  std::optional<TipoLogradouroType> TipoLogradouro;
  QByteArray nomeLogradouro;
  QByteArray numero;
  QByteArray complemento;
  std::optional<BairroType> Bairro;
  std::optional<CEPType> CEP;
  std::optional<MunicipioType> Municipio;
};

struct TipoTelefoneType {
  QByteArray codigoTipoTelefone;
  QByteArray descricaoTipoTelefone;
};

struct Telefone {
  std::optional<TipoTelefoneType> TipoTelefone;
  int DDD = 0;
  int numeroTelefone = 0;
};

// The person record.
struct UsuarioYUQType {
  std::optional<NomeCompletoType> NomeCompleto;
  QByteArray NomeSocial;
  std::optional<TXSNubrelDate> dataNascimento;
  std::optional<SexoType> Sexo;
  std::optional<RacaCorType> RacaCor;
  std::optional<EtniaIndigenaType> EtniaIndigena;
  std::optional<DadosNacionalidadeType> DadosNacionalidade;
  // At most one item each: the first address and the first phone of the answer (the
  // later ones are not read). Empty when the answer has none.
  std::vector<Endereco> Enderecos;
  std::vector<Telefone> Telefones;
};

// The calendar date of a register date (day, month and year as read). An invalid
// QDate when the parts form no date (e.g. month 13).
QDate XSDateParaData(const TXSNubrelDate &data);

// Fault of the service.
struct MensagemType {
  QByteArray codigo;
  QByteArray descricao;
};

struct ZJFalhaType {
  QByteArray Identificador;
  std::vector<MensagemType> Mensagem;
};

// Raised for every fault the service answers. `what()` is the fault string (UTF-8);
// `falhas` the items of its detail, in document order.
class EZJFalhaException : public std::exception {
 public:
  EZJFalhaException(QString mensagem, std::vector<ZJFalhaType> falhas);
  const char *what() const noexcept override { return utf8_.c_str(); }
  const QString &mensagem() const { return mensagem_; }
  const std::vector<ZJFalhaType> &falhas() const { return falhas_; }

 private:
  QString mensagem_;
  std::string utf8_;
  std::vector<ZJFalhaType> falhas_;
};

// Any other failure of a query: transport, HTTP status, XML, reading of the answer.
// `what()` is the text (UTF-8) that MostraErroConsulta shows; it may be empty.
class ErroConsulta : public std::exception {
 public:
  explicit ErroConsulta(QString texto);
  const char *what() const noexcept override { return utf8_.c_str(); }
  const QString &texto() const { return texto_; }

 private:
  QString texto_;
  std::string utf8_;
};

}  // namespace nubrel
