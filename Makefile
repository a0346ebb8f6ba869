# The two set-up commands:
#   make demo   install what is missing, build, review the sample chapter
#   make test   install what is missing, build, run the whole test suite
MAKEFLAGS += --no-print-directory
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BIN := $(BUILD)/tovrel-prose

.PHONY: deps configure build demo test bench clean

deps:
	@./scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# review exits 1 on the sample (it carries comments and tracked changes);
# only a usage or I/O failure (2, 3) fails the demo.
demo: build
	@$(BIN) version
	@$(BIN) review -i examples/chapter.docx --chapter $(BUILD)/chapter.json --mech $(BUILD)/mech.json || [ $$? -eq 1 ]

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DZOROR_TESTS=OFF -DZOROR_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(BUILD)-bench
