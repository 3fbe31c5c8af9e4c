# Two entry points for a fresh Debian or Ubuntu machine:
#   make run    installs what building needs (tools/setup.sh), builds nvet
#               (Release, profile-guided with g++, as a user would: warnings
#               are not errors) and checks the shipped sample nodelist
#   make test   installs what the tests need, then builds and runs every test
#               with g++ in the default configuration (warnings are errors),
#               again under ASan + UBSan, once with clang++ (Debug), and runs
#               the fuzz targets briefly
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 30

.PHONY: run build setup-run setup-test test test-plain test-sanitize test-clang test-fuzz clean

# The build talks on standard error, so that `make run > capture` holds the
# report alone.
setup-run:
	@tools/setup.sh run

build: setup-run
	@cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DNVET_TESTS=OFF >&2
	@cmake --build build/release -j $(JOBS) >&2

run: build
	@./build/release/nvet -a -p -h -k sample/nodelist.smp

setup-test:
	@tools/setup.sh test

# One after the other, also under make -j.
test: setup-test
	@$(MAKE) --no-print-directory test-plain
	@$(MAKE) --no-print-directory test-sanitize
	@$(MAKE) --no-print-directory test-clang
	@$(MAKE) --no-print-directory test-fuzz

# The default configuration (no build type given: Release), as
# `cmake -S . -B build` gives it, with warnings as errors, but without the
# profile-guided second compile (the package test builds nvet that way).
test-plain:
	cmake -S . -B build/default -DNVET_WERROR=ON -DNVET_PGO=OFF >/dev/null
	cmake --build build/default -j $(JOBS)
	cd build/default && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DNVET_SANITIZE=ON -DNVET_WERROR=ON >/dev/null
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ctest --output-on-failure -j $(JOBS)

test-clang:
	@if command -v clang++ >/dev/null 2>&1; then \
	  CXX=clang++ cmake -S . -B build/clang -DCMAKE_BUILD_TYPE=Debug -DNVET_WERROR=ON >/dev/null && \
	  cmake --build build/clang -j $(JOBS) && \
	  cd build/clang && ctest --output-on-failure -j $(JOBS); \
	else echo "clang++ not found: the clang++ build is not tested"; fi

test-fuzz:
	@mkdir -p build; if printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' | \
	    clang++ -x c++ -fsanitize=fuzzer - -o build/.libfuzzer-check >/dev/null 2>&1; then \
	  fuzz/run.sh $(FUZZ_SECONDS); \
	else echo "clang++ with libFuzzer not found: fuzz targets not run"; fi

clean:
	rm -rf build
