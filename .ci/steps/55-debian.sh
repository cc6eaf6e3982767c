#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages (debian/) in a scratch copy of the tree, which
# runs the test suite (dh_auto_test), checks them with lintian (errors
# fail, warnings are shown), then, as root, installs them, builds and runs
# the consumer programs (tests/package/consumer) against the installed
# package through find_package(params CONFIG) with no prefix path and
# through pkg-config (shared, and fully static with --static), checks the
# tool, its man page and its shell completion, imports the Python module,
# and removes the packages again, on failure too.
set -euo pipefail
start=$(date +%s)
packages=(libparams1 libparams-dev params-tools python3-params)
consumer="$PWD/tests/package/consumer"
sample="$consumer/sample.conf"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

installed() {
    dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null | grep -qx installed
}

work=$(mktemp -d)
we_installed=0
cleanup() {
    if [ "$we_installed" = 1 ]; then
        apt-get remove -y -q --purge "${packages[@]}" >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

if [ "$(id -u)" = 0 ]; then
    for p in "${packages[@]}"; do
        if installed "$p"; then
            echo "$p is already installed; remove it first (apt-get remove $p)" >&2
            exit 1
        fi
    done
fi

# The tree as it is checked out (tracked files, and untracked ones that git
# does not ignore), without build directories; the packages land in $work.
src="$work/params"
mkdir "$src"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$src"

echo "--- dpkg-buildpackage"
(cd "$src" && dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 || {
    tail -n 60 "$work/build.log"
    exit 1
}
grep -E '^dpkg-deb: building' "$work/build.log"
# dh_auto_test's summary: the suite ran, and passed (unless nocheck).
case " ${DEB_BUILD_OPTIONS:-} " in
*" nocheck "*) echo "DEB_BUILD_OPTIONS has nocheck: no test suite" ;;
*) grep -E '^100% tests passed' "$work/build.log" ;;
esac
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
changes="$work/params_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).changes"
test -f "$changes"

echo "--- lintian"
lintian_out="$work/lintian.txt"
status=0
lintian --fail-on error "$changes" >"$lintian_out" 2>&1 || status=$?
cat "$lintian_out"
echo "lintian: $(grep -c '^E: ' "$lintian_out" || true) errors, $(grep -c '^W: ' "$lintian_out" || true) warnings"
test "$status" = 0

if [ "$(id -u)" != 0 ]; then
    echo "--- not root: the packages are built and checked, not installed"
    exit 0
fi

echo "--- apt-get install"
we_installed=1
(cd "$work" && apt-get install -y -q --no-install-recommends \
    ./libparams1_*.deb ./libparams-dev_*.deb ./params-tools_*.deb \
    ./python3-params_*.deb) >/dev/null
for p in "${packages[@]}"; do installed "$p"; done

needs_libparams() {
    readelf -d "$1" | grep -q 'NEEDED.*\[libparams\.so\.1\]'
}
# shellcheck source=../consumers.sh
. .ci/consumers.sh

echo "--- find_package(params CONFIG), no prefix path"
cmake -S "$consumer" -B "$work/find_package" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
grep -qx "params_DIR:PATH=/usr/lib/$multiarch/cmake/params" "$work/find_package/CMakeCache.txt"
cmake --build "$work/find_package" -j"$(nproc)" >/dev/null
needs_libparams "$work/find_package/consumer_c"
needs_libparams "$work/find_package/consumer_cpp"
run_both "$work/find_package"

echo "--- pkg-config, shared: $(pkg-config --cflags --libs params)"
build_with_pkg_config "$work/pkg-config"
needs_libparams "$work/pkg-config/consumer_c"
run_both "$work/pkg-config"

# A C program linked statically needs the C++ runtime from Libs.private.
echo "--- pkg-config, static: $(pkg-config --cflags --libs --static params)"
build_with_pkg_config "$work/pkg-config-static" -static
if needs_libparams "$work/pkg-config-static/consumer_c"; then
    echo "the static consumer links libparams.so.1" >&2
    exit 1
fi
run_both "$work/pkg-config-static"

echo "--- params, params-dump and their man pages"
test "$(command -v params-dump)" = /usr/bin/params-dump
params-dump --version | grep -F "${version%%-*}"
params-dump "$sample" >/dev/null
params --version | grep -F "${version%%-*}"
params get "$sample" global name | grep -qx "consumer test"
page=/usr/share/man/man1/params-dump.1.gz
if grep -qs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
    # This machine's dpkg drops every man page; the package still holds it.
    dpkg-deb -c "$work"/params-tools_*.deb | grep -q "\.$page\$"
    echo "man pages are excluded by dpkg here; $page is in the package"
else
    test "$(man -w params-dump)" = "$page"
fi

echo "--- shell completion"
for f in bash-completion/completions/params bash-completion/completions/params-dump \
    zsh/vendor-completions/_params fish/vendor_completions.d/params.fish \
    fish/vendor_completions.d/params-dump.fish; do
    test -f "/usr/share/$f"
done
# bash's completion function, on the installed command and the sample.
bash -c '. /usr/share/bash-completion/completions/params
    COMP_WORDS=(params get "$1" ""); COMP_CWORD=3; _params_complete
    [[ " ${COMPREPLY[*]} " == *" global "* ]]' _ "$sample"

# Debian's interpreter: the package is built for it, and a python3 found
# first on PATH (pyenv, a virtual environment) does not read dist-packages.
echo "--- python3-params"
/usr/bin/python3 -c 'import sys, params
assert params.load(sys.argv[1]).get("global", "name") == "consumer test"
print("params module:", params.__file__)' "$sample"

echo "--- apt-get remove"
apt-get remove -y -q --purge "${packages[@]}" >/dev/null
we_installed=0
for p in "${packages[@]}"; do
    if installed "$p"; then
        echo "$p is still installed" >&2
        exit 1
    fi
done
test ! -e /usr/bin/params-dump
test ! -e /usr/bin/params
test ! -e "/usr/lib/$multiarch/cmake/params"
echo "debian packages: ok ($(( $(date +%s) - start ))s)"
