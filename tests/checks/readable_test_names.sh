#!/usr/bin/env bash
# Parameterised tests name their cases readably: no test carries a byte dump of its parameter in
# its name, which is what a case type without a PrintTo gets.
#   tests/checks/readable_test_names.sh CTEST BUILD_DIRECTORY
set -euo pipefail
dumps=$("$1" --test-dir "$2" -N | grep -e '-byte object <' || true)
if [ -n "$dumps" ]; then
  echo "$dumps"
  echo "these tests print their parameter as bytes: give its type a PrintTo or a name generator"
  exit 1
fi
