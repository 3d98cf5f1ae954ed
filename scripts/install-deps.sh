#!/usr/bin/env bash
# Installs the Debian packages listed in a file (packages.txt beside this script unless another is
# named) that are missing, and any packages named after it. Idempotent and quick when everything is
# present: one dpkg query, no network. APT_UPDATED=1: the package lists are fresh already.
#   scripts/install-deps.sh [LIST [PACKAGE...]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=${1:-$here/packages.txt}
[ $# -gt 0 ] && shift
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$list")
missing=("$@")
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
[ "${APT_UPDATED:-0}" = 1 ] || $sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
