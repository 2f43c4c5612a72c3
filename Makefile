# The two commands of the README: `make run` and `make test`. Both install
# what is missing first, so a fresh Debian 12 machine needs nothing else.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
FUZZ_BUILD_DIR ?= build-fuzz
DEB_BUILD_DIR ?= build-deb
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-asan leak-check fuzz bench bench-side install deb clean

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

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	cd $(ASAN_BUILD_DIR) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# velmora-search from that sanitizer build over every file of
# ../shared/corpus with --all-shapes: no leak, no sanitizer report.
leak-check: deps
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS) --target velmora-search
	bash scripts/leak-check.sh $(ASAN_BUILD_DIR)

# Every reader under libFuzzer (clang, ASan, UBSan) in its own build folder,
# each target for FUZZ_SECONDS, one after the other; see fuzz/run.sh.
fuzz:
	@bash scripts/install-deps.sh fuzz
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target velmora_fuzz
	bash fuzz/run.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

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
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(FUZZ_BUILD_DIR) $(DEB_BUILD_DIR)
