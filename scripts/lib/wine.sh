# A private Wine prefix for one run: quiet, with drive D: mapped to a
# temporary folder so that "D:\DIAGNOSE.TXT" has somewhere to go.

wine_folder=""

start_wine() {
    wine_folder=$(mktemp -d /tmp/vargo-wine.XXXXXX)
    export WINEPREFIX="$wine_folder/prefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if ! wineboot --init >"$wine_folder/wineboot.log" 2>&1; then
        say "Wine cannot start (see $wine_folder/wineboot.log)"
        return 1
    fi
    wineserver --wait 2>/dev/null || true
    mkdir -p "$wine_folder/drive_d"
    ln -sfn "$wine_folder/drive_d" "$WINEPREFIX/dosdevices/d:"
}

stop_wine() {
    [ -n "$wine_folder" ] || return 0
    wineserver --kill 2>/dev/null || true
    rm -rf "$wine_folder"
    wine_folder=""
}
