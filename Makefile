# The two commands of the README. Both first make sure the Debian packages in
# scripts/debian-packages are installed.
PRESET_RUN  ?= release
PRESET_TEST ?= debug
WERROR      ?= OFF
JOBS        ?= $(shell nproc)

.PHONY: run test packages build-run build-test clean

run: build-run
	./build/$(PRESET_RUN)/bin/about-this-computer

test: build-test
	ctest --preset $(PRESET_TEST) -j $(JOBS)

packages:
	@scripts/ensure-packages

build-run: packages
	cmake --preset $(PRESET_RUN) -DABOUT_WERROR=$(WERROR)
	cmake --build --preset $(PRESET_RUN) -j $(JOBS)

build-test: packages
	cmake --preset $(PRESET_TEST) -DABOUT_WERROR=$(WERROR)
	cmake --build --preset $(PRESET_TEST) -j $(JOBS)

clean:
	rm -rf build
