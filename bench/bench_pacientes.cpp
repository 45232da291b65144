// Times the patient file: the export of a register of synthetic patients beside a plain
// fetch of the same rows, and the import of that file into an empty register beside a
// prepared insert loop of the same rows (once with one commit at the end, once with a
// commit per row as the import does):
//
//   bench_pacientes [--pacientes N] [--importacao N] [--escrita-assincrona]
//
// N patients (default 100,000) are stored; the import reads the first --importacao lines
// of the file (default all of them). The databases are copies of the program's
// template brought up by the upgrade chain, on the embedded engine; their writes are
// forced, as the template's are, unless --escrita-assincrona turns that off (gfix).
// Goal: export <= 1.5 x the plain fetch.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "bench/fb_bruto.h"
#include "core/base/pasta_programa.h"
#include "core/base/sanitizer_options.h"
#include "core/db/atualiza_banco.h"
#include "core/db/data_module.h"
#include "core/db/paciente_id.h"
#include "registers/arquivo_paciente.h"
#include "registers/cadastro_paciente.h"

namespace {

double segundos(const QElapsedTimer &t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

Paciente Sintetico(int i) {
  Paciente p;
  p.CNS = QByteArray::number(700000000000000LL + i * 7LL);
  p.NOME = "PACIENTE " + QByteArray::number(i) + " DA SILVA";
  p.DTNASC = QByteArray::number(1930 + i % 90) + QByteArray::number(101 + i % 12).right(2) +
             QByteArray::number(101 + i % 28).right(2);
  p.SEXO = i % 2 ? "F" : "M";
  p.IBGE = QByteArray::number(110000 + i % 5000);
  p.NACIONALIDADE = "010";
  p.RACA = QByteArray::number(101 + i % 5).right(2);
  p.ETNIA = i % 5 == 4 ? "0001" : "";
  p.CEPPCN = QByteArray::number(10000000 + i % 900000);
  p.CO_LOGRAD = "081";
  p.LOGPCN = "RUA " + QByteArray::number(i % 1000);
  p.CPLPCN = i % 3 ? "CASA" : "";
  p.NUMPCN = QByteArray::number(i % 9999);
  p.BAIRRO_PCNTE = "BAIRRO " + QByteArray::number(i % 300);
  p.DDTEL_PCNTE = "61";
  p.TEL_PCNTE = QByteArray::number(30000000 + i);
  p.EMAIL_PCNTE = i % 4 ? QByteArray() : "P" + QByteArray::number(i) + "@EXEMPLO.COM";
  return p;
}

bool Conecta(TRUX_Data_Module &dm, const QString &banco) {
  dm.setDatabaseName(QFile::encodeName(banco));
  if (dm.ConectaBanco()) return true;
  std::printf("cannot open %s: %s\n", qPrintable(banco), qPrintable(dm.ultimoErro()));
  return false;
}

// The file's statement by the plain fetch loop on the client interface.
double BuscaSimples(TRUX_Data_Module &dm, int *linhas) {
  const bruto::Busca b = bruto::BuscaSimples(dm.attachment().get(), dm.transaction().get(), SqlExportaPacientes());
  dm.commit();
  *linhas = static_cast<int>(b.linhas);
  return b.segundos;
}

// The rows inserted by one prepared statement on the client interface, ids from the
// generator, converted to its messages before the clock starts.
double InsercaoPreparada(TRUX_Data_Module &dm, const QList<Paciente> &pacientes, bool commitPorLinha) {
  bruto::Insercao ins(dm.attachment().get(), dm.transaction().get(), SqlIncluiPaciente());
  int id = ProximoIdPaciente(dm);
  for (const Paciente &p : pacientes)
    ins.adiciona({id++, p.CNS, p.NOME, p.DTNASC, p.SEXO, p.IBGE, p.NACIONALIDADE, p.RACA, p.ETNIA, p.CO_LOGRAD,
                  p.CEPPCN, p.LOGPCN, p.NUMPCN, p.CPLPCN, p.BAIRRO_PCNTE, p.DDTEL_PCNTE, p.TEL_PCNTE, p.EMAIL_PCNTE,
                  p.CHK_SUM.isEmpty() ? fb::Value::null() : fb::Value(p.CHK_SUM)});
  QElapsedTimer t;
  t.start();
  for (std::size_t i = 0; i < ins.linhas(); ++i) {
    ins.executa(i, dm.transaction().get());
    if (commitPorLinha) dm.commit();
  }
  dm.commit();
  return segundos(t);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int total = 100000;
  int importacao = -1;
  bool assincrona = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--pacientes") && i + 1 < argc)
      total = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--importacao") && i + 1 < argc)
      importacao = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--escrita-assincrona"))
      assincrona = true;
  }
  if (importacao < 0 || importacao > total) importacao = total;
  try {
    QTemporaryDir temp;
    DefinePastaPrograma(temp.path());
    const QString modelo = QCoreApplication::applicationDirPath() + "/ZOKMAG.NEW";
    // One database made by the chain, copied for every run.
    const QString base = temp.filePath("base.gdb");
    QFile::copy(modelo, base);
    QFile::setPermissions(base, QFileDevice::Permissions(0x6666));
    if (assincrona &&
        QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), base}) != 0)
      std::printf("gfix failed: writes stay forced\n");
    {
      TRUX_Data_Module dm;
      if (!Conecta(dm, base)) return 1;
      dm.CriaBanco();
      MarcadorEmMemoria marcador(MarcadorDoBanco(dm));
      if (!AtualizaVersaoBanco(dm, marcador)) return 1;
      dm.DesconectaBanco();
    }
    auto copia = [&](const QString &nome) {
      const QString c = temp.filePath(nome);
      QFile::copy(base, c);
      QFile::setPermissions(c, QFileDevice::Permissions(0x6666));
      return c;
    };
    std::printf("database writes: %s\n", assincrona ? "asynchronous (gfix -write async)" : "forced (as the template)");

    QList<Paciente> pacientes;
    pacientes.reserve(total);
    for (int i = 0; i < total; ++i) pacientes.append(Sintetico(i));

    // The register to export, filled by the prepared loop with one commit.
    TRUX_Data_Module origem;
    if (!Conecta(origem, copia("origem.gdb"))) return 1;
    const double carga = InsercaoPreparada(origem, pacientes, false);
    std::printf("\nsize: %d patients\n", total);
    std::printf("\n%d patients, prepared insert, one commit:      %8.2f s  %9.0f rows/s\n", total, carga,
                total / carga);

    const QString arquivo = temp.filePath("ExpPaciente.txt");
    double busca = 1e9, exporta = 1e9;
    int linhas = 0, escritas = 0;
    BuscaSimples(origem, &linhas);  // a first read outside the figures
    for (int r = 0; r < 3; ++r) {
      busca = std::min(busca, BuscaSimples(origem, &linhas));
      QElapsedTimer t;
      t.start();
      escritas = ExportaPacientes(origem, arquivo);
      exporta = std::min(exporta, segundos(t));
    }
    std::printf("\nexport (best of 3)\n");
    std::printf("  plain fetch of the rows:  %8.3f s  (%d rows)\n", busca, linhas);
    std::printf("  ExportaPacientes:         %8.3f s  (%d lines, %lld bytes)\n", exporta, escritas,
                static_cast<long long>(QFileInfo(arquivo).size()));
    std::printf("  ratio %.2f  goal <= 1.5: %s\n", exporta / busca, exporta <= 1.5 * busca ? "met" : "NOT met");

    // The import of the first lines of the file into an empty register.
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    const QByteArray conteudo = f.readAll();
    f.close();
    const QString parte = temp.filePath("parte.txt");
    {
      QFile p(parte);
      if (!p.open(QIODevice::WriteOnly)) return 1;
      p.write(conteudo.left(static_cast<qsizetype>(importacao) * (kTamanhoLinhaPaciente + 2)));
    }
    const QList<Paciente> primeiros = pacientes.mid(0, importacao);
    std::printf("\nimport of %d lines into an empty register\n", importacao);
    double importa = 0;
    {
      TRUX_Data_Module dm;
      if (!Conecta(dm, copia("importa.gdb"))) return 1;
      QElapsedTimer t;
      t.start();
      const ResultadoImportacao r = ImportaPacientes(dm, parte);
      importa = segundos(t);
      std::printf("  ImportaPacientes (a look-up and a commit per line): %8.2f s  %9.0f lines/s  (%d inserted)\n",
                  importa, importacao / importa, r.incluidas);
    }
    for (bool porLinha : {false, true}) {
      TRUX_Data_Module dm;
      if (!Conecta(dm, copia(porLinha ? "bruto2.gdb" : "bruto1.gdb"))) return 1;
      const double s = InsercaoPreparada(dm, primeiros, porLinha);
      std::printf("  prepared insert, %-26s %8.2f s  %9.0f rows/s  (import at %.0f%%)\n",
                  porLinha ? "a commit per row:" : "one commit:", s, importacao / s, 100.0 * s / importa);
    }
  } catch (const std::exception &e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
  return 0;
}
