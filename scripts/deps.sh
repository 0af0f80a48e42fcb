#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need (listed in
# .ci/packages), when they are missing.  Needs root (or sudo) for apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
for p in $(cat .ci/packages); do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
