#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64, checks that they need no DLL beyond those of
# Windows itself, and runs the unit tests and the command-line cases on them under wine.
# Usage: tools/windows_ci.sh [build-dir]   (default build/windows, the windows preset's)
set -euo pipefail
cd "$(dirname "$0")/.."

ulk_me=tools/windows_ci.sh
. tools/packages.sh
ulk_need "${ulk_windows_packages[@]}"

build=build/windows
cmake --preset windows >/dev/null

# One wine server for the whole run: each program then starts in a fraction of a second
# instead of bringing up a fresh wine each time. It goes when the run ends, however it ends.
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the Windows programs' view of file names from the locale: without a UTF-8 one, a
# name such as déjà.prg cannot be written. The runs set it here, whatever the caller has.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
trap '"$wineserver" -k 2>/dev/null || true' EXIT
mkdir -p "$WINEPREFIX"
"$wineserver" -p
# The first start of a fresh prefix sets it up; done once here, not inside a timed test.
"$wine" cmd /c exit 0 >/dev/null 2>&1 || true

cmake --build --preset windows

# Only system DLLs: nothing that a plain Windows installation lacks.
status=0
for prog in tolven skavo dunnik lekta atkel vekka; do
    exe="$build/$prog/$prog.exe"
    [ -f "$exe" ] || continue
    while read -r dll; do
        case "${dll,,}" in
        kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | shell32.dll | ntdll.dll) ;;
        *) echo "windows: $exe needs $dll" >&2; status=1 ;;
        esac
    done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
done

# Now and then wine fails to start a program at all: the test ends within milliseconds with no
# output. A failed test is therefore run once more here; the same tests run once, without a
# second chance, in every Linux tree.
ctest --preset windows --repeat until-pass:2 || status=1
exit $status
