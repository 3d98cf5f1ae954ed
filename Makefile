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

.PHONY: deps build run test test-asan test-fuzz fuzz fuzz-build bench check clean web serve-web test-web monkey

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

# Random taps, clicks, keys and waits over every scene on the sanitizer build for MONKEY_SECONDS,
# MONKEY_JOBS scripts at a time (scripts/monkey.py); prints scripts, frames and findings. Not in `make test`.
MONKEY_SECONDS ?= 60
MONKEY_JOBS ?= 2
MONKEY_FINDINGS ?= $(ASAN_BUILD)/monkey-findings
monkey: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZIYOU_SANITIZE=ON -DZIYOU_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target ziyou
	/usr/bin/python3 scripts/monkey.py $(ASAN_BUILD)/ziyou content $(MONKEY_SECONDS) $(MONKEY_JOBS) $(MONKEY_FINDINGS)

bench: build
	@for b in $(BUILD)/bench_*; do $$b; done

# The game in a browser (scripts/web/, web/): libraries from Debian's sources into WEB_DEPS once,
# then the game with emscripten into WEB_BUILD.
WEB_BUILD ?= build-web
WEB_DEPS ?= build-web-deps
WEB_PORT ?= 8765
WEB_ENV = NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch

web:
	@scripts/web/install-deps.sh
	@$(WEB_ENV) scripts/web/build-deps.sh $(WEB_DEPS)
	@/usr/bin/python3 scripts/web/stage.py . $(WEB_BUILD) $(WEB_DEPS)
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/web-toolchain.cmake \
	  -DZIYOU_WEB_DEPS=$(abspath $(WEB_DEPS))/prefix -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j 4
	@/usr/bin/python3 scripts/web/notices.py . $(WEB_BUILD) $(WEB_DEPS)
	@/usr/bin/python3 scripts/web/finish.py . $(WEB_BUILD)

serve-web: web
	/usr/bin/python3 scripts/web/serve.py $(WEB_BUILD) $(WEB_PORT)

# Not part of `make test`: builds the browser version and plays it in headless Chromium.
test-web: web build
	/usr/bin/python3 scripts/web/test-web.py --build $(WEB_BUILD) --desktop $(BUILD)/ziyou

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
