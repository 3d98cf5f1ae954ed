#!/usr/bin/env bash
# Installs the Debian packages of packages.txt that are missing and adds a deb-src stanza (same URIs
# and suites as the binary one) so that the libraries can be built from Debian's sources.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
src=/etc/apt/sources.list.d/debian-src.sources
if [ ! -f "$src" ]; then
  # Copies each binary stanza of debian.sources with its type changed.
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$src" >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -q
  export APT_UPDATED=1
fi
extra=()
# npm fetches espeak-ng for the web; a Node.js from elsewhere may bring its own npm, which Debian's would clash with.
command -v npm >/dev/null || extra+=(npm)
exec "$here/../install-deps.sh" "$here/packages.txt" "${extra[@]}"
