#pragma once
// Shared fixtures: a program folder of the test's own, a fresh embedded database
// made from the template by CriaBanco, a recorder that answers message boxes, and
// the Firebird server that the test script starts.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "core/db/atualiza_banco.h"
#include "core/db/data_module.h"
#include "core/base/mensagem.h"

// Records every message box and answers it: from the queue of answers first, then
// with the box's default button.
class MensagensGravadas {
 public:
  MensagensGravadas();
  ~MensagensGravadas();
  MensagensGravadas(const MensagensGravadas &) = delete;
  MensagensGravadas &operator=(const MensagensGravadas &) = delete;

  void responde(Botao b) { respostas_.push_back(b); }
  const std::vector<PedidoMensagem> &pedidos() const { return pedidos_; }
  QStringList textos() const;
  void limpa() { pedidos_.clear(); }

 private:
  std::vector<PedidoMensagem> pedidos_;
  std::deque<Botao> respostas_;
  Mensageiro anterior_;
};

// A temporary program folder (PastaPrograma points at it) holding a copy of the
// template database as ZOKMAG.GDB.
class PastaTeste {
 public:
  PastaTeste();
  ~PastaTeste();
  QString path() const { return dir_.path(); }
  QString arquivo(const QString &name) const { return dir_.filePath(name); }
  // Copies the built ZOKMAG.NEW to `folder`/ZOKMAG.GDB (default: this folder).
  QString copiaModelo(const QString &folder = {}) const;
  void escreve(const QString &name, const QByteArray &content) const;

 private:
  QTemporaryDir dir_;
};

// A connected data module over a database made by CriaBanco in a PastaTeste.
class BancoTeste {
 public:
  BancoTeste();
  PastaTeste pasta;
  MensagensGravadas mensagens;
  TRUX_Data_Module dm;
  // Runs one statement on a connection of its own, committed at once.
  void executaFora(const QByteArray &sql);
  // `n` rows (up to 1,000,000) in `tabela` in one statement through a connection of its
  // own, committed: `valores` gives each row's values from I, its number from 0.
  void insereLinhasFora(const QByteArray &tabela, const QByteArray &colunas, const QByteArray &valores, int n);
  // Inserts one row through the shared transaction: column name -> value.
  void insere(const QByteArray &tabela, const std::map<QByteArray, fb::Value> &linha);
  // The first column of the first row of `sql` read through the shared transaction.
  fb::Value consulta(const QByteArray &sql);
  // The rows of `sql` as another workstation sees them (a connection of its own, so
  // only committed work): each row's columns trimmed and joined by "|".
  QStringList consultaFora(const QByteArray &sql);

 protected:
  struct Atualizado {};
  // Connects to a copy of a database that CriaBanco and the upgrade chain made once per
  // test program (the chain's DDL commits are slow to repeat for every test).
  explicit BancoTeste(Atualizado);
};

// A BancoTeste whose database the upgrade chain brought to the current version: the
// full schema (a copy of one made once per test program, on which the chain runs
// again). The chain's messages were recorded and then cleared; `marcador` holds the
// marker the chain left.
class BancoAtualizado : public BancoTeste {
 public:
  BancoAtualizado();
  MarcadorEmMemoria marcador;
};

// Today's date, in `formato`, as a step of the program may have taken it when the test
// read `antes` just before the step: that day, and the current one too if midnight has
// passed since.
QStringList HojeDesde(const QDate &antes, const QString &formato);

// The Firebird server of the test script: password of SYSDBA, or empty when the
// script did not start one (the test is then skipped).
QByteArray SenhaServidorTeste();
// A folder the server can read and write, for databases the server opens.
QString PastaServidorTeste();
// A new empty folder below PastaServidorTeste() that the server's user may write.
QString NovaPastaServidorTeste();
// Points the program folder's ZOKMAG.cfg at the test server's account and copies the
// template into a new folder the server can use; returns that folder.
QString BancoNoServidorTeste(const PastaTeste &pasta);
#define ZOK_REQUIRE_SERVER()                                                  \
  do {                                                                        \
    if (SenhaServidorTeste().isEmpty()) GTEST_SKIP() << "no Firebird server"; \
  } while (0)
