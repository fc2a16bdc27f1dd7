# ZELIO_TARGET_OPTIONS of an ARM target end with -ffp-contract=off: GCC fuses a multiply
# and an add into one instruction wherever the CPU has one (arm64 always), which rounds
# once instead of twice; without it the project's floating point (the equaliser's design
# and its 32-bit path) gives the same bits as on x86-64, whose baseline has no such fusing.
# What the Debian cross toolchain files share: the compilers named by ZELIO_TRIPLET, the
# libraries of that multiarch triplet found through pkg-config, and the emulator that
# runs the programs (tests, the device image's check, the tour) on the build machine.
set(CMAKE_C_COMPILER ${ZELIO_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZELIO_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZELIO_TRIPLET})
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELIO_EMULATOR})

# Only the target's libraries and headers; the build machine's programs.
set(CMAKE_FIND_ROOT_PATH /usr/${ZELIO_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ZELIO_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The cross GCC looks for lld (-fuse-ld=lld, ZELIO_LINKER) under its own prefixed name
# only; a folder with an ld.lld link, searched first (-B), lets it find the one lld.
find_program(ZELIO_LLD ld.lld)
if(ZELIO_LLD)
  set(lld_dir ${CMAKE_BINARY_DIR}/cross-bin)
  file(MAKE_DIRECTORY ${lld_dir})
  file(CREATE_LINK ${ZELIO_LLD} ${lld_dir}/ld.lld SYMBOLIC)
  set(ZELIO_TARGET_LINK_OPTIONS -B${lld_dir})
endif()
