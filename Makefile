# Two entry points: `make run` sets everything up and starts the editor; `make test` sets
# everything up and runs every test (a Debug build with AddressSanitizer and UBSan, warnings as
# errors, plus the checks of the tree: layering and formatting).
# `make format` formats the tree as .clang-format says; `make tidy` runs the clang-tidy checks of
# .clang-tidy over the test build.
BUILD ?= build
TESTBUILD ?= build-test
BENCHBUILD ?= build-bench
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench format tidy clean

all: build

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMONTARO_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: build
	exec $(BUILD)/Montaro/montaro

test: deps
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMONTARO_SANITIZE=ON -DMONTARO_TESTS=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCHBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMONTARO_TESTS=OFF -DMONTARO_BENCH=ON
	cmake --build $(BENCHBUILD) -j $(JOBS)
	@for b in $(BENCHBUILD)/bench/*; do [ -x "$$b" ] && "$$b" || true; done

format:
	bash scripts/check-format.sh --fix

# clang-tidy is not among the packages of install-deps.sh: `apt-get install clang-tidy` first.
tidy:
	@[ -f $(TESTBUILD)/compile_commands.json ] || cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMONTARO_SANITIZE=ON -DMONTARO_TESTS=ON
	git ls-files '*.cpp' '*.c' | grep -v '^tests/\|^bench/' | xargs -P $(JOBS) -n 8 clang-tidy -p $(TESTBUILD) --quiet

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(BENCHBUILD)
