# make run   installs what is missing, builds and launches Quorvane
# make test  installs what is missing, builds with sanitizers and runs every test
# make bench builds optimised and runs the benchmarks
JOBS ?= $(shell nproc)
BUILD_RELEASE := build/release
BUILD_TEST := build/test

.PHONY: run test bench deps build build-test format clean

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_BUILD_TESTS=OFF
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

run: build
	./$(BUILD_RELEASE)/src/QuorvaneApp/quorvane

build-test: deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_SHARED_LIBS=ON -DQUORVANE_BUILD_BENCH=OFF
	cmake --build $(BUILD_TEST) -j $(JOBS)

test: build-test
	cd $(BUILD_TEST) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 900

bench: build
	bash scripts/run-benchmarks $(BUILD_RELEASE)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
