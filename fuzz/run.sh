#!/usr/bin/env bash
# Builds the libFuzzer targets and fuzzes each for the given number of seconds (default 60),
# starting from a scratch copy of its seed corpus. Any crash fails the run; the input that
# caused it is left in fuzz/findings/ to be added to the corpus once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p fuzz/findings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
passed=0
failed=0
for corpus in fuzz/corpus/*/; do
    name=$(basename "$corpus")
    bin=build/fuzz/fuzz/$name
    [ -x "$bin" ] || { echo "fuzz: no target $name"; status=1; failed=$((failed + 1)); continue; }
    cp -r "$corpus" "$work/$name"
    echo "fuzz: $name for ${seconds}s"
    if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix=fuzz/findings/"$name"- "$work/$name" >"$work/$name.log" 2>&1; then
        tail -n 40 "$work/$name.log"
        status=1
        failed=$((failed + 1))
    else
        passed=$((passed + 1))
    fi
    grep -E '^#[0-9]+.*DONE' "$work/$name.log" | tail -n 1 || true
done
echo "fuzz: $passed passed, $failed failed"
exit $status
