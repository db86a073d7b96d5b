# make build | run | test | bench | fuzz
BUILD     := build
TESTBUILD := build/asan
JOBS      := $(shell nproc)

.PHONY: all deps configure build run test bench tsan fuzz clean

all: build

deps:
	@./scripts/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# A desktop window where a display exists, headless otherwise.
WINDOW := $(if $(DISPLAY)$(WAYLAND_DISPLAY),--window,--headless)

# Only the program and what it needs.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target ze6173app
	$(BUILD)/bin/ze6173app $(WINDOW) $(ARGS)

test: deps
	@cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZE_SANITIZE=ON >/dev/null
	@cmake --build $(TESTBUILD) -j $(JOBS)
	@cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

tsan: deps
	@cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZE_TSAN=ON >/dev/null
	@cmake --build build/tsan -j $(JOBS)
	@cd build/tsan && ctest --output-on-failure -j $(JOBS)

# libFuzzer targets built with clang in their own folder, each run for FUZZ_SECONDS or
# FUZZ_RUNS inputs (no time limit when only FUZZ_RUNS is given), FUZZ_JOBS at once.
FUZZBUILD    := build/fuzz
FUZZ_RUNS    :=
FUZZ_SECONDS := $(if $(FUZZ_RUNS),0,180)
FUZZ_JOBS    := 1
fuzz: deps
	@cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZE_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzzers
	@./scripts/fuzz.sh $(FUZZBUILD) $(FUZZ_SECONDS) $(or $(FUZZ_RUNS),0) $(FUZZ_JOBS)

bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD)
