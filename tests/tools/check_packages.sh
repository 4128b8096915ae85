#!/usr/bin/env bash
# Makes the Debian packages from the build folder and checks what each holds and declares: the
# files a user of each door needs, and dependencies that dpkg-shlibdeps found or we declared.
# Arguments: the build folder, the project's version.
set -euo pipefail
build_dir=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build_dir" && cpack -B "$scratch" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
fail() { echo "packages: $*" >&2; exit 1; }

package() { # NAME: the one .deb of that name
  local file=("$scratch"/"$1"_"$version"_*.deb)
  [[ -f ${file[0]} ]] || fail "no package $1"
  echo "${file[0]}"
}
expect_files() { # NAME PATTERN...: each pattern matches a file in the package
  local deb listing
  deb=$(package "$1")
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
  shift
  for pattern in "$@"; do
    grep -qE "$pattern" <<<"$listing" || fail "$(basename "$deb") holds nothing like $pattern"
  done
}
expect_depends() { # NAME PATTERN...: each pattern matches one of the declared dependencies
  local deb depends
  deb=$(package "$1")
  depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//')
  shift
  for pattern in "$@"; do
    grep -qE "$pattern" <<<"$depends" || fail "$(basename "$deb") does not depend on $pattern (it declares: ${depends//$'\n'/, })"
  done
}

library=$(ls "$scratch" | sed -n 's/^\(libquorvel[0-9.]*\)_.*/\1/p')
[[ -n $library ]] || fail "no shared library package"
expect_files "$library" '^\./usr/lib/.*libquorvel\.so\.[0-9]'
expect_depends "$library" '^libcairo2 ' '^libfontconfig1 ' '^libstdc\+\+6 '
expect_files libquorvel-dev '/include/quorvel/quorvel\.h$' '/include/quorvel/quorvel_c\.h$' '/libquorvel\.so$' \
  '/pkgconfig/quorvel\.pc$' '/cmake/quorvel/quorvelConfig\.cmake$'
expect_depends libquorvel-dev "^$library \\(= $version\\)"
expect_files quorvel '^\./usr/bin/quorvel$' '/man/man1/quorvel\.1'
expect_depends quorvel '^libc6 '
# Print queues load libcups only when used, so it is a recommendation dpkg-shlibdeps cannot make.
[[ $(dpkg-deb -f "$(package quorvel)" Recommends) == *libcups2* ]] || fail "quorvel does not recommend libcups2"
if ls "$scratch"/quorvel-studio_* >/dev/null 2>&1; then
  expect_files quorvel-studio '^\./usr/bin/quorvel-studio$' '/qt6/plugins/designer/libquorvel_designer\.so$' \
    '/libquorvel_qt\.so\.[0-9]' '\.desktop$'
  expect_depends quorvel-studio "^$library \\(= $version\\)" '^libqt6widgets6 '
fi
if ls "$scratch"/python3-quorvel_* >/dev/null 2>&1; then
  expect_files python3-quorvel '^\./usr/lib/python3/dist-packages/quorvel/_quorvel.*\.so$' \
    '/dist-packages/quorvel/__init__\.py$'
  expect_depends python3-quorvel '^python3' '^libcairo2 '
fi
echo "ok: $(ls "$scratch"/*.deb | wc -l) packages"
