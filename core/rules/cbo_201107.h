#pragma once
// The occupation codes (CBO) that production lines of competence 201107 may not carry:
// they are valid only from the next competence on (result code "6" of the occupation
// check). The consolidated entry screen and the consistency run share this one list.
//
// The first 124 codes are refused whatever the occupation check answered; the last one,
// "791160", only when the check had found nothing else ("0").

#include <QByteArray>
#include <algorithm>
#include <array>

#include "core/base/texto.h"

inline constexpr const char *kCompetenciaCbo201107 = "201107";

inline constexpr std::array<const char *, 125> kCbo201107 = {
    "131215", "141525", "142120", "142535", "142710", "212320", "213215", "214005", "214010", "214280", "214370",
    "214435", "214535", "214615", "214745", "214750", "214930", "214935", "222205", "222215", "223293", "223565",
    "223570", "223915", "225103", "225105", "225106", "225109", "225110", "225112", "225115", "225118", "225120",
    "225122", "225124", "225125", "225127", "225130", "225133", "225135", "225136", "225139", "225140", "225142",
    "225145", "225148", "225150", "225151", "225155", "225160", "225121", "225165", "225170", "225175", "225180",
    "225185", "225190", "225195", "225203", "225210", "225215", "225220", "225225", "225230", "225235", "225240",
    "225245", "225250", "225255", "225260", "225265", "225270", "225275", "225280", "225285", "225290", "225295",
    "225305", "225310", "225315", "225320", "225325", "225330", "225335", "225345", "225350", "252320", "252605",
    "262130", "262135", "262420", "262425", "271105", "271110", "322130", "322245", "322250", "322425", "322430",
    "324120", "334115", "342125", "375120", "411050", "423110", "515125", "515130", "515135", "516220", "517335",
    "519210", "519215", "782725", "791105", "791110", "791115", "791120", "791125", "791130", "791135", "791140",
    "791145", "791150", "791155", "791160"};

// The occupation code of a line after the 201107 rule: for a line of competence 201107
// (both texts compared trimmed), "6" when the CBO is one of the first 124 codes, or is
// the last one and `codigo` is "0"; in every other case `codigo` unchanged.
inline QByteArray CodigoCbo201107(const QByteArray &competencia, const QByteArray &cbo, const QByteArray &codigo) {
  if (texto::Trim(competencia) != kCompetenciaCbo201107) return codigo;
  const QByteArray c = texto::Trim(cbo);
  const auto ultimo = kCbo201107.end() - 1;
  if (std::any_of(kCbo201107.begin(), ultimo, [&](const char *item) { return c == item; })) return "6";
  if (c == *ultimo && codigo == "0") return "6";
  return codigo;
}
