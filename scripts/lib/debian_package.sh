# The Debian package vargo_VERSION_amd64.deb, sourced by scripts/package:
# vargo in /usr/bin, the two module files in /usr/lib/vargo (where vargo
# finds them, vargo --help says how), the LV2 bundle in /usr/lib/lv2, the
# guide, examples and licence in /usr/share/doc/vargo, and the man page
# vargo.1 made by help2man from vargo's own help.

# debian_package BUILD OUTPUT: BUILD is a Release build folder with vargo,
# the module files and the LV2 bundle built; writes the package into the
# folder OUTPUT and prints its path.
debian_package() {
    local build=$1 output=$2 version root doc man helper depends size deb
    version=$(sed -n 's/^project(vargo VERSION \([0-9.]*\).*/\1/p' "$project_root/CMakeLists.txt")
    if ! head -1 "$project_root/packaging/debian/changelog" | grep -q "^vargo ($version) "; then
        say "packaging/debian/changelog does not begin with version $version of CMakeLists.txt"
        return 1
    fi
    root=$(mktemp -d)
    doc=$root/usr/share/doc/vargo
    man=$root/usr/share/man/man1
    mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/lib/vargo" "$root/usr/lib/lv2" "$doc/examples" "$man"
    install -m 755 "$build/bin/vargo" "$root/usr/bin/vargo"
    install -m 644 "$build/bin/VARGO_PLAY_KICK_ab.so" "$build/bin/VARGO_REC_1.so" "$root/usr/lib/vargo/"
    cp -r "$build/vargo.lv2" "$root/usr/lib/lv2/"
    chmod 644 "$root"/usr/lib/lv2/vargo.lv2/*
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/vargo" \
        "$root"/usr/lib/vargo/*.so "$root"/usr/lib/lv2/vargo.lv2/*.so

    (cd "$project_root/docs" &&
        pandoc guide.md --from gfm --to html5 --standalone --self-contained --css guide.css \
            --metadata pagetitle="The VARGO note modules: a guide for musicians" -o "$doc/guide.html") || return 1
    install -m 644 "$project_root/examples/melody.mid" "$project_root/examples/melody.vargo" \
        "$project_root/examples/beat.mid" "$doc/examples/"
    { cat "$project_root/packaging/debian/copyright.in"
      sed -n '/^Permission/,$p' "$project_root/LICENSE" | sed 's/^$/./; s/^/ /'; } >"$doc/copyright"
    gzip -9 -n -c "$project_root/packaging/debian/changelog" >"$doc/changelog.gz"

    # help2man reads `vargo --help` and each command's help (without the
    # general part that a command's help repeats) through a stand-in named
    # vargo, with the module files' folder set to where the package puts
    # them, so that the defaults it shows are the installed ones.
    helper=$(mktemp -d)
    cat >"$helper/vargo" <<HELP
#!/bin/sh
export VARGO_MODULE_DIR=/usr/lib/vargo
"$root/usr/bin/vargo" --help
for command in info record play notes check; do
    echo
    echo "Command \$command:"
    "$root/usr/bin/vargo" \$command --help | sed '/^Run vargo COMMAND --help/,\$d'
done
HELP
    chmod 755 "$helper/vargo"
    help2man --no-info --version-string="$version" --section=1 \
        --name="record, play and check the VARGO note modules from the command line" \
        --include="$project_root/packaging/debian/vargo.h2m" "$helper/vargo" >"$helper/vargo.1" || {
        rm -rf "$helper" "$root"
        return 1
    }
    gzip -9 -n -c "$helper/vargo.1" >"$man/vargo.1.gz"
    chmod 644 "$man/vargo.1.gz" "$doc/changelog.gz" "$doc/copyright"

    # What the programs and libraries link against, as dpkg-shlibdeps finds
    # it from the installed libraries' symbol files.
    mkdir -p "$helper/debian"
    printf 'Source: vargo\n\nPackage: vargo\nArchitecture: amd64\n' >"$helper/debian/control"
    depends=$(cd "$helper" && dpkg-shlibdeps -O "$root/usr/bin/vargo" "$root"/usr/lib/vargo/*.so \
        "$root"/usr/lib/lv2/vargo.lv2/*.so 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
    rm -rf "$helper"
    if [ -z "$depends" ]; then
        say "dpkg-shlibdeps found no dependencies of vargo"
        rm -rf "$root"
        return 1
    fi
    size=$(du -k -s --exclude=DEBIAN "$root" | cut -f1)
    sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
        "$project_root/packaging/debian/control.in" >"$root/DEBIAN/control"
    (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
    chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
    find "$root" -type d -exec chmod 755 {} +

    mkdir -p "$output"
    deb="$(cd "$output" && pwd)/vargo_${version}_amd64.deb"
    dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null || { rm -rf "$root"; return 1; }
    rm -rf "$root"
    printf '%s\n' "$deb"
}
