# Two entry points: `make run` sets everything up and starts the editor; `make test` sets
# everything up and runs every test (a Debug build with AddressSanitizer and UBSan).
BUILD ?= build
TESTBUILD ?= build-test
BENCHBUILD ?= build-bench
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench clean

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

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(BENCHBUILD)
