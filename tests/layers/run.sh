#!/usr/bin/env bash
# The include check must fail on the planted wrong-way includes of src/ here, name each one, and
# pass the right-way ones beside them.
set -u
here=$(cd "$(dirname "$0")" && pwd)
out=$("$here/../../scripts/check_layers" "$here/src" 2>&1)
rc=$?
if [ $rc -ne 1 ]; then echo "expected exit 1, got $rc"; echo "$out"; exit 1; fi
if ! diff <(echo "$out") "$here/expected.txt"; then echo "findings differ"; exit 1; fi
