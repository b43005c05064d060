#!/usr/bin/env bash
# Runs one fuzz target from its seed corpus with its dictionary:
#   fuzz/run.sh <name> [libFuzzer options...]
# e.g. fuzz/run.sh json -runs=1000000. The target is build/fuzz/fuzz/<name>_fuzz
# (ZAN_FUZZ_BUILD names another build folder); new inputs go to a scratch
# folder that is removed afterwards, crashing inputs to <build>/artifacts/.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${ZAN_FUZZ_BUILD:-$(dirname "$here")/build/fuzz}"

usage() {
    echo "usage: fuzz/run.sh <name> [libFuzzer options...]" >&2
    echo "names: $(cd "$here" && ls -- *_fuzz.cpp | sed 's/_fuzz\.cpp$//' | paste -sd ' ')" >&2
}

if [ "$#" -lt 1 ] || [ ! -f "$here/${1}_fuzz.cpp" ]; then
    usage
    exit 2
fi
name="$1"
shift
if [ ! -x "$build/fuzz/${name}_fuzz" ]; then
    echo "no fuzz target $build/fuzz/${name}_fuzz: ./zan test builds the fuzz targets into build/fuzz" \
        "(ZAN_FUZZ_BUILD names another build folder)" >&2
    exit 2
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/artifacts"
"$build/fuzz/${name}_fuzz" -dict="$here/$name.dict" -artifact_prefix="$build/artifacts/$name-" \
    -timeout=10 -print_final_stats=1 "$@" "$scratch" "$here/corpus/$name"
