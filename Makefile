# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test quillmarch package deps build configure fuzz fuzz-build fuzz-regress

# Each program builds only what it needs to open its first window.
run: configure
	cmake --build $(BUILD) -j$(JOBS) --target Tessarolde tess_data
	cd $(BUILD)/bin && ./Tessarolde

quillmarch: configure
	cmake --build $(BUILD) -j$(JOBS) --target Quillmarch tess_data
	cd $(BUILD)/bin && ./Quillmarch

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# Debian packages of the programs and of the central server, in $(BUILD)/packages.
package: build
	cmake --build $(BUILD) --target package

build: configure
	cmake --build $(BUILD) -j$(JOBS)

configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
		G=""; command -v ninja >/dev/null && G="-G Ninja"; \
		cmake -S . -B $(BUILD) $$G; \
	fi

deps:
	@./scripts/install-deps

# Coverage-guided fuzzing (clang, libFuzzer, ASan + UBSan) in its own build
# folder. Each target runs FUZZ_SECONDS; what it learns stays in
# $(FUZZ_BUILD)/corpus, findings land in $(FUZZ_BUILD)/findings. FUZZ_TARGETS
# picks some (e.g. FUZZ_TARGETS="inifile irc_lines").
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 3
FUZZ_TARGETS ?= $(basename $(notdir $(wildcard fuzz/targets/*.cpp)))
# Targets on a whole program instance: the window system's caches look like
# leaks to a per-input leak check and slow it to a crawl; growth there is
# caught by the memory limits instead. They also keep no allocation stacks:
# the sanitizer's store of them fills with the program's many call paths and
# after a quarter of an hour takes half the time (a finding replayed by its
# replay program, or the fuzz program alone, shows them again).
FUZZ_WINDOWED = peer_command lobby_frames central_envelopes saved_game saved_game_transfer
# The other targets read files: they run on a small stack (KiB), so that a
# reader recursing per nesting level of its input fails on a deep input
# instead of hiding in the usual 8 MiB.
FUZZ_STACK_KB ?= 1024

fuzz-build: deps
	@if [ ! -f $(FUZZ_BUILD)/CMakeCache.txt ]; then \
		G=""; command -v ninja >/dev/null && G="-G Ninja"; \
		cmake -S . -B $(FUZZ_BUILD) $$G -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON; \
	fi
	cmake --build $(FUZZ_BUILD) -j$(FUZZ_JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))

fuzz: fuzz-build
	@failed=""; for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/findings/$$t; \
		echo "== $$t ($(FUZZ_SECONDS) s)"; \
		leaks=1; stacks=30; stack=$(FUZZ_STACK_KB); case " $(FUZZ_WINDOWED) " in *" $$t "*) leaks=0; stacks=0; stack=;; esac; \
		( [ -z "$$stack" ] || ulimit -s $$stack; ASAN_OPTIONS=malloc_context_size=$$stacks LSAN_OPTIONS=suppressions=fuzz/lsan.supp QT_QPA_PLATFORM=offscreen $(FUZZ_BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
			-rss_limit_mb=2048 -malloc_limit_mb=512 -detect_leaks=$$leaks -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/findings/$$t/ \
			$(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t $$( [ -d fuzz/reproducers/$$t ] && echo fuzz/reproducers/$$t ) ) || failed="$$failed $$t"; \
	done; \
	if [ -n "$$failed" ]; then echo "Findings in:$$failed (see $(FUZZ_BUILD)/findings)"; exit 1; fi

# Replays the kept corpus and every saved reproducer (the normal build, no clang).
fuzz-regress: build
	cd $(BUILD) && ctest --output-on-failure -L fuzz -j$(JOBS)
