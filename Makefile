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

# Twice as many tests at once as there are cores, at most eight: tests that wait on other
# processes overlap, and a small machine is not starved into its tests' time limits.
testJobs := $(shell n=$$(nproc); echo $$(( n * 2 < 8 ? n * 2 : 8 )))

test: build build-asan
	scripts/run-tests $(testJobs)

# The benchmarks, then the one that dictates into a real editor on the test desktop.
bench: build
	./build/tavrin_bench --benchmark_filter=-OnDesktop
	scripts/with-desktop env TAVRIN_EXE=$(CURDIR)/build/tavrin ./build/tavrin_bench \
	  --benchmark_filter=OnDesktop

clean:
	rm -rf build build-asan
