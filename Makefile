# Tarvo: `make run` sets the machine up, builds and starts the program; `make test` sets it up,
# builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
# Several builds may share the machine: make starts no new compiler while the load is above the
# core count, so parallel builds queue instead of exhausting memory.
LOAD ?= $(shell nproc)

.PHONY: setup build run test unit web-test e2e bench clean

setup:
	bash tools/setup.sh

$(BUILD)/build.ninja $(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) -- -l $(LOAD)

run: build
	$(BUILD)/tarvo

# Native unit tests (no display).
unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Page logic in Node.
web-test: setup
	node --test tests/web/

# The real program under a virtual display, driven through WebKitWebDriver.
e2e: build
	bash tools/with-display.sh node --test --test-concurrency=4 tests/e2e/

test: build
	$(MAKE) --no-print-directory unit
	$(MAKE) --no-print-directory web-test
	$(MAKE) --no-print-directory e2e

# Every benchmark under bench/, in the real program beside the outside tools, as one table
# (bench/run.mjs). Not part of `make test`; the set-up adds the tools only benchmarks use.
bench: build
	bash tools/setup.sh --bench
	bash tools/with-display.sh node bench/run.mjs

clean:
	rm -rf $(BUILD) desktop/app
