#!/usr/bin/env bash
# The Debian package as a user meets it: lintian reports no error, the man
# page holds every option of every command, and, as root, the package
# installs with dpkg -i, vargo from PATH plays the installed example melody
# stepped by the installed beat with the installed module files, lv2ls
# lists both plug-ins without LV2_PATH, and dpkg -r removes every file and
# folder it brought. Other programs may run on this machine meanwhile, so
# the package stays installed only for the seconds the checks take, and
# only one such test installs at a time.
#
#   tests/package/debian_package_test.sh PACKAGE.deb
set -uo pipefail
source "$(dirname "$0")/../../scripts/lib/common.sh"

deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
failures=0
fail() {
    say "FAIL: $*"
    failures=$((failures + 1))
}
pass() { say "pass: $*"; }

# lintian: errors fail; its warnings and notes are shown.
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1
lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.txt" >&2
if [ "$lintian_status" -eq 0 ]; then pass "lintian reports no error"; else fail "lintian reports errors"; fi

# The man page, made from vargo's help, names every option of every command.
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
man_page=$(zcat "$work/unpacked/usr/share/man/man1/vargo.1.gz" | sed 's/\\-/-/g')
missing=()
for command in info record play notes check; do
    for option in $("$work/unpacked/usr/bin/vargo" $command --help | grep -o -E '^ +(-[a-z],)?--[a-z-]+' |
        sed 's/.*--/--/'); do
        grep -q -- "$option" <<<"$man_page" || missing+=("$command $option")
    done
done
grep -q VARGO_MODULE_DIR <<<"$man_page" || missing+=("the module files' search order")
if [ ${#missing[@]} -eq 0 ]; then pass "the man page names every option and the module search order"
else fail "the man page lacks: ${missing[*]}"; fi

if ! is_root; then
    say "not root: the package is not installed, so vargo from PATH, lv2ls without LV2_PATH and dpkg -r are not tried"
    rm -rf "$work"
    [ $failures -eq 0 ] || exit 1
    [ "${VARGO_REQUIRE_ALL:-0}" != 1 ] || { say "VARGO_REQUIRE_ALL=1: the package must be installed here"; exit 1; }
    exit 0
fi

# Only one test at a time installs the package.
exec 9>/var/lock/vargo-debian-package-test.lock
flock 9
installed() { dpkg-query -W -f='${Status}' vargo 2>/dev/null | grep -q 'install ok installed'; }
if installed; then
    say "vargo is installed on this machine already: the test installs only where it is not"
    rm -rf "$work"
    exit 1
fi
# Every path the package brings, and which of them were there before it.
mapfile -t paths < <(dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | sed 's:/$::' | grep -v '^$')
existing=()
for path in "${paths[@]}"; do [ -e "$path" ] && existing+=("$path"); done
remove() { installed && dpkg -r vargo >"$work/remove.log" 2>&1; }
trap 'remove; rm -rf "$work"' EXIT

if dpkg -i "$deb" >"$work/install.log" 2>&1; then
    pass "dpkg -i installs it"
else
    cat "$work/install.log" >&2
    fail "dpkg -i does not install it"
fi

# A user's shell: no setting that points vargo or lilv elsewhere, and a
# working folder of the user's own.
as_user() { (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" "$@"); }
examples=/usr/share/doc/vargo/examples
if as_user vargo play $examples/melody.vargo --kicks-from $examples/beat.mid -o on-beat.mid --next-noteoff 2 \
    >"$work/play.txt" 2>&1 && grep -q "15 notes played by VARGO_PLAY_KICK_from_to" "$work/play.txt" &&
    as_user vargo record on-beat.mid -o again.vargo --zero-velocity-as-note-off >/dev/null 2>&1 &&
    # Without the beat's drums (notes 36, 38, 42 and 49) the melody's notes are left.
    tr -d '\044\046\052\061' <"$work/again.vargo" | cmp -s - $examples/melody.vargo; then
    pass "vargo from PATH plays the example melody on the example beat with the installed player"
else
    cat "$work/play.txt" >&2
    fail "vargo from PATH does not play the example melody on the example beat"
fi
listed=$(as_user lv2ls | grep '^urn:vargo:')
if [ "$listed" = $'urn:vargo:lv2:player\nurn:vargo:lv2:recorder' ]; then
    pass "lv2ls lists both plug-ins without LV2_PATH"
else
    fail "lv2ls without LV2_PATH lists: ${listed:-no vargo plug-in}"
fi

if dpkg -r vargo >"$work/remove.log" 2>&1 && ! installed; then
    left=()
    for path in "${paths[@]}"; do
        [ -e "$path" ] && [[ " ${existing[*]} " != *" $path "* ]] && left+=("$path")
    done
    status=$(dpkg-query -W -f='${db:Status-Status}' vargo 2>/dev/null)
    if [ ${#left[@]} -eq 0 ] && [ "${status:-not-installed}" = not-installed ]; then
        pass "dpkg -r removes every file and folder it installed"
    else
        fail "after dpkg -r (status ${status:-none}) these are left: ${left[*]}"
    fi
else
    cat "$work/remove.log" >&2
    fail "dpkg -r does not remove it"
fi

[ $failures -eq 0 ] || { say "$failures checks of the Debian package failed"; exit 1; }
say "the Debian package passes every check"
