# Two entry points for a fresh machine:
#   make run    builds nvet (Release) and checks the shipped sample nodelist
#   make test   builds and runs every test, then again under ASan + UBSan,
#               then runs the fuzz targets briefly (when clang++ is there)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run build test test-plain test-sanitize test-fuzz clean

# The build talks on standard error, so that `make run > capture` holds the
# report alone.
build:
	@cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DNVET_TESTS=OFF >&2
	@cmake --build build/release -j $(JOBS) >&2

run: build
	@./build/release/nvet -a -p -h -k sample/nodelist.smp

FUZZ_SECONDS ?= 30

test: test-plain test-sanitize test-fuzz

test-plain:
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DNVET_SANITIZE=ON >/dev/null
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ctest --output-on-failure -j $(JOBS)

test-fuzz:
	@mkdir -p build; if printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' | \
	    clang++ -x c++ -fsanitize=fuzzer - -o build/.libfuzzer-check >/dev/null 2>&1; then \
	  fuzz/run.sh $(FUZZ_SECONDS); \
	else echo "clang++ with libFuzzer not found: fuzz targets not run"; fi

clean:
	rm -rf build
