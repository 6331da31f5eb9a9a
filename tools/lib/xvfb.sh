# Sourced by the tools: starts a private Xvfb on a free display number and exports DISPLAY.
# The server is stopped when the sourcing script exits.

start_private_xvfb() {
    local dir
    dir=$(mktemp -d)
    exec 3>"$dir/displayno"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    exec 3>&-
    for _ in $(seq 1 200); do
        [ -s "$dir/displayno" ] && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$dir/displayno" ]; then
        echo "Xvfb did not start:" >&2
        cat "$dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(cat "$dir/displayno")"
    trap 'kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; rm -rf "'"$dir"'"' EXIT
}
