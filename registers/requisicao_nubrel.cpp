// The request document of `consultar`: a SOAP 1.2 envelope with a WS-Security
// user-name token in its header and the document/literal request in its body.

#include <QXmlStreamWriter>
#include <vector>

#include "core/base/texto.h"
#include "registers/consulta_base_federal.h"

namespace nubrel {
namespace {

const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kWsse =
    QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
const QString kPasswordText =
    QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText");
// The same in every request; the service does not check it.
const QString kIdToken = QStringLiteral("Id-0001-0123456789abcdef-0123456789abc");

// One element of the body before it is written: empty properties are left out and
// elements left with no content are removed, as the service expects.
struct Elemento {
  QString ns;
  QString nome;
  QString texto;
  std::vector<Elemento> filhos;
};

void Texto(Elemento &pai, const QString &nome, const QString &valor) {
  if (!valor.isEmpty()) pai.filhos.push_back({pai.ns, nome, valor, {}});
}

// Top down: an element with nothing in it goes; a parent whose children all went stays.
void Poda(Elemento &e) {
  std::erase_if(e.filhos, [](const Elemento &f) { return f.texto.isEmpty() && f.filhos.empty(); });
  for (Elemento &f : e.filhos) Poda(f);
}

void Escreve(QXmlStreamWriter &w, const Elemento &e) {
  w.writeStartElement(e.ns, e.nome);
  if (!e.texto.isEmpty()) w.writeCharacters(e.texto);
  for (const Elemento &f : e.filhos) Escreve(w, f);
  w.writeEndElement();
}

// XML 1.0 cannot carry most control characters, not even escaped.
bool TextoXmlValido(const QString &s) {
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) return false;
    if (u == 0xFFFE || u == 0xFFFF) return false;
  }
  return true;
}

// The namespace host goes into attribute values the writer does not escape: a host
// name or address, with an optional port.
bool HostValido(const QByteArray &h) {
  if (h.isEmpty()) return false;
  for (char c : h)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == ':' || c == '[' || c == ']'))
      return false;
  return true;
}

QString Valor(const QByteArray &bytes, const QString &erro) {
  const QString s = texto::paraQString(bytes);
  if (!TextoXmlValido(s)) throw ErroConsulta(erro);
  return s;
}

}  // namespace

QByteArray MontaRequisicao(const ConfiguracaoNubrel &cfg, const QByteArray &cartao) {
  const QString erroConta =
      QStringLiteral("A conta da base federal (ZOKMAG.cfg, seção NUBREL) contém um caractere inválido.");
  const QString cns = Valor(cartao, QStringLiteral("O cartão informado contém um caractere inválido."));
  const QString cnes = Valor(cfg.cnes, erroConta);
  const QString usuario = Valor(cfg.usuario, erroConta);
  const QString senha = Valor(cfg.senha, erroConta);
  if (!HostValido(cfg.host))
    throw ErroConsulta(QStringLiteral(
        "O host dos namespaces da base federal (ZOKMAG.cfg, seção NUBREL, chave NAMESPACE) é inválido."));
  const QString base = QStringLiteral("http://") + QString::fromLatin1(cfg.host);
  const QString nsServico = base + QStringLiteral("/nubrel/v5r0/nubrelservice");
  const QString nsUsuario = base + QStringLiteral("/wsdl/mensageria/v5r0/cnesusuario");
  const QString nsCns = base + QStringLiteral("/schema/nubrel/v5r0/cns");

  Elemento pedido{nsServico, QStringLiteral("requestConsultar"), {}, {}};
  Elemento credencial{nsUsuario, QStringLiteral("CNESUsuario"), {}, {}};
  Texto(credencial, QStringLiteral("CNES"), cnes);
  Texto(credencial, QStringLiteral("Usuario"), usuario);
  Texto(credencial, QStringLiteral("Senha"), senha);
  Elemento elementoCns{nsCns, QStringLiteral("CNS"), {}, {}};
  Texto(elementoCns, QStringLiteral("numeroCNS"), cns);
  Texto(elementoCns, QStringLiteral("manual"), QStringLiteral("false"));
  pedido.filhos.push_back(std::move(credencial));
  pedido.filhos.push_back(std::move(elementoCns));
  Elemento corpo{kSoap12, QStringLiteral("Body"), {}, {}};
  corpo.filhos.push_back(std::move(pedido));
  Poda(corpo);

  QByteArray saida;
  QXmlStreamWriter w(&saida);
  w.setAutoFormatting(false);
  w.writeStartDocument();
  w.writeNamespace(kSoap12, QStringLiteral("SOAP-ENV"));
  w.writeNamespace(kXsd, QStringLiteral("xsd"));
  w.writeNamespace(kXsi, QStringLiteral("xsi"));
  w.writeStartElement(kSoap12, QStringLiteral("Envelope"));
  w.writeStartElement(kSoap12, QStringLiteral("Header"));
  // Closes the Header's start tag, so that the declaration goes on Security.
  w.writeCharacters(QString());
  w.writeNamespace(kWsse, QStringLiteral("NS1"));
  w.writeStartElement(kWsse, QStringLiteral("Security"));
  w.writeStartElement(kWsse, QStringLiteral("UsernameToken"));
  w.writeAttribute(QStringLiteral("Id"), kIdToken);
  w.writeTextElement(kWsse, QStringLiteral("Username"), cnes + QLatin1Char('.') + usuario);
  w.writeStartElement(kWsse, QStringLiteral("Password"));
  w.writeAttribute(QStringLiteral("Type"), kPasswordText);
  w.writeCharacters(senha);
  w.writeEndElement();  // Password
  w.writeEndElement();  // UsernameToken
  w.writeEndElement();  // Security
  w.writeEndElement();  // Header
  w.writeNamespace(nsServico, QStringLiteral("NS2"));
  w.writeNamespace(nsUsuario, QStringLiteral("NS3"));
  w.writeNamespace(nsCns, QStringLiteral("NS4"));
  Escreve(w, corpo);
  w.writeEndElement();  // Envelope
  w.writeEndDocument();
  if (saida.endsWith('\n')) saida.chop(1);
  return saida;
}

}  // namespace nubrel
