#!/usr/bin/env bash
# Writes the fuzz dictionary (libFuzzer's -dict format) to standard output:
# the section headers, the manifest and metadata keywords, the method header
# syntax, the type letters and every mnemonic of loader/opcodes.h.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
words=('[MANIFEST]' '[/MANIFEST]' '[METADATA]' '[/METADATA]' '[SOURCE]' '[/SOURCE]'
  '[RESOURCE]' '[/RESOURCE]'
  'project:name' 'project:title' 'project:company' 'project:version' 'project:date'
  'class' 'struct' 'enum' 'type' 'proc' 'object' 'new' 'stdcall' 'cdecl' 'System'
  'Exception' 'FClassInfo' 'FMessage' 'WinMain' '_Initialize' '_Finalize' 'Terminate'
  'method ' '::' '.[f:1]' '[f:' '[p:' '[r:' '[v:' '[p:00]' '[r:n]' '[r:i]' '[v:pppi]'
  '\x0d\x0a' 'Application' 'crlf')
for letter in b e c m i v l f d p s n; do words+=("$letter"); done
for word in "${words[@]}"; do printf '"%s"\n' "$word"; done
sed -n 's/^ *X( *[0-9]*, *\([a-z_0-9]*\),.*/\1/p' "$root/loader/opcodes.h" | sed 's/.*/"&"/'
