#!/usr/bin/env bash
# Installs the build into a scratch prefix, builds a Qt program from a form against it and runs it
# with the Designer plugin as installed.
set -euo pipefail
build_dir=$1
source_dir=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
cmake -S "$source_dir" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/build" >/dev/null
plugin=$(find "$scratch/prefix" -path '*/plugins/designer/*' -name '*quorvel_designer*')
libdir=$(dirname "$(find "$scratch/prefix" -name "libquorvel.so*" | head -1)")
LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" QT_QPA_PLATFORM=offscreen "$scratch/build/consumer" "$plugin"
