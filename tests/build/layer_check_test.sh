#!/usr/bin/env bash
# The layer check: a tree that includes only downward passes; an include of a
# higher layer fails and names the file, the include and the two layers.
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/vm" "$work/stdlib" "$work/loader"
printf '#include "loader/records.h"\n#include "vm/value.h"\n' > "$work/vm/ok.cpp"
printf '#include "base/wstring.h"\n' > "$work/loader/ok.h"
cmake -DROOT="$work" -P "$check"

printf '#include "stdlib/std_dispatch.h"\n' > "$work/vm/up.h"
if out=$(cmake -DROOT="$work" -P "$check" 2>&1); then
  echo "an upward include passed the check"; exit 1
fi
grep -q 'vm/up.h: #include "stdlib/std_dispatch.h" (vm is below stdlib)' <<<"$out" ||
  { echo "unexpected report: $out"; exit 1; }
echo "layer check: ok"
