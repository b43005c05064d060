#!/usr/bin/env bash
# Clients sharing one cache folder: WRITERS processes (2 by default) each
# store COUNT files of BYTES bytes (200 of 4 MiB by default) into the cache
# folder of a fresh per-user folder at once, while a watcher samples what the
# folder's files hold; prints each writer's cost per store and the folder's
# peak against the limit of 256 MiB.
#
#   bench/cache_folder.sh BUILD_DIR [COUNT] [BYTES] [WRITERS] [BENCH]
#
# BUILD_DIR is a normal build folder (build/normal); BENCH replaces its
# cache_folder_bench, to compare another build against the same measure.
set -euo pipefail

build="$(cd "$1" && pwd)"
count="${2:-200}"
bytes="${3:-4194304}"
writers="${4:-2}"
bench="${5:-$build/bench/cache_folder_bench}"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
folder="$home/Zandrel/Player/cache"
mkdir -p "$folder"

"$bench" watch "$folder" "$home/stop" > "$home/watch.txt" &
watcher=$!
pids=()
for i in $(seq "$writers"); do
    XDG_DATA_HOME="$home" "$bench" store "$count" "$bytes" > "$home/writer$i.txt" &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
touch "$home/stop"
wait "$watcher"

for i in $(seq "$writers"); do echo "writer $i: $(cat "$home/writer$i.txt")"; done
echo "folder: $(cat "$home/watch.txt"); limit 256.0 MiB, one file $(awk "BEGIN { printf \"%.1f\", $bytes / 1048576 }") MiB"
