# The README's two commands: `make run` and `make test`.
.PHONY: run play battle battle-shots test sanitize tsan bench bench-report deps configure build clean format check-format

JOBS ?= $(shell nproc)

deps:
	@./scripts/install-deps

# Compiler warnings in the project's sources stop the build where CI is set (CI runs `make test`
# with CI=true), so no warning lands; elsewhere they are only printed, as a newer compiler may warn
# of more (WARNINGS_AS_ERRORS=ON asks for the check by hand).
WARNINGS_AS_ERRORS ?= $(if $(CI),ON,OFF)
configure: deps
	@cmake --preset default -DQUELLIN_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS) >/dev/null

# Everything: every library, program, tool and test program.
build: configure
	@cmake --build build -j $(JOBS)

# The game: the project's data, written by the content builder from Content/ into build/Data, then
# the player on it. With an X display reachable ($DISPLAY) the game opens in a 1024 x 768 window on
# the real clock with its sound on the audio kit's window output, from the boot splash to the menu,
# and plays until the window is closed (what `make play` does). Without one it plays the seeded
# quick battle headless (seed 7 on OpenSea, one ship a side for RUN_ROUNDS rounds, drawn on Mesa's
# llvmpipe at 1024 x 768 on the virtual clock; about 1,850 frames a round): screenshots at
# RUN_FRAMES (the boot scene, the first banner, the first ship under way, the other's turn, the
# game over) and the whole run's sound as a WAV go to build/run/, and the last lines say where.
# Only the two programs and what they link are built.
RUN_ROUNDS ?= 1
RUN_FRAMES ?= 30,200,500,1100,1700
PLAYER_DATA = ./build/Tools/ContentBuilder/quellin-content Content build/Data
# True when $$DISPLAY names a server this machine can reach (a local one by its socket).
DISPLAY_REACHABLE = case "$$DISPLAY" in "") false ;; :*) n=$${DISPLAY\#:}; [ -S /tmp/.X11-unix/X$${n%%.*} ] ;; *) true ;; esac
run: configure
	@cmake --build build -j $(JOBS) --target quellin-player quellin-content
	@$(PLAYER_DATA)
	@if $(DISPLAY_REACHABLE); then \
		echo "run: the game in a window on $$DISPLAY (close it to end)"; \
		./build/Classes/quellin-player -bundle build -screen 1024x768@1 -clock real -audio-out sdl; \
	else \
		rm -rf build/run && mkdir -p build/run; \
		echo "run: no display reachable; the seeded quick battle headless (seed 7, $(RUN_ROUNDS) round, a few minutes)"; \
		./build/Classes/quellin-player -bundle build -container build/run/container -headless -screen 1024x768@1 \
			-clock virtual -frames 200000 -QuickBattle OpenSea -BattleSeed 7 -BattleRounds $(RUN_ROUNDS) -BattleBudget 150 \
			-BattleSoundLog 1 -audio-out wav:build/run/battle.wav -screenshot build/run \
			-screenshot-frames $(RUN_FRAMES) > build/run/output.txt 2>&1; status=$$?; \
		grep '^\[battle\] ' build/run/output.txt | tail -n 4; \
		echo "run: screenshots: $$(cd build/run && ls frame-*.png 2>/dev/null | tr '\n' ' ')in build/run/"; \
		echo "run: the battle's sound: build/run/battle.wav; the whole output: build/run/output.txt"; \
		exit $$status; \
	fi

# The game in a window alone (no fallback): 1024 x 768, the real clock, the window's sound output.
play: configure
	@cmake --build build -j $(JOBS) --target quellin-player quellin-content
	@$(PLAYER_DATA)
	./build/Classes/quellin-player -bundle build -screen 1024x768@1 -clock real -audio-out sdl

# The seeded headless battle: the data from Content/, then the player boots, loads the menu, plays
# a quick battle of two computer players on OpenSea to the game over, returns to the menu and
# quits; only its turn log (the "[battle] " lines) is shown. SEED and ROUNDS choose the battle.
# The battle is heard too: a window of its mix goes to build/battle.wav (AUDIO_WINDOW, FROM:SECONDS
# of the run's virtual time; by default four minutes from seed 7's first salvo), and one "[audio] "
# line after the turn log gives the window, its peak and the sounds played in it.
SEED ?= 7
ROUNDS ?= 12
AUDIO_WINDOW ?= 239:240
battle: configure
	@cmake --build build -j $(JOBS) --target quellin-player quellin-content quellin-wavcheck
	@./build/Tools/ContentBuilder/quellin-content Content build/Data
	@rm -rf build/battle-container
	@./build/Classes/quellin-player -bundle build -container build/battle-container -gfx-none -clock virtual \
		-frames 200000 -QuickBattle OpenSea -BattleSeed $(SEED) -BattleRounds $(ROUNDS) -BattleSoundLog 1 \
		-audio-out wav:build/battle.wav -audio-out-window $(AUDIO_WINDOW) > build/battle-output.txt 2>&1; \
		status=$$?; grep '^\[battle\] ' build/battle-output.txt; \
		./build/Tools/WavCheck/quellin-wavcheck build/battle.wav --summary --sounds build/battle-output.txt \
			--from $(firstword $(subst :, ,$(AUDIO_WINDOW))) || status=1; exit $$status

# The seeded battle drawn: seed 7 on OpenSea, five rounds (its turns are those of the twelve-round
# battle up to there), headless at 960x540 on Mesa's llvmpipe, with screenshots of the opening, the
# first salvo's shells in flight, the first hit and the last round in build/battle-shots/.
SHOT_FRAMES ?= 150,13800,29500,31000
battle-shots: configure
	@cmake --build build -j $(JOBS) --target quellin-player quellin-content
	@./build/Tools/ContentBuilder/quellin-content Content build/Data
	@rm -rf build/battle-shots build/battle-shots-container
	@mkdir -p build/battle-shots
	@./build/Classes/quellin-player -bundle build -container build/battle-shots-container -headless \
		-screen 960x540@1 -clock virtual -frames 31001 -QuickBattle OpenSea -BattleSeed 7 -BattleRounds 5 \
		-screenshot build/battle-shots -screenshot-frames $(SHOT_FRAMES) > build/battle-shots-output.txt 2>&1; \
		status=$$?; ls build/battle-shots; exit $$status

# Two players of this machine against each other over the room server: quellin-roomserver on a
# loopback port the system picks, two players (host and guest) with their own containers and test
# devices on one backend database in build/play-online/. Headless (default) the computer plays
# both sides of the seeded online quick match on the paced clock and the two turn logs ("[battle] "
# lines) print side by side; WINDOWS=1 opens a window for each instead (the computer still plays:
# the online menus that would let people meet are not built). The server stops at the end.
ONLINE_SEED ?= 7
ONLINE_ROUNDS ?= 2
ONLINE_BUDGET ?= 300
.PHONY: play-online
WINDOWS ?=
play-online: configure
	@cmake --build build -j $(JOBS) --target quellin-player quellin-content quellin-roomserver
	@./build/Tools/ContentBuilder/quellin-content Content build/Data
	@rm -rf build/play-online && mkdir -p build/play-online
	@dir=build/play-online; \
	./build/Tools/RoomServer/quellin-roomserver --port 0 --port-file $$dir/port > $$dir/server.txt 2>&1 & server=$$!; \
	trap 'kill $$server $$host $$guest 2>/dev/null' EXIT INT TERM; \
	for i in $$(seq 50); do [ -s $$dir/port ] && break; sleep 0.1; done; \
	[ -s $$dir/port ] || { echo "play-online: the room server wrote no port"; cat $$dir/server.txt; exit 1; }; \
	if [ -n "$(WINDOWS)" ]; then display="-clock paced"; else display="-gfx-none -clock paced"; fi; \
	for role in host guest; do \
		./build/Classes/quellin-player -bundle build -container $$dir/$$role-container $$display -frames 400000 \
			-reachability wifi -room-server 127.0.0.1:$$(cat $$dir/port) -backend-db $$dir/backend.sqlite \
			-backend-test-device play-online-$$role -OnlineQuickMatch $$role -OnlineAutoplay 1 \
			-BattleSeed $(ONLINE_SEED) -BattleRounds $(ONLINE_ROUNDS) -BattleBudget $(ONLINE_BUDGET) \
			> $$dir/$$role.txt 2>&1 & \
		if [ $$role = host ]; then host=$$!; else guest=$$!; fi; \
	done; \
	status=0; wait $$host || status=1; wait $$guest || status=1; \
	grep '^\[battle\] ' $$dir/host.txt > $$dir/host-battle.txt; grep '^\[battle\] ' $$dir/guest.txt > $$dir/guest-battle.txt; \
	printf '%-70.70s | %s\n' host guest; \
	paste -d '\t' $$dir/host-battle.txt $$dir/guest-battle.txt | \
		awk -F '\t' '{ printf "%-70.70s | %s\n", substr($$1, 10), substr($$2, 10) }'; \
	exit $$status

# After the run the shell's `times` (every process the suite started) goes beside ctest's own log,
# where scripts/test-times reads it with the slowest tests.
test: build
	@cd build && bash -c 'ctest --output-on-failure -j $(JOBS); status=$$?; times > Testing/Temporary/SuiteTimes.txt; exit $$status'

# ctest runs every test in a process of its own; then each test program runs once more, whole, in
# one process, where what a test leaves for the next (an object never destroyed, a static set up
# twice) shows as a leak at exit. A program that fails prints its output. The suite's own whole
# runs (label whole-program) are left to that loop, which runs the end-to-end programs whole too.
sanitize: deps
	@cmake --preset sanitize >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS) -LE whole-program
	@find build-sanitize -name 'quellin_*_tests' -type f -perm -u+x | sort | xargs -P $(JOBS) -I{} sh -c \
		'cd "$$(dirname {})" && if ./"$$(basename {})" --gtest_brief=1 > "$$(basename {}).log" 2>&1; \
		then echo "== {}: whole run clean"; else cat "$$(basename {}).log"; echo "== {}: whole run failed"; exit 1; fi'

# ThreadSanitizer over the libraries whose threads meet (core memory, threads and jobs; loading,
# reads, object model; the UI canvas's batch jobs). Of the script runtime only the lock-free event
# adds and the monitor run, with collections held off (GC_DONT_GC): the collector stops threads
# with signals that TSan's deferred delivery never lets through.
# Some tests ask for impossible sizes on purpose: the sanitizer's heap must say no, not stop.
# The job system and its lock-free containers race differently on every run: their tests run
# TSAN_JOB_RUNS more times, each in a fresh process.
TSAN_TESTS = Runtime/Core/quellin_core_tests Runtime/Serialize/quellin_serialize_tests \
             Runtime/BaseClasses/quellin_baseclasses_tests Runtime/Persistence/quellin_persistence_tests \
             Runtime/Assets/quellin_assets_tests Runtime/CloudServices/quellin_cloudservices_tests \
             Kits/SystemShell/quellin_kit_systemshell_tests Runtime/Player/quellin_player_tests \
             Runtime/GfxDevice/threaded/quellin_gfxdevice_threaded_tests \
             Runtime/GfxDevice/threaded/quellin_gfxdevice_threaded_gles_tests \
             Kits/AudioKit/quellin_kit_audio_tests Runtime/UI/quellin_ui_tests
TSAN_RUN_OPTIONS = halt_on_error=1 second_deadlock_stack=1 allocator_may_return_null=1
TSAN_JOB_FILTER = Job*:AtomicQueue*:AtomicStack*:AtomicTaggedPair*:BoundedSemaphore*
TSAN_JOB_RUNS ?= 10
# The fog of war's worker meets the main thread's revealer records, queues and cell queries.
TSAN_FOG_FILTER = FogOfWarManager.*:FogParts.AHideableFollowsTheFogAndARevealerItsEnabledState
# The crater worker meets the main thread's queue, its frames' writes and the deformer's destruction.
TSAN_CRATER_FILTER = TerrainDeformerTest.*
TSAN_SCRIPT_FILTER = ThreadingTest.EventsAddedFromEightThreadsLoseNone:ThreadingTest.MonitorIsReentrantAndExitNeedsOwnership:Monitor.*-Monitor.LockedObjectsStillDieAndTheirRecordsServeNewObjects

tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target $(notdir $(TSAN_TESTS)) quellin_kit_scriptruntime_tests \
		quellin_game_battle_tests quellin_game_battle_terrain_tests
	@for t in $(TSAN_TESTS); do echo "== $$t"; TSAN_OPTIONS="$(TSAN_RUN_OPTIONS)" build-tsan/$$t || exit 1; done
	@echo "== script runtime: event adds and monitors"; GC_DONT_GC=1 TSAN_OPTIONS="$(TSAN_RUN_OPTIONS)" \
		build-tsan/Kits/ScriptRuntime/quellin_kit_scriptruntime_tests --gtest_filter='$(TSAN_SCRIPT_FILTER)'
	@echo "== fog of war: its worker against revealers and queries"; GC_DONT_GC=1 TSAN_OPTIONS="$(TSAN_RUN_OPTIONS)" \
		build-tsan/Game/BattleUnits/quellin_game_battle_tests --gtest_filter='$(TSAN_FOG_FILTER)'
	@echo "== terrain craters: the worker against the queue, the frames and the destruction"; GC_DONT_GC=1 \
		TSAN_OPTIONS="$(TSAN_RUN_OPTIONS)" build-tsan/Game/BattleUnits/quellin_game_battle_terrain_tests \
		--gtest_filter='$(TSAN_CRATER_FILTER)'
	@for i in $$(seq $(TSAN_JOB_RUNS)); do echo "== job system, run $$i of $(TSAN_JOB_RUNS)"; \
		TSAN_OPTIONS="$(TSAN_RUN_OPTIONS)" build-tsan/Runtime/Core/quellin_core_tests --gtest_brief=1 \
		--gtest_filter='$(TSAN_JOB_FILTER)' || exit 1; done

bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/Benchmarks/bench_*; do echo "== $$b"; $$b; done

# The goals of Benchmarks/goals in one table: each program pinned to its cores (taskset),
# BENCH_REPETITIONS repetitions (default 5), medians, ratios to references of the same run.
bench-report: deps
	@cmake --preset bench >/dev/null
	@cmake --build build-bench -j $(JOBS) --target $$(awk -F' [|] ' '!/^#/ && NF == 6 {print $$2}' Benchmarks/goals | sort -u)
	@./scripts/bench-report

# The one format (.clang-format) over every tracked C/C++ source; check-format only reports.
format: deps
	@./scripts/check-format --fix

check-format: deps
	@./scripts/check-format

clean:
	rm -rf build build-sanitize build-tsan build-bench

# Every libFuzzer target the build defines (Tools/Fuzz), built with clang in build-fuzz and run
# FUZZ_SECONDS each (default 60), FUZZ_PARALLEL at once (FUZZ_TARGETS picks some): see scripts/fuzz.
.PHONY: fuzz clean-fuzz
fuzz:
	@./scripts/fuzz

clean: clean-fuzz
clean-fuzz:
	rm -rf build-fuzz
