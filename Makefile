# Two entry points for a fresh machine:
#   make run    builds nvet (Release) and checks the shipped sample nodelist
#   make test   builds and runs every test, then again under ASan + UBSan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run build test test-plain test-sanitize clean

build:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DNVET_TESTS=OFF >/dev/null
	cmake --build build/release -j $(JOBS)

run: build
	./build/release/nvet -a -p -h -k sample/nodelist.smp

test: test-plain test-sanitize

test-plain:
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DNVET_SANITIZE=ON >/dev/null
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build
