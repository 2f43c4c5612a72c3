# The two commands of the README: `make run` and `make test`. Both install
# what is missing first, so a fresh Debian 12 machine needs nothing else.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
DEB_BUILD_DIR ?= build-deb
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
FUZZ_JOBS ?= 1
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test configure-asan test-asan leak-check fuzz bench bench-side install deb clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/velmora

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The sanitizer build, one folder for the sanitizer tests and the fuzz
# targets: clang, AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer over the whole tree, coverage for libFuzzer.
# A Debug build (Qt's own checks on) at -O1: at -O0 the sanitized tests run
# two to four times slower and a fuzz target tries three to six times fewer
# inputs.
# A folder configured before with another compiler is configured afresh.
ASAN_FRESH = $(shell grep -qs '^CMAKE_CXX_COMPILER:.*clang' $(ASAN_BUILD_DIR)/CMakeCache.txt || echo --fresh)
configure-asan:
	@bash scripts/install-deps.sh sanitize
	cmake $(ASAN_FRESH) -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
	  -DVELMORA_BUILD_FUZZ=ON -DVELMORA_BUILD_BENCH=OFF

# The whole test suite in that build (the fuzz targets are built too).
test-asan: configure-asan
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	cd $(ASAN_BUILD_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# velmora-search from that build over every file of ../shared/corpus with
# --all-shapes: no leak, no sanitizer report.
leak-check: configure-asan
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS) --target velmora-search
	bash scripts/leak-check.sh $(ASAN_BUILD_DIR)

# Every reader under libFuzzer in that build, each target for FUZZ_SECONDS,
# FUZZ_JOBS of them side by side; see fuzz/run.sh.
fuzz: configure-asan
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS) --target velmora_fuzz
	bash fuzz/run.sh -j $(FUZZ_JOBS) $(ASAN_BUILD_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

bench: build
	bash bench/run.sh $(BUILD_DIR)

# velmora-search, inflation alone, vsd2text and the window side by side in
# one table (see bench/side_by_side.sh); BENCH_RUNS rounds per figure.
BENCH_RUNS ?= 5
bench-side: build
	@bash scripts/install-deps.sh bench
	bash bench/side_by_side.sh $(BUILD_DIR) $(BENCH_RUNS)

install: build
	cmake --install $(BUILD_DIR)

# The Debian package velmora_VERSION_ARCH.deb in $(DEB_BUILD_DIR): a Release
# build with Debian's hardening flags, without tests or benchmarks, packed by
# CPack (see packaging/deb.cmake) and checked by lintian.
DEB_BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
LINTIAN_ROOT = $(if $(filter 0,$(shell id -u)),--allow-root)

deb: deps
	CFLAGS="$$($(DEB_BUILDFLAGS) CFLAGS) $$($(DEB_BUILDFLAGS) CPPFLAGS)" \
	CXXFLAGS="$$($(DEB_BUILDFLAGS) CXXFLAGS) $$($(DEB_BUILDFLAGS) CPPFLAGS)" \
	LDFLAGS="$$($(DEB_BUILDFLAGS) LDFLAGS)" \
	cmake -S . -B $(DEB_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(DEB_BUILD_DIR) -j $(JOBS)
	cd $(DEB_BUILD_DIR) && cpack -G DEB
	lintian $(LINTIAN_ROOT) --fail-on error $(DEB_BUILD_DIR)/velmora_*.deb

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(DEB_BUILD_DIR)
