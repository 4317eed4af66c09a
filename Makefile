# Front door: `make test` and `make demo` work on a fresh machine (they bootstrap first).
PYTHON ?= python3
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
# The module alone, built by clang: the test suite runs the seeded demo match on it and on the
# gcc build and compares their state hashes (tests/test_core_determinism_builds.py).
CLANG_BUILD_DIR ?= build-clang
CLANG_CXX ?= clang++
JOBS ?= $(shell nproc)
export OMRA_SOURCE_PATH ?= $(CURDIR)
# Compiles go through ccache where it is installed: the wheel the tests build then reuses the
# objects of $(BUILD_DIR) instead of compiling the engine a second time.
ifneq ($(shell command -v ccache),)
export CMAKE_CXX_COMPILER_LAUNCHER ?= ccache
endif

FUZZ_DIR ?= build-fuzz
# Seconds each fuzz target runs for in `make fuzz`, and how many run at once: two keep seven
# targets to some four minutes, also on a 2-core machine.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 2
FUZZ_CXX ?= clang++
FUZZ_TARGETS := slp palette description image font shader recording state protocol
FUZZ_FLAGS := -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc -Ifuzz \
	$$(pkg-config --cflags sdl2 SDL2_image epoxy)
FUZZ_LIBS := $$(pkg-config --libs sdl2 SDL2_image epoxy)
# The engine sources each target needs, besides its own file.
FUZZ_IMAGE_SOURCES := src/graphics/sdl_shared.cpp src/graphics/image_header.cpp src/base/regular_file.cpp
FUZZ_SOURCES_slp := src/units/slp_file.cpp src/units/palette.cpp src/base/resource_root.cpp src/base/engine_log.cpp $(FUZZ_IMAGE_SOURCES)
FUZZ_SOURCES_palette := src/units/palette.cpp src/base/resource_root.cpp $(FUZZ_IMAGE_SOURCES)
FUZZ_SOURCES_description := src/units/sprite_sheet_description.cpp $(FUZZ_IMAGE_SOURCES)
FUZZ_SOURCES_image := $(FUZZ_IMAGE_SOURCES)
FUZZ_SOURCES_font := src/ui/font_file.cpp
FUZZ_SOURCES_shader := src/graphics/program.cpp src/graphics/gl_context.cpp src/base/resource_root.cpp src/base/regular_file.cpp
FUZZ_STATE_SOURCES := src/base/state_file.cpp src/base/state_bytes.cpp src/base/state_hasher.cpp
FUZZ_SOURCES_recording := src/input/input_recording.cpp src/base/regular_file.cpp $(FUZZ_STATE_SOURCES)
FUZZ_LIBS_recording := -lz
FUZZ_SOURCES_state := $(FUZZ_STATE_SOURCES)
FUZZ_SOURCES_protocol := src/net/net_protocol.cpp src/base/state_bytes.cpp
FUZZ_LIBS_state := -lz
# What a target needs beyond the common flags and libraries: Debian's Dear ImGui is one static
# library holding the FreeType font builder, which needs stb and FreeType.
FUZZ_FLAGS_font := -isystem /usr/include/imgui $$(pkg-config --cflags freetype2)
FUZZ_LIBS_font := -limgui -lstb $$(pkg-config --libs freetype2)

.SECONDEXPANSION:
.PHONY: bootstrap build build-clang test test-cpp test-python demo bench bench-peers sanitize sanitize-files fuzz fuzz-build install wheel docs clean

bootstrap:
	@tools/bootstrap.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMRA_BUILD_TESTS=ON -DPython_EXECUTABLE=$$(command -v $(PYTHON))

build: bootstrap $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

$(CLANG_BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(CLANG_BUILD_DIR) -G Ninja -DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DCMAKE_BUILD_TYPE=Release -DOMRA_BUILD_TESTS=OFF -DOMRA_STUBS=OFF -DPython_EXECUTABLE=$$(command -v $(PYTHON))

build-clang: bootstrap $(CLANG_BUILD_DIR)/CMakeCache.txt
	cmake --build $(CLANG_BUILD_DIR) -j $(JOBS) --target omraengine

# Named, the clang build is required: the determinism test fails rather than skips without it.
test: build build-clang
	OMRA_CLANG_BUILD_DIR=$(CURDIR)/$(CLANG_BUILD_DIR) $(PYTHON) tools/run_tests.py --build-dir $(BUILD_DIR)

test-cpp: build
	$(PYTHON) tools/run_tests.py --build-dir $(BUILD_DIR) --only cpp

test-python: build
	$(PYTHON) tools/run_tests.py --build-dir $(BUILD_DIR) --only python

demo: build
	PYTHONPATH=$(CURDIR)/$(BUILD_DIR) $(PYTHON) tools/run_demo.py

bench: build
	PYTHONPATH=$(CURDIR)/$(BUILD_DIR) $(PYTHON) bench/run.py

# The comparison with the peers alone (also the last part of `make bench`): some 10 to 15 minutes,
# never more than PEERS_SECONDS of runs. The peers are installed into build/peers-venv.
PEERS_SECONDS ?= 900
bench-peers: build
	PYTHONPATH=$(CURDIR)/$(BUILD_DIR) $(PYTHON) bench/peers/run.py --seconds $(PEERS_SECONDS)

# C++ and Python tests against a build with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: bootstrap
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOMRA_BUILD_TESTS=ON -DOMRA_SANITIZE=ON -DPython_EXECUTABLE=$$(command -v $(PYTHON))
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	$(PYTHON) tools/run_tests.py --build-dir $(SANITIZE_DIR) --sanitize

# The sanitizer build again, running the C++ tests and the Python tests of file loading only.
SANITIZE_FILE_TESTS := tests/test_graphics_untrusted_files.py tests/test_graphics_file_paths.py \
	tests/test_graphics_foundation.py tests/test_units_assets.py tests/test_units_slp_writer.py tests/test_core_save_games.py
sanitize-files: bootstrap
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOMRA_BUILD_TESTS=ON -DOMRA_SANITIZE=ON -DPython_EXECUTABLE=$$(command -v $(PYTHON))
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	$(PYTHON) tools/run_tests.py --build-dir $(SANITIZE_DIR) --sanitize $(SANITIZE_FILE_TESTS)

# libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer, built with clang.
$(FUZZ_DIR)/%_fuzzer: fuzz/%_fuzzer.cpp fuzz/fuzz_support.h $$(FUZZ_SOURCES_$$*) $$(wildcard src/*/*.h)
	@mkdir -p $(FUZZ_DIR)
	$(FUZZ_CXX) $(FUZZ_FLAGS) $(FUZZ_FLAGS_$*) -o $@ $< $(FUZZ_SOURCES_$*) $(FUZZ_LIBS) $(FUZZ_LIBS_$*)

fuzz-build: bootstrap $(foreach t,$(FUZZ_TARGETS),$(FUZZ_DIR)/$(t)_fuzzer)

# Runs every target for FUZZ_SECONDS from its committed corpus (fuzz/corpus/); fails on any crash,
# input slower than a second or allocation beyond 2 GB, leaving the input in $(FUZZ_DIR)/artifacts.
fuzz: fuzz-build
	$(PYTHON) fuzz/run_fuzzers.py --build-dir $(FUZZ_DIR) --seconds $(FUZZ_SECONDS) --jobs $(FUZZ_JOBS) $(FUZZ_TARGETS)

install: bootstrap
	$(PYTHON) -m pip install .

# A self-contained wheel in $(WHEEL_DIR): built in build-wheel/, then repaired by auditwheel to carry
# the shared libraries it needs but those the manylinux policy leaves to the system.
WHEEL_DIR ?= $(BUILD_DIR)/wheelhouse
wheel: bootstrap
	$(PYTHON) tools/build_wheel.py $(WHEEL_DIR)

# The API reference site, from the built module's docstrings, the tutorial, the README's guides and
# the examples; a warning (a missing docstring, a broken reference) is an error.
DOCS_DIR ?= $(BUILD_DIR)/docs
docs: build
	PYTHONPATH=$(CURDIR)/$(BUILD_DIR) $(PYTHON) -m sphinx -b html -n -W --keep-going -q docs $(DOCS_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(CLANG_BUILD_DIR)
