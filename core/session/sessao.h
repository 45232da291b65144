#pragma once
// The session of the main program: the working state that the main window holds for
// every screen (reloaded from the control row and the kit version) and the login
// check. Texts are Windows-1252 bytes.

#include <QByteArray>

class TRUX_Data_Module;

// The program version; it never changes.
inline constexpr const char *kVersaoPrograma = "02.90";

// "YYYYMM" -> three-letter month, "/", the first four characters: "201403" gives
// "MAR/2014". Characters 5-6 that are not both digits give "XXX/XXXX"; a month
// outside 1-12 gives no letters ("201413" -> "/2014").
QByteArray CompetenciaExtenso(const QByteArray &competencia);

// The working state and the status values that go with it.
struct EstadoTrabalho {
  QByteArray CompetenciaAtual;    // S_CTR.CTR_MVM as stored
  QByteArray CompetenciaExtenso;  // from CompetenciaAtual
  QByteArray MesAtual;            // characters 5-6 of CompetenciaAtual
  QByteArray AnoAtual;            // characters 1-4
  QByteArray VersaoKit;           // trimmed S_CDN description of table 55 (empty when missing)
  QByteArray tipo;                // S_CTR.CTR_TIPO
  QByteArray marcador;            // S_CTR.CTR_TAB, the schema version marker
  QByteArray nome;                // S_CTR.CTR_NOME
};

// Reads the control row's first row (empty values when there is none) and the kit
// version through RUX_IBQuery, which is closed afterwards.
EstadoTrabalho LeEstadoTrabalho(TRUX_Data_Module &dm);

enum class ResultadoLogin { Aceito, UsuarioNaoCadastrado, SenhaInvalida };

// Checks a typed user name and password against SYSUAF through RUX_IBQuery (which
// the login screen closes). A plain password of an
// earlier version that matches is replaced at once by its digest, and that is
// committed. Database errors are raised.
ResultadoLogin VerificaLogin(TRUX_Data_Module &dm, const QByteArray &usuario, const QByteArray &senha);
