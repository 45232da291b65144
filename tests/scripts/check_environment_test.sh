#!/bin/bash
# scripts/check-environment.sh on small work trees of its own: each form of reading an
# environment variable, planted alone in a shipped program's source, fails it and is
# named; a tree without any, or with readings only where they are allowed, passes.
#   check_environment_test.sh <path of check-environment.sh>
set -uo pipefail
script=$1
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
falhas=0

# A fresh tree holding the files given as "path=text" pairs (committed or not, as
# `modo` says), and the script's result on it.
arvore() {
  local modo=$1
  shift
  rm -rf "$raiz/t" && mkdir -p "$raiz/t" && git -C "$raiz/t" init -q || exit 2
  printf 'build/\n' >"$raiz/t/.gitignore"
  mkdir -p "$raiz/t/app"
  # The one reading allowed: the display check before Qt starts.
  printf 'bool Tela(const char *v) {\n    if (!qEnvironmentVariableIsEmpty(v)) return true;\n  return false;\n}\n' \
    >"$raiz/t/app/main.cpp"
  local par
  for par in "$@"; do
    mkdir -p "$raiz/t/$(dirname "${par%%=*}")"
    printf '%s\n' "${par#*=}" >"$raiz/t/${par%%=*}"
  done
  if [ "$modo" = commit ]; then
    git -C "$raiz/t" add -A && git -C "$raiz/t" -c user.name=t -c user.email=t@t commit -qm t || exit 2
  fi
  "$script" "$raiz/t" 2>"$raiz/erro"
}

# Fails the test unless the tree of `arquivo` holding `texto` fails the check, naming it.
recusa() {
  local modo=$1 arquivo=$2 texto=$3
  arvore "$modo" "$arquivo=$texto"
  local rc=$?
  if [ $rc -ne 1 ] || ! grep -qF "shipped program: $arquivo" "$raiz/erro"; then
    echo "FALHOU: $arquivo ($modo) with \"$texto\": rc $rc" >&2
    cat "$raiz/erro" >&2
    falhas=1
  fi
}

aceita() {
  local nome=$1
  shift
  arvore commit "$@"
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "FALHOU: $nome: rc $rc" >&2
    cat "$raiz/erro" >&2
    falhas=1
  fi
}

# Each form of reading, in a source of a shipped program.
for leitura in 'getenv("HOME")' 'std::getenv("HOME")' 'secure_getenv("HOME")' 'qgetenv("HOME")' \
  'qEnvironmentVariable("HOME")' 'qEnvironmentVariableIsSet("HOME")' 'qEnvironmentVariableIntValue("X")' \
  'QProcessEnvironment::systemEnvironment().value("HOME")' 'QProcess::systemEnvironment()' \
  'extern char **environ;' 'extern char **__environ;' 'extern char **_environ;' 'open("/proc/self/environ")'; do
  recusa commit "core/base/leitor.cpp" "  auto v = $leitura;"
done
# Each kind of C or C++ source the tree may hold, and one git does not know yet.
for arquivo in core/a.c core/a.cc core/a.cxx core/a.h core/a.hh core/a.hpp core/a.hxx core/a.inl core/a.ipp \
  core/a.tpp core/A.CPP exchange/ui/tela.cpp installer/main.cpp app/main.cpp; do
  recusa commit "$arquivo" '  const char *h = getenv("HOME");'
done
recusa novo "registers/novo.cpp" '  const char *h = getenv("HOME");'

# Allowed: the tests' and benchmarks' seams, comments, files that are no C++ source,
# files git ignores, and names that only contain a reader's.
aceita "a clean tree"
aceita "readings where they are allowed" 'tests/core/a_test.cpp=getenv("X");' 'bench/b.cpp=qgetenv("X");' \
  'core/c.cpp=  // getenv("X") is not read here' 'core/d.ui=<string>getenv</string>' 'scripts/e.sh=echo "$HOME"' \
  'build/debug/moc_x.cpp=getenv("X");' 'core/f.cpp=int mygetenv(); int environment_ = 0; int x_environ;'
exit $falhas
