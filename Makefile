# Set-up and the two everyday commands. Both install what the build needs first.
#   make test   build with AddressSanitizer/UBSan and run every test (and, with clang, the fuzzers briefly)
#   make demo   build optimised and run the most complete job the suite can run
JOBS     ?= $(shell nproc)
TESTDIR  ?= build/test
FUZZDIR  ?= build/fuzz
DEMODIR  ?= build/release
export QV_FUZZ_SECONDS ?= 8

.PHONY: deps test demo fuzz clean

deps:
	@tools/install-deps

test: deps
	cmake -S . -B $(TESTDIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	      -DQV_SANITIZE=ON -DQV_WERROR=ON -DQV_BENCH=ON
	cmake --build $(TESTDIR) -j $(JOBS)
	ctest --test-dir $(TESTDIR) --output-on-failure -j $(JOBS)
	@if command -v clang++ >/dev/null 2>&1; then $(MAKE) --no-print-directory fuzz; \
	 else echo "clang++ not found: fuzz targets skipped"; fi

fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZDIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DQV_FUZZ=ON -DQV_WERROR=ON -DQV_BENCH=OFF
	cmake --build $(FUZZDIR) -j $(JOBS)
	ctest --test-dir $(FUZZDIR) --output-on-failure -L fuzz -j $(JOBS)

demo: deps
	cmake -S . -B $(DEMODIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BENCH=OFF
	cmake --build $(DEMODIR) -j $(JOBS)
	demo/run $(DEMODIR)

clean:
	rm -rf build
