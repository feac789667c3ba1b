#!/usr/bin/env bash
# The runtime package's life on a controller, by dpkg as root (else skipped, exit 77) in a mount
# namespace whose /etc, /usr and /var are overlays on a scratch file system, so the machine is
# left as it was: over the previous release, shared with cs2, removed, purged, installed again.
#   lifecycle.sh SOURCE_DIR WORK_DIR GENERATOR   (builds both releases' packages first)
set -euo pipefail

folder=/var/lib/cs2-remaccess
store=$folder/settings.db
library=/usr/lib/$(gcc -print-multiarch)/cs2-remaccess

fail() {
    echo "lifecycle: $*" >&2
    exit 1
}

# expect_exit CODE COMMAND...: COMMAND exits CODE.
expect_exit() {
    local wanted=$1 status=0
    shift
    "$@" >/dev/null 2>&1 || status=$?
    [[ $status -eq $wanted ]] || fail "$* exited $status, wanted $wanted"
}

# as USER COMMAND...: COMMAND as USER with its groups, the umask Debian gives a login.
as() {
    local user=$1
    shift
    (cd / && umask 022 && setpriv --reuid="$user" --regid="$user" --init-groups -- "$@")
}

value() { as member cs2-host get renderingIntent449 --value; }

# mode_owner PATH: the mode and the owner, as "2770 cs2:cs2".
mode_owner() { stat -c '%a %U:%G' "$1"; }

# package SOURCE BUILD [CMAKE OPTION...]: the runtime package of SOURCE, built in BUILD.
package() {
    local source=$1 build=$2
    shift 2
    cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DCS2_BUILD_TESTS=OFF "$@" >/dev/null
    cmake --build "$build" >/dev/null
    cpack --config "$build/CPackConfig.cmake" -B "$build/packages" >"$build/cpack.log" 2>&1
    ls "$build"/packages/cs2-remaccess_*.deb
}

inside() {
    local previous=$1 current=$2 scratch=$work/overlays part
    mkdir -p "$scratch"
    mount -t tmpfs lifecycle "$scratch"
    for part in etc usr var; do
        mkdir -p "$scratch/upper/$part" "$scratch/work/$part"
        mount -t overlay lifecycle -o "lowerdir=/$part,upperdir=$scratch/upper/$part,workdir=$scratch/work/$part" "/$part"
    done
    export DEBIAN_FRONTEND=noninteractive
    unset CS2_STORE
    dpkg --purge cs2-remaccess-dev cs2-remaccess >/dev/null 2>&1 || true

    dpkg -i "$previous" >/dev/null
    dpkg -i "$current" >/dev/null
    getent passwd cs2 | grep -q ':/var/lib/cs2-remaccess:' || fail "no system user cs2 with its home at $folder"
    [[ $(id -u cs2) -lt 1000 ]] || fail "cs2 is not a system user: uid $(id -u cs2)"
    [[ $(mode_owner "$folder") == "2770 cs2:cs2" ]] || fail "$folder is $(mode_owner "$folder")"
    [[ $(mode_owner "$store") == "660 cs2:cs2" ]] || fail "$store is $(mode_owner "$store")"
    [[ -e $library/libCS2_RemAccess.so && -e $library/libkez_calls.so.0.2 ]] || fail "no libraries in $library"
    ! compgen -G "/usr/lib/lib*kez*" >/dev/null && ! compgen -G "/usr/lib/lib*CS2*" >/dev/null ||
        fail "the previous release's libraries are left in /usr/lib"
    [[ -e /usr/share/doc/cs2-remaccess/README.md ]] || fail "no README in /usr/share/doc/cs2-remaccess"

    useradd --no-create-home --groups cs2 member
    useradd --no-create-home --groups cs2 colleague
    useradd --no-create-home outsider
    cs2-host --verbose show 2>&1 >/dev/null | grep -qF "store \"$store\"" ||
        fail "cs2-host does not open $store by default"
    expect_exit 0 as member cs2-host set 449=saturation
    for part in "$store-wal" "$store-shm"; do
        [[ $(stat -c '%a %G' "$part") == "660 cs2" ]] || fail "$part is $(mode_owner "$part")"
    done
    expect_exit 0 as colleague cs2-host set 485=on
    expect_exit 1 as outsider cs2-host set 449=relative
    expect_exit 1 as outsider cs2-host --store "$store" show
    [[ $(value) == saturation ]] || fail "the group's change is not kept: $(value)"

    dpkg -i "$current" >/dev/null
    [[ $(value) == saturation ]] || fail "reinstalling lost the store: $(value)"
    dpkg --remove cs2-remaccess >/dev/null
    [[ ! -e /usr/bin/cs2-host && -e $store ]] || fail "a removal took the store or left the program"
    getent passwd cs2 >/dev/null || fail "a removal took the user cs2"
    dpkg -i "$current" >/dev/null
    [[ $(value) == saturation ]] || fail "installing after a removal lost the store: $(value)"

    userdel member && userdel colleague
    dpkg --purge cs2-remaccess >/dev/null
    [[ ! -e $folder ]] || fail "a purge left $folder"
    ! getent passwd cs2 >/dev/null && ! getent group cs2 >/dev/null || fail "a purge left the user or group cs2"
    dpkg -i "$current" >/dev/null
    [[ $(mode_owner "$store") == "660 cs2:cs2" ]] || fail "a new install made $(mode_owner "$store")"
    dpkg --purge cs2-remaccess >/dev/null
    echo "lifecycle: installed, upgraded, shared with cs2, removed, purged and installed again"
}

if [[ ${1:-} == --inside ]]; then
    work=$2
    inside "$3" "$4"
    exit 0
fi

source_dir=$1 work=$2 generator=$3
if [[ $(id -u) -ne 0 ]]; then
    echo "lifecycle: needs root (its dpkg runs in a mount namespace of its own)"
    exit 77
fi
rm -rf "$work" && mkdir -p "$work/previous-source"
# The previous release, as its commit in this repository's history built it.
git -C "$source_dir" archive "$(cat "$source_dir/tests/package/previous-release")" | tar -x -C "$work/previous-source"
previous=$(package "$work/previous-source" "$work/previous")
current=$(package "$source_dir" "$work/current" -DCS2_USE_SYSTEM_STORE=ON)
unshare --mount --propagation private -- "$0" --inside "$work" "$previous" "$current"
