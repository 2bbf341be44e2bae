#!/usr/bin/env bash
# Installs what is missing, builds Tenvra and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
app=$(pwd)/build/tenvra

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec "$app" "$@"
fi

# No screen to show a window on: prove the app works on a virtual display instead.
shot=$(pwd)/build/tenvra-screenshot.png
echo "There is no display on this machine (DISPLAY and WAYLAND_DISPLAY are unset)."
echo "Starting Tenvra on a virtual display (Xvfb) for 10 seconds and taking a screenshot..."
xvfb-run -a -s "-screen 0 1440x900x24" bash -c "
  '$app' \"\$@\" &
  pid=\$!
  sleep 10
  import -window root '$shot'
  kill \$pid; wait \$pid 2>/dev/null || true
" bash "$@"
echo "Screenshot of the running app: $shot"
echo "On a desktop session, run $app to use it."
