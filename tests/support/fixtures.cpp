/*
 * Builds the shared test fixtures from the template database. MensagensGravadas swaps in a message
 * handler that records each request and answers it, and puts the previous handler back when
 * destroyed. PastaTeste points the program folder at a temporary directory. BancoTeste either
 * copies the template and runs CriaBanco, or copies a database the upgrade chain produced once and
 * cached in the system temp folder for every test process. Its helpers run SQL either through the
 * data module's shared transaction or through a separate attachment that commits at once, and the
 * server helpers read the test script's environment.
 */
#include "tests/support/fixtures.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <cstdio>
#include <stdexcept>

#include "core/base/pasta_programa.h"
#include "core/base/texto.h"

MensagensGravadas::MensagensGravadas() {
  // The handler that DefineMensageiro returns is kept in anterior_ so the destructor can restore
  // it.
  anterior_ = DefineMensageiro([this](const PedidoMensagem &p) {
    pedidos_.push_back(p);
    // Answers queued with responde are used in order, one per box; once the queue is empty, each
    // box gets its default button.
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
  // QFile::copy does not overwrite an existing file, so any earlier copy has to be removed first.
  QFile::remove(target);
  if (!QFile::copy(QStringLiteral(ZOK_PROGRAM_DIR "/ZOKMAG.NEW"), target))
    throw std::runtime_error("cannot copy ZOKMAG.NEW");
  // Group and others get read and write access so that a server running as another user can open
  // the copy BancoNoServidorTeste places in its folder.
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
  // Drops the messages CriaBanco raised, so a test sees only the ones its own steps produce.
  mensagens.limpa();
}

namespace {
// Hex of the SHA-1 cut to `digitos` characters: 12 for the program path, 16 for the template
// contents.
QByteArray Sha1Hex(const QByteArray &dados, qsizetype digitos) {
  return QCryptographicHash::hash(dados, QCryptographicHash::Sha1).toHex().left(digitos);
}

// The database file that CriaBanco and the upgrade chain made, kept in the temporary
// folder and shared by the test processes (ctest runs every test in a process of its
// own). Its name tells what it was made of: the template ZOKMAG.NEW (its contents), the
// test program whose code ran the chain (its path, size and time), and the month that
// CriaBanco stored. Each process makes it under a name of its own and renames it into
// place, which is atomic: a process reads a whole file or makes its own.
QString ModeloAtualizado(bool refaz = false) {
  static QString arquivo;
  // The exists check catches the case where another process deleted the cached file after this
  // process recorded its name.
  if (!refaz && !arquivo.isEmpty() && QFile::exists(arquivo)) return arquivo;
  QFile modelo(QStringLiteral(ZOK_PROGRAM_DIR "/ZOKMAG.NEW"));
  if (!modelo.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read ZOKMAG.NEW");
  const QFileInfo programa(QCoreApplication::applicationFilePath());
  const QString prefixo =
      QDir::temp().filePath(QStringLiteral("zok-modelo-") + Sha1Hex(programa.filePath().toUtf8(), 12) + "-");
  // The name has the form zok-modelo-<12 hex>-<16 hex>-<program size>-<mtime in ms>-<yyyyMM>.GDB,
  // so a new build, a new template or a new month yields a new name.
  const QString nome = prefixo + Sha1Hex(modelo.readAll(), 16) + "-" + QString::number(programa.size()) + "-" +
                       QString::number(programa.lastModified().toMSecsSinceEpoch()) + "-" +
                       QDate::currentDate().toString(QStringLiteral("yyyyMM")) + ".GDB";
  if (!refaz && QFile::exists(nome)) return arquivo = nome;

  // The database is built inside a private directory, so a half-made file never appears under the
  // shared name.
  QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("zok-modelo-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("no temporary folder");
  const QString alvo = dir.filePath("ZOKMAG.GDB");
  if (!QFile::copy(modelo.fileName(), alvo)) throw std::runtime_error("cannot copy ZOKMAG.NEW");
  // The cached file is only ever copied, so group and others get read access only.
  QFile(alvo).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  {
    // The inner scope ends the data module before the rename, after DesconectaBanco has closed the
    // file.
    TRUX_Data_Module dm;
    dm.ApontaBanco(dir.path());
    if (!dm.ConectaBanco()) throw std::runtime_error(dm.ultimoErro().toStdString());
    dm.CriaBanco();
    MarcadorEmMemoria marcador(MarcadorDoBanco(dm));
    if (!AtualizaVersaoBanco(dm, marcador)) throw std::runtime_error("upgrade chain failed");
    if (!dm.DesconectaBanco()) throw std::runtime_error(dm.ultimoErro().toStdString());
  }
  // Copies of this program made of something else go.
  const QFileInfo base(prefixo);
  // Removes files with the same prefix (this program's path) but a different name, meaning caches
  // from older builds, templates or months.
  for (const QFileInfo &f : QDir(base.path()).entryInfoList({base.fileName() + "*.GDB"}, QDir::Files))
    if (f.absoluteFilePath() != nome) QFile::remove(f.absoluteFilePath());
  // Both paths are under QDir::temp(), so the rename stays within one filesystem and replaces the
  // file atomically. The QTemporaryDir then deletes only its empty folder.
  if (std::rename(QFile::encodeName(alvo).constData(), QFile::encodeName(nome).constData()) != 0)
    throw std::runtime_error("cannot keep the upgraded database");
  return arquivo = nome;
}
}  // namespace

BancoTeste::BancoTeste(Atualizado) {
  const QString alvo = pasta.arquivo("ZOKMAG.GDB");
  // Another process may have just replaced the copy found (a new month, a new build):
  // then this one makes its own.
  if (!QFile::copy(ModeloAtualizado(), alvo) && !QFile::copy(ModeloAtualizado(true), alvo))
    throw std::runtime_error("cannot copy the upgraded database");
  QFile(alvo).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                             QFile::ReadOther | QFile::WriteOther);
  dm.ApontaBanco(pasta.path());
  if (!dm.ConectaBanco()) throw std::runtime_error(dm.ultimoErro().toStdString());
  mensagens.limpa();
}

// The base constructor connects dm first; marcador is then read from that connection, and the
// chain runs once more on the copy.
BancoAtualizado::BancoAtualizado() : BancoTeste(Atualizado{}), marcador(MarcadorDoBanco(dm)) {
  if (!AtualizaVersaoBanco(dm, marcador)) throw std::runtime_error("upgrade chain failed");
  mensagens.limpa();
}

void BancoTeste::executaFora(const QByteArray &sql) {
  // A separate attachment, so the statement commits without touching dm's open transaction.
  fb::Attachment att = fb::Attachment::attach(dm.databaseName(), "SYSDBA", "");
  fb::Transaction tra = fb::Transaction::start(att);
  fb::Statement st = fb::Statement::prepare(att, tra, sql);
  st.execute(tra);
  st.free();
  tra.commit();
  att.detach();
}

void BancoTeste::insereLinhasFora(const QByteArray &tabela, const QByteArray &colunas, const QByteArray &valores,
                                  int n) {
  // The recursive N yields 0 to 999, and the cross join gives I = A.I*1000 + B.I, covering 0 to
  // 999999. For n = 2500, the rows for I = 0 to 2499 are inserted.
  executaFora("INSERT INTO " + tabela + " (" + colunas +
              ") WITH RECURSIVE N (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 999) "
              "SELECT " +
              valores + " FROM (SELECT A.I * 1000 + B.I AS I FROM N A CROSS JOIN N B) WHERE I < " +
              QByteArray::number(n));
}

void BancoTeste::insere(const QByteArray &tabela, const std::map<QByteArray, fb::Value> &linha) {
  // std::map iterates its keys in order, so for {A:1, B:2} this builds "INSERT INTO T (A, B)
  // VALUES (:A, :B)" with parameters named after the columns.
  QByteArray colunas, valores;
  std::vector<std::pair<QByteArray, fb::Value>> p;
  for (const auto &[k, v] : linha) {
    colunas += (colunas.isEmpty() ? "" : ", ") + k;
    valores += (valores.isEmpty() ? ":" : ", :") + k;
    p.emplace_back(k, v);
  }
  dm.exec("INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ")", p);
}

// Runs in dm's transaction without committing, so it sees that transaction's uncommitted work. An
// empty result gives a default fb::Value.
fb::Value BancoTeste::consulta(const QByteArray &sql) {
  fb::Statement st = fb::Statement::prepare(dm.attachment(), dm.transaction(), sql);
  fb::ResultSet rs = st.open(dm.transaction());
  if (!rs.fetch()) return {};
  fb::Value v = rs.value(0);
  rs.close();
  return v;
}

QStringList BancoTeste::consultaFora(const QByteArray &sql) {
  fb::Attachment att = fb::Attachment::attach(dm.databaseName(), "SYSDBA", "");
  fb::Transaction tra = fb::Transaction::start(att);
  fb::Statement st = fb::Statement::prepare(att, tra, sql);
  fb::ResultSet rs = st.open(tra);
  QStringList linhas;
  while (rs.fetch()) {
    QStringList colunas;
    // Each value is read as text and trimmed, and the columns are joined with '|', e.g. "1|ABC".
    for (int c = 0; c < rs.columnCount(); ++c) colunas << texto::paraQString(texto::Trim(rs.value(c).asText()));
    linhas << colunas.join(QLatin1Char('|'));
  }
  rs.close();
  st.free();
  tra.commit();
  att.detach();
  return linhas;
}

QStringList HojeDesde(const QDate &antes, const QString &formato) {
  QStringList dias{antes.toString(formato)};
  // If antes is 2014-02-28 and midnight passes during the step, both 28/02 and 01/03 are returned.
  if (const QDate agora = QDate::currentDate(); agora != antes) dias << agora.toString(formato);
  return dias;
}

QByteArray SenhaServidorTeste() { return qgetenv("ZOK_TEST_FB_SERVER_PASSWORD"); }

QString PastaServidorTeste() {
  QByteArray d = qgetenv("ZOK_TEST_FB_SERVER_DIR");
  // The default folder is used when the script set no variable.
  return d.isEmpty() ? QStringLiteral("/tmp/zok-fb-server") : QString::fromLocal8Bit(d);
}

QString NovaPastaServidorTeste() {
  const QString dir = QDir(PastaServidorTeste()).filePath(QUuid::createUuid().toString(QUuid::Id128));
  if (!QDir().mkpath(dir)) throw std::runtime_error("cannot create a folder for the server");
  // Everyone gets full access so the server's user can create and write databases in the folder.
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                 QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                 QFile::ExeOther);
  return dir;
}

QString BancoNoServidorTeste(const PastaTeste &pasta) {
  // The configuration gives SYSDBA the password taken from the test script's environment.
  pasta.escreve("ZOKMAG.cfg", "[BANCO]\nUSUARIO=SYSDBA\nSENHA=" + SenhaServidorTeste() + "\n");
  const QString dir = NovaPastaServidorTeste();
  pasta.copiaModelo(dir);
  return dir;
}
