#pragma once
// Remittance files for the tests of the import's screens and of the program's stops: a
// header of the control row's competence and lines written as the export writes them.
// Header only: it uses the exchange layer, which the test programs that include it link.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <vector>

#include "exchange/remessa.h"

// Individualized line `i` (1-99) of competence `cmp`: one professional on sheet 002, each
// line a patient of its own (card 7000000000000<i>, "PACIENTE <i>").
inline QByteArray RegistroIndividualizadoTeste(int i, const QByteArray &cmp) {
  remessa::LinhaRemessa l;
  l.uid = "7654321";
  l.cmp = cmp;
  l.cnsmed = "123456789012345";
  l.cbo = "225125";
  l.dtaten = cmp + "10";
  l.flh = "002";
  l.seq = QByteArray::number(i).rightJustified(2, '0');
  l.pa = "0301010072";
  l.cnspac = QByteArray::number(700000000000000LL + i);
  l.sexo = "M";
  l.ibge = "355030";
  l.cid = "A001";
  l.idade = "034";
  l.qtP = "2";
  l.caten = "01";
  l.org = "ZKI";
  l.nmpac = "PACIENTE " + QByteArray::number(i);
  l.dtnasc = "19800115";
  l.raca = "01";
  l.nac = "010";
  return remessa::RegistroLinha(l, remessa::Layout::AtualComIne, false);
}

// Consolidated line `seq` of sheet 001, competence `cmp`.
inline QByteArray RegistroConsolidadoTeste(const QByteArray &seq, const QByteArray &cmp) {
  remessa::LinhaRemessa l;
  l.uid = "1234567";
  l.cmp = cmp;
  l.cbo = "225125";
  l.flh = "001";
  l.seq = seq;
  l.pa = "0301010072";
  l.idade = "007";
  l.qtP = "5";
  l.org = "ZOK";
  return remessa::RegistroLinha(l, remessa::Layout::AtualComIne, false);
}

// Writes `registros` under a header of the competence `cmp` into `pasta`/PAteste-.DEZ;
// its path.
inline QString EscreveRemessaTeste(const QString &pasta, const QByteArray &cmp,
                                   const std::vector<QByteArray> &registros) {
  remessa::Controle ctr;
  ctr.mvm = cmp;
  ctr.nome = "SECRETARIA MUNICIPAL";
  ctr.sigl = "SP";
  ctr.cgc = "123456789012";
  ctr.nmss = "ORGAO EMISSOR";
  ctr.tipo = "M";
  QByteArray t = remessa::RegistroCabecalho(ctr, static_cast<int>(registros.size()), 1, 1111, true, "02.90") + "\r\n";
  for (const QByteArray &r : registros) t += r + "\r\n";
  const QString caminho = QDir(pasta).filePath(QStringLiteral("PAteste-.DEZ"));
  QFile f(caminho);
  if (f.open(QIODevice::WriteOnly)) f.write(t);
  return caminho;
}
