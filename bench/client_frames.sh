#!/usr/bin/env bash
# The real client in a still world: frames per second and CPU use. Starts a
# virtual X server, the test game server with a scene (a still world sent 20
# times a second) and the client for SECONDS seconds with software OpenGL,
# then prints the client's frame rate (from a preloaded swap counter), its
# CPU use over the same span, start-up and the loading screen left out
# (without a web API the loading screen waits 6 s for its pictures), and
# its resident memory at the end of the span and at its peak, how long after
# its --seconds it ended, and how many lines of each text its scripts printed
# (numbers at the end of a line left out).
#
#   bench/client_frames.sh BUILD_DIR [SECONDS] [SCENE] [PLAYER [OPTION...]]
#
# BUILD_DIR is a normal build folder (build/normal); SCENE is the server's
# scenario, by default the demo scene (an idle client), bench/busy_scene.json
# for 2,000 parts and 20 characters, bench/gui_cells_scene.json for the demo
# world under a screen GUI of 2,000 labelled cells; the demo world with a
# local script that makes one label of 17 MB of text (long_label_scene.json),
# 2,000 clipped labels of 10 KB (long_labels_scene.json), 4,000 unclipped
# labels of 10 KB, each a line far wider than the window
# (wide_labels_scene.json), or a million folders under the screen GUI
# (many_folders_scene.json); 8 s in (past the
# frames left out), one label of 50 MB of newlines
# (newline_label_scene.json), one of a 100 MB word wrapped
# (wrapped_label_scene.json), or one whose text flips between two of 10 MB
# every frame (flipping_label_scene.json); or with 30 surface
# GUIs of 4,001 frames each on the sign (surface_frames_scene.json), with ten
# surface GUIs on the sign, each a wrapped label of 2 MB that a local script
# fills, at 250,000 pixels per stud (big_canvas_signs_scene.json; the
# labels' texts changed every frame: big_canvas_signs_changing_scene.json) or
# at 50 (signs_scene.json), or with
# local scripts that flood the scheduler beside well-behaved ones
# (script_flood_scene.json, script_four_kinds_scene.json), or with 10,000
# players in the list (players_menu_scene.json, with the option --menu 0 the
# settings menu open on its Players tab); PLAYER replaces the build's
# zanplayer, to compare another build of the client against the same
# server, and the OPTIONs after it go to the client.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "$1" && pwd)"
seconds="${2:-15}"
scene="${3:-$root/tools/demo_scene.json}"
player="${4:-$build/bin/zanplayer}"
shift $(($# < 4 ? $# : 4))
skip=7
port=$((20000 + RANDOM % 20000))

# The swap counter is built with the benchmarks, which "./zan test" builds
# and "./zan run" does not.
if [ ! -f "$build/bench/libswap_counter.so" ]; then
    echo "no $build/bench/libswap_counter.so: build the benchmarks first (./zan test)" >&2
    exit 1
fi

fd_file="$(mktemp)"
output="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fd_file" 2>/dev/null &
xvfb_pid=$!
"$build/bin/zangameserver" --port "$port" --scenario "$scene" >/dev/null &
server_pid=$!
trap 'kill "$server_pid" "$xvfb_pid" 2>/dev/null || true; rm -f "$fd_file" "$output"' EXIT
for _ in $(seq 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$fd_file")"
export LIBGL_ALWAYS_SOFTWARE=1

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

SWAP_COUNTER_SKIP=$skip LD_PRELOAD="$build/bench/libswap_counter.so" \
    "$player" --port "$port" --ticket idle --job idle --seconds "$seconds" "$@" >"$output" &
client_pid=$!
started=$(date +%s.%N)
sleep "$skip"
t0=$(date +%s.%N); c0=$(ticks "$client_pid")
sleep "$((seconds - skip - 1))"
t1=$(date +%s.%N); c1=$(ticks "$client_pid")
memory="$(awk '/^VmRSS|^VmHWM/ { printf "%s %d MB  ", $1, $2 / 1024 }' "/proc/$client_pid/status")"
wait "$client_pid" || true
ended=$(date +%s.%N)
echo "client memory: $memory"
awk -v s="$started" -v e="$ended" -v limit="$seconds" \
    'BEGIN { printf "client ended %.1f s after its --seconds\n", e - s - limit }'
grep '^\[client script\]' "$output" | sed 's/[0-9. \t]*$//' | sort | uniq -c || true
awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "client CPU: %.0f%% of one core\n", 100 * c / hz / (t1 - t0) }'
