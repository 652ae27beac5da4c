# The README's two commands: `make run` and `make test`.
.PHONY: run test sanitize bench deps configure build clean

JOBS ?= $(shell nproc)

deps:
	@./scripts/install-deps

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build build -j $(JOBS)

run: build
	./build/Classes/quellin-player

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	@cmake --preset sanitize >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/Benchmarks/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build build-sanitize build-bench
