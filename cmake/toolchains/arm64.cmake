# 64-bit ARM (ARMv8-A, NEON always present). Debian's cross compiler
# (g++-aarch64-linux-gnu) and its arm64 libraries (multiarch); programs run through
# qemu-user (qemu-aarch64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZELIO_TRIPLET aarch64-linux-gnu)
set(ZELIO_TARGET_OPTIONS -march=armv8-a -ffp-contract=off)
set(ZELIO_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
