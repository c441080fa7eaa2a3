# Set-up and everyday commands. `make run` and `make test` work on a fresh Debian 12 machine:
# they install what is missing, configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
PACKAGE_BUILD ?= build-package
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
FUZZ_SECONDS ?= 60

DEB_PACKAGES := build-essential cmake ninja-build pkg-config \
	libwebkit2gtk-4.1-dev libgtk-3-dev libdbusmenu-glib-dev libx11-dev \
	libcurl4-openssl-dev libsodium-dev libarchive-dev libicu-dev nlohmann-json3-dev \
	libgtest-dev libgmock-dev libbenchmark-dev \
	xvfb xdotool x11-utils imagemagick minisign dbus dbus-x11 libglib2.0-bin \
	desktop-file-utils xdg-utils python3 openssl ca-certificates \
	clang-14 libclang-rt-14-dev policykit-1 nodejs pulseaudio chromium gstreamer1.0-plugins-good \
	haskell-gtk-sni-tray-utils haskell-status-notifier-item-utils \
	debhelper lintian appstream

.PHONY: deps build run test unit-asan fuzz bench install package format clean

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do \
		dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
		echo "Installing: $$missing"; \
		$(SUDO) apt-get update -qq && \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

run: build
	tools/demo/run-demo.sh $(BUILD)/counselport-desktop

# Every test: a bounded fuzzing run, the core's unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the unit and end-to-end tests of the normal build.
test: build
	$(MAKE) fuzz
	$(MAKE) unit-asan
	@echo "URL conformance:"; $(BUILD)/tests/web_tests --gtest_filter='*onformance*' | grep '\[conformance\]'
	@status=0; tests/with-desktop.sh ctest --test-dir $(BUILD) --output-on-failure -j2 || status=$$?; \
		tests/e2e/support/print-skips.sh $(BUILD); exit $$status

unit-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCPT_CORE_ONLY=ON -DCPT_SANITIZE=ON
	cmake --build $(ASAN_BUILD)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -L unit -j2

fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCPT_CORE_ONLY=ON -DCPT_FUZZ=ON
	cmake --build $(FUZZ_BUILD) --target fuzzers
	tests/fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DCPT_BENCH=ON
	cmake --build $(BENCH_BUILD)
	tests/with-desktop.sh bench/run-all.sh $(BENCH_BUILD)

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),$(HOME)/.local)

# The Debian package, built from source; the .deb lands in $(PACKAGE_BUILD).
package: deps
	tools/package/build-deb.sh $(PACKAGE_BUILD) $(PACKAGE_BUILD)

format:
	find src tests tools bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(PACKAGE_BUILD)
