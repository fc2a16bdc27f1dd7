# 32-bit ARM, ARMv7-A with NEON and hard-float calls: the device's class of CPU. Debian's
# cross compiler (g++-arm-linux-gnueabihf) and its armhf libraries (multiarch); programs
# run on an x86-64 machine through qemu-user (qemu-arm, which finds the loader and the
# libraries of libc6:armhf in the multiarch folders, so it needs no -L).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ZELIO_TRIPLET arm-linux-gnueabihf)
# The instruction set goes through ZELIO_TARGET_OPTIONS, which the project adds to every
# compile, so that a CMAKE_CXX_FLAGS given on the command line cannot drop it.
# -Wno-psabi: GCC notes every std::vector iterator passed by value that GCC 7.1 passed
# differently; every part of the program is built by the one compiler.
set(ZELIO_TARGET_OPTIONS -march=armv7-a -mfpu=neon -mfloat-abi=hard -ffp-contract=off -Wno-psabi)
set(ZELIO_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
