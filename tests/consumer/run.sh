#!/usr/bin/env bash
# Installs the built library into a scratch prefix and uses it from there as a newcomer would:
# the CMake package (C++ facade, control header, C API), pkg-config, and the README's C++, C and
# Python examples, each picture read back by the independent reader.
# Arguments: the build folder, the reader program, README.md.
set -euo pipefail
build_dir=$1
reader=$2
readme=$3
source_dir=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "consumer: $*" >&2; exit 1; }
expect_ean13() { # PICTURE WHAT
  [[ -f $1 ]] || fail "$2 wrote no picture"
  local text
  text=$("$reader" "$1") || fail "$2: the reader finds no EAN-13 in its picture"
  [[ $text == 4006381333931 ]] || fail "$2: the reader finds $text"
}

# Only the public API is installed: the facade, the C API, the control and its host interfaces,
# the Qt widget; no encoder, layout or headless implementation.
internal=$(cd "$prefix/include" && find . -name '*.h' |
  grep -E '/(render|print|symbologies|platform/qt)/|core/state\.h|cairo|memory_host|json_store|printer_surface|whole_file' || true)
[[ -z $internal ]] || fail "internal headers installed: $internal"

# Every installed header compiles alone from a system folder, where nothing but the installed
# root is on the include path (the C header as C99 as well). A header that includes one that is
# not installed fails here.
qt_flags=$(pkg-config --cflags Qt6Widgets 2>/dev/null || true)
while read -r header; do
  flags=()
  if [[ $header == quorvel/qt/* ]]; then
    [[ -n $qt_flags ]] || continue
    read -r -a flags <<<"$qt_flags -fPIC"
  fi
  echo "#include <$header>" | c++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only -isystem "$prefix/include" \
    "${flags[@]}" -x c++ - || fail "<$header> does not compile alone"
done < <(cd "$prefix/include" && find quorvel -name '*.h' | sort)
for header in quorvel/quorvel_c.h quorvel.h; do
  echo "#include <$header>" | cc -std=c99 -pedantic -Wall -Werror -fsyntax-only -isystem "$prefix/include" -x c - ||
    fail "<$header> does not compile as C99"
done

cmake -S "$source_dir" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/build" >/dev/null
(cd "$scratch" && "$scratch/build/consumer" >/dev/null && "$scratch/build/consumer_c" >/dev/null) ||
  fail "the CMake consumers failed"
expect_ean13 "$scratch/consumer.png" "the CMake C++ consumer"
expect_ean13 "$scratch/consumer_c.png" "the CMake C consumer"

# The first fenced block of a language in the README's section on using the library.
readme_example() {
  awk -v lang="$1" '
    /^## / { in_section = ($0 ~ /^## Use it from C\+\+, C, Python/) }
    in_section && !done && $0 == "```" lang { inside = 1; next }
    inside && $0 == "```" { inside = 0; done = 1 }
    inside { print }' "$readme"
}
pc_dir=$(dirname "$(find "$prefix" -name quorvel.pc | head -1)")
export PKG_CONFIG_PATH=$pc_dir
# One include root, and a system folder as the default prefix is: the compiler drops a -I of a
# system folder, so the examples are built with the root as one.
cflags=$(pkg-config --cflags quorvel)
ours=()
for word in $cflags; do
  [[ $word == -I* && $(realpath -m "${word#-I}") == "$(realpath -m "$prefix")"* ]] && ours+=("$(realpath -m "${word#-I}")")
done
[[ ${#ours[@]} == 1 && ${ours[0]} == "$(realpath -m "$prefix/include")" ]] ||
  fail "quorvel.pc gives $cflags, not the one include root"
cflags="-isystem $prefix/include"
export LD_LIBRARY_PATH=$prefix/lib:${LD_LIBRARY_PATH:-}
mkdir "$scratch/readme"
cd "$scratch/readme"
readme_example cpp >ean13.cpp
readme_example c >ean13.c
readme_example python >ean13.py
for example in ean13.cpp ean13.c ean13.py; do [[ -s $example ]] || fail "README.md shows no $example"; done

# shellcheck disable=SC2046
c++ -std=c++20 -o ean13_cpp ean13.cpp $cflags $(pkg-config --libs quorvel) || fail "the README's C++ does not build"
./ean13_cpp && expect_ean13 ean13.png "the README's C++" && rm ean13.png
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o ean13_c ean13.c $cflags $(pkg-config --libs quorvel) || fail "the README's C does not build"
./ean13_c && expect_ean13 ean13.png "the README's C" && rm ean13.png

python_module=$(find "$prefix" -path '*-packages/quorvel/__init__.py' | head -1)
if [[ -n $python_module ]]; then
  PYTHONPATH=$(dirname "$(dirname "$python_module")") /usr/bin/python3 ean13.py || fail "the README's Python fails"
  expect_ean13 ean13.png "the README's Python"
  python_checked=", Python"
elif [[ -e $build_dir/python/quorvel/__init__.py ]]; then
  fail "the Python module was not installed"
fi
echo "ok: CMake, pkg-config, the README's C++, C${python_checked:-}"
