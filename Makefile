# Set-up and the everyday commands. Each installs what the build needs first.
#   make test   one sanitizer build (clang when present): every test, then each fuzz target
#               briefly, and with clang a gcc build of every target with warnings as errors;
#               prints the time of each step (tools/run-tests)
#   make demo   build optimised, warnings as errors as in the test build, and print the
#               demonstration (demo/run): invoices, the server road; then the disk the
#               tree takes against its goal (tools/check-build-size)
#   make bench  build the benchmarks optimised and run them
#   make install  build optimised and install below PREFIX (default /usr/local), into
#               DESTDIR when given; the install manifest (DESTDIR left out) goes to
#               <prefix>/share/vorlane/install_manifest.txt, which QvCtrlUn removes by
#   make package  the Debian package vorlane_*.deb in build/package/ (debian/, tools/build-package)
JOBS     ?= $(shell nproc)
TESTDIR  ?= build/test
DEMODIR  ?= build/release
BENCHDIR ?= build/bench
INSTALLDIR ?= build/install
PREFIX   ?= /usr/local
DESTDIR  ?=
export JOBS TESTDIR
# The optimised builds of demo and install (and make test's gcc compile check): -O2, as
# CMake's RelWithDebInfo, without its debugging information, which is three times the size
# of the code in every object, library and program; a person debugs in the sanitizer build.
OPTIMISED = -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
# A tree configured as these builds were before (RelWithDebInfo: debugging information,
# and demo's test programs) holds gigabytes that no build of today writes again, and would
# pass its goal (tools/build-size-goals): it is started afresh.
former_tree = grep -qsx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' $(1)/CMakeCache.txt && rm -rf $(1) || true
# Warnings as errors in make install's build: off for a site (a newer compiler's new
# warning must not stop an installation), on where make test checks the installation.
INSTALL_WERROR ?= OFF
export QV_FUZZ_SECONDS ?= 8

.PHONY: deps test demo bench install package clean

deps:
	@tools/install-deps

test: deps
	@tools/run-tests

demo: deps
	@$(call former_tree,$(DEMODIR))
	cmake -S . -B $(DEMODIR) -G Ninja $(OPTIMISED) -DQV_BENCH=OFF -DQV_TESTS=OFF -DQV_WERROR=ON
	cmake --build $(DEMODIR) -j $(JOBS)
	demo/run $(DEMODIR)
	@tools/check-build-size demo release=$(DEMODIR)

bench: deps
	cmake -S . -B $(BENCHDIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON -DQV_WERROR=ON
	cmake --build $(BENCHDIR) -j $(JOBS) --target qv_bench
	$(BENCHDIR)/bin/qv_bench $(BENCH_ARGS)

install:
	@$(call former_tree,$(INSTALLDIR))
	cmake -S . -B $(INSTALLDIR) -G Ninja $(OPTIMISED) -DQV_BENCH=OFF -DQV_TESTS=OFF -DQV_WERROR=$(INSTALL_WERROR) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(INSTALLDIR) -j $(JOBS)
	DESTDIR=$(DESTDIR) cmake --install $(INSTALLDIR)
	tools/write-manifest $(INSTALLDIR)/install_manifest.txt "$(DESTDIR)" $(PREFIX)

package: deps
	tools/build-package

clean:
	rm -rf build
