# make run   installs what is missing, builds and starts Brevio
# make test  installs what is missing, builds and runs every test on SQLite and PostgreSQL
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench clean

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

bench: build
	sh tools/run-bench $(BUILD)

clean:
	rm -rf $(BUILD)
