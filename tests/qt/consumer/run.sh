#!/usr/bin/env bash
# Installs the build into a scratch prefix, builds a Qt program from a form against it and runs it
# with the Designer plugin as installed, and starts the installed Quorvel Studio.
set -euo pipefail
build_dir=$1
source_dir=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
cmake -S "$source_dir" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/build" >/dev/null
plugin=$(find "$scratch/prefix" -path '*/plugins/designer/*' -name '*quorvel_designer*')
# The installed programs and the plugin find our libraries by themselves (their RPATH).
studio=$scratch/prefix/bin/quorvel-studio
if [[ -x $studio ]]; then
  env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$studio" --version | grep -q "Quorvel Studio" ||
    { echo "the installed quorvel-studio does not start" >&2; exit 1; }
fi
env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$scratch/build/consumer" "$plugin"
