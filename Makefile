# Entry points for people and CI. Dependencies: tools/setup-debian.sh.
JOBS ?= $(shell nproc)
export CTEST_PARALLEL_LEVEL := $(JOBS)

.PHONY: all build demo inspect-demo demo-wine check check-format check-native check-asan check-windows check-wine-e2e \
        check-linux-e2e check-package package windows-bundle bench bench-ruffle format clean

all: build

build:
	cmake --preset linux-debug >/dev/null && cmake --build --preset linux-debug -j$(JOBS)
	cmake --preset windows >/dev/null && cmake --build --preset windows -j$(JOBS)

# The main job: play the sample quiz in the Linux player (Ruffle in a GTK window).
demo:
	cmake --preset linux-release >/dev/null && cmake --build --preset linux-release -j$(JOBS) --target malvesta sample-package
	build/linux-release/app/malvesta build/linux-release/samples/Quiz1.exe

# The Windows player on the same sample package under Wine (needs an X display). Without Flash
# Player's ActiveX control in the Wine prefix, the window shows its install panel.
demo-wine:
	cmake --preset windows >/dev/null && cmake --build --preset windows -j$(JOBS) --target sample-package
	tools/wine-run.sh build/windows/samples/Quiz1.exe

# Inspect the sample package as the player would read it.
inspect-demo:
	cmake --preset linux-release >/dev/null && cmake --build --preset linux-release -j$(JOBS) --target malvesta-tool sample-package
	build/linux-release/tools/malvesta-tool inspect build/linux-release/samples/Quiz1.exe

# The Windows build trees the package and the bundle take: `windows`, and a 32-bit one when the
# presets have it (its player goes in as malvesta32.exe; see cmake/Install.cmake).
WINDOWS_PRESETS := windows $(filter windows32,$(shell cmake --list-presets 2>/dev/null | sed -n 's/^ *"\([^"]*\)".*/\1/p'))

# The Debian package build/linux-package/package/malvesta_<version>_amd64.deb: the Linux player
# (release build) with the Windows players built first.
package:
	for p in $(WINDOWS_PRESETS); do \
	    cmake --preset $$p >/dev/null && cmake --build --preset $$p -j$(JOBS) --target malvesta || exit 1; \
	done
	cmake --preset linux-package >/dev/null && cmake --build --preset linux-package -j$(JOBS)
	cd build/linux-package && cpack -G DEB

# The Windows player for publishers: build/windows/malvesta-<version>-windows.zip.
windows-bundle:
	for p in $(filter-out windows,$(WINDOWS_PRESETS)); do \
	    cmake --preset $$p >/dev/null && cmake --build --preset $$p -j$(JOBS) --target malvesta || exit 1; \
	done
	cmake --preset windows >/dev/null && cmake --build --preset windows -j$(JOBS) --target windows-bundle

# The whole test suite.
check: check-format check-native check-asan check-windows check-wine-e2e check-linux-e2e check-package
	@echo "All test suites passed."

check-native:
	cmake --preset linux-debug >/dev/null && cmake --build --preset linux-debug -j$(JOBS)
	ctest --preset linux-debug

check-asan:
	cmake --preset linux-asan >/dev/null && cmake --build --preset linux-asan -j$(JOBS)
	ctest --preset linux-asan

check-windows:
	cmake --preset windows >/dev/null && cmake --build --preset windows -j$(JOBS)
	ctest --preset windows

check-wine-e2e: check-windows
	tests/e2e/run.sh build/windows

check-linux-e2e: check-native
	tests/linux/run.sh build/linux-debug

# The .deb and the Windows bundle as users get them: lint, validate, install into a scratch
# root and play from there.
check-package: package windows-bundle
	cmake --build --preset linux-package --target sample-package
	tests/package/run.sh build/linux-package build/windows

# Formatting is checked, never mended after the fact: `make format` before committing.
check-format:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# Start-up and memory of the Linux player against Chromium headless on the same Ruffle page
# (needs Debian's chromium, which setup does not install).
bench-ruffle:
	cmake --preset linux-release >/dev/null && cmake --build --preset linux-release -j$(JOBS) --target malvesta
	bench/ruffle_startup.sh build/linux-release

bench:
	cmake --preset linux-release >/dev/null && cmake --build --preset linux-release -j$(JOBS)
	build/linux-release/bench/malvesta_bench

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
