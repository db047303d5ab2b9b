# Installs the Debian packages that building, running and testing need,
# when they are missing. Sourced by scripts/start, scripts/test and
# scripts/package, whose Debian package depends on VELUM_RUNTIME_PACKAGES
# (less the Essential ones) beside the packages of the shared libraries.

velum_need_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}" >&2
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo"
        else
            echo "error: missing packages (${missing[*]}) and no root rights to install them" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q >/dev/null || $sudo apt-get update
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

VELUM_RUNTIME_PACKAGES=(libncursesw6 ncurses-base ncurses-bin gnupg gnupg1)
VELUM_BUILD_PACKAGES=(cmake make g++ pkg-config libncurses-dev zlib1g-dev libbz2-dev)
VELUM_TEST_PACKAGES=(libgtest-dev libgmock-dev tmux clang libclang-rt-14-dev procps libgcrypt20-dev
    # Velum in real terminal emulators on a private X server (tests/e2e/terminals):
    # xterm's default font and st's and rxvt-unicode's come from the two font packages;
    # setxkbmap (x11-xkb-utils) gives the keyboard a layout with a key for a typed "ë".
    xvfb xterm rxvt-unicode stterm xdotool imagemagick xfonts-base fonts-dejavu-core x11-xkb-utils
    # a mail program calling the engine (tests/e2e/mutt)
    mutt)

velum_jobs() {
    nproc 2>/dev/null || echo 2
}

# scripts/package: dpkg-shlibdeps, dpkg-buildflags, dpkg-parsechangelog.
VELUM_PACKAGE_PACKAGES=(dpkg-dev)
