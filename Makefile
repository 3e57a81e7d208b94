# Set-up and the everyday commands. Each installs what the build needs first.
#   make test   one sanitizer build (clang when present): every test, then each fuzz target
#               briefly; prints the time of each step (tools/run-tests)
#   make demo   build optimised and print the demonstration (demo/run): invoices, the server road
#   make bench  build the benchmarks optimised and run them
JOBS     ?= $(shell nproc)
TESTDIR  ?= build/test
DEMODIR  ?= build/release
BENCHDIR ?= build/bench
export JOBS TESTDIR
export QV_FUZZ_SECONDS ?= 8

.PHONY: deps test demo bench clean

deps:
	@tools/install-deps

test: deps
	@tools/run-tests

demo: deps
	cmake -S . -B $(DEMODIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BENCH=OFF
	cmake --build $(DEMODIR) -j $(JOBS)
	demo/run $(DEMODIR)

bench: deps
	cmake -S . -B $(BENCHDIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON
	cmake --build $(BENCHDIR) -j $(JOBS) --target qv_bench
	$(BENCHDIR)/bin/qv_bench $(BENCH_ARGS)

clean:
	rm -rf build
