#!/usr/bin/env bash
# Writes the release downloads into dist/, after building what they need:
#   ulktools-VERSION-linux-ARCH.tar.gz   the fully static programs (preset linux-static) in bin/,
#                                        their manual pages, README.md, LICENSE and NEWS
#   ulktools-VERSION-windows-x86_64.zip  the Windows programs (preset windows) in bin/, the
#                                        manual pages as HTML and as plain text in doc/,
#                                        README.md, LICENSE.txt and NEWS.txt
#   ulktools_VERSION_DEBARCH.deb         the Debian package (preset release, through cpack)
#   SHA256SUMS                           a sha256sum line for each of the three
# The programs and pages are taken from each tree's `cmake --install`, so every program the
# build defines comes along. Without a `windows` preset the zip is left out, with a note.
# Needs cmake, g++ with the static C library, gzip, mandoc and dpkg-dev; the zip also the
# mingw-w64 compilers and zip; tools/check_release.sh, which checks what this writes, also
# unzip, wine and lintian. Those missing are installed first (as root; otherwise the script
# says which apt-get line to run and stops).
set -euo pipefail
cd "$(dirname "$0")/.."
ulk_me=tools/release.sh
. tools/packages.sh
ulk_need "${ulk_release_packages[@]}" "${ulk_windows_packages[@]}"
root=$PWD
stage=$root/build/release-stage
dist=$root/dist

note() { printf 'release.sh: %s\n' "$*" >&2; }

# Every file in the archives gets the time of the last commit, so that the same sources give
# the same bytes; SOURCE_DATE_EPOCH, when set, wins.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=$(date +%s)
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022

build() {
    cmake --preset "$1" --log-level=WARNING && cmake --build --preset "$1"
}

# install_tree TREE DIR: the programs and pages of build tree TREE installed under DIR, stripped.
install_tree() {
    rm -rf "$2"
    cmake --install "$1" --prefix "$2" --strip >/dev/null
}

# pack_time DIR: every file and directory below DIR, DIR included, gets the release time.
pack_time() {
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

rm -rf "$stage" "$dist"
mkdir -p "$stage" "$dist"

build release
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
if [ -z "$version" ]; then
    note "no project version in build/release/CMakeCache.txt"
    exit 1
fi
files=()

# The Debian package: cpack stages the install tree, and cmake/debian_docs.cmake adds what
# Debian asks for before the package is made.
(cd build/release && cpack -G DEB -B "$stage/deb" >/dev/null)
debs=("$stage"/deb/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    note "cpack made no single .deb in $stage/deb"
    exit 1
fi
cp "${debs[0]}" "$dist/"
files+=("${debs[0]##*/}")

# Linux: a tar.gz with one top directory named like the archive.
build linux-static
linux=ulktools-$version-linux-$(uname -m)
install_tree build/linux-static "$stage/$linux"
cp README.md LICENSE NEWS "$stage/$linux/"
pack_time "$stage/$linux"
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mode=a+rX,u+w,go-w \
    --format=gnu -cf - "$linux" | gzip -9n >"$dist/$linux.tar.gz"
files+=("$linux.tar.gz")

# Windows: a zip with one top directory, text files with CR LF line ends and .txt names, so
# that they open in any Windows editor.
if cmake --list-presets 2>/dev/null | grep -q '^ *"windows"'; then
    build windows
    win=ulktools-$version-windows-x86_64
    install_tree build/windows "$stage/$win"
    mkdir "$stage/$win/doc"
    for page in "$stage/$win"/share/man/man*/*; do
        name=${page##*/}
        mandoc -T html -W warning,stop "$page" >"$stage/$win/doc/$name.html"
        # -T ascii marks bold and underlined letters with backspaces; those marks go.
        mandoc -T ascii -W warning,stop "$page" | sed -e 's/.\x08//g' -e 's/$/\r/' \
            >"$stage/$win/doc/$name.txt"
    done
    rm -rf "$stage/$win/share"
    sed 's/$/\r/' README.md >"$stage/$win/README.md"
    sed 's/$/\r/' LICENSE >"$stage/$win/LICENSE.txt"
    sed 's/$/\r/' NEWS >"$stage/$win/NEWS.txt"
    pack_time "$stage/$win"
    (cd "$stage" && find "$win" | sort | zip -X -9 -q -@ "$dist/$win.zip")
    files+=("$win.zip")
else
    note "no 'windows' configure preset in this tree: the Windows zip is left out"
fi

(cd "$dist" && sha256sum -- "${files[@]}" >SHA256SUMS)
note "wrote $dist:"
(cd "$dist" && ls -l -- "${files[@]}" SHA256SUMS) >&2
