# Set-up on a fresh Debian machine:
#   make play    install what is missing, build, start the engine at its console (in ./play)
#   make check   install what is missing, build, run every test

# Packages the build, the tests and the benchmarks need.
PACKAGES = g++ cmake ninja-build libgtest-dev python3 python3-pytest \
           qt6-base-dev xvfb xauth libgaviotatb-dev gaviotatb \
           stockfish polyglot gnuchess gnuchess-book fairymax phalanx toga2 \
           scid-data pgn-extract nodejs clang-format

JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps build build-san play check unit integration bench format format-check clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

build-san: deps
	cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON
	cmake --build build-san -j $(JOBS)

play: build
	mkdir -p play
	cd play && ../build/quillon

check: format-check build build-san
	cd build-san && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure
	cd build && ctest --output-on-failure

bench: build
	/usr/bin/python3 bench/bench.py build/quillon

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# The tracked sources must be formatted with the committed .clang-format.
format-check: deps
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-san
