# The README's commands. Each first makes sure the Debian packages it needs are
# installed (scripts/ensure-packages, with the lists in scripts/packages/).
PRESET_RUN  ?= release
PRESET_TEST ?= debug
WERROR      ?= OFF
JOBS        ?= $(shell nproc)

.PHONY: run test package build-run build-test format lint clean

run: build-run
	./build/$(PRESET_RUN)/bin/about-this-computer

# ctest, then what it skipped and why (before its closing summary).
test: build-test
	tests/support/ctest-with-skips --preset $(PRESET_TEST) -j $(JOBS)

# The two .deb packages, in build/<preset>/packages/. What they need on top of
# the build is checked in the same step as the build's own packages, so that
# one line names everything missing.
package: RUN_LISTS += package
package: build-run
	cmake --build --preset $(PRESET_RUN) --target package

RUN_LISTS = run
build-run:
	@scripts/ensure-packages $(RUN_LISTS)
	cmake --preset $(PRESET_RUN) -DABOUT_WERROR=$(WERROR)
	cmake --build --preset $(PRESET_RUN) -j $(JOBS)

build-test:
	@scripts/ensure-packages run test
	cmake --preset $(PRESET_TEST) -DABOUT_WERROR=$(WERROR)
	cmake --build --preset $(PRESET_TEST) -j $(JOBS)

# The C++ sources laid out as .clang-format says (clang-format -i): the files
# CI's format check reads.
format:
	@scripts/ensure-packages lint
	scripts/lint --fix

# CI's checks of style, as CI runs them: the C++ sources' layout, the shell
# scripts (shellcheck), and every body in braces (clang-tidy over the debug,
# bench and fuzz trees, each configured first if it is not; the last two need
# the extra list).
lint:
	@scripts/ensure-packages run test lint
	JOBS=$(JOBS) scripts/lint

clean:
	rm -rf build
