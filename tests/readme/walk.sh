#!/usr/bin/env bash
# Runs the README's walk through the examples line by line, as written, from the top of the
# checkout, with the programs of this build first on PATH. Every line must succeed.
#   walk.sh README.md PROGRAM...
set -u
readme=$1
shift

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ulk-walk.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/tmp"
for prog in "$@"; do
    ln -s "$prog" "$scratch/bin/${prog##*/}"
done
export PATH=$scratch/bin:$PATH
# The walk's own mktemp -d lands here, and goes with the rest.
export TMPDIR=$scratch/tmp

# The first shell block after the heading "## A walk through the examples".
block=$(awk '/^## A walk through the examples$/ { section = 1; next }
             section && /^## / { exit }
             section && /^```sh$/ { inside = 1; next }
             inside && /^```$/ { exit }
             inside { print }' "$readme")
if [ -z "$block" ]; then
    echo "FAIL: no shell block under '## A walk through the examples' in $readme" >&2
    exit 1
fi

cd "$(dirname "$readme")" || exit 2
set -o pipefail
n=0
while IFS= read -r line <&3; do
    n=$((n + 1))
    [ -n "$line" ] || continue
    printf '+ %s\n' "$line"
    eval "$line" </dev/null
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL: line $n of the walk ends with status $status: $line" >&2
        exit 1
    fi
done 3<<<"$block"
echo "the walk's $n lines all succeed"
