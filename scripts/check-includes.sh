#!/bin/bash
# Fails when a file outside the screen folders (ui/ and app/) includes a Qt Widgets
# header, however it is spelled (<QMessageBox>, <QtWidgets/QMessageBox>, <QtWidgets>),
# and when a logic layer includes Qt Gui outside the layers allowed to draw pages.
set -euo pipefail
cd "$(dirname "$0")/.."
qtinc=$(dirname "$(find /usr/include -maxdepth 3 -type d -name QtWidgets -path '*qt6*' | head -1)")
[ -d "$qtinc/QtWidgets" ] || { echo "Qt Widgets headers not found" >&2; exit 2; }
names() { find "$qtinc/$1" -maxdepth 1 -type f -printf '%f\n' | grep -v '\.h$' | sort -u | paste -sd'|'; }
widgets="QtWidgets|$(names QtWidgets)|$(names QtPrintSupport)"
gui="QtGui|$(names QtGui)"
gui_ok='^(exchange/relatorio)'   # the report engine draws printer pages
fail=0
files=$(git ls-files '*.cpp' '*.h' | grep -Ev '(^|/)ui/|(^|/)app/|^tests/support/(telas\.h|test_main_ui\.cpp)$')
for f in $files; do
  if grep -nE "^\s*#\s*include\s*[<\"](QtWidgets/|QtPrintSupport/)?($widgets)(\.h)?[>\"]" "$f"; then
    echo "  ^ Widgets header outside a screen folder: $f" >&2; fail=1
  fi
  case "$f" in tests/*|bench/*|installer/*) continue ;; esac
  if ! [[ $f =~ $gui_ok ]] && grep -nE "^\s*#\s*include\s*[<\"](QtGui/)?($gui)(\.h)?[>\"]" "$f"; then
    echo "  ^ Gui header in a logic layer: $f" >&2; fail=1
  fi
done
exit $fail
