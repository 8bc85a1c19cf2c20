# The two commands of the README:
#   make run    builds everything (engine and data set) and starts the game in a window
#   make test   builds everything and runs the whole test suite; with CI set in the
#               environment it then runs the CI stages too (make ci-stages)
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
ARGS  ?=

.PHONY: all deps configure build run test bench clean ci-stages test-asan test-tsan test-fuzz

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja

configure: deps $(BUILD)/build.ninja
ifneq ($(CI),)
	cmake -S . -B $(BUILD) -DBRAKMOR_WERROR=ON
endif

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/data && ../brakmor --windowed $(ARGS)

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300
ifneq ($(CI),)
	$(MAKE) -k ci-stages
endif

# Runs every benchmark, and fails if any of them fails (a benchmark below its own gate exits
# with a status of its own), after all have run.
bench: build
	@status=0; for b in $(BUILD)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; \
	  "$$b" || { rc=$$?; echo "make bench: $$(basename $$b) exited with status $$rc"; status=1; }; \
	done; exit $$status

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz

# The CI stages, each in a build folder of its own beside $(BUILD); each also runs alone. CI
# runs them with -k: a failing stage fails the run, and the others still report.
ci-stages: test-asan test-tsan test-fuzz

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DBRAKMOR_SANITIZE=address,undefined -DBRAKMOR_BENCH=OFF
	cmake --build $(BUILD)-asan -j $(JOBS)
	ctest --test-dir $(BUILD)-asan -j $(JOBS) --output-on-failure --timeout 900

# The sound tests under ThreadSanitizer: the mixer calls the sound layer from SDL's audio thread.
test-tsan: deps
	cmake -S . -B $(BUILD)-tsan -G Ninja -DBRAKMOR_SANITIZE=thread -DBRAKMOR_BENCH=OFF
	cmake --build $(BUILD)-tsan -j $(JOBS)
	ctest --test-dir $(BUILD)-tsan -j $(JOBS) --output-on-failure --timeout 900 -L sound

# A short run of every fuzz target (clang, libFuzzer), from a valid seed.
test-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DBRAKMOR_FUZZ=ON \
	  -DBRAKMOR_TESTS=OFF -DBRAKMOR_BENCH=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	ctest --test-dir $(BUILD)-fuzz -j $(JOBS) --output-on-failure
