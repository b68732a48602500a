#!/usr/bin/env bash
# docs/lv2.md gives console jalv, which cannot set a path, a shell function
# that writes a state folder with the note file for jalv -l. This runs that
# function as the page prints it, then jalv -l on a JACK server of its own:
# the player loads the note file, the recorder creates its note file. And
# jalv starts as the page shows.
#
#   jalv_state_test.sh BUNDLE SCRATCH
set -u
bundle=$1
scratch=$2
here=$(cd "$(dirname "$0")" && pwd)
page=$here/../../docs/lv2.md
failures=0
fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}
for tool in jackd jalv; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (Debian packages jackd2, jalv)"; exit 1; }
done

rm -rf "$scratch"
mkdir -p "$scratch/lv2" "$scratch/music"
ln -s "$bundle" "$scratch/lv2/vargo.lv2"
export LV2_PATH=$scratch/lv2 JACK_DEFAULT_SERVER=vargo_daw_$$ HOME=$scratch XDG_CONFIG_HOME=$scratch/config
function_text=$(sed -n '/^vargo_state() {/,/^}/p' "$page")
[ -n "$function_text" ] || { echo "FAIL: docs/lv2.md shows no vargo_state function"; exit 1; }
eval "$function_text"

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
trap 'kill "$jackd_pid" 2>/dev/null; wait "$jackd_pid" 2>/dev/null' EXIT
sleep 1

# jalv runs while its standard input is open: three seconds here.
jalv_with() { # LOG JALV-ARGUMENTS...
    local log=$1
    shift
    sleep 3 | timeout 20 jalv "$@" >"$log" 2>&1
}

cd "$scratch/music" || exit 1
printf '\x3c\x3e\x40\x41\x43' >melody.vargo
# The commands as the page shows them.
grep -qzF $'$ vargo_state melody-state melody.vargo\n$ jalv -c next_noteoff=2 -l melody-state\n' "$page" ||
    fail "docs/lv2.md no longer shows the commands this test runs"
grep -qF 'jalv says `vargo: the player loaded 5 notes from ' "$page" || fail "docs/lv2.md no longer shows what jalv says"
vargo_state melody-state melody.vargo
jalv_with "$scratch/player.log" -c next_noteoff=2 -l melody-state
grep -qF "vargo: the player loaded 5 notes from $scratch/music/melody.vargo" "$scratch/player.log" ||
    fail "jalv -l melody-state did not load the note file: $(cat "$scratch/player.log")"

vargo_state take-state take.vargo recorder
jalv_with "$scratch/recorder.log" -l take-state
[ -f take.vargo ] || fail "jalv -l take-state did not open take.vargo: $(cat "$scratch/recorder.log")"

# What jalv prints at its start, on a server of 48000 Hz and periods of 256.
shown=$(awk '/^`jalv urn:vargo:lv2:player` starts like this:$/ { found = 1; next }
    found && /^```$/ { if (inside) exit; inside = 1; next }
    inside' "$page")
jalv_with "$scratch/start.log" urn:vargo:lv2:player
printed=$(grep -E '^(Plugin|JACK Name|Sample rate|Block length|MIDI buffers):|^[a-z_]+ = ' "$scratch/start.log")
[ -n "$shown" ] && [ "$shown" = "$printed" ] ||
    fail "docs/lv2.md shows jalv starting with"$'\n'"$shown"$'\n'"but jalv prints"$'\n'"$printed"

[ $failures -eq 0 ] && echo "the state folders of docs/lv2.md set the note files in jalv"
[ $failures -eq 0 ]
