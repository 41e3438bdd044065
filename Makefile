# The two commands of the README: `make run` and `make test`.
.PHONY: setup build build-asan run test bench clean

setup:
	@scripts/setup

build: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default

build-asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan

run: build
	./build/tavrin

test: build build-asan
	ctest --preset default
	ctest --preset asan

bench: build
	./build/tavrin_bench

clean:
	rm -rf build build-asan
