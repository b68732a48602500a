# Shared by the project's scripts: where things are and how missing Debian
# packages are installed.

project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

say() { printf '%s\n' "$*" >&2; }

is_root() { [ "$(id -u)" -eq 0 ]; }

package_missing() { ! dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# ensure_packages PACKAGE...: installs the missing ones when running as root.
# Answers 1, naming what is missing, when it cannot.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if package_missing "$package"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! is_root; then
        say "missing Debian packages: ${missing[*]} (run as root to install them)"
        return 1
    fi
    for package in "${missing[@]}"; do
        if [[ $package == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
            dpkg --add-architecture i386
            apt_updated=""
        fi
    done
    if [ -z "${apt_updated:-}" ]; then
        apt-get update -qq >&2
        apt_updated=yes
    fi
    say "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
}

# configure_and_build NAME [CMAKE ARGUMENTS...]: one build folder per target.
configure_and_build() {
    local name=$1
    shift
    cmake -S "$project_root" -B "$project_root/build/$name" -G Ninja "$@" >/dev/null &&
        cmake --build "$project_root/build/$name" -j "$jobs"
}
