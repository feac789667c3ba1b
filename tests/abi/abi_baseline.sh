#!/usr/bin/env bash
# The committed ABI descriptions of the plug-in and of each platform library (baseline/),
# made from their public faces only: the headers the build installs. What a library keeps
# in its src/ folder is not in its description, so changing it changes no description.
#   abi_baseline.sh check BUILDDIR LIBDIR    describe each built library and abidiff it
#                                            against its committed description; fails on any
#                                            change reported
#   abi_baseline.sh update BUILDDIR LIBDIR   rewrite the descriptions (a deliberate step, after
#                                            an intended change of a public face; commit it)
# BUILDDIR is a GCC RelWithDebInfo build without sanitizers, LIBDIR its library folder within
# it (lib/x86_64-linux-gnu/cs2-remaccess).
set -euo pipefail
mode=${1:?check or update}
build=${2:?a build directory}
folder=${3:?the library folder within the build directory}
baseline="$(cd "$(dirname "$0")" && pwd)/baseline"
libraries=(libCS2_RemAccess libkez_calls libkez_colour libkez_cs2 libkez_diag libkez_lang libkez_persist libkez_vel2)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
include="$scratch/prefix/include/cs2"

# describe LIBRARY OUT: the description of the built LIBRARY as its public headers show it.
describe() {
    abidw --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash \
        --headers-dir "$include/platform" --headers-dir "$include/interfaces" --headers-dir "$include/proglibs" \
        --drop-private-types --exported-interfaces-only "$build/$folder/$1.so" >"$2"
}

case "$mode" in
    update)
        mkdir -p "$baseline"
        for library in "${libraries[@]}"; do describe "$library" "$baseline/$library.abi"; done
        ;;
    check)
        status=0
        for library in "${libraries[@]}"; do
            describe "$library" "$scratch/$library.abi"
            if ! abidiff --no-show-locs "$baseline/$library.abi" "$scratch/$library.abi"; then
                echo "abi: $library.so differs from tests/abi/baseline/$library.abi" >&2
                status=1
            fi
        done
        exit "$status"
        ;;
    *)
        echo "abi_baseline.sh: unknown mode '$mode' (check or update)" >&2
        exit 2
        ;;
esac
