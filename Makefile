# The two commands of the README. Each installs what is missing first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_CXX ?= clang++-14
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4
FUZZ_FORKS ?= 1
FUZZ_TARGETS ?=
ARGS ?=

.PHONY: deps build run test test-asan test-fuzz fuzz fuzz-build bench check clean

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/ziyou $(ARGS)

check: build
	$(BUILD)/ziyou check content

test: build
	cd $(BUILD) && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-fuzz

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZIYOU_SANITIZE=ON -DZIYOU_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# libFuzzer targets for every loader of outside text, with ASan and UBSan (fuzz/, scripts/fuzz.sh).
fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIYOU_FUZZ=ON \
	  -DZIYOU_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each target (or those in FUZZ_TARGETS) for FUZZ_SECONDS, FUZZ_JOBS at a time with FUZZ_FORKS workers
# each; prints executions and findings per target.
fuzz: fuzz-build
	@FUZZ_FORKS=$(FUZZ_FORKS) FUZZ_TARGETS="$(FUZZ_TARGETS)" scripts/fuzz.sh run $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# Each target on its seeds and a few seconds more.
test-fuzz: fuzz-build
	@scripts/fuzz.sh test $(FUZZ_BUILD) 4 $(FUZZ_JOBS)

bench: build
	@for b in $(BUILD)/bench_*; do $$b; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
