# A thin wrapper around CMake for newcomers.
BUILD ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
CLANG_BUILD ?= build-clang
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
FUZZ_WORKERS ?= 4
# ON or OFF: warnings as errors in the builds below; left as each build has it
# when empty (OFF in a new one). make check sets it ON.
WERROR ?=
werror_option = $(if $(WERROR),-DBRAMTOK_WERROR=$(WERROR))
# The tests that build the whole project again (the Debian package, the cross
# build) make the same thing whatever the build they run from, and so does
# bramtok.exe, built by MinGW-w64 in a project of its own: the main build runs
# and makes them, the others leave them out.
no_rebuild_tests = -DBRAMTOK_REBUILD_TESTS=OFF -DBRAMTOK_BUILD_EXE=OFF
# The real terminals page the same text whichever compiler built bramtok: the
# main build and the sanitizer build run them, the others leave them out.
no_real_terminals = -DBRAMTOK_REAL_TERMINAL_TESTS=OFF

.PHONY: all deps check test asan-test release-test clang-test fuzz-build fuzz-test fuzz format \
	screenshot clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAMTOK_TESTS=ON $(werror_option)
	cmake --build $(BUILD) -j $(JOBS)

# Installs what the build and the tests need on a fresh Debian machine.
deps:
	./scripts/install-deps

# Besides the builds above: a Release build with g++ and a build with clang++,
# every one of them held to no warnings.
check: WERROR = ON
check: deps test package dos-package windows-package asan-test release-test clang-test fuzz-test

test: all
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

asan-test:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DBRAMTOK_SANITIZE=ON -DBRAMTOK_TESTS=ON \
	  $(no_rebuild_tests) $(werror_option)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# The build type packagers use, with g++.
release-test:
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc \
	  -DCMAKE_CXX_COMPILER=g++ $(no_rebuild_tests) $(no_real_terminals) $(werror_option)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	ctest --test-dir $(RELEASE_BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# clang++ with the default build type; BRAMTOK.COM is built by the machine's
# GCC in a build of its own.
clang-test:
	cmake -S . -B $(CLANG_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  $(no_rebuild_tests) $(no_real_terminals) $(werror_option)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	ctest --test-dir $(CLANG_BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# The fuzz targets need clang's libFuzzer: a build of their own. The
# differential target runs the main build's BRAMTOK.COM.
fuzz-build: all
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DBRAMTOK_COM=$(abspath $(BUILD))/BRAMTOK.COM $(werror_option)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# A short run of each fuzz target from its corpus.
fuzz-test: fuzz-build
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS on FUZZ_WORKERS processes; prints the
# executions and the coverage.
fuzz: fuzz-build
	fuzz/run-targets $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_WORKERS)

format:
	clang-format -i $$(cmake -DSOURCE=. -DMATCH='\.(cpp|hpp)$$' -P packaging/source_files.cmake)

# Redraws doc/screenshot.png from a run of BRAMTOK.COM under DOSBox.
screenshot: all
	python3 scripts/screenshot.py --build $(BUILD) --output doc/screenshot.png

.PHONY: run bench install uninstall
PREFIX ?= /usr/local

# Builds bramtok quietly and pages standard input with it: make run < README.md
run:
	@./scripts/install-deps build < /dev/null
	@[ -f $(BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAMTOK_TESTS=OFF > /dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target bramtok > /dev/null
	@$(BUILD)/bramtok

# Not a test: 10 MB texts (prose, UTF-8 prose, ANSI-coloured text) through
# bramtok on a pseudo-terminal against cat and the least a pager can do, with
# the CPU times, the ratios, the system calls per block and per pause and the
# instructions per byte and per pause; then the instructions BRAMTOK.COM
# executes per input byte and its size.
bench: all
	$(BUILD)/tests/posix/pty_bench $(BUILD)/bramtok
	$(BUILD)/tests/emulated/com_bench $(BUILD)/BRAMTOK.COM

# Installs bramtok, its manual page and BRAMTOK.COM under PREFIX.
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# Removes the files the last make install installed, as CMake listed them.
uninstall:
	@[ -f $(BUILD)/install_manifest.txt ] || { echo "no make install to undo in $(BUILD)"; exit 1; }
	xargs -r rm -fv < $(BUILD)/install_manifest.txt

.PHONY: package dos-package windows-package
# The Debian package, $(BUILD)/deb/bramtok_<version>_<arch>.deb, made by
# dpkg-buildpackage from the files git tracks as they are in the tree; its
# tests run unless DEB_BUILD_OPTIONS has nocheck.
package:
	packaging/build-deb . $(BUILD)/deb -J$(JOBS)

# The FreeDOS package, $(BUILD)/BRAMTOK.ZIP.
dos-package: all
	cmake --build $(BUILD) --target dos-package

# The Windows package, $(BUILD)/bramtok-<version>-win64.zip.
windows-package: all
	cmake --build $(BUILD) --target windows-package

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(CLANG_BUILD) $(FUZZ_BUILD)
