# make run   installs what is missing, builds and starts Brevio
# make test  installs what is missing, builds and runs every test on SQLite and PostgreSQL
#            (with a few seconds of each fuzz target)
# make package  builds the Debian package build/brevio_<version>_<arch>.deb
# make fuzz  runs each fuzz target of the file readers for FUZZ_SECONDS (default 120)
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 120

.PHONY: all deps configure build run test fuzz bench package clean

all: build

deps:
	@sh tools/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/brevio

test: build
	sh tools/run-tests $(BUILD)

package: build
	cd $(BUILD) && cpack -G DEB

fuzz: build
	sh tools/run-fuzz $(BUILD) $(FUZZ_SECONDS)

bench: build
	sh tools/run-bench $(BUILD)

clean:
	rm -rf $(BUILD)
