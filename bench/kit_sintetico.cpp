#include "bench/kit_sintetico.h"

#include <QDir>
#include <vector>

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "tests/support/dbf_writer.h"

namespace {

QByteArray num(qint64 v, int largura) { return ZerosEsquerda(v, largura); }

// The n-th procedure code (9 digits) followed by its check digit.
QByteArray procedimento(qint64 n) {
  const QByteArray base = "0" + num(1 + n % 8, 1) + num(10000 + n, 7);
  return DigitoProcedimento(base.left(9));
}

QByteArray competencia(qint64 n) {
  // 202303 .. 202401 in turn.
  static const char *const kCompetencias[] = {"202303", "202304", "202305", "202306", "202307", "202308",
                                              "202309", "202310", "202311", "202312", "202401"};
  return kCompetencias[n % 11];
}

qint64 linhas(double escala, qint64 n) {
  return std::max<qint64>(1, static_cast<qint64>(static_cast<double>(n) * escala));
}

template <class F>
qint64 escreve(const QDir &dir, const char *arquivo, qint64 n, F &&linha) {
  EscritorDbfArquivo w(dir.filePath(QString::fromLatin1(arquivo) + ".DBF"), CamposKit(arquivo));
  for (qint64 i = 0; i < n; ++i) w.registro(linha(i));
  w.fecha();
  return n;
}

}  // namespace

qint64 GeraKitSintetico(const QString &pasta, double escala, const std::map<QByteArray, double> &escalaDoArquivo) {
  auto linhasDe = [&](const char *arquivo, qint64 n) {
    const auto e = escalaDoArquivo.find(arquivo);
    return linhas(e == escalaDoArquivo.end() ? escala : e->second, n);
  };
  QDir().mkpath(pasta);
  const QDir dir(pasta);
  const QByteArray dc = texto::cp("PROCEDIMENTO DE ATENÇÃO BÁSICA Nº ");
  qint64 total = 0;
  total += escreve(dir, "S_PA", linhasDe("S_PA", 30000), [&](qint64 i) {
    const QByteArray p = procedimento(i / 11);
    return std::vector<QByteArray>{p.left(9),
                                   p.right(1),
                                   QByteArray::number(i % 5000) + ".25",
                                   dc + num(i, 6),
                                   "0001",
                                   "1",
                                   "01",
                                   "02",
                                   num(i % 8, 1),
                                   "110",
                                   "0",
                                   "A",
                                   num(i % 10, 1),
                                   "N",
                                   "N",
                                   "N",
                                   i % 2 ? "S" : "N",
                                   i % 3 ? "S" : "N",
                                   competencia(i)};
  });
  static const char *const kTabelas[] = {"02", "05", "06", "07", "30", "31", "44", "45", "46", "48",
                                         "49", "50", "51", "52", "54", "55", "58", "61", "99", "10"};
  total += escreve(dir, "S_CDN", linhasDe("S_CDN", 20000), [&](qint64 i) {
    return std::vector<QByteArray>{kTabelas[i % 20], num(i / 20, 6),
                                   kTabelas[i % 20] == QByteArray("55") ? QByteArray("202401A")
                                                                        : texto::cp("DESCRIÇÃO ") + num(i, 6)};
  });
  total += escreve(dir, "S_PACID", linhasDe("S_PACID", 200000), [&](qint64 i) {
    return std::vector<QByteArray>{procedimento(i / 20), "A" + num(i % 1000, 3), i % 2 ? "S" : "N", competencia(i)};
  });
  total += escreve(dir, "S_PACBO", linhasDe("S_PACBO", 500000), [&](qint64 i) {
    return std::vector<QByteArray>{procedimento(i / 50).left(9), num(220000 + i % 5000, 6), competencia(i)};
  });
  total += escreve(dir, "CADMUN", linhasDe("CADMUN", 5570), [&](qint64 i) {
    return std::vector<QByteArray>{num(11 + i / 200, 2), num(i % 200 * 10, 4), "MUNICIPIO " + num(i, 5), "01",
                                   "200001"};
  });
  total += escreve(dir, "S_CID", linhasDe("S_CID", 14000), [&](qint64 i) {
    const char letra = static_cast<char>('A' + i / 1000 % 26);
    return std::vector<QByteArray>{QByteArray(1, letra) + num(i % 1000, 3),
                                   "1",
                                   "2",
                                   "3",
                                   texto::cp("DOENÇA ") + num(i, 5),
                                   i % 3 ? "M" : "F",
                                   "ABC",
                                   "4",
                                   "5",
                                   "200801",
                                   "209912"};
  });
  total += escreve(dir, "S_PAPA", linhasDe("S_PAPA", 20000), [&](qint64 i) {
    return std::vector<QByteArray>{competencia(i), i % 4 ? "97" : "01", procedimento(i).left(9),
                                   procedimento(i + 7).left(9), "0001"};
  });
  total += escreve(dir, "S_PASRV", linhasDe("S_PASRV", 10000), [&](qint64 i) {
    return std::vector<QByteArray>{competencia(i), procedimento(i / 11).left(9), num(100 + i % 50, 3),
                                   QByteArray::number(i % 20)};
  });
  total += escreve(dir, "S_PAREGR", linhasDe("S_PAREGR", 800), [&](qint64 i) {
    return std::vector<QByteArray>{competencia(i), procedimento(i).left(9), "0001"};
  });
  total += escreve(dir, "S_CEP", linhasDe("S_CEP", 900000), [&](qint64 i) {
    return std::vector<QByteArray>{num(1000000 + i * 7, 8), num(110000 + i % 5570, 6)};
  });
  return total;
}
