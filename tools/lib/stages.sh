# Sourced by tools/test: named stages, each timed, its output kept in a log of its own and printed whole
# when it ends (stages run side by side, so their output is never interleaved). After the first failure
# no further stage starts; stages already running end as they would.
#   stages_init DIR                 logs, times and the stop mark go to DIR
#   stage NAME COMMAND...           runs COMMAND as stage NAME; its status is the command's
#   stages_run WORKERS FUNCTION PLAN...
#                                   runs the plan's stages on WORKERS workers: each entry is
#                                   "NAME" or "NAME|AFTER|AFTER..." (stages that must have passed
#                                   first); a free worker takes the first entry whose stages before it
#                                   have passed, and runs it as stage NAME with the command FUNCTION NAME
#   stages_summary                  each stage's wall time and result; fails if any stage failed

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

# The next stage of the plan for a worker to run, claimed for it (mkdir is atomic); nothing when none
# is ready. Status 1 when no stage is left to claim or the run stops.
stages_claim() {
    local entry name after ready
    local -a deps
    [ -e "$STAGES_DIR/stop" ] && return 1
    local left=0
    for entry in "$@"; do
        IFS='|' read -r name after <<<"$entry"
        [ -d "$STAGES_DIR/${name// /-}.claim" ] && continue
        left=1
        ready=1
        IFS='|' read -r -a deps <<<"$after"
        for d in "${deps[@]}"; do
            [ -e "$STAGES_DIR/${d// /-}.done" ] || ready=0
        done
        if [ "$ready" -eq 1 ] && mkdir "$STAGES_DIR/${name// /-}.claim" 2>/dev/null; then
            echo "$name"
            return 0
        fi
    done
    [ "$left" -eq 1 ]
}

stages_worker() {
    local run=$1 name
    shift
    while name=$(stages_claim "$@"); do
        if [ -z "$name" ]; then
            sleep 1
            continue
        fi
        stage "$name" "$run" "$name" || true
    done
}

stages_run() {
    local workers=$1 run=$2 i
    shift 2
    local -a pids=()
    for ((i = 0; i < workers; i++)); do
        stages_worker "$run" "$@" &
        pids+=($!)
    done
    wait "${pids[@]}" || true
    # What the stop left unstarted.
    local entry name
    for entry in "$@"; do
        name=${entry%%|*}
        [ -d "$STAGES_DIR/${name// /-}.claim" ] || echo "$name|-|not run" >>"$STAGES_DIR/times"
    done
}

stages_summary() {
    local total=$(($(date +%s) - STAGES_START)) passed=0 failed=0 name took result
    echo "== stage times (wall clock; stages that ran side by side overlap)"
    while IFS='|' read -r name took result; do
        if [ "$took" = - ]; then
            printf '  %-28s %7s  %s\n' "$name" - "$result"
        else
            printf '  %-28s %7s  %s\n' "$name" "$(stages_clock "$took")" "$result"
        fi
        if [ "$result" = passed ]; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
        fi
    done <"$STAGES_DIR/times"
    printf '  %-28s %7s\n' "whole run" "$(stages_clock "$total")"
    echo "stages: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
