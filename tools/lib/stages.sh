# Sourced by tools/test: named stages, each timed, its output kept in a log of its own and printed whole
# when it ends (stages of two lanes run side by side, so their output is never interleaved). After the
# first failure no further stage starts; stages already running end as they would.
#   stages_init DIR           logs, times and the stop mark go to DIR
#   stage NAME COMMAND...     runs COMMAND as stage NAME; its status is the command's
#   await_stage NAME          waits until stage NAME of another lane has ended; fails if it failed
#   stages_summary            each stage's wall time and result; fails if any stage failed

stages_init() {
    STAGES_DIR=$1
    rm -rf "$STAGES_DIR"
    mkdir -p "$STAGES_DIR"
    : >"$STAGES_DIR/times"
    STAGES_START=$(date +%s)
}

stages_clock() {
    printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
}

stage() {
    local name=$1 file
    shift
    file=${name// /-}
    if [ -e "$STAGES_DIR/stop" ]; then
        echo "$name|-|not run" >>"$STAGES_DIR/times"
        touch "$STAGES_DIR/$file.failed"
        return 1
    fi
    local start status=0
    start=$(date +%s)
    "$@" >"$STAGES_DIR/$file.log" 2>&1 </dev/null || status=$?
    local took=$(($(date +%s) - start))
    local result=passed
    [ "$status" -eq 0 ] || result="failed ($status)"
    {
        flock 9
        echo "== $name: $result in $(stages_clock "$took") (from $(stages_clock $((start - STAGES_START))))"
        cat "$STAGES_DIR/$file.log"
        echo "$name|$took|$result" >>"$STAGES_DIR/times"
    } 9>>"$STAGES_DIR/print.lock"
    if [ "$status" -ne 0 ]; then
        touch "$STAGES_DIR/stop" "$STAGES_DIR/$file.failed"
        return "$status"
    fi
    touch "$STAGES_DIR/$file.done"
}

await_stage() {
    local file=${1// /-}
    while [ ! -e "$STAGES_DIR/$file.done" ]; do
        [ -e "$STAGES_DIR/$file.failed" ] || [ -e "$STAGES_DIR/stop" ] && return 1
        sleep 1
    done
}

stages_summary() {
    local total=$(($(date +%s) - STAGES_START)) failed=0 name took result
    echo "== stage times (wall; the two lanes overlap)"
    while IFS='|' read -r name took result; do
        if [ "$took" = - ]; then
            printf '  %-28s %7s  %s\n' "$name" - "$result"
        else
            printf '  %-28s %7s  %s\n' "$name" "$(stages_clock "$took")" "$result"
        fi
        [ "$result" = passed ] || failed=1
    done <"$STAGES_DIR/times"
    printf '  %-28s %7s\n' "whole run" "$(stages_clock "$total")"
    return "$failed"
}
