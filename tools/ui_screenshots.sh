#!/bin/sh
# Screenshots of the status window (layouts 0 and 2), the disk progress window, the custom message box
# (set 2), the explorer window (first start, splitter moved, restarted), the properties window of an Ensoniq
# image, the About box and the own popup of a .wav item under a virtual X server with a plain window manager
# (twm), so that captions show. Usage:
# tools/ui_screenshots.sh [build folder] (default: build); the PNG files go to <build folder>/screenshots.
set -eu
build=${1:-build}
out="$build/screenshots"
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
printf 'DecorateTransients\nRandomPlacement\nNoGrabServer\nTitleFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nResizeFont "fixed"\nIconManagerFont "fixed"\n' > "$home/twmrc"
VELUNOR_HOME="$home" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
  sh -c 'twm -f "$0" >/dev/null 2>&1 & sleep 2; "$1" "$2"; status=$?; kill $! 2>/dev/null; exit $status' \
  "$home/twmrc" "$build/tests/ui_screenshots" "$out"
# The own popup of a .wav item with its Convert As submenu (offered and grayed targets).
VELUNOR_HOME="$home" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/tests/popup_screenshot" "$out/popup_wav.png"
