BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Ninja: with it a build that changes nothing rebuilds nothing. With Makefiles, Qt's
# meta-type extraction runs at every build and drags the QML type file and every compiled
# QML file after it.
GENERATOR ?= Ninja
# Compiler warnings fail the build in CI (CI=true there) or with WERROR=ON.
WERROR ?= $(if $(filter true,$(CI)),ON,OFF)

.PHONY: deps configure build run test clean

deps:
	@bash scripts/install-deps.sh

# A build folder made with another generator is set up afresh (CMake cannot switch it).
configure: deps
	@fresh=; if [ -f $(BUILD_DIR)/CMakeCache.txt ] && \
	  ! grep -qx 'CMAKE_GENERATOR:INTERNAL=$(GENERATOR)' $(BUILD_DIR)/CMakeCache.txt; then fresh=--fresh; fi; \
	cmake $$fresh -S . -B $(BUILD_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELMORA_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/App/velmora

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
