# A thin wrapper around CMake for newcomers.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: all deps check test asan-test format screenshot clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Installs what the build and the tests need on a fresh Debian machine.
deps:
	./scripts/install-deps

check: deps test asan-test

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

asan-test:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DBRAMTOK_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

# Redraws doc/screenshot.png from a run of BRAMTOK.COM under DOSBox.
screenshot: all
	python3 scripts/screenshot.py --build $(BUILD) --output doc/screenshot.png

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
