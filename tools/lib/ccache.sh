# Sourced by the build tools: every compiler they start goes through ccache, whose cache lives outside
# the checkout (a fresh clone, as CI makes, reuses what an earlier checkout compiled).
#   ZV_CCACHE=0     builds without it
# Paths inside the checkout are hashed relative to it, so two clones share their entries; a build
# configured before (its compiler launcher kept in its CMake cache) is left as it was.

if [ "${ZV_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
    export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
    # The build directory is not part of an object's identity (it is only the debug information's
    # compilation directory), so clones in other folders hit too.
    export CCACHE_NOHASHDIR=1
    # Seven builds of the same sources (normal, sanitizers, package, Windows, fuzzers) fit with room.
    export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
    export CMAKE_C_COMPILER_LAUNCHER=ccache
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
