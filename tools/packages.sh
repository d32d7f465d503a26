# The Debian packages that the tests, the Windows build and the release need, and ulk_need, which
# installs those missing. Sourced by tools/test.sh, tools/windows_ci.sh, tools/release.sh and
# .ci/run; `ulk_me` names the script in its messages.

# The Linux trees: both compilers, GoogleTest, the page checkers of install_tree, and the fault
# tools (strace; setpriv and unshare come with util-linux), and cbmconvert, the peer that vekka's
# images are checked against.
ulk_test_packages=(cmake g++ clang libgtest-dev groff-base mandoc strace util-linux cbmconvert)
# The Windows tree: the mingw-w64 compilers, wine, and GoogleTest's sources built for Windows.
ulk_windows_packages=(g++-mingw-w64-x86-64-posix wine64 googletest)
# The release downloads and their check, besides the Windows tree.
ulk_release_packages=(cmake g++ mandoc dpkg-dev zip unzip lintian)
# CI's own steps: the format check and the fuzzers (clang with its sanitizer runtimes).
ulk_ci_packages=(clang-format clang libclang-rt-14-dev)

# ulk_need PACKAGE...: returns once every PACKAGE is installed. As root it installs those
# missing (apt-get update first); otherwise it prints the apt-get line to run and exits 1.
ulk_need() {
    local missing=() pkg
    for pkg in "$@"; do
        case " ${missing[*]} " in *" $pkg "*) continue ;; esac
        [ "$(dpkg-query -W -f '${Status}' "$pkg" 2>/dev/null)" = "install ok installed" ] ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        printf '%s: these Debian packages are missing; install them as root with\n' "$ulk_me" >&2
        printf '  apt-get install %s\n' "${missing[*]}" >&2
        printf 'and run %s again.\n' "$ulk_me" >&2
        exit 1
    fi
    printf '%s: installing %s\n' "$ulk_me" "${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    if ! apt-get update -qq || ! apt-get install -y -qq "${missing[@]}"; then
        printf '%s: apt-get install %s failed\n' "$ulk_me" "${missing[*]}" >&2
        exit 1
    fi
}
