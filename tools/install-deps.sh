#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks
# need, and any further packages named as arguments (the benchmark's peers).
# Idempotent and non-interactive: does nothing when all are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev
  libcairo2-dev libpixman-1-dev libpng-dev libjpeg62-turbo-dev libtiff-dev
  libfontconfig-dev libfreetype-dev libharfbuzz-dev fonts-dejavu-core fonts-liberation2
  mold ccache
  libcurl4-openssl-dev libssl-dev python3 openssl
  libgif-dev gifsicle
  libxml2-dev libgumbo-dev
  libffi-dev
  libicu-dev
  libgtk-3-dev xvfb xauth
  # Spell checking; the English dictionary for the tests against a real one.
  libhunspell-dev hunspell-en-us
  # rsvg-convert: the SVG tests compare simple drawings with its output.
  librsvg2-bin
  # pdfinfo, pdftotext: the print preview tests read the PDFs they save.
  poppler-utils
  # The GTK tests under Xvfb: keys and clicks (xdotool), keyboard layouts
  # (setxkbmap) and window screenshots (import).
  xdotool x11-xkb-utils imagemagick
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
