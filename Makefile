# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test quillmarch deps build configure

run: build
	cd $(BUILD)/bin && ./Tessarolde

quillmarch: build
	cd $(BUILD)/bin && ./Quillmarch

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
		G=""; command -v ninja >/dev/null && G="-G Ninja"; \
		cmake -S . -B $(BUILD) $$G; \
	fi

deps:
	@./scripts/install-deps
