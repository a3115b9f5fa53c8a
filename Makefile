BUILD_DIR ?= build
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc)
# Qt wants a private runtime folder; builds and tests get one of their own, so they neither
# complain about a missing one nor share the desktop session's.
RUNTIME_DIR := $(abspath $(BUILD_DIR))/runtime
# `make run DATA=/tmp/try` keeps the family records in that folder instead of the real ones.
DATA ?=

.PHONY: deps configure build run test bench clean format install package

deps:
	@BUILD_DIR=$(BUILD_DIR) bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DTILLBROOK_BENCHMARKS=OFF > /dev/null
	@mkdir -p -m 700 $(RUNTIME_DIR)

# The code generator does not notice a header that gains Q_OBJECT; it is made to scan again
# only when a header changed since the last good build, so an unchanged tree builds at once.
HEADER_STAMP := $(BUILD_DIR)/headers-scanned
define build_tree
	@if [ ! -e $(HEADER_STAMP) ] || [ -n "$$(find src tests -name '*.h' -newer $(HEADER_STAMP) | head -n 1)" ]; then \
		rm -f $(BUILD_DIR)/*_autogen/timestamp; fi
	@touch $(HEADER_STAMP).next
	@XDG_RUNTIME_DIR=$(RUNTIME_DIR) cmake --build $(BUILD_DIR) -j $(JOBS)
	@mv $(HEADER_STAMP).next $(HEADER_STAMP)
endef

build: configure
	$(build_tree)

run: build
	$(if $(DATA),LOCALAPPDATA=$(abspath $(DATA)) )./$(BUILD_DIR)/tillbrook

# Failures are printed in full; passing tests only as the closing count.
test: build
	@cd $(BUILD_DIR) && XDG_RUNTIME_DIR=$(RUNTIME_DIR) QT_QPA_PLATFORM=offscreen \
		ctest --output-on-failure -j $(JOBS) --timeout 300 > ctest.log 2>&1; \
		status=$$?; grep -v -E '^ +Start +[0-9]+:|^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' ctest.log; \
		exit $$status

bench: configure
	@cmake -S . -B $(BUILD_DIR) -DTILLBROOK_BENCHMARKS=ON > /dev/null
	$(build_tree)

# `make package`: tillbrook_<version>_<arch>.deb in the build folder.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB > cpack.log || { cat cpack.log; exit 1; }
	@ls $(BUILD_DIR)/tillbrook_*.deb

# `make install PREFIX=/usr/local`: the program, its icons and the menu entry.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR)
