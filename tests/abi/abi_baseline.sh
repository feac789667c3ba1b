#!/usr/bin/env bash
# The committed ABI descriptions of the plug-in and of each platform library (baseline/).
#   abi_baseline.sh check LIBDIR    abidiff each built library against its description;
#                                   fails on any change abidiff reports
#   abi_baseline.sh update LIBDIR   rewrite the descriptions from LIBDIR (a deliberate step,
#                                   after an intended ABI change; commit the result)
# LIBDIR is the lib/ folder of a GCC RelWithDebInfo build without sanitizers.
set -euo pipefail
mode=${1:?check or update}
libdir=${2:?the lib/ folder of a build}
baseline="$(cd "$(dirname "$0")" && pwd)/baseline"
libraries=(libCS2_RemAccess libkez_calls libkez_colour libkez_cs2 libkez_diag libkez_lang libkez_persist libkez_vel2)

case "$mode" in
    update)
        mkdir -p "$baseline"
        for library in "${libraries[@]}"; do
            abidw --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash \
                "$libdir/$library.so" >"$baseline/$library.abi"
        done
        ;;
    check)
        status=0
        for library in "${libraries[@]}"; do
            if ! abidiff --no-show-locs "$baseline/$library.abi" "$libdir/$library.so"; then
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
