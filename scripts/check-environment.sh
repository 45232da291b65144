#!/bin/bash
# Fails when the sources of the programs an operator runs (everything but tests/ and
# bench/) read an environment variable: the programs' settings live in ZOKMAG.ini and
# ZOKMAG.cfg, and the seams of the tests in the tests' own builds. The one reading
# allowed is the display check of app/main.cpp, before Qt starts.
#   scripts/check-environment.sh [tree]    tree: a git work tree (default: this one)
# Every C or C++ source or header of the tree is read, committed or not (files git
# ignores aside), whatever its extension.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
readers='\b(getenv|secure_getenv|qgetenv|qEnvironmentVariable[A-Za-z]*|QProcessEnvironment|systemEnvironment|_{0,2}environ)\b'
display='^app/main\.cpp:[0-9]+:\s*if \(!qEnvironmentVariableIsEmpty\(v\)\) return true;$'
sources='\.(c|cc|cp|cpp|cxx|c\+\+|h|hh|hp|hpp|hxx|h\+\+|inl|ipp|tpp|txx)$'
fail=0
while IFS= read -r f; do
  [ -f "$f" ] || continue  # deleted, not yet committed
  while IFS= read -r hit; do
    [[ $hit =~ $display ]] && continue
    echo "$hit" >&2
    echo "  ^ environment read in a shipped program: $f" >&2
    fail=1
  done < <(grep -nE "$readers" "$f" | grep -Ev '^[0-9]+:\s*//' | sed "s|^|$f:|" || true)
done < <(git ls-files --cached --others --exclude-standard | grep -iE "$sources" | grep -Ev '^(tests|bench)/' | sort -u)
exit $fail
