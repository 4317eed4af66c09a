# Front door: `make test` and `make demo` work on a fresh machine (they bootstrap first).
PYTHON ?= python3
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
export OMRA_SOURCE_PATH ?= $(CURDIR)

.PHONY: bootstrap build test test-cpp test-python demo bench sanitize install clean

bootstrap:
	@tools/bootstrap.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMRA_BUILD_TESTS=ON -DPython_EXECUTABLE=$$(command -v $(PYTHON))

build: bootstrap $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	$(PYTHON) tools/run_tests.py --build-dir $(BUILD_DIR)

test-cpp: build
	$(PYTHON) tools/run_tests.py --build-dir $(BUILD_DIR) --only cpp

test-python: build
	$(PYTHON) tools/run_tests.py --build-dir $(BUILD_DIR) --only python

demo: build
	PYTHONPATH=$(CURDIR)/$(BUILD_DIR) $(PYTHON) tools/run_demo.py

bench: build
	PYTHONPATH=$(CURDIR)/$(BUILD_DIR) $(PYTHON) bench/run.py

# C++ and Python tests against a build with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: bootstrap
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOMRA_BUILD_TESTS=ON -DOMRA_SANITIZE=ON -DPython_EXECUTABLE=$$(command -v $(PYTHON))
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	$(PYTHON) tools/run_tests.py --build-dir $(SANITIZE_DIR) --sanitize

install: bootstrap
	$(PYTHON) -m pip install .

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
