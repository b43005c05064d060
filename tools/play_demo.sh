#!/usr/bin/env bash
# Plays the demo game: starts the test game server with tools/demo_scene.json
# on the port the client will use and the demo's web API (tools/demo_web) on a
# free port, waits until both listen, prints the web API's address and a play
# link to the demo, runs the client against them and stops both when the
# client ends.
#
#   tools/play_demo.sh BIN_FOLDER [client options...]
#
# BIN_FOLDER holds the built zanplayer, zangameserver and zanwebapi
# (build/normal/bin). A --api among the client options takes the place of the
# demo's web API.
# The client's --port (default 7400) is the server's port too. Exit code: the
# client's, or 1 when the server cannot start (its port taken by another
# program, say); the client is then not started.
# SIGTERM, SIGHUP (a closed terminal) or SIGINT ends everything the script
# started: the client first, while its server still answers, then the server
# and the web API.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bin="$1"
shift

# The value as the client reads a number: its leading digits after optional
# white space and sign; 0 without any.
leading_number() {
    if [[ "$1" =~ ^[[:space:]]*([+-]?)([0-9]+) ]]; then
        local digits="${BASH_REMATCH[2]}"
        # More digits than any port has: keep it out of range without overflow.
        [ "${#digits}" -gt 6 ] && digits=999999
        echo "$((${BASH_REMATCH[1]}10#$digits))"
    else
        echo 0
    fi
}

# The port the client will use: its last --port (one at the end has the value
# 0, as in the client). The values of its other options are skipped, so that
# a value that reads "--port" is not taken for the option.
client_port() {
    local port=7400
    while [ "$#" -gt 0 ]; do
        case "$1" in
            --port)
                if [ "$#" -ge 2 ]; then port="$(leading_number "$2")"; shift; else port=0; fi ;;
            --ticket | --host | --job | --api | --seconds | --frames-after-loading | --screenshot | --menu | \
                --zoom)
                if [ "$#" -ge 2 ]; then shift; fi ;;
        esac
        shift
    done
    echo "$port"
}

port="$(client_port "$@")"
if [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "the port must be a number from 1 to 65535: --port N" >&2
    exit 1
fi

server_pid="" web_pid="" client_pid=""

# Whether the process runs (a child that has ended but is not yet waited
# for still has its entry, as a zombie).
running() {
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    [[ "${stat##*) }" != Z* ]]
}

# end PID...: asks the processes to stop and waits for each; one that is
# still running after 5 seconds is killed.
end() {
    kill -TERM "$@" 2>/dev/null || true
    local pid
    for pid in "$@"; do
        for _ in $(seq 100); do
            running "$pid" || break
            sleep 0.05
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

stop_all() {
    # A second signal does not cut the stopping short.
    trap '' HUP INT TERM
    if [ -n "$client_pid" ]; then end "$client_pid"; fi
    if [ -n "$server_pid$web_pid" ]; then end $server_pid $web_pid; fi
    rm -f "$server_log" "$web_log"
}
server_log="$(mktemp)"
web_log="$(mktemp)"
trap stop_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

"$bin/zangameserver" --port "$port" --scenario "$here/demo_scene.json" >"$server_log" 2>&1 &
server_pid=$!
"$bin/zanwebapi" --port 0 --root "$here/demo_web" >"$web_log" 2>&1 &
web_pid=$!

# Both print "listening on port N" once clients can connect.
for _ in $(seq 200); do
    grep -q '^listening on port' "$server_log" && grep -q '^listening on port' "$web_log" && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        if grep -q '^cannot listen' "$server_log"; then
            echo "port $port is taken: another program (a demo server started before, perhaps) listens on" \
                "UDP port $port. Stop it, or choose another port: ./zan run --port N" >&2
        else
            echo "the demo server did not start:" >&2
            cat "$server_log" >&2
        fi
        exit 1
    fi
    if ! kill -0 "$web_pid" 2>/dev/null; then
        echo "the demo's web API did not start:" >&2
        cat "$web_log" >&2
        exit 1
    fi
    sleep 0.05
done
if ! grep -q '^listening on port' "$server_log"; then
    echo "the demo server did not listen on port $port within 10 seconds" >&2
    exit 1
fi
if ! grep -q '^listening on port' "$web_log"; then
    echo "the demo's web API did not listen within 10 seconds" >&2
    exit 1
fi
web_port="$(sed -n 's/^listening on port \([0-9]*\).*/\1/p' "$web_log" | head -n1)"
api="http://127.0.0.1:$web_port"
echo "the demo's web API: $api"
echo "a play link to this demo: 'zandrel-player://play?ticket=demo&host=127.0.0.1&port=$port&job=demo&api=$api'"

# In the background, so that a signal to the script runs its trap at once
# rather than once the client has ended.
"$bin/zanplayer" --ticket demo --job demo --api "$api" "$@" &
client_pid=$!
status=0
wait "$client_pid" || status=$?
client_pid=""
exit "$status"
