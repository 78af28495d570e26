# make run: build the benchmark and run it (needs only a C++20 compiler,
# CMake and make).
# make test: install what the tests lack (Debian/Ubuntu), build, pass every test.
# make bench: the kernel benchmarks.
# make windows: the 64-bit Windows exe, cross-built (Debian/Ubuntu's
# mingw-w64), in build-windows/relax19.exe.
# make release: the programs to carry to other machines (static Linux
# x86-64, Windows x86-64 and i686) and their checksums, in release/.
# make scaling: threads sharing one grid (and ranks, where relax19-mpi is
# built) beside as many independent copies, 1, 2, 4, ... up to every
# processor: a table and a chart in build/scaling/ (SCALING_FLAGS, e.g.
# --seconds 60, is handed to tools/scaling).
# make mpi: build/relax19-mpi, the grid split across the ranks of an MPI
# job (installs Debian/Ubuntu's Open MPI).
BUILD ?= build
WINDOWS_BUILD ?= build-windows
RELEASE_BUILD ?= build-release
RELEASE ?= release
RELEASE_VERSION ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CTEST_FLAGS ?=
SCALING_FLAGS ?=
# Debian's own Python where there is one: its python3-matplotlib draws the charts.
PYTHON ?= $(shell test -x /usr/bin/python3 && echo /usr/bin/python3 || echo python3)

# CMake's build runs make again beneath this one, which would then name
# every folder it enters and leaves.
MAKEFLAGS += --no-print-directory
# CMake's own account of what it found, line by line, only when asked
# (CMAKE_LOG=--log-level=STATUS); its warnings and errors always.
CMAKE_LOG ?= --log-level=NOTICE

.PHONY: all configure build run test test-packages bench windows release mpi scaling clean

all: build

configure:
	cmake $(CMAKE_LOG) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS) --target relax19

run: build
	"$(BUILD)/relax19"

test-packages:
	.ci/packages tests

test: test-packages
	cmake $(CMAKE_LOG) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRELAX19_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd "$(BUILD)" && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

bench:
	.ci/packages bench
	cmake $(CMAKE_LOG) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRELAX19_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target relax19_bench
	"$(BUILD)/bench/relax19_bench"

windows:
	.ci/packages windows
	cmake $(CMAKE_LOG) -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target relax19

mpi:
	.ci/packages mpi
	cmake $(CMAKE_LOG) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRELAX19_MPI=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target relax19-mpi

release:
	.ci/packages release
	cmake -DSOURCE_DIR="$(CURDIR)" -DBUILD="$(RELEASE_BUILD)" -DOUTPUT="$(RELEASE)" -DJOBS=$(JOBS) \
	  -DVERSION="$(RELEASE_VERSION)" -P cmake/release.cmake

scaling: build
	.ci/packages scaling
	$(PYTHON) tools/scaling --program "$(BUILD)/relax19" --out "$(BUILD)/scaling" $(SCALING_FLAGS)

clean:
	rm -rf $(BUILD)
