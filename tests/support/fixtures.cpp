#include "tests/support/fixtures.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

#include "core/pasta_programa.h"

MensagensGravadas::MensagensGravadas() {
  anterior_ = DefineMensageiro([this](const PedidoMensagem &p) {
    pedidos_.push_back(p);
    if (!respostas_.empty()) {
      Botao b = respostas_.front();
      respostas_.pop_front();
      return b;
    }
    return p.padrao;
  });
}

MensagensGravadas::~MensagensGravadas() { DefineMensageiro(std::move(anterior_)); }

QStringList MensagensGravadas::textos() const {
  QStringList out;
  for (const auto &p : pedidos_) out << p.texto;
  return out;
}

PastaTeste::PastaTeste() {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  DefinePastaPrograma(dir_.path());
}

PastaTeste::~PastaTeste() { DefinePastaPrograma(QString()); }

QString PastaTeste::copiaModelo(const QString &folder) const {
  const QString target = QDir(folder.isEmpty() ? path() : folder).filePath("ZOKMAG.GDB");
  QFile::remove(target);
  if (!QFile::copy(QStringLiteral(ZOK_PROGRAM_DIR "/ZOKMAG.NEW"), target))
    throw std::runtime_error("cannot copy ZOKMAG.NEW");
  QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                               QFile::ReadOther | QFile::WriteOther);
  return target;
}

void PastaTeste::escreve(const QString &name, const QByteArray &content) const {
  QFile f(arquivo(name));
  if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
    throw std::runtime_error("cannot write test file");
}

BancoTeste::BancoTeste() {
  pasta.copiaModelo();
  dm.ApontaBanco(pasta.path());
  if (!dm.ConectaBanco()) throw std::runtime_error(dm.ultimoErro().toStdString());
  dm.CriaBanco();
  mensagens.limpa();
}

void BancoTeste::executaFora(const QByteArray &sql) {
  fb::Attachment att = fb::Attachment::attach(dm.databaseName(), "SYSDBA", "");
  fb::Transaction tra = fb::Transaction::start(att);
  fb::Statement st = fb::Statement::prepare(att, tra, sql);
  st.execute(tra);
  st.free();
  tra.commit();
  att.detach();
}

fb::Value BancoTeste::consulta(const QByteArray &sql) {
  fb::Statement st = fb::Statement::prepare(dm.attachment(), dm.transaction(), sql);
  fb::ResultSet rs = st.open(dm.transaction());
  if (!rs.fetch()) return {};
  fb::Value v = rs.value(0);
  rs.close();
  return v;
}

QByteArray SenhaServidorTeste() { return qgetenv("ZOK_TEST_FB_SERVER_PASSWORD"); }

QString PastaServidorTeste() {
  QByteArray d = qgetenv("ZOK_TEST_FB_SERVER_DIR");
  return d.isEmpty() ? QStringLiteral("/tmp/zok-fb-server") : QString::fromLocal8Bit(d);
}
