# Two entry points: `make run` sets everything up and starts the editor; `make test` sets
# everything up and runs every test (a Debug build with AddressSanitizer and UBSan).
# `make fuzz` builds the fuzz targets of the file readers with clang and runs each for
# FUZZ_SECONDS (fuzz/run-fuzz.sh tells the rest).
BUILD ?= build
TESTBUILD ?= build-test
BENCHBUILD ?= build-bench
FUZZBUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 2
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench fuzz clean

all: build

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMONTARO_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/Montaro/montaro ]; then \
	  exec $(BUILD)/Montaro/montaro; \
	else \
	  echo "Built the libraries into $(BUILD)/; the editor program is not part of the tree yet."; \
	fi

test: deps
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMONTARO_SANITIZE=ON -DMONTARO_TESTS=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCHBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMONTARO_TESTS=OFF -DMONTARO_BENCH=ON
	cmake --build $(BENCHBUILD) -j $(JOBS)
	@for b in $(BENCHBUILD)/bench/*; do [ -x "$$b" ] && "$$b" || true; done

fuzz: deps
	cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DMONTARO_FUZZ=ON -DMONTARO_TESTS=OFF
	cmake --build $(FUZZBUILD) -j $(JOBS) --target montaro_fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash fuzz/run-fuzz.sh $(FUZZBUILD)

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(BENCHBUILD) $(FUZZBUILD)
