# Velto: `make run` starts the app, `make test` runs every test. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps build run test test-release test-asan fuzz fuzz-build bench format clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/src/main/velto

test: deps
	@bash scripts/run-tests.sh

test-release: deps
	@bash scripts/run-tests.sh release

test-asan: deps
	@bash scripts/run-tests.sh asan

fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_FUZZ=ON -DVELTO_FUZZ_OPT=1
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Runs every fuzz target for FUZZ_SECONDS each (default 60).
fuzz: fuzz-build
	@FUZZ_SECONDS=$${FUZZ_SECONDS:-60} bash scripts/fuzz.sh $(FUZZ_BUILD)

# `make test` leaves the benchmarks out of $(BUILD); this puts them back in.
bench: deps $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DVELTO_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $$(find $(BUILD)/bench -type f -executable -name 'bench_*'); do echo "== $$b"; $$b; done

format:
	find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
