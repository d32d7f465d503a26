#!/usr/bin/env bash
# Installs a build tree into a scratch prefix and checks the installed programs and manual pages.
#   check_install.sh --cmake CMAKE --build DIR [--config CFG] [--page REL]... [--program REL]...
# REL is a path below the prefix. Each program must run from there and answer as it does; each
# page must render with groff -ww without a word on standard error and, where mandoc is
# installed, pass mandoc's lint without a message. Without groff the run ends with status 77
# (skipped), unless CI=true.
set -u

cmake_exe=cmake
build=
config=
pages=()
programs=()
while [ $# -gt 0 ]; do
    case "$1" in
    --cmake) cmake_exe=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --config) config=$2; shift 2 ;;
    --page) pages+=("$2"); shift 2 ;;
    --program) programs+=("$2"); shift 2 ;;
    *) echo "check_install.sh: unknown argument '$1'" >&2; exit 2 ;;
    esac
done
if [ -z "$build" ] || [ ${#pages[@]} -eq 0 ]; then
    echo "check_install.sh: need --build and at least one --page" >&2
    exit 2
fi

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

prefix=$(mktemp -d "${TMPDIR:-/tmp}/ulk-install.XXXXXX") || exit 2
trap 'rm -rf "$prefix"' EXIT

install_cmd=("$cmake_exe" --install "$build" --prefix "$prefix")
[ -n "$config" ] && install_cmd+=(--config "$config")
if ! env -u DESTDIR "${install_cmd[@]}" >"$prefix.log" 2>&1; then
    cat "$prefix.log" >&2
    rm -f "$prefix.log"
    echo "FAIL: ${install_cmd[*]}" >&2
    exit 1
fi
rm -f "$prefix.log"

# run_check REL STATUS HOW TEXT ARGS...: the installed program, run with ARGS, exits with STATUS
# and its standard output is TEXT (HOW = exact) or begins with it (HOW = prefix).
run_check() {
    local rel=$1 want_status=$2 how=$3 want_out=$4
    shift 4
    local exe="$prefix/$rel" out status
    if [ ! -f "$exe" ] || [ ! -x "$exe" ]; then
        fail "$rel is not installed as an executable file"
        return
    fi
    # The x keeps the trailing newlines that command substitution would strip.
    out=$("$exe" "$@" </dev/null 2>/dev/null; st=$?; echo x; exit $st)
    status=$?
    out=${out%x}
    if [ "$status" -ne "$want_status" ]; then
        fail "$rel $*: exit status $status, expected $want_status"
    fi
    if [ "$how" = prefix ]; then
        [ "${out:0:${#want_out}}" = "$want_out" ] ||
            fail "$rel $*: standard output '$out' does not begin with '$want_out'"
    else
        [ "$out" = "$want_out" ] ||
            fail "$rel $*: standard output '$out', expected '$want_out'"
    fi
}

dunnik_usage='dunnik: handle c64 archives
  dunnik [x|l][v] archive-name
  dunnik [a|c][v] archive-name file1 [file2 [file3 ...]]
'
for rel in "${programs[@]}"; do
    case "${rel##*/}" in
    skavo) run_check "$rel" 0 exact $'skavo: Version 0.2\n' -v ;;
    tolven) run_check "$rel" 0 prefix 'tolven version 0.2' -v ;;
    dunnik) run_check "$rel" 1 exact "$dunnik_usage" ;;
    lekta) run_check "$rel" 0 exact $'usage: morvel file\n' ;;
    atkel) run_check "$rel" 0 prefix 'atkel version 0.3' -v ;;
    vekka) run_check "$rel" 0 prefix 'vekka version 0.1' -v ;;
    *) fail "no check known for program $rel" ;;
    esac
done

groff_exe=$(command -v groff) || groff_exe=
mandoc_exe=$(command -v mandoc) || mandoc_exe=
skip=
if [ -z "$groff_exe" ]; then
    # tools/test.sh installs groff; without it the pages cannot be checked, which CI must not
    # let pass unnoticed. Elsewhere the rest is checked and the test is skipped (status 77).
    if [ "${CI:-}" = true ]; then
        fail "CI=true and groff is not installed (Debian package groff-base)"
    else
        skip="groff is not installed (Debian package groff-base); the pages cannot be checked"
    fi
fi
if [ -z "$mandoc_exe" ]; then
    # CI installs mandoc; a lint that went missing there would go unnoticed.
    if [ "${CI:-}" = true ]; then
        fail "CI=true and mandoc is not installed (Debian package mandoc)"
    else
        echo "note: mandoc is not installed (Debian package mandoc); its lint is skipped"
    fi
fi

for rel in "${pages[@]}"; do
    page="$prefix/$rel"
    if [ ! -f "$page" ]; then
        fail "$rel is not installed"
        continue
    fi
    # The page's title line names the page and its section, as man(1) expects.
    name=${rel##*/}
    section=${name##*.}
    title=$(printf '%s' "${name%.*}" | tr '[:lower:]' '[:upper:]')
    if ! grep -q "^\.TH $title $section " "$page"; then
        fail "$rel: no title line '.TH $title $section ...'"
    fi
    if [ -n "$groff_exe" ]; then
        msgs=$(LC_ALL=C.UTF-8 "$groff_exe" -ww -man -Tutf8 -z "$page" 2>&1 >/dev/null)
        status=$?
        if [ "$status" -ne 0 ] || [ -n "$msgs" ]; then
            fail "$rel: groff -ww -man -Tutf8 (status $status): $msgs"
        fi
    fi
    if [ -n "$mandoc_exe" ]; then
        msgs=$("$mandoc_exe" -T lint -W all "$page" 2>&1)
        status=$?
        if [ "$status" -ne 0 ] || [ -n "$msgs" ]; then
            fail "$rel: mandoc -T lint (status $status): $msgs"
        fi
    fi
done

checked="${#programs[@]} programs, ${#pages[@]} pages"
if [ "$failures" -ne 0 ]; then
    echo "$failures failed check(s) over $checked" >&2
    exit 1
fi
if [ -n "$skip" ]; then
    echo "skipped: $skip"
    exit 77
fi
echo "installed tree holds $checked, all as expected"
