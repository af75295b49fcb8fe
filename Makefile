# Set-up and everyday commands. Each target installs the Debian packages that are
# missing (packages/: build.txt and runtime.txt for every target, test.txt as
# well for make test), configures and builds before doing its job.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps deps-test configure build run test test-asan package bench fuzz clean
# The packages go in before the configuration looks for them.
.NOTPARALLEL:

all: build

RUN_LISTS  = packages/build.txt packages/runtime.txt
TEST_LISTS = $(RUN_LISTS) packages/test.txt

deps:
	@bash tools/install-deps.sh $(RUN_LISTS)

deps-test:
	@bash tools/install-deps.sh $(TEST_LISTS)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/src/sonvel

# The suite runs twice: as built for users, then built with AddressSanitizer and
# UndefinedBehaviorSanitizer (end-to-end scripts only in the first run).
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=$(CURDIR)/tests/sanitizers/asan.supp \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0

test: deps-test build
	@cmake -S . -B $(BUILD_ASAN) -G Ninja -DSONVEL_SANITIZE=address,undefined $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_ASAN) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 600
	@cd $(BUILD_ASAN) && $(SANITIZER_ENV) ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 900 -LE e2e

# One Debian package, sonvel_<version>_<arch>.deb in $(BUILD), with stripped
# binaries (CPack's DEB generator).
package: build
	@cd $(BUILD) && cpack -G DEB

bench: deps
	@bash tools/install-deps.sh bench/packages.txt
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONVEL_BENCH=ON -DSONVEL_TESTS=OFF >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@bash bench/run.sh build-bench

fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSONVEL_FUZZ=ON -DSONVEL_TESTS=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@bash tests/fuzz/run.sh build-fuzz

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) build-bench build-fuzz
