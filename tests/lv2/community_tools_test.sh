#!/usr/bin/env bash
# The bundle in the LV2 community's own tools: every description parses
# with serdi; lv2_validate, whose exit status says nothing, reports no error
# or warning; lv2ls and lv2info, given only this bundle on LV2_PATH, list the
# two plug-ins with their port symbols; lv2bench, which gives no worker,
# skips both for the feature they truly require; and docs/lv2.md shows
# what they print.
set -u
bundle=$1
failures=0
fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}

for description in "$bundle"/*.ttl; do
    serdi -i turtle -o ntriples "$description" >/dev/null || fail "serdi cannot read $description"
done

report=$(lv2_validate "$bundle"/*.ttl 2>&1)
grep -q '^Found 0 errors' <<<"$report" || fail "lv2_validate: $report"
grep -qi 'warning' <<<"$report" && fail "lv2_validate warns: $report"

plugins=$(mktemp -d)
trap 'rm -rf "$plugins"' EXIT
ln -s "$bundle" "$plugins/vargo.lv2"
export LV2_PATH=$plugins

listed=$(lv2ls)
[ "$listed" = $'urn:vargo:lv2:player\nurn:vargo:lv2:recorder' ] || fail "lv2ls lists: $listed"

symbols() { lv2info "$1" | sed -n 's/^[[:space:]]*Symbol:[[:space:]]*//p' | tr '\n' ' '; }
player=$(symbols urn:vargo:lv2:player)
[ "$player" = "play stop kick channel velocity step_from step_to loop next_noteoff diagnose control midi_out sequence kick_input " ] ||
    fail "the player's ports: $player"
recorder=$(symbols urn:vargo:lv2:recorder)
[ "$recorder" = "midi_in rec diagnose notify sequence freewheel " ] || fail "the recorder's ports: $recorder"
for plugin in urn:vargo:lv2:player urn:vargo:lv2:recorder; do
    lv2info "$plugin" | grep -A1 'Required Features' | grep -q 'worker#schedule' ||
        fail "lv2info shows no worker among the required features of $plugin"
done

bench=$(lv2bench 2>&1)
for plugin in urn:vargo:lv2:player urn:vargo:lv2:recorder; do
    grep -qF "<$plugin> requires feature <http://lv2plug.in/ns/ext/worker#schedule>, skipping" <<<"$bench" ||
        fail "lv2bench on $plugin: $bench"
done

# docs/lv2.md shows what lv2ls prints and names every port by its symbol.
guide=$(dirname "$0")/../../docs/lv2.md
grep -qzF $'$ lv2ls\nurn:vargo:lv2:player\nurn:vargo:lv2:recorder\n' "$guide" || fail "docs/lv2.md does not show lv2ls as it prints"
for symbol in $player $recorder; do
    grep -qF "| \`$symbol\` |" "$guide" || fail "docs/lv2.md has no row for the port $symbol"
done

[ $failures -eq 0 ] && echo "the bundle passes serdi, lv2_validate, lv2ls, lv2info and lv2bench"
[ $failures -eq 0 ]
