#!/usr/bin/env bash
# Builds the .deb from build/ and checks it the way a desktop would meet it, without touching the
# machine: the package is unpacked into a temporary root (dpkg-deb -x), its dependencies and files
# are checked, the launcher entry and metadata validated, and the app is started from its launcher
# entry under Xvfb with a throwaway HOME. It must open its window and create its database.
#
# TENVRA_PACKAGE_CHECK=apt (as root, e.g. in a throwaway CI machine) also runs the real
# `apt-get install ./tenvra_*.deb`, starts /usr/bin/tenvra the same way and removes the package,
# checking that nothing of it stays behind.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

fail() {
  echo "package check: $*" >&2
  exit 1
}

# The command line of the entry, without field codes (%U and the like).
launch_command() {
  grep -m1 '^Exec=' "$1" | cut -d= -f2- | sed 's/ %[a-zA-Z]//g'
}

# Starts the entry's command with PATH leading to `bindir`, waits for the window and the database,
# then stops it. Runs inside xvfb-run (this script again, with --start-from-entry).
start_from_entry() {
  local id=$1 entry=$2 bindir=$3 home=$4
  mkdir -p "$home"
  local command
  command=$(launch_command "$entry")
  env -u TENVRA_CONFIG_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" PATH="$bindir:$PATH" $command >"$home/app.log" 2>&1 &
  local pid=$!
  local window=""
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || { cat "$home/app.log"; fail "the app exited at start"; }
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^Tenvra$' 2>/dev/null | head -n1 || true)
    [[ -n $window && -f $home/.config/$id/tenvra.db ]] && break
    sleep 0.5
  done
  [[ -n $window ]] || { kill "$pid"; cat "$home/app.log"; fail "no Tenvra window appeared"; }
  [[ -f $home/.config/$id/tenvra.db ]] || { kill "$pid"; cat "$home/app.log"; fail "the interface made no database"; }
  # The desktop ties the window to its entry (and icon) by its class.
  xprop -id "$window" WM_CLASS | grep -q "\"$id\"" || { kill "$pid"; fail "the window's class is not $id"; }
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

if [[ ${1:-} == --start-from-entry ]]; then
  shift
  start_from_entry "$@"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf build/package
cpack --config build/CPackConfig.cmake -B build/package >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=(build/package/tenvra_*.deb)
[[ -f ${debs[0]} ]] || fail "cpack made no tenvra_*.deb"
deb=${debs[0]}
echo "==> built $deb ($(du -h "$deb" | cut -f1))"

id=$(grep -oP 'TENVRA_IDENTIFIER:STRING=\K.*' build/CMakeCache.txt)

# --- what the package declares and holds -----------------------------------------------------
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libsecret-1-0 libsqlite3-0 libbrotli1 libc6; do
  [[ $depends == *"$lib "* || $depends == *"$lib," || $depends == *"$lib" ]] || fail "Depends lacks $lib: $depends"
done
if dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$' | grep -q .; then
  fail "the package puts files outside /usr"
fi
dpkg-deb -x "$deb" "$work/root"
root=$work/root
for f in usr/bin/tenvra usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/icons/hicolor/48x48/apps/$id.png \
  usr/share/icons/hicolor/256x256/apps/$id.png; do
  [[ -e $root/$f ]] || fail "missing /$f"
done
[[ -x $root/usr/bin/tenvra ]] || fail "/usr/bin/tenvra is not executable"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "the launcher entry is not valid"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.txt" 2>&1 ||
  { cat "$work/appstream.txt"; fail "the AppStream metadata is not valid"; }
echo "==> package depends on: $depends"

# --- start it from its launcher entry --------------------------------------------------------
on_xvfb() { xvfb-run -a -s "-screen 0 1280x900x24" bash "$self" --start-from-entry "$@"; }
on_xvfb "$id" "$root/usr/share/applications/$id.desktop" "$root/usr/bin" "$work/home"
echo "==> the unpacked package starts from its launcher entry, opens its window and makes its database"

# --- optionally: the real install and removal --------------------------------------------------
if [[ ${TENVRA_PACKAGE_CHECK:-} == apt ]]; then
  [[ $(id -u) -eq 0 ]] || fail "TENVRA_PACKAGE_CHECK=apt needs root"
  dpkg-query -W tenvra >/dev/null 2>&1 && fail "a tenvra package is installed already; not touching it"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
  on_xvfb "$id" "/usr/share/applications/$id.desktop" /usr/bin "$work/home-installed" ||
    { apt-get remove -y -qq --purge tenvra >/dev/null; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq --purge tenvra >/dev/null
  for f in /usr/bin/tenvra "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml"; do
    [[ ! -e $f ]] || fail "$f stayed after removal"
  done
  echo "==> apt installed, started and removed the package cleanly"
fi
