# The README's commands. Each first makes sure the Debian packages it needs are
# installed (scripts/ensure-packages, with the lists in scripts/packages/).
PRESET_RUN  ?= release
PRESET_TEST ?= debug
WERROR      ?= OFF
JOBS        ?= $(shell nproc)

.PHONY: run test package build-run build-test clean

run: build-run
	./build/$(PRESET_RUN)/bin/about-this-computer

test: build-test
	ctest --preset $(PRESET_TEST) -j $(JOBS)

# The two .deb packages, in build/<preset>/packages/.
package: build-run
	@scripts/ensure-packages package
	cmake --build --preset $(PRESET_RUN) --target package

build-run:
	@scripts/ensure-packages run
	cmake --preset $(PRESET_RUN) -DABOUT_WERROR=$(WERROR)
	cmake --build --preset $(PRESET_RUN) -j $(JOBS)

build-test:
	@scripts/ensure-packages run test
	cmake --preset $(PRESET_TEST) -DABOUT_WERROR=$(WERROR)
	cmake --build --preset $(PRESET_TEST) -j $(JOBS)

clean:
	rm -rf build
