# Set-up and everyday commands. Each target installs the Debian packages that are
# missing (packages.txt), configures and builds before doing its job.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test test-asan bench fuzz clean

all: build

deps:
	@bash tools/install-deps.sh packages.txt

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/src/sonvel

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	@bash tools/install-deps.sh bench/packages.txt
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONVEL_BENCH=ON -DSONVEL_TESTS=OFF >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@bash bench/run.sh build-bench

fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSONVEL_FUZZ=ON -DSONVEL_TESTS=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@bash tests/fuzz/run.sh build-fuzz

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) build-bench build-fuzz
