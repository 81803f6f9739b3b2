# RYN: set-up and everyday commands. Each target installs what it needs first.
BUILD_DIR   ?= build
BENCH_DIR   ?= build-bench
ASAN_DIR    ?= build-asan
CLANG_DIR   ?= build-clang
TSAN_DIR    ?= build-tsan
JOBS        ?= $(shell nproc)
GENERATOR   := -G Ninja

.PHONY: deps configure build run test sanitize tsan clang bench fuzz clean

deps:
	scripts/install-deps

# The build has the benchmark programs too (they follow the tests, RYN_BUILD_BENCH): built, not run
# (make bench runs them), so a change that breaks one fails make test and CI.
configure: deps
	cmake $(GENERATOR) -B $(BUILD_DIR) -S . -DRYN_WERROR=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	scripts/run-ryn $(BUILD_DIR)

# The tests run twice: as the environment says, then under a German locale (decimal comma,
# day-first dates) that install-deps generates, so nothing comes to depend on the C locale.
# The first run also has the window and page tests under other font sets (label "fontset",
# see tests/CMakeLists.txt); the second leaves those out.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600
	cd $(BUILD_DIR) && LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 ctest -LE fontset --output-on-failure -j $(JOBS) --timeout 600

# The tests again under the address and undefined-behaviour sanitizers (slower; not part of CI).
sanitize: deps
	cmake $(GENERATOR) -B $(ASAN_DIR) -S . -DRYN_WERROR=ON -DRYN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS) --timeout 900

# The tests under ThreadSanitizer, built with clang (not part of CI): every suite, so the worker pool
# of the long passes and the spectrometer's read-out worker on the real libusb (against the emulated
# device) run with it. The font-set repeats are left out: they start no thread of their own. Tests
# start their helper programs with posix_spawn (tests/support/child_process.h), which clang 14's
# ThreadSanitizer survives where QProcess's fork from a process with threads fails its own check.
# tests/tsan.supp leaves out what the libraries not built with it do; tests/tsan checks that a race
# of the program's own is still reported (and says what it hides). One test is left out by name: there
# liblxi cancels a thread of its own while that thread waits in pthread_join, and a thread cancelled
# inside an intercepted call ends with ThreadSanitizer's ignores still on, for which it stops the
# process (in a third to two thirds of the runs here); the test runs in every other build. The
# hand-over of the VXI-11 calls to their worker threads runs here against a stand-in for liblxi
# (VisaOffThread.*, tests/instruments/io_visa_off_thread_test.cpp).
TSAN_LEFT_OUT := Scope\.LanAndGatewayResourcesStandInForEachOther
tsan:
	scripts/install-deps --fuzz
	CC=clang-14 CXX=clang++-14 cmake $(GENERATOR) -B $(TSAN_DIR) -S . -DRYN_WERROR=ON -DRYN_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp \
		ctest -LE fontset -E '$(TSAN_LEFT_OUT)' --output-on-failure -j $(JOBS) --timeout 1800

# Everything built with clang, warnings as errors, and the tests run (not part of CI).
clang:
	scripts/install-deps --fuzz
	CC=clang-14 CXX=clang++-14 cmake $(GENERATOR) -B $(CLANG_DIR) -S . -DRYN_WERROR=ON
	cmake --build $(CLANG_DIR) -j $(JOBS)
	cd $(CLANG_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The benchmarks, then the first open of a log in a fresh process against cat. Built as make build
# builds (warnings as errors too), without the tests.
bench:
	scripts/install-deps --bench
	cmake $(GENERATOR) -B $(BENCH_DIR) -S . -DRYN_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRYN_BUILD_TESTS=OFF -DRYN_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target ryn_bench ryn_open_once ryn_read_once
	$(BENCH_DIR)/bench/ryn_bench
	bench/first-open $(BENCH_DIR)

# libFuzzer targets built with clang, each run FUZZ_SECONDS (default 300) on
# at most FUZZ_JOBS cores (default 2); not part of CI.
fuzz:
	scripts/install-deps --fuzz
	scripts/run-fuzz

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(ASAN_DIR) $(CLANG_DIR) $(TSAN_DIR) build-fuzz
