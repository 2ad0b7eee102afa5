# Two entry points: `make run` sets everything up and starts the editor; `make test` sets
# everything up and runs every test (a Debug build with AddressSanitizer and UBSan, warnings as
# errors, plus the checks of the tree: layering and formatting).
# `make tsan` builds only the test programs that run threads with ThreadSanitizer (build-tsan) and
# runs them; a data race or a lock-order fault fails it. Slow, so not part of `make test`.
# `make format` formats the tree as .clang-format says; `make tidy` runs the clang-tidy checks of
# .clang-tidy over the test build.
# `make fuzz` builds the fuzz targets of the file readers with clang and runs each for
# FUZZ_SECONDS (fuzz/run-fuzz.sh tells the rest).
BUILD ?= build
TESTBUILD ?= build-test
BENCHBUILD ?= build-bench
FUZZBUILD ?= build-fuzz
TSANBUILD ?= build-tsan
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 2
JOBS ?= $(shell nproc)

.PHONY: all deps build run test tsan bench fuzz format tidy clean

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

tsan: deps
	cmake -S . -B $(TSANBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMONTARO_TSAN=ON -DMONTARO_TESTS=ON
	cmake --build $(TSANBUILD) -j $(JOBS) --target montaro_thread_tests
	cd $(TSANBUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCHBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMONTARO_TESTS=OFF -DMONTARO_BENCH=ON
	cmake --build $(BENCHBUILD) -j $(JOBS)
	@for b in $(BENCHBUILD)/bench/*; do [ -x "$$b" ] && "$$b" || true; done

fuzz: deps
	cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DMONTARO_FUZZ=ON -DMONTARO_TESTS=OFF
	cmake --build $(FUZZBUILD) -j $(JOBS) --target montaro_fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash fuzz/run-fuzz.sh $(FUZZBUILD)

format:
	bash scripts/check-format.sh --fix

# clang-tidy is not among the packages of install-deps.sh: `apt-get install clang-tidy` first.
tidy:
	@[ -f $(TESTBUILD)/compile_commands.json ] || cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMONTARO_SANITIZE=ON -DMONTARO_TESTS=ON
	git ls-files '*.cpp' '*.c' | grep -v '^tests/\|^bench/' | xargs -P $(JOBS) -n 8 clang-tidy -p $(TESTBUILD) --quiet

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(TSANBUILD) $(BENCHBUILD) $(FUZZBUILD)
