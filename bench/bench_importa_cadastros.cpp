// The peak memory of the patient and professional file imports at several sizes, each
// import on a fresh database, beside its time:
//
//   bench_importa_cadastros [--linhas N,N,...] [--vazias N] [--escrita-forcada]
//
// For each size (default 50,000 and 400,000) a patient file and a professional file of
// N distinct lines are written, then imported. With --vazias N, the patient import also
// reads a file of N blank lines (CR LF alone), which it skips. The databases are the
// program's template brought up by the upgrade chain, on the embedded engine; their
// writes are asynchronous (the figures are memory) unless --escrita-forcada. The peak is
// the process's VmHWM, reset before each import, printed beside the resident size
// before it: the growth must not follow the file's size.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <stdexcept>

#include "bench/memoria.h"
#include "bench/producao_sintetica.h"
#include "core/base/pasta_programa.h"
#include "core/base/sanitizer_options.h"
#include "core/db/data_module.h"
#include "registers/arquivo_paciente.h"
#include "registers/profissional.h"

namespace {

// A file of `linhas` lines, each made by `linha`, CR LF after each.
void Escreve(const QString &caminho, qint64 linhas, const std::function<QByteArray(qint64)> &linha) {
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("file not written");
  QByteArray bloco;
  for (qint64 i = 0; i < linhas; ++i) {
    bloco += linha(i);
    bloco += "\r\n";
    if (bloco.size() >= 1 << 20 || i + 1 == linhas) {
      if (f.write(bloco) != bloco.size()) throw std::runtime_error("file not written");
      bloco.clear();
    }
  }
}

QByteArray PacienteSintetico(qint64 i) {
  Paciente p;
  p.CNS = QByteArray::number(700000000000000LL + i * 7);
  p.NOME = "PACIENTE " + QByteArray::number(i);
  p.DTNASC = "19800102";
  p.SEXO = i % 2 ? "F" : "M";
  p.IBGE = "355030";
  p.NACIONALIDADE = "010";
  p.RACA = "01";
  p.LOGPCN = "RUA " + QByteArray::number(i % 1000);
  p.NUMPCN = QByteArray::number(i % 9999);
  return LinhaPaciente(p);
}

QByteArray ProfissionalSintetico(qint64 i) {
  return profissional::RegistroProfissional(QByteArray::number(701200000000000LL + i * 7),
                                            "PROFISSIONAL " + QByteArray::number(i), "225125", "1234560");
}

// One import on a fresh database: its time, the resident size before and the peak.
void Mede(const char *nome, qint64 linhas, const QString &arquivo, const QString &pasta, bool forcada,
          const std::function<void(TRUX_Data_Module &, const QString &)> &importa) {
  TRUX_Data_Module dm;
  bench::CriaBancoDoModelo(pasta, dm, forcada);
  dm.commit();
  const double antes = bench::MemoriaMB("VmRSS");
  bench::ZeraPico();
  QElapsedTimer t;
  t.start();
  importa(dm, arquivo);
  const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
  const double pico = bench::MemoriaMB("VmHWM");
  std::printf("  %-14s %9lld lines  %8.1f MB file  %8.2f s  resident before %6.1f MB  peak %6.1f MB  (+%.1f MB)\n",
              nome, static_cast<long long>(linhas), static_cast<double>(QFileInfo(arquivo).size()) / 1048576.0, s,
              antes, pico, pico - antes);
  dm.DesconectaBanco();
  QFile::remove(arquivo);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QList<qint64> tamanhos{50000, 400000};
  qint64 vazias = 0;
  bool forcada = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--linhas") && i + 1 < argc) {
      tamanhos.clear();
      for (const QByteArray &n : QByteArray(argv[++i]).split(',')) tamanhos.append(n.toLongLong());
    } else if (!std::strcmp(argv[i], "--vazias") && i + 1 < argc) {
      vazias = std::atoll(argv[++i]);
    } else if (!std::strcmp(argv[i], "--escrita-forcada")) {
      forcada = true;
    }
  }
  try {
    QTemporaryDir temp;
    DefinePastaPrograma(temp.path());
    std::printf("database writes: %s\n", forcada ? "forced (as the template)" : "asynchronous");
    const QString arquivo = temp.filePath("importa.txt");
    int banco = 0;
    auto pasta = [&] { return temp.filePath("banco" + QString::number(++banco)); };
    const auto pacientes = [](TRUX_Data_Module &dm, const QString &a) { ImportaPacientes(dm, a); };
    const auto profissionais = [](TRUX_Data_Module &dm, const QString &a) {
      profissional::ImportaProfissionais(dm, a);
    };
    for (const qint64 n : tamanhos) {
      Escreve(arquivo, n, PacienteSintetico);
      Mede("patients", n, arquivo, pasta(), forcada, pacientes);
      Escreve(arquivo, n, ProfissionalSintetico);
      Mede("professionals", n, arquivo, pasta(), forcada, profissionais);
    }
    if (vazias > 0) {
      Escreve(arquivo, vazias, [](qint64) { return QByteArray(); });
      Mede("blank lines", vazias, arquivo, pasta(), forcada, pacientes);
    }
  } catch (const std::exception &e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
  return 0;
}
