#!/bin/sh
# Runs one case of the checker under wine. Wine's helper processes (the
# virtual desktop's explorer among them) outlive the case and inherit its
# output, so the output goes to a file first: CTest then waits for the case
# alone, not for them.
set -u
checker="$1"
case_name="$2"
out="$(dirname "$checker")/$case_name.out"
wine "$checker" "$case_name" </dev/null >"$out" 2>&1
code=$?
cat "$out"
exit $code
