# Set-up on a fresh Debian machine:
#   make play     install what building and playing need, build, start the engine at its console (in ./play)
#   make check    install the test and benchmark packages as well, build, run every test
#   make install  install the programs, manual pages, xboard plugin file and menu entry
#                 (PREFIX, default /usr/local; DESTDIR for a staging directory)
#   make uninstall  remove what the last make install installed
#   make deb      build the Debian package build/quillon_<version>_<arch>.deb

# What building and playing need: compiler, CMake, Ninja, the tablebase libraries and tables,
# Qt 6 for the personality editor.
PLAY_PACKAGES = g++ cmake ninja-build libgaviotatb-dev gaviotatb libfathom-dev qt6-base-dev
# What the tests and the benchmarks need besides: test frameworks, the peer engines and
# GUIs they play against, their data, and the packaging tools.
CHECK_PACKAGES = $(PLAY_PACKAGES) libgtest-dev python3 python3-pytest xvfb xauth \
           fathom stockfish polyglot gnuchess gnuchess-book fairymax phalanx toga2 glaurung xboard \
           scid-data pgn-extract pychess nodejs clang-format dpkg-dev lintian man-db groff-base \
           desktop-file-utils
# What make deb needs besides building.
DEB_PACKAGES = $(PLAY_PACKAGES) dpkg-dev

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps deps-play deps-check deps-deb build build-san play check unit integration \
        bench format format-check clean install uninstall deb

all: build

# Installs the missing packages of $(1) with apt-get, as root or through sudo.
define install_packages
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then sudo=; \
	  elif command -v sudo >/dev/null 2>&1; then sudo=sudo; \
	  else \
	    echo "These Debian packages are missing: $$missing" >&2; \
	    echo "Installing them needs root, and sudo is not installed. Either run, as root:" >&2; \
	    echo "  apt-get install $$missing" >&2; \
	    echo "and then this make command again, or run this make command as root." >&2; \
	    exit 1; \
	  fi; \
	  echo "Installing:" $$missing; \
	  $$sudo apt-get update -qq && \
	  $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
endef

deps: deps-play
deps-play:
	$(call install_packages,$(PLAY_PACKAGES))
deps-check:
	$(call install_packages,$(CHECK_PACKAGES))
deps-deb:
	$(call install_packages,$(DEB_PACKAGES))

build: deps-play
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

build-san: deps-play
	cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON
	cmake --build build-san -j $(JOBS)

play: build
	mkdir -p play
	cd play && ../build/quillon

check: deps-check format-check build build-san
	cd build-san && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure
	cd build && ctest --output-on-failure

bench: build
	/usr/bin/python3 bench/bench.py build/quillon

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# The tracked sources must be formatted with the committed .clang-format.
format-check: deps-check
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

# build/installed_files.txt keeps the list of what was installed (with DESTDIR) for uninstall.
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"
	sed 's|^|$(DESTDIR)|' build/install_manifest.txt > build/installed_files.txt

# Removes the files the last make install wrote and the documentation directory
# share/doc/quillon; directories that other packages share stay.
uninstall:
	@test -f build/installed_files.txt || { echo "Nothing to uninstall: build/installed_files.txt is missing (it is written by make install)." >&2; exit 1; }
	@xargs -r -d '\n' rm -fv < build/installed_files.txt
	@sed -n 's|^\(.*/share/doc/quillon\)/.*|\1|p' build/installed_files.txt | sort -u | \
	  xargs -r -d '\n' rmdir --ignore-fail-on-non-empty
	@rm -f build/installed_files.txt

deb: deps-deb build
	cd build && cpack -G DEB
	@ls build/*.deb

clean:
	rm -rf build build-san
