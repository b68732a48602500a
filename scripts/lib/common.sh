# Shared by the project's scripts: where things are and how missing Debian
# packages are installed.

project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# VARGO_JOBS caps the parallel build and test jobs (several builds on one machine).
jobs=${VARGO_JOBS:-$(nproc 2>/dev/null || echo 2)}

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
        apt_get update -qq || return 1
        apt_updated=yes
    fi
    say "installing ${missing[*]}"
    apt_get install -y -qq "${missing[@]}"
}

# apt_get ARGUMENTS...: apt-get, waiting while another package manager holds
# the lock, for at most VARGO_APT_LOCK_TIMEOUT seconds (600 unless set).
apt_get() {
    local timeout=${VARGO_APT_LOCK_TIMEOUT:-600}
    local deadline=$((SECONDS + timeout)) log waited=no
    log=$(mktemp)
    while ! DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=10 "$@" >"$log" 2>&1; do
        if ! grep -q 'Could not get lock\|Unable to acquire\|Unable to lock' "$log"; then
            cat "$log" >&2
            rm -f "$log"
            return 1
        fi
        if [ $waited = no ]; then
            say "another package manager holds its lock; waiting up to ${timeout} s for it to finish"
            waited=yes
        fi
        if [ $SECONDS -ge $deadline ]; then
            cat "$log" >&2
            rm -f "$log"
            say "another package manager held its lock for ${timeout} s; apt-get $1 gave up (VARGO_APT_LOCK_TIMEOUT sets how long to wait)"
            return 1
        fi
        sleep 5
    done
    cat "$log" >&2
    rm -f "$log"
}

# require_packages REASON PACKAGE...: ensure_packages for what only some
# tests or programs need. Without them those are skipped, saying REASON;
# with VARGO_REQUIRE_ALL=1 a missing package stops the script.
require_packages() {
    local reason=$1
    shift
    ensure_packages "$@" && return 0
    if [ "${VARGO_REQUIRE_ALL:-0}" = 1 ]; then
        say "VARGO_REQUIRE_ALL=1: every package must be here, and $reason"
        exit 1
    fi
    say "$reason"
    return 1
}

# configure FOLDER [CMAKE ARGUMENTS...]: configures one build folder. CMake's
# report goes to FOLDER/configure.log and is shown when configuring fails.
configure() {
    local build=$1
    shift
    mkdir -p "$build"
    if ! cmake -S "$project_root" -B "$build" -G Ninja "$@" >"$build/configure.log"; then
        cat "$build/configure.log" >&2
        say "configuring $build failed (its report: $build/configure.log)"
        return 1
    fi
}

# configure_and_build NAME [CMAKE ARGUMENTS...]: one build folder per target,
# build/NAME.
configure_and_build() {
    local name=$1
    shift
    configure "$project_root/build/$name" "$@" && cmake --build "$project_root/build/$name" -j "$jobs"
}
