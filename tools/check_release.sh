#!/usr/bin/env bash
# Checks the release downloads that tools/release.sh wrote:  check_release.sh [DIST]  (dist/).
# - SHA256SUMS names exactly the expected files, and each matches;
# - each archive unpacks into one directory named like it, with README, LICENSE and NEWS;
# - each program has its manual page (the Windows zip: as HTML and as plain text);
# - the Linux programs need no dynamic loader and, run as root, start in an empty directory
#   tree; the Windows programs import no DLL of the compiler's runtime and run under wine;
# - each program, run without arguments, gives the same output and exit status from each
#   download (line ends aside), and tolven names the release being checked;
# - lintian accepts the Debian package without an error or a warning.
# The zip is looked for only where the tree has a `windows` configure preset, as release.sh.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
root=$PWD
dist=${1:-$root/dist}
dist=$(cd "$dist" && pwd) || exit 2

# words TEXT: the lines of TEXT on one line.
words() { printf '%s' "$1" | tr '\n' ' '; }

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

version=$(sed -n 's/^project(ulktools VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
linux=ulktools-$version-linux-$(uname -m)
win=ulktools-$version-windows-x86_64
deb=ulktools_${version}_$(dpkg --print-architecture).deb
want=("$deb" "$linux.tar.gz")
if cmake --list-presets 2>/dev/null | grep -q '^ *"windows"'; then
    want+=("$win.zip")
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/ulk-release.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT

# SHA256SUMS: one line for each expected file and no other.
if [ -f "$dist/SHA256SUMS" ]; then
    listed=$(sed 's/^[0-9a-f]\{64\}  //' "$dist/SHA256SUMS" | sort)
    expected=$(printf '%s\n' "${want[@]}" | sort)
    [ "$listed" = "$expected" ] ||
        fail "SHA256SUMS lists '$(words "$listed")', expected '$(words "$expected")'"
    (cd "$dist" && sha256sum --quiet --strict -c SHA256SUMS) || fail "SHA256SUMS does not match"
else
    fail "$dist/SHA256SUMS is missing"
fi
for f in "${want[@]}"; do
    [ -f "$dist/$f" ] || fail "$dist/$f is missing"
done

# record KIND PROG STATUS FILE: keeps what PROG of download KIND said when run without
# arguments; a status of 126 or more means it did not start or died.
record() {
    local kind=$1 prog=$2 status=$3 out=$4
    mkdir -p "$tmp/said/$kind"
    if [ "$status" -ge 126 ]; then
        fail "$kind: $prog did not run (status $status): $(head -c 300 "$out")"
    elif [ ! -s "$out" ]; then
        fail "$kind: $prog said nothing when run without arguments"
    fi
    { tr -d '\r' <"$out"; echo "exit status $status"; } >"$tmp/said/$kind/$prog"
}

# check_tolven_version KIND FILE: tolven's version line names this release.
check_tolven_version() {
    tr -d '\r' <"$2" | grep -q "^tolven version 0\.2 (ulktools $version, " ||
        fail "$1: tolven -v says '$(head -c 200 "$2")', not release $version"
}

# need_docs KIND DIR: README, LICENSE and NEWS are in DIR under one of their names.
need_docs() {
    local name
    for name in README.md LICENSE NEWS; do
        [ -s "$2/$name" ] || [ -s "$2/$name.txt" ] || fail "$1: no $name"
    done
    if [ -s "$2/LICENSE" ] || [ -s "$2/LICENSE.txt" ]; then
        grep -q "MIT License" "$2"/LICENSE* || fail "$1: LICENSE is not the MIT licence"
    fi
}

# unpack_one KIND DIR TOP: DIR holds exactly the directory TOP.
unpack_one() {
    local entries
    entries=$(ls -A "$2")
    [ "$entries" = "$3" ] || fail "$1: unpacks into '$(words "$entries")', expected '$3'"
}

# Linux: static programs, run alone in an empty directory tree where that is possible.
if [ -f "$dist/$linux.tar.gz" ]; then
    mkdir "$tmp/linux"
    if tar -xzf "$dist/$linux.tar.gz" -C "$tmp/linux"; then
        unpack_one linux "$tmp/linux" "$linux"
        top=$tmp/linux/$linux
        need_docs linux "$top"
        jail=
        if [ "$(id -u)" -eq 0 ] && command -v chroot >/dev/null; then
            jail=$tmp/jail
            mkdir "$jail"
        else
            echo "note: not root, so the Linux programs are run in place, not alone"
        fi
        progs=0
        for exe in "$top"/bin/*; do
            [ -f "$exe" ] || continue
            prog=${exe##*/}
            progs=$((progs + 1))
            [ -x "$exe" ] || fail "linux: bin/$prog is not executable"
            readelf -lW "$exe" 2>/dev/null | grep -q 'INTERP' &&
                fail "linux: bin/$prog asks for a dynamic loader"
            readelf -dW "$exe" 2>/dev/null | grep -q 'NEEDED' &&
                fail "linux: bin/$prog needs shared libraries"
            [ -f "$top/share/man/man1/$prog.1" ] || fail "linux: no share/man/man1/$prog.1"
            if [ -n "$jail" ]; then
                cp "$exe" "$jail/$prog"
                run=(chroot "$jail" "/$prog")
            else
                run=("$exe")
            fi
            "${run[@]}" </dev/null >"$tmp/out" 2>&1
            record linux "$prog" $? "$tmp/out"
            if [ "$prog" = tolven ]; then
                "${run[@]}" -v </dev/null >"$tmp/out" 2>&1
                check_tolven_version linux "$tmp/out"
            fi
            [ -n "$jail" ] && rm -f "$jail/$prog"
        done
        [ "$progs" -gt 0 ] || fail "linux: no programs in bin/"
    else
        fail "$linux.tar.gz does not unpack"
    fi
fi

# Debian: the package's contents, its programs run in place, and lintian's verdict.
if [ -f "$dist/$deb" ]; then
    mkdir "$tmp/deb"
    if dpkg-deb -x "$dist/$deb" "$tmp/deb"; then
        usr=$tmp/deb/usr
        [ -s "$usr/share/doc/ulktools/copyright" ] || fail "deb: no usr/share/doc/ulktools/copyright"
        for exe in "$usr"/bin/*; do
            [ -f "$exe" ] || continue
            prog=${exe##*/}
            [ -f "$usr/share/man/man1/$prog.1.gz" ] || fail "deb: no usr/share/man/man1/$prog.1.gz"
            "$exe" </dev/null >"$tmp/out" 2>&1
            record deb "$prog" $? "$tmp/out"
            if [ "$prog" = tolven ]; then
                "$exe" -v </dev/null >"$tmp/out" 2>&1
                check_tolven_version deb "$tmp/out"
            fi
        done
    else
        fail "$deb does not unpack"
    fi
    if command -v lintian >/dev/null; then
        lintian --fail-on error,warning "$dist/$deb" >"$tmp/lintian" 2>&1 ||
            fail "lintian on $deb: $(grep -v 'root privileges' "$tmp/lintian")"
    else
        fail "lintian is not installed (Debian package lintian); the package cannot be checked"
    fi
fi

# Windows: no DLL of the compiler's runtime (their names begin with "lib"), and a run under wine.
if [ -f "$dist/$win.zip" ]; then
    mkdir "$tmp/win"
    if unzip -q "$dist/$win.zip" -d "$tmp/win"; then
        unpack_one windows "$tmp/win" "$win"
        top=$tmp/win/$win
        need_docs windows "$top"
        wine_exe=$(command -v wine64 || command -v wine) || wine_exe=
        objdump_exe=$(command -v x86_64-w64-mingw32-objdump || command -v objdump) || objdump_exe=
        export WINEPREFIX=${WINEPREFIX:-$root/build/wine} WINEDEBUG=-all
        export WINEDLLOVERRIDES=mscoree,mshtml=
        if [ -z "$wine_exe" ]; then
            fail "wine is not installed (Debian package wine64); the Windows programs cannot run"
        else
            # A new wine prefix is made on the first run; its messages stay out of the outputs.
            "$wine_exe" wineboot -i >/dev/null 2>&1
        fi
        progs=0
        for exe in "$top"/bin/*.exe; do
            [ -f "$exe" ] || continue
            prog=${exe##*/}
            prog=${prog%.exe}
            progs=$((progs + 1))
            for kind in html txt; do
                [ -s "$top/doc/$prog.1.$kind" ] || fail "windows: no doc/$prog.1.$kind"
            done
            if [ -n "$objdump_exe" ]; then
                dlls=$("$objdump_exe" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
                runtime=$(printf '%s\n' "$dlls" | grep -i '^lib')
                [ -z "$runtime" ] || fail "windows: $prog.exe needs $(words "$runtime")"
            fi
            if [ -n "$wine_exe" ]; then
                "$wine_exe" "$exe" </dev/null >"$tmp/out" 2>&1
                record windows "$prog" $? "$tmp/out"
                if [ "$prog" = tolven ]; then
                    "$wine_exe" "$exe" -v </dev/null >"$tmp/out" 2>&1
                    check_tolven_version windows "$tmp/out"
                fi
            fi
        done
        [ "$progs" -gt 0 ] || fail "windows: no programs in bin/"
    else
        fail "$win.zip does not unpack"
    fi
fi

# The same programs in each download, and each says the same as its twins.
kinds=()
for kind in linux deb windows; do
    [ -d "$tmp/said/$kind" ] && kinds+=("$kind")
done
if [ ${#kinds[@]} -gt 1 ]; then
    first=${kinds[0]}
    for kind in "${kinds[@]:1}"; do
        a=$(ls "$tmp/said/$first")
        b=$(ls "$tmp/said/$kind")
        [ "$a" = "$b" ] ||
            fail "the $first programs are '$(words "$a")', the $kind programs '$(words "$b")'"
        for f in "$tmp/said/$first"/*; do
            prog=${f##*/}
            [ -f "$tmp/said/$kind/$prog" ] || continue
            cmp -s "$f" "$tmp/said/$kind/$prog" ||
                fail "$prog says other things from $first and $kind: $(diff "$f" "$tmp/said/$kind/$prog" | head -5)"
        done
    done
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failed check(s) of the downloads in $dist" >&2
    exit 1
fi
echo "release downloads in $dist: ${want[*]} and SHA256SUMS, all as expected"
