/*
 * Checks a typed password: a stored value of at most six trimmed bytes is compared with the
 * upper-cased typed bytes, a longer one with their digest, which also upper-cases first.
 */
#include "core/base/senha.h"

#include <QCryptographicHash>

#include "core/base/texto.h"

QByteArray DigestoSenha(const QByteArray &senha) {
  return QCryptographicHash::hash(texto::Maiuscula(senha), QCryptographicHash::Sha256).toBase64();
}

bool SenhaEmTextoPlano(const QByteArray &armazenada) { return texto::Trim(armazenada).size() <= 6; }

bool SenhaConfere(const QByteArray &digitada, const QByteArray &armazenada) {
  const QByteArray stored = texto::Trim(armazenada);
  if (SenhaEmTextoPlano(stored)) return stored == texto::Maiuscula(digitada);
  return stored == DigestoSenha(digitada);
}
