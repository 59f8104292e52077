# Velto: `make run` starts the app, `make test` runs every test. Both install what is missing first.
# Both use build/ with the same options (scripts/configure.sh): `make run` builds only the program
# and what it links, `make test` adds the tests, and neither makes the other recompile.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)

.PHONY: all deps configure build run fake-service test test-release test-asan fuzz fuzz-build bench format clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@bash scripts/configure.sh release $(BUILD) --log-level=WARNING

# The program alone: no tests, no benchmarks.
build: configure
	cmake --build $(BUILD) -j $(JOBS) --target velto

run: build
	./$(BUILD)/src/main/velto

# The local stand-in for the service: prints its address and serves accounts (e-mail and
# password) and sync until Ctrl+C. In another terminal: VELTO_API_URL=<that address> make run
fake-service: configure
	cmake --build $(BUILD) -j $(JOBS) --target velto_fake_service_app
	./$(BUILD)/tests/support/velto_fake_service_app

# The test run is make's own child (no shell between them): make passes a SIGTERM on to it, and it
# then stops everything it started (scripts/run-tests.sh). Should make end without passing a stop
# on (SIGKILL), the run gets SIGTERM all the same (setpriv --pdeathsig).
RUN_TESTS = setpriv --pdeathsig TERM bash scripts/run-tests.sh

test: deps
	@$(RUN_TESTS)

test-release: deps
	@$(RUN_TESTS) release

test-asan: deps
	@$(RUN_TESTS) asan

fuzz-build: deps
	@bash scripts/configure.sh fuzz $(FUZZ_BUILD) -DVELTO_FUZZ_OPT=1 --log-level=WARNING
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Runs every fuzz target for FUZZ_SECONDS each (default 60).
fuzz: fuzz-build
	@FUZZ_SECONDS=$${FUZZ_SECONDS:-60} bash scripts/fuzz.sh $(FUZZ_BUILD)

# `make test` leaves the benchmarks out of $(BUILD); this puts them back in.
bench: configure
	cmake -S . -B $(BUILD) -DVELTO_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $$(find $(BUILD)/bench -type f -executable -name 'bench_*'); do echo "== $$b"; $$b; done

format: deps
	find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
