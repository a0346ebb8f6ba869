# The two set-up commands:
#   make demo   install what is missing, build, review the sample chapter,
#               then apply its mechanical fixes and a small edit list
#   make test   install what is missing, build, run the whole test suite,
#               then again built with the sanitizers and plain allocations
# And for Windows, cross-built here and tested under Wine:
#   make windows        install what is missing, build the libraries from
#                       Debian's sources, then build-windows/tovrel-prose.exe
#                       and the test programs
#   make test-windows   make windows, then run every test program under Wine
MAKEFLAGS += --no-print-directory
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BIN := $(BUILD)/tovrel-prose
# The memory-checking build: AddressSanitizer and UndefinedBehaviorSanitizer,
# with the plain-allocation fallback of the platform layer (so the sanitizer
# sees every tree allocation, and the portable code path keeps working).
# Its documents are the plain build's, so only that run has pandoc and
# LibreOffice read them.
SANITIZE_BUILD ?= $(BUILD)-sanitize
export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
# The Windows build: the cross-built libraries live in its prefix/ (the
# toolchain file finds them there), their sources in its src/.
WINDOWS_BUILD ?= build-windows
WINDOWS_ENV = ZOROR_WINDOWS_PREFIX=$(abspath $(WINDOWS_BUILD))/prefix

.PHONY: deps configure build program demo test test-release test-sanitize bench windows test-windows clean

deps:
	@./scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program the demo runs: the test programs are make test's to build.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tovrel-prose

# review exits 1 on the sample (it carries comments and tracked changes);
# only a usage or I/O failure (2, 3) fails the demo.
demo: program
	@$(BIN) version
	@$(BIN) review -i examples/chapter.docx --chapter $(BUILD)/chapter.json --mech $(BUILD)/mech.json || [ $$? -eq 1 ]
	@$(BIN) apply -i examples/chapter.docx -o $(BUILD)/chapter_CE.docx --edits examples/edits.json \
		--chapter $(BUILD)/chapter.json --accept --mechanical --styles
	@echo "reviewed document: $(BUILD)/chapter_CE.docx"

test: test-release test-sanitize

test-release: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Release -DZOROR_SANITIZE=ON -DZOROR_PLAIN_MEMORY=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@ZOROR_NO_REAL_CLIENTS=1 ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DZOROR_TESTS=OFF -DZOROR_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

windows:
	@./scripts/install-deps windows
	@OUT=$(WINDOWS_BUILD) JOBS=$(JOBS) ./scripts/windows-deps
	@# Wine makes its prefix on first use: made here once, before the build
	@# runs its generators side by side under it and they race to make it.
	@./scripts/wine-run wineboot -i >/dev/null 2>&1 || true
	@$(WINDOWS_ENV) cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
		-DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(WINDOWS_ENV) cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows: windows
	@BUILD=$(WINDOWS_BUILD) JOBS=$(JOBS) ./scripts/test-windows

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(SANITIZE_BUILD) $(WINDOWS_BUILD)
