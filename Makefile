# make build | run | test | bench
BUILD     := build
TESTBUILD := build/asan
JOBS      := $(shell nproc)

.PHONY: all deps configure build run test bench tsan clean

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

bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD)
