#!/bin/bash
# Fails when the sources of the programs an operator runs (everything but tests/ and
# bench/) read an environment variable: the programs' settings live in ZOKMAG.ini and
# ZOKMAG.cfg, and the seams of the tests in the tests' own builds. The one reading
# allowed is the display check of app/main.cpp, before Qt starts.
set -euo pipefail
cd "$(dirname "$0")/.."
readers='\b(getenv|secure_getenv|qgetenv|qEnvironmentVariable[A-Za-z]*|QProcessEnvironment|systemEnvironment|environ)\b'
display='^app/main\.cpp:[0-9]+:\s*if \(!qEnvironmentVariableIsEmpty\(v\)\) return true;$'
fail=0
for f in $(git ls-files '*.cpp' '*.h' | grep -Ev '^(tests|bench)/'); do
  while IFS= read -r hit; do
    [[ $hit =~ $display ]] && continue
    echo "$hit" >&2
    echo "  ^ environment read in a shipped program: $f" >&2
    fail=1
  done < <(grep -nE "$readers" "$f" | grep -Ev '^[0-9]+:\s*//' | sed "s|^|$f:|" || true)
done
exit $fail
