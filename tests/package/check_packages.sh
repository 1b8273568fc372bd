#!/bin/bash
# Builds the Debian packages, checks them with lintian, extracts them into a
# temporary root, makes that tree read-only and runs the programs from it as
# an unprivileged user on the offscreen platform: they start, answer
# --version and --help without a display, a table makes a token and saves a
# game, the deck builder saves a deck; the user's folders hold the settings,
# the saves and the token, and nothing was written into the tree.
# Usage: check_packages.sh BUILD_FOLDER CHECK_PROGRAM
set -u
build=$1
checker=$2
skip=77

if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
    echo "SKIPPED: dpkg-deb or dpkg-shlibdeps is missing (install dpkg-dev, as scripts/install-deps does):" \
         "the Debian packages were not built or checked."
    exit $skip
fi

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

work=$(mktemp -d /tmp/tess-packages.XXXXXX)
cleanup() { chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
chmod 755 "$work"

# --- the packages
(cd "$build" && cpack -B "$work/packages" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; echo "FAILED: cpack"; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
table_deb="$work/packages/tessarolde_${version}_${arch}.deb"
central_deb="$work/packages/tessarolde-central_${version}_${arch}.deb"
for deb in "$table_deb" "$central_deb"; do
    [ -f "$deb" ] && ok "$(basename "$deb") built" || fail "$(basename "$deb") missing"
done
[ -f "$table_deb" ] && [ -f "$central_deb" ] || exit 1
for deb in "$table_deb" "$central_deb"; do
    echo "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
done

if command -v lintian >/dev/null; then
    # Errors fail; warnings and information are listed.
    if lintian --fail-on error "$table_deb" "$central_deb" \
        >"$work/lintian.log" 2>&1; then
        ok "lintian reports no errors"
    else
        fail "lintian"
    fi
    grep -v "running with root" "$work/lintian.log" || true
else
    echo "lintian is not installed: not run"
fi

# --- the extracted tree, read only
root="$work/root"
dpkg-deb -x "$table_deb" "$root"
dpkg-deb -x "$central_deb" "$root"
bin="$root/usr/bin"
cp "$checker" "$bin/"
checker="$bin/$(basename "$checker")"
chmod -R a-w "$root"
listing() { (cd "$root" && find . -printf '%p %y %s %T@ %m\n' | sort); }
listing >"$work/before"

# --- an unprivileged user with a home of its own
home="$work/home"
mkdir -p "$home/run"
chmod 700 "$home" "$home/run"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
user_env=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8)

# --- --version and --help without a display
for program in Tessarolde Quillmarch TessaroldeCentral; do
    out=$("${as_user[@]}" "${user_env[@]}" "$bin/$program" --version 2>&1)
    [ $? -eq 0 ] && [[ "$out" == *"$version"* ]] && ok "$program --version: $out" || fail "$program --version: $out"
    out=$("${as_user[@]}" "${user_env[@]}" "$bin/$program" --help 2>&1)
    [ $? -eq 0 ] && [[ "$out" == *"--version"* ]] && ok "$program --help" || fail "$program --help: $out"
done

# --- the programs start from the tree
offscreen=("${user_env[@]}" QT_QPA_PLATFORM=offscreen)
started() { # program, file that shows it started, seconds
    "${as_user[@]}" "${offscreen[@]}" "$bin/$1" >"$work/$1.log" 2>&1 &
    local pid=$! waited=0
    while [ ! -e "$2" ] && [ $waited -lt $(($3 * 10)) ] && kill -0 $pid 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if [ -e "$2" ] && kill -0 $pid 2>/dev/null; then ok "$1 starts from the extracted tree"; else fail "$1 start: $(cat "$work/$1.log")"; fi
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
}
started Tessarolde "$home/.local/share/tessarolde/gamelog.txt" 30
started Quillmarch "$home/.cache/tessarolde/Games/Magic/Editor/Indexes/cTotal.index" 30
"${as_user[@]}" "${user_env[@]}" "$bin/TessaroldeCentral" --port 0 --listen 127.0.0.1 --allow-plain >"$work/central.log" 2>&1 &
central=$!
waited=0
while ! grep -q "listening on" "$work/central.log" && [ $waited -lt 300 ] && kill -0 $central 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
done
kill -0 $central 2>/dev/null && grep -q "limits:" "$work/central.log" && ok "TessaroldeCentral starts from the extracted tree" \
    || fail "TessaroldeCentral start: $(cat "$work/central.log")"
kill $central 2>/dev/null
wait $central 2>/dev/null
[ -f "$home/.local/share/tessarolde-central/accounts.sqlite" ] && ok "the server keeps its accounts in the user's folder" \
    || fail "no accounts.sqlite in the user's folder"

# --- a game saved, a token made, a deck saved
if "${as_user[@]}" "${offscreen[@]}" "$checker"; then ok "the installed copy plays, saves and keeps its files apart"; else fail "$(basename "$checker")"; fi
for file in .config/tessarolde/Tessarolde.ini .local/share/tessarolde/Games/Magic/Saves/evening.sav \
            .local/share/tessarolde/Games/Magic/Tokens/"Installed Elf.card"; do
    [ -f "$home/$file" ] && ok "~/$file" || fail "~/$file missing"
done

listing >"$work/after"
if diff "$work/before" "$work/after" >"$work/tree.diff"; then ok "nothing was written into the tree"; else fail "the tree changed:"; cat "$work/tree.diff"; fi

# --- desktop entries and metadata
if command -v desktop-file-validate >/dev/null; then
    if desktop-file-validate "$root"/usr/share/applications/*.desktop; then ok "desktop-file-validate"; else fail "desktop-file-validate"; fi
else
    echo "desktop-file-validate is not installed: not run"
fi
if command -v appstreamcli >/dev/null; then
    if appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml >"$work/appstream.log" 2>&1; then ok "appstreamcli validate"; else fail "appstreamcli validate"; cat "$work/appstream.log"; fi
else
    echo "appstreamcli is not installed: not run"
fi

echo "$failures failure(s)"
[ $failures -eq 0 ]
