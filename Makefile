# Thin wrapper over CMake.
#   make            build the programs and their manual pages (Release) into build/
#   make test       build everything, the tests too, and run every test through CTest
#                   (SANITIZE=1: under ASan/UBSan)
#   make demo       run vettrix /A on a scratch copy of examples/
#   make bench      the benchmarks
#   make install    install the programs, manual pages and examples (PREFIX, DESTDIR)
#   make uninstall  remove what the last make install put (the same PREFIX and DESTDIR)
#   make package    build a Debian package, hardened, into build-package/ and check it with
#                   lintian (MAINTAINER='Name <address>')
#   make fuzz       build the fuzz targets with clang (FUZZ_SECONDS per target)
#   make windows    cross-compile vettrix.exe and msh.exe for 64-bit Windows into build-windows/
#   make test-windows          the Windows unit tests, and the end-to-end tests against the
#                              Windows programs, under wine
#   make package-windows       a zip of the Windows programs, their README.txt, the LICENSE,
#                              the manual pages and the guide
# Only make test and make test-windows build the tests, and so need GoogleTest.
# WERROR=1 with any target: every compiler warning is an error, as CI builds.
MAKEFLAGS += --no-print-directory
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
# override: these add to CMAKE_FLAGS given on the command line too.
ifeq ($(SANITIZE),1)
BUILD := build-sanitize
override CMAKE_FLAGS += -DSANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif
ifeq ($(WERROR),1)
override CMAKE_FLAGS += -DWERROR=ON
endif
FUZZ_SECONDS ?= 60
PACKAGE_BUILD ?= build-package
# The package's maintainer, 'Name <address>'; empty: the project's own.
MAINTAINER ?=
export MAINTAINER
LINTIAN ?= lintian

.PHONY: all configure test tests demo bench install uninstall package fuzz clean windows \
  test-windows package-windows

# What a sysop builds: the programs and the manual pages. A build directory that make made
# first is configured without the tests, so that it needs no GoogleTest; one that make test
# configured keeps its tests, but only the programs are built here.
PROGRAMS = vettrix msh documentation
first_configure = $(if $(wildcard $(1)/CMakeCache.txt),,-DBUILD_TESTING=OFF)

all: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

configure:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(call first_configure,$(BUILD)) \
	  $(CMAKE_FLAGS) >/dev/null

# Everything, the tests included.
tests:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DBUILD_TESTING=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: tests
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

# The build keeps the record of what its install put (cmake/install.sh), which make uninstall
# reads.
install: all
	sh cmake/install.sh $(BUILD)

uninstall:
	sh cmake/uninstall.sh $(BUILD) $(PREFIX)

# The package's programs are built apart from the others, with Debian's hardening flags
# (dpkg-buildflags) beside the project's own optimisation, and without the compiler's
# .comment section, which Debian leaves out of what it ships. The build date that the info
# screen shows is the changelog's, as in every reproducible Debian build, so the compiler's
# warning of a date in the build is not needed.
HARDENING = DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP='-g -O2' \
  DEB_CPPFLAGS_MAINT_STRIP=-Wdate-time

package:
	@command -v $(LINTIAN) >/dev/null || { echo "make package: $(LINTIAN) is missing; install the Debian package lintian (apt-get install lintian)"; exit 1; }
	@command -v dpkg-buildflags >/dev/null && command -v dpkg-shlibdeps >/dev/null || { echo "make package: dpkg-buildflags is missing; install the Debian package dpkg-dev (apt-get install dpkg-dev)"; exit 1; }
	@command -v file >/dev/null || { echo "make package: file is missing; install the Debian package file (apt-get install file)"; exit 1; }
	cmake -S . -B $(PACKAGE_BUILD) -DBUILD_TESTING=OFF -DKV_PACKAGE=ON \
	  -DKV_MAINTAINER="$$MAINTAINER" \
	  -DCMAKE_CXX_FLAGS="$$($(HARDENING) dpkg-buildflags --get CPPFLAGS) $$($(HARDENING) dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(HARDENING) dpkg-buildflags --get LDFLAGS)" \
	  $(CMAKE_FLAGS) >/dev/null
	SOURCE_DATE_EPOCH=$$(dpkg-parsechangelog -l doc/changelog -STimestamp) \
	  cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target $(PROGRAMS)
	rm -f $(PACKAGE_BUILD)/kavoria-tools_*.deb
	cd $(PACKAGE_BUILD) && cpack -G DEB
	$(LINTIAN) --display-info --fail-on error,warning,info $(PACKAGE_BUILD)/kavoria-tools_*.deb

fuzz:
	cmake -S . -B build-fuzz -DFUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	bash fuzz/run.sh build-fuzz/fuzz $(FUZZ_SECONDS)

# Windows: Debian's MinGW-w64 cross compiler, and wine for the tests.
WINDOWS_BUILD ?= build-windows
MINGW_CXX ?= x86_64-w64-mingw32-g++-posix
WINE ?= wine
WINDOWS_VERSION = $(shell sed -n 's/^project(kavoria_tools VERSION \([0-9.]*\) LANGUAGES CXX)$$/\1/p' CMakeLists.txt)

need_mingw = @command -v $(MINGW_CXX) >/dev/null || { echo "make $@: $(MINGW_CXX) is missing; install the Debian package g++-mingw-w64-x86-64 (apt-get install g++-mingw-w64-x86-64)"; exit 1; }

windows:
	$(need_mingw)
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  $(call first_configure,$(WINDOWS_BUILD)) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target vettrix msh

# The unit tests run under wine as they are; the end-to-end tests are the Linux build's, run
# against the .exe files through wine (KV_TEST_HOST=wine, see tests/e2e_support.h).
test-windows: tests
	$(need_mingw)
	@command -v $(WINE) >/dev/null || { echo "make test-windows: $(WINE) is missing; install the Debian package wine (apt-get install wine wine64)"; exit 1; }
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBUILD_TESTING=ON \
	  $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	cd $(WINDOWS_BUILD) && WINEDEBUG=-all ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && WINEDEBUG=-all KV_TEST_HOST=wine \
	  KV_TEST_VETTRIX=$(CURDIR)/$(WINDOWS_BUILD)/checker/vettrix.exe \
	  KV_TEST_MSH=$(CURDIR)/$(WINDOWS_BUILD)/renamer/msh.exe \
	  ctest --output-on-failure -j $(JOBS) -L e2e

package-windows: windows
	@command -v zip >/dev/null || { echo "make package-windows: zip is missing; install the Debian package zip (apt-get install zip)"; exit 1; }
	rm -rf $(WINDOWS_BUILD)/package && mkdir -p $(WINDOWS_BUILD)/package/kavoria-tools-$(WINDOWS_VERSION)
	cd $(WINDOWS_BUILD)/package/kavoria-tools-$(WINDOWS_VERSION) && \
	  cp ../../checker/vettrix.exe ../../renamer/msh.exe . && \
	  x86_64-w64-mingw32-strip vettrix.exe msh.exe && \
	  sed 's/$$/\r/' $(CURDIR)/doc/README-windows.txt > README.txt && \
	  sed 's/$$/\r/' $(CURDIR)/doc/GUIDE.md > GUIDE.txt && \
	  sed 's/$$/\r/' $(CURDIR)/LICENSE > LICENSE.txt && \
	  for page in vettrix msh; do \
	    MANWIDTH=80 man -E ascii -l $(CURDIR)/doc/$$page.1 2>/dev/null | col -bx | sed 's/$$/\r/' > $$page.txt; \
	    [ -s $$page.txt ] || { echo "make package-windows: man could not format doc/$$page.1 (apt-get install man-db)"; exit 1; }; \
	  done && \
	  for text in *.txt; do \
	    [ -z "$$(LC_ALL=C tr -d '\000-\177' < $$text)" ] || { echo "make package-windows: $$text holds bytes beyond ASCII, which a Windows console shows as others"; exit 1; }; \
	  done
	rm -f $(WINDOWS_BUILD)/kavoria-tools-$(WINDOWS_VERSION)-windows-x64.zip
	cd $(WINDOWS_BUILD)/package && zip -q -X -r ../kavoria-tools-$(WINDOWS_VERSION)-windows-x64.zip kavoria-tools-$(WINDOWS_VERSION)
	@echo "$(WINDOWS_BUILD)/kavoria-tools-$(WINDOWS_VERSION)-windows-x64.zip"

clean:
	rm -rf build build-*
