// Reading the answer of `consultar`. The document is parsed into a small tree
// (elements, their text, the attributes the reading needs) and the answer's objects
// are read from it by local names, whatever the namespaces.

#include <QXmlStreamReader>
#include <memory>
#include <vector>

#include "core/base/texto.h"
#include "registers/consulta_base_federal.h"

namespace nubrel {
namespace {

// Used only to name the expected root in the error message; the root itself is matched by local
// name, so an envelope of any namespace is accepted.
const QString kSoap11 = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
// Deeper than any answer of the service; bounds the tree and its recursion.
constexpr int kProfundidadeMaxima = 64;

// One element of the parsed answer. Its rule: `trechos` holds exactly one null string per entry of
// `filhos`, in the same order, and `junta` depends on this to put child text in place.
struct No {
  QString ns;
  QString local;
  // For xsi:type the prefix is cut at the first colon; with no colon the whole value is kept,
  // since indexOf gives -1 and mid(0) is the full string. For example, "ns1:Endereco" becomes
  // "Endereco".
  QString tipo;                  // xsi:type (prefix cut), else type, else the local name
  // When several attributes are named mustUnderstand, whatever their namespaces, the last one read
  // is kept.
  QString mustUnderstand;        // the attribute's value, of any namespace
  std::vector<QString> trechos;  // own text pieces in order; a null string marks each child
  std::vector<std::unique_ptr<No>> filhos;

  // All text inside the element, in document order.
  QString texto() const {
    QString s;
    junta(s);
    return s;
  }
  void junta(QString &s) const {
    // Walks the pieces in order and descends into the next child at each null marker. For example,
    // <a>x<b>y</b>z</a> stores trechos ["x", null, "z"] and gives "xyz".
    size_t filho = 0;
    for (const QString &t : trechos) {
      if (t.isNull()) {
        filhos[filho++]->junta(s);
      } else {
        s += t;
      }
    }
  }
  // The first child element of this local name (case counts), or nullptr.
  const No *filho(QStringView nome) const {
    for (const auto &f : filhos)
      if (f->local == nome) return f.get();
    return nullptr;
  }
};

QString Msg(const char *utf8) { return QString::fromUtf8(utf8); }

// Builds the tree with a stack of open elements; the unique_ptrs of the root and of each parent's
// `filhos` own the nodes, and the stack holds plain pointers into them. A DTD or an entity
// reference is refused outright rather than expanded.
std::unique_ptr<No> Analisa(const QByteArray &xml) {
  QXmlStreamReader r(xml);
  std::unique_ptr<No> raiz;
  std::vector<No *> pilha;
  while (!r.atEnd()) {
    switch (r.readNext()) {
      case QXmlStreamReader::DTD:
        throw ErroConsulta(Msg("Resposta da base federal recusada: o documento traz uma DTD."));
      case QXmlStreamReader::EntityReference:
        throw ErroConsulta(Msg("Resposta da base federal recusada: o documento usa entidades."));
      case QXmlStreamReader::StartElement: {
        // The root enters with an empty stack, so at most 64 levels nest; the 65th open element
        // throws.
        if (pilha.size() >= kProfundidadeMaxima)
          throw ErroConsulta(Msg("Resposta da base federal recusada: elementos aninhados demais."));
        auto no = std::make_unique<No>();
        no->ns = r.namespaceUri().toString();
        no->local = r.name().toString();
        const QXmlStreamAttributes atributos = r.attributes();
        QString tipoXsi, tipo;
        for (const QXmlStreamAttribute &a : atributos) {
          if (a.name() == u"type") {
            if (a.namespaceUri() == kXsi) {
              tipoXsi = a.value().toString();
            } else if (a.namespaceUri().isEmpty()) {
              tipo = a.value().toString();
            }
          } else if (a.name() == u"mustUnderstand") {
            no->mustUnderstand = a.value().toString();
          }
        }
        if (!tipoXsi.isEmpty()) {
          no->tipo = tipoXsi.mid(tipoXsi.indexOf(QLatin1Char(':')) + 1);
        } else if (!tipo.isEmpty()) {
          no->tipo = tipo;
        } else {
          no->tipo = no->local;
        }
        No *ptr = no.get();
        if (pilha.empty()) {
          raiz = std::move(no);
        } else {
          // The null marker goes in before the child, keeping the marker count equal to the number
          // of children.
          pilha.back()->trechos.push_back(QString());
          pilha.back()->filhos.push_back(std::move(no));
        }
        pilha.push_back(ptr);
        break;
      }
      // The reader stops with an error on a mismatched end tag, so each pop matches a push.
      case QXmlStreamReader::EndElement: pilha.pop_back(); break;
      case QXmlStreamReader::Characters:
        // Whitespace between elements is kept as text too. Text outside the root is dropped.
        if (!pilha.empty() && !r.text().isEmpty()) pilha.back()->trechos.push_back(r.text().toString());
        break;
      default: break;
    }
  }
  if (r.hasError()) {
    // An empty or cut-off input that never reached a root gets the short message; any other parse
    // error reports its line and column.
    if (!raiz && r.error() == QXmlStreamReader::PrematureEndOfDocumentError)
      throw ErroConsulta(QStringLiteral("Invalid SOAP Response"));
    throw ErroConsulta(Msg("Resposta da base federal não é um XML válido (linha %1, coluna %2): %3")
                           .arg(r.lineNumber())
                           .arg(r.columnNumber())
                           .arg(r.errorString()));
  }
  if (!raiz) throw ErroConsulta(QStringLiteral("Invalid SOAP Response"));
  return raiz;
}

// A value shown in a conversion message: long texts are cut.
QString Mostra(const QString &s) { return s.size() > 60 ? s.left(60) + QStringLiteral("...") : s; }

// XML Schema's "collapse" of the value of a number or a date: tabs, line breaks and
// blanks become one blank between words and none at either end.
QString Colapsa(const QString &valor) {
  // A blank is only remembered once something has been written, so leading blanks vanish. It is
  // written only before a following non-blank, so trailing blanks vanish too. For example, "  12
  // \n 3 " becomes "12 3".
  QString s;
  s.reserve(valor.size());
  bool branco = false;
  for (const QChar c : valor) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
      branco = !s.isEmpty();
      continue;
    }
    if (branco) s += QLatin1Char(' ');
    branco = false;
    s += c;
  }
  return s;
}

// Accepts an optional sign followed by one or more digits and nothing else; toInt then rejects
// values outside int's range. For example, " +42 " gives 42, while "", "-" and "4 2" all throw.
int Inteiro(const QString &valor) {
  const QString s = Colapsa(valor);
  qsizetype i = 0;
  if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
  bool digitos = i < s.size();
  for (qsizetype j = i; j < s.size(); ++j)
    if (s[j] < QLatin1Char('0') || s[j] > QLatin1Char('9')) digitos = false;
  bool ok = false;
  const int v = digitos ? s.toInt(&ok, 10) : 0;
  if (!ok) throw ErroConsulta(Msg("'%1' não é um valor inteiro válido").arg(Mostra(s)));
  return v;
}

// A missing element gives an empty array, so absent and empty read alike.
QByteArray Texto(const No &pai, QStringView nome) {
  const No *e = pai.filho(nome);
  // The service's text is outside input: no control character reaches a field.
  return e ? texto::ControlesEmBranco(texto::deQString(e->texto())) : QByteArray();
}

// A missing element reads as 0, but a present element with no digits throws.
int Inteiro(const No &pai, QStringView nome) {
  const No *e = pai.filho(nome);
  return e ? Inteiro(e->texto()) : 0;
}

// The first item of an array property: a child of the property's element whose type
// name is `item`, ignoring case.
const No *PrimeiroItem(const No &pai, QStringView propriedade, QStringView item) {
  const No *lista = pai.filho(propriedade);
  if (!lista) return nullptr;
  for (const auto &f : lista->filhos)
    if (f->tipo.compare(item, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}

// Reads an object property: nullopt without an element, else the object read by `le`.
template <class T, class F>
std::optional<T> Objeto(const No &pai, QStringView nome, F le) {
  const No *e = pai.filho(nome);
  if (!e) return std::nullopt;
  T t{};
  le(*e, t);
  return t;
}

// Reads fixed positions of a collapsed "YYYY-MM-DD". For example, "1980-05-07" gives 1980, 5, 7;
// anything after the day, such as a zone, is ignored. A shorter text leaves an empty or partial
// piece, and Inteiro throws on it.
TXSNubrelDate Data(const No &e) {
  const QString s = Colapsa(e.texto());
  TXSNubrelDate d;
  d.Ano = Inteiro(s.mid(0, 4));
  d.Mes = Inteiro(s.mid(5, 2));
  d.Dia = Inteiro(s.mid(8, 2));
  return d;
}

void LePais(const No &e, PaisType &p) {
  p.codigoPais = Texto(e, u"codigoPais");
  p.codigoPaisAntigo = Texto(e, u"codigoPaisAntigo");
  p.nomePais = Texto(e, u"nomePais");
}

void LeMunicipio(const No &e, MunicipioType &m) {
  m.codigoMunicipio = Texto(e, u"codigoMunicipio");
  m.nomeMunicipio = Texto(e, u"nomeMunicipio");
  m.UF = Objeto<UFType>(e, u"UF", [](const No &u, UFType &uf) {
    uf.codigoUF = Texto(u, u"codigoUF");
    uf.siglaUF = Texto(u, u"siglaUF");
    uf.codigoRegiao = Texto(u, u"codigoRegiao");
    uf.nomeUF = Texto(u, u"nomeUF");
  });
}

Endereco LeEndereco(const No &e) {
  Endereco d;
  d.TipoEndereco = Texto(e, u"TipoEndereco");
  d.TipoLogradouro = Objeto<TipoLogradouroType>(e, u"TipoLogradouro", [](const No &n, TipoLogradouroType &t) {
    t.codigoTipoLogradouro = Texto(n, u"codigoTipoLogradouro");
    t.descricaoTipoLogradouro = Texto(n, u"descricaoTipoLogradouro");
  });
  d.nomeLogradouro = Texto(e, u"nomeLogradouro");
  d.numero = Texto(e, u"numero");
  d.complemento = Texto(e, u"complemento");
  d.Bairro = Objeto<BairroType>(e, u"Bairro", [](const No &n, BairroType &b) {
    b.codigoBairro = Texto(n, u"codigoBairro");
    b.descricaoBairro = Texto(n, u"descricaoBairro");
  });
  d.CEP = Objeto<CEPType>(e, u"CEP", [](const No &n, CEPType &c) { c.numeroCEP = Texto(n, u"numeroCEP"); });
  d.Municipio = Objeto<MunicipioType>(e, u"Municipio", LeMunicipio);
  return d;
}

Telefone LeTelefone(const No &e) {
  Telefone t;
  t.TipoTelefone = Objeto<TipoTelefoneType>(e, u"TipoTelefone", [](const No &n, TipoTelefoneType &tt) {
    tt.codigoTipoTelefone = Texto(n, u"codigoTipoTelefone");
    tt.descricaoTipoTelefone = Texto(n, u"descricaoTipoTelefone");
  });
  t.DDD = Inteiro(e, u"DDD");
  t.numeroTelefone = Inteiro(e, u"numeroTelefone");
  return t;
}

UsuarioYUQType LeUsuario(const No &e) {
  UsuarioYUQType u;
  u.NomeCompleto = Objeto<NomeCompletoType>(e, u"NomeCompleto",
                                            [](const No &n, NomeCompletoType &c) { c.Nome = Texto(n, u"Nome"); });
  u.NomeSocial = Texto(e, u"NomeSocial");
  // Without the element, dataNascimento keeps its default value.
  if (const No *d = e.filho(u"dataNascimento")) u.dataNascimento = Data(*d);
  u.Sexo = Objeto<SexoType>(e, u"Sexo", [](const No &n, SexoType &s) {
    s.codigoSexo = Texto(n, u"codigoSexo");
    s.descricaoSexo = Texto(n, u"descricaoSexo");
  });
  u.RacaCor = Objeto<RacaCorType>(e, u"RacaCor", [](const No &n, RacaCorType &r) {
    r.codigoRacaCor = Texto(n, u"codigoRacaCor");
    r.codigoRacaCorAntigo = Texto(n, u"codigoRacaCorAntigo");
    r.descricaoRacaCor = Texto(n, u"descricaoRacaCor");
  });
  u.EtniaIndigena = Objeto<EtniaIndigenaType>(e, u"EtniaIndigena", [](const No &n, EtniaIndigenaType &t) {
    t.codigoEtniaIndigena = Texto(n, u"codigoEtniaIndigena");
    t.descricaoEtniaIndigena = Texto(n, u"descricaoEtniaIndigena");
  });
  u.DadosNacionalidade =
      Objeto<DadosNacionalidadeType>(e, u"DadosNacionalidade", [](const No &n, DadosNacionalidadeType &d) {
        d.nacionalidade = Texto(n, u"nacionalidade");
        d.PaisNascimento = Objeto<PaisType>(n, u"PaisNascimento", LePais);
      });
  if (const No *end = PrimeiroItem(e, u"Enderecos", u"Endereco")) u.Enderecos.push_back(LeEndereco(*end));
  if (const No *tel = PrimeiroItem(e, u"Telefones", u"Telefone")) u.Telefones.push_back(LeTelefone(*tel));
  return u;
}

// Takes the first faultstring and the first detail, matched ignoring case. Every child of detail
// becomes one failure carrying its Identificador, and each of that child's children typed Mensagem
// adds a (codigo, descricao) pair. It always throws, even when detail is absent.
[[noreturn]] void LanceFalha(const No &fault) {
  const No *faultstring = nullptr;
  const No *detail = nullptr;
  for (const auto &f : fault.filhos) {
    if (!faultstring && f->local.compare(u"faultstring", Qt::CaseInsensitive) == 0) faultstring = f.get();
    if (!detail && f->local.compare(u"detail", Qt::CaseInsensitive) == 0) detail = f.get();
  }
  std::vector<ZJFalhaType> falhas;
  if (detail) {
    for (const auto &item : detail->filhos) {
      ZJFalhaType z;
      z.Identificador = Texto(*item, u"Identificador");
      for (const auto &m : item->filhos) {
        if (m->tipo.compare(u"Mensagem", Qt::CaseInsensitive) != 0) continue;
        z.Mensagem.push_back({Texto(*m, u"codigo"), Texto(*m, u"descricao")});
      }
      falhas.push_back(std::move(z));
    }
  }
  throw EZJFalhaException(faultstring ? faultstring->texto() : QString(), std::move(falhas));
}

}  // namespace

// Returns nullopt when the answer holds no UsuarioYUQ. Malformed or unexpected documents throw
// ErroConsulta, and a SOAP fault throws EZJFalhaException.
std::optional<UsuarioYUQType> LeResposta(const QByteArray &xml) {
  const std::unique_ptr<No> envelope = Analisa(xml);
  if (envelope->local != u"Envelope")
    throw ErroConsulta(QStringLiteral("DocumentElement %1:%2 expected, %3:%4 found")
                           .arg(kSoap11, QStringLiteral("Envelope"), envelope->ns, envelope->local));
  // An envelope with no child elements is refused before Header and Body are looked for.
  if (envelope->filhos.empty()) throw ErroConsulta(QStringLiteral("Invalid SOAP request"));
  const No *header = nullptr;
  const No *body = nullptr;
  for (const auto &f : envelope->filhos) {
    // The target is chosen before the name filter, but the next line skips any element that is
    // neither Header nor Body. A second Header or a second Body throws.
    const No *&alvo = f->local == u"Header" ? header : body;
    if (f->local != u"Header" && f->local != u"Body") continue;
    if (alvo) throw ErroConsulta(QStringLiteral("Invalid SOAP response"));
    alvo = f.get();
  }
  if (header) {
    for (const auto &entrada : header->filhos) {
      // A header entry marked "1" or "true" (in any case) cannot be handled, so the whole answer
      // is refused; "0", "false" or no attribute pass.
      if (entrada->mustUnderstand == u"1" || entrada->mustUnderstand.compare(u"true", Qt::CaseInsensitive) == 0)
        throw ErroConsulta(QStringLiteral("Soap header %1 with attribute 'mustUnderstand' set to true was not handled")
                               .arg(entrada->local));
    }
  }
  // Nothing to read as the result: an error without a text of its own.
  if (!body || body->filhos.empty()) throw ErroConsulta(QString());
  const No &primeiro = *body->filhos.front();
  // A Fault as the first child throws even when other children follow it.
  if (primeiro.local == u"Fault") LanceFalha(primeiro);
  const No *resposta = nullptr;
  // A lone child is the answer whatever its name. With several children, the first one named
  // Result or Return, ignoring case, is taken.
  if (body->filhos.size() == 1) {
    resposta = &primeiro;
  } else {
    for (const auto &f : body->filhos) {
      if (f->local.compare(u"Result", Qt::CaseInsensitive) == 0 ||
          f->local.compare(u"Return", Qt::CaseInsensitive) == 0) {
        resposta = f.get();
        break;
      }
    }
  }
  if (!resposta) throw ErroConsulta(QString());
  const No *usuario = resposta->filho(u"UsuarioYUQ");
  if (!usuario) return std::nullopt;
  return LeUsuario(*usuario);
}

}  // namespace nubrel
