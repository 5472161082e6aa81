# Two entry points: `make run` builds and starts the program, `make test` builds and
# runs the whole test suite (the formatting check, the fuzz run, the suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the plain suite). Both install
# missing Debian packages first. `make check` runs the plain suite alone,
# `make format-check` the formatting check alone (`make format` formats the files). `make bench` measures the program against
# the bare tool runs and writes the figures into docs/performance.md.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
FUZZ_SECONDS ?= 30

SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: setup configure build run check test test-sanitize fuzz pictures clean skin package bench \
	format-check format

setup:
	./scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/app/quirevane

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test: format-check fuzz test-sanitize check

# Every tracked C++ file as Debian's clang-format 14 formats it with .clang-format.
format-check: setup
	./scripts/check-format.sh

format: setup
	./scripts/check-format.sh --fix

test-sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUIREVANE_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# Runs the page-range fuzzer for a bounded time, starting from the committed corpus.
fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DQUIREVANE_FUZZ=ON -DQUIREVANE_BUILD_TESTS=OFF
	cmake --build $(FUZZ_BUILD) --target fuzz_page_ranges -j $(JOBS)
	rm -rf $(FUZZ_BUILD)/corpus && mkdir -p $(FUZZ_BUILD)/corpus
	./$(FUZZ_BUILD)/tests/fuzz/fuzz_page_ranges -max_total_time=$(FUZZ_SECONDS) \
		$(FUZZ_BUILD)/corpus tests/fuzz/corpus/page_ranges

# Takes a few minutes; QUIREVANE_BENCH_QUICK=1 takes fewer rounds for a first look.
bench: setup
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUIREVANE_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) --target quirevane_bench -j $(JOBS)
	./$(BENCH_BUILD)/bench/quirevane_bench --output docs/performance.md

# Builds the Debian package quirevane_<version>_<arch>.deb in the build folder.
package: build
	cd $(BUILD) && cpack -G DEB

# Renders the main screens to docs/pictures (offscreen, no display needed), and the merge
# page once more on a screen scaled to 200 % (merge@2x.png).
pictures: build
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/tools/pictures/render_pictures docs/pictures
	QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 ./$(BUILD)/tools/pictures/render_pictures docs/pictures merge

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)

# Redraws the skin images in resources/images/, each with its "@2x" twin at twice the size,
# and the application icon in resources/icons/ with the generator in tools/skin_generator/.
skin: setup
	cmake -S tools/skin_generator -B $(BUILD)-skin -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD)-skin -j $(JOBS)
	./$(BUILD)-skin/quirevane_skin_generator resources/images resources/icons
