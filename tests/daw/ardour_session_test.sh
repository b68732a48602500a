#!/usr/bin/env bash
# The bundle in Ardour itself, headless: ardour7-lua on the dummy backend,
# with Ardour's parallel processing. session_build.lua builds a session of a
# drum track, a melody track, two players (one on the shared sequence, one
# on its own) with their gates on side-chain inputs, and a recorder; rolls
# it and checks every note. session_reopen.lua opens the saved session in a
# fresh process, checks that the note files are set and play, and loads
# presets while two players roll. session_export.lua then exports the session
# in freewheel, and the recorder's file must have lost nothing. Ardour's
# plug-in scan says nothing about the bundle.
# Ardour's own ardour7-export is not used: it starts exporting two process
# cycles after opening the session, before the MIDI tracks play their
# regions, so the recorder's run() gets no MIDI event in any of the export's
# freewheeling runs (delayed a second at ExportHandler::do_export, the same
# export records all of the melody); and it prints no log lines at all.
#
#   ardour_session_test.sh BUNDLE SCRATCH
# VARGO_DAW_PRESET_LOADS (3000 unless set) is how many presets are loaded
# while rolling, about 10 ms apart.
set -u
bundle=$1
scratch=$2
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}
for tool in ardour7-lua lv2info; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (Debian packages ardour, lilv-utils)"; exit 1; }
done
constant=/usr/lib/lv2/const-swh.lv2
[ -d "$constant" ] || { echo "FAIL: $constant is missing (Debian package swh-lv2)"; exit 1; }

# Ardour's configuration, cache and plug-in folder all inside the scratch
# folder: it sees the bundle under test, swh's constant, and the presets.
rm -rf "$scratch"
mkdir -p "$scratch/lv2" "$scratch/notes" "$scratch/home"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/config XDG_CACHE_HOME=$scratch/home/cache
export XDG_DATA_HOME=$scratch/home/data XDG_RUNTIME_DIR=$scratch/home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts"
cp "$here"/ardour_scripts/*.lua "$XDG_CONFIG_HOME/ardour7/scripts/"
ln -s "$bundle" "$scratch/lv2/vargo.lv2"
ln -s "$constant" "$scratch/lv2/const-swh.lv2"
export LV2_PATH=$scratch/lv2

# The note files, outside the session folder as a musician's often are.
notes=$scratch/notes
printf '\x3c\x3e\x40\x41\x43' >"$notes/A.vargo" # 60 62 64 65 67
printf '\x48\x47\x45' >"$notes/B.vargo"         # 72 71 69
export VARGO_NOTES_A=$notes/A.vargo VARGO_NOTES_B=$notes/B.vargo VARGO_NOTES_R=$notes/R.vargo

# The presets that set the note files, in a bundle of their own.
presets=$scratch/lv2/vargo-test-presets.lv2
mkdir -p "$presets"
preset() { # NAME PLUGIN LABEL FILE
    printf '<urn:vargo:test:preset:%s>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:label "%s" ;\n\tstate:state [ <%s#noteFile> <file://%s> ] .\n\n' \
        "$1" "$2" "$3" "$2" "$4"
}
{
    printf '@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n'
    printf '@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n'
    preset a urn:vargo:lv2:player "Vargo test: note file A" "$VARGO_NOTES_A"
    preset b urn:vargo:lv2:player "Vargo test: note file B" "$VARGO_NOTES_B"
    preset r urn:vargo:lv2:recorder "Vargo test: recorder file" "$VARGO_NOTES_R"
} >"$presets/manifest.ttl"

# Ardour counts a plug-in's parameters among its control inputs; the
# scripts find each by its port symbol.
controls() {
    lv2info "$1" | awk '
        /^\tPort [0-9]+:/ { control = 0; input = 0 }
        /ControlPort/ { control = 1 }
        /InputPort/ { input = 1 }
        /Symbol:/ { if (control && input) printf "%s=%d ", $2, n++ }'
}
export VARGO_PLAYER_CONTROLS=$(controls urn:vargo:lv2:player)
export VARGO_RECORDER_CONTROLS=$(controls urn:vargo:lv2:recorder)
export VARGO_DAW_SCRIPTS=$here VARGO_DSP_THREADS=4 VARGO_PERIOD=256
export VARGO_SESSION_DIR=$scratch/session VARGO_SESSION_NAME=vargo VARGO_SCRATCH=$scratch
export VARGO_DAW_PRESET_LOADS=${VARGO_DAW_PRESET_LOADS:-3000}

run_ardour() { # LOG COMMAND...
    local log=$1
    shift
    timeout 300 "$@" >"$log" 2>&1
    local status=$?
    grep -E '^(FAIL|ok)' "$log"
    [ $status -eq 0 ] || { fail "$* exited with $status; its log: $log"; tail -20 "$log"; }
}

run_ardour "$scratch/build.log" ardour7-lua "$here/session_build.lua"
# The saved session keeps each note file as Ardour's link in the session's
# externals folder; each one leads to the file the plug-in was given.
for file in A B R; do
    links=$(find "$VARGO_SESSION_DIR/plugins" -name "$file.vargo" -type l)
    [ -n "$links" ] || fail "the saved session keeps no link to $file.vargo"
    for link in $links; do
        [ "$(readlink -f "$link")" = "$notes/$file.vargo" ] || fail "$link leads to $(readlink -f "$link")"
    done
done

# Reopened at a period of 64 frames instead of 256: the same notes.
VARGO_PERIOD=64 run_ardour "$scratch/reopen.log" ardour7-lua "$here/session_reopen.lua"
# The export ends its own process once it has checked, killed, or Ardour
# aborts in its export teardown first (see the script): either way after
# the script said ok. Ardour 7.3 also aborts before that in about one
# export of ten, with or without our plug-ins in the session: such a run
# says nothing, and is run again on the recorder's file as it was.
cp "$VARGO_NOTES_R" "$scratch/R-before-export.vargo"
for attempt in 1 2 3; do
    status=$(
        timeout 300 ardour7-lua "$here/session_export.lua" >"$scratch/export.log" 2>&1
        echo $?
    ) 2>/dev/null
    verdict=$(grep -E '^(FAIL|ok)' "$scratch/export.log")
    [ -z "$verdict" ] && [ "$status" -eq 134 ] || break
    echo "Ardour aborted in export $attempt before the check; again"
    cp "$scratch/R-before-export.vargo" "$VARGO_NOTES_R"
done
[ -n "$verdict" ] && echo "$verdict"
{ [ "$status" -eq 137 ] || [ "$status" -eq 134 ]; } && tail -1 <<<"$verdict" | grep -q '^ok: the export recorded' ||
    { fail "the export ended with $status; its log: $scratch/export.log"; tail -20 "$scratch/export.log"; }
[ -s "$scratch/export.wav" ] || fail "Ardour's export wrote no $scratch/export.wav"

# Three runs of the melody: the first roll, the roll after reopening, the
# export; each recorded whole, in order, by the recorder that kept its file.
melody="60 62 64 65 67 69 71 72 74 76 77 79"
recorded=$(od -An -v -tu1 "$VARGO_NOTES_R" | xargs)
[ "$recorded" = "$melody $melody $melody" ] || fail "the recorder's file after the export holds: $recorded"

# Nothing in Ardour's logs about the bundle: no warning or error, from
# Ardour or from the plug-ins.
if grep -i -E 'warn|error|fail' "$scratch"/*.log | grep -i -E 'vargo|urn:vargo' | grep -v -E '^[^:]*:(FAIL|ok)'; then
    fail "Ardour warns about the bundle"
fi
# Ardour's scan log: an entry for each plug-in, scanned without a word
# of warning or error.
scan_log=$XDG_CONFIG_HOME/ardour7/plugin_metadata/scan_log
for uri in urn:vargo:lv2:player urn:vargo:lv2:recorder; do
    entry=$(grep -F "path=\"$uri\"" "$scan_log" 2>/dev/null)
    [ -n "$entry" ] || { fail "Ardour's scan log ($scan_log) has no entry for $uri"; continue; }
    grep -qF 'scan-result="0"' <<<"$entry" || fail "Ardour's scan of $uri: $entry"
    grep -qi -E 'warn|error' <<<"$entry" && fail "Ardour's scan of $uri warns: $entry"
done

[ $failures -eq 0 ] && echo "the bundle plays, records, reopens and exports in Ardour"
[ $failures -eq 0 ]
