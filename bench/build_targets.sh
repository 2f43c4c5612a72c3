# Sourced by the benchmark scripts: configures BUILD_DIR when it has no build
# yet and builds the targets a script needs.
#   bench_build BUILD_DIR TARGET...   (JOBS parallel jobs, default 2)
bench_build() {
    local build=$1
    shift
    local here
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$build" -j "${JOBS:-2}" --target "$@"
}
