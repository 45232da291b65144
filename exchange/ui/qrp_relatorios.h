#pragma once
// The two banded reports, TQrpExcludente (disallowance) and TQrpRelQuantidadeMaxima
// (warning): each has its own line query QryRel and control-row query QyrEstab on the
// data module's connection and transaction, the three header labels the opener fills,
// and a print preview from which the operator prints.

#include <QByteArray>
#include <QObject>

#include "core/db/query.h"
#include "exchange/relatorio/relatorio_bandas.h"

class QWidget;
class TRUX_Data_Module;

class TQrpRelatorio : public QObject {
  Q_OBJECT
 public:
  Query QryRel;
  Query QyrEstab;

  // Shows the preview of the report over the open QryRel and QyrEstab (modal). A stop
  // asked through `parar` while the rows are read or the pages drawn raises Cancelado.
  void Preview(QWidget *parent, const TestaParada &parar = {});
  bandas::Tipo tipo() const { return tipo_; }
  // The header's program version, competence and kit version labels.
  virtual void DefineRotulos(const QByteArray &versao, const QByteArray &competencia, const QByteArray &kit) = 0;

 protected:
  TQrpRelatorio(TRUX_Data_Module &dm, bandas::Tipo t, QObject *parent);
  virtual bandas::Cabecalho cabecalho() const = 0;

 private:
  bandas::Tipo tipo_;
};

class TQrpExcludente : public TQrpRelatorio {
  Q_OBJECT
 public:
  explicit TQrpExcludente(TRUX_Data_Module &dm, QObject *parent = nullptr);
  QByteArray QRLabel9;               // program version
  QByteArray QRLabel15 = "CMP/ANO";  // working competence
  QByteArray QRLabel18 = "BDANO";    // table-kit version
  void DefineRotulos(const QByteArray &versao, const QByteArray &competencia, const QByteArray &kit) override {
    QRLabel9 = versao;
    QRLabel15 = competencia;
    QRLabel18 = kit;
  }

 protected:
  bandas::Cabecalho cabecalho() const override;
};

class TQrpRelQuantidadeMaxima : public TQrpRelatorio {
  Q_OBJECT
 public:
  explicit TQrpRelQuantidadeMaxima(TRUX_Data_Module &dm, QObject *parent = nullptr);
  QByteArray QRLabel14;  // program version
  QByteArray QRLabel16;  // working competence
  QByteArray QRLabel21;  // table-kit version
  void DefineRotulos(const QByteArray &versao, const QByteArray &competencia, const QByteArray &kit) override {
    QRLabel14 = versao;
    QRLabel16 = competencia;
    QRLabel21 = kit;
  }

 protected:
  bandas::Cabecalho cabecalho() const override;
};

// The main window's handler of either report: creates it, opens its line query; when
// that is empty asks the Yes/No box of the report (whose answer is not used);
// otherwise opens the control-row query, fills the three labels and shows the preview.
// The report is freed whatever happens; errors are raised to the caller's error box, and
// a stop asked through `parar` as Cancelado.
void AbreRelatorioBandas(TRUX_Data_Module &dm, bandas::Tipo t, const QByteArray &versao, const QByteArray &competencia,
                         const QByteArray &kit, QWidget *parent, const TestaParada &parar = {});
