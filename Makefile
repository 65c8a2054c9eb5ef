# Thin wrapper over CMake.
#   make            build Release into build/
#   make test       build and run every test through CTest (SANITIZE=1: under ASan/UBSan)
#   make demo       run vettrix /A on a scratch copy of examples/
#   make bench      the benchmarks
#   make install    install the programs and manual pages (PREFIX, DESTDIR)
#   make package    build a Debian package and check it with lintian (MAINTAINER='Name <address>')
#   make fuzz       build the fuzz targets with clang (FUZZ_SECONDS per target)
MAKEFLAGS += --no-print-directory
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
ifeq ($(SANITIZE),1)
BUILD := build-sanitize
CMAKE_FLAGS += -DSANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif
FUZZ_SECONDS ?= 60
# The package's maintainer, 'Name <address>'; empty: the project's own.
MAINTAINER ?=
export MAINTAINER
LINTIAN ?= lintian

.PHONY: all configure test demo bench install package fuzz clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo && cp -R examples/. $(BUILD)/demo/
	cd $(BUILD)/demo && ../checker/vettrix /A; echo "exit code: $$?"
	@echo "--- $(BUILD)/demo/vettrix.log:"; cat $(BUILD)/demo/vettrix.log 2>/dev/null || true

bench:
	cmake -S . -B build-bench -DBUILD_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	-./build-bench/bench/next_line_bench --benchmark_min_time=1
	-bash bench/checker_bench.sh build-bench/checker/vettrix
	-bash bench/renamer_bench.sh build-bench/renamer/msh

install: all
	cmake --install $(BUILD)

package:
	@command -v $(LINTIAN) >/dev/null || { echo "make package: $(LINTIAN) is missing; install the Debian package lintian (apt-get install lintian)"; exit 1; }
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DKV_MAINTAINER="$$MAINTAINER" $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	rm -f $(BUILD)/kavoria-tools_*.deb
	cd $(BUILD) && cpack -G DEB
	$(LINTIAN) --fail-on error,warning $(BUILD)/kavoria-tools_*.deb

fuzz:
	cmake -S . -B build-fuzz -DFUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	bash fuzz/run.sh build-fuzz/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-*
