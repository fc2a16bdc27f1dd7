# Helpers shared by every folder's CMakeLists.txt.

# Adds every direct child folder of the current source folder that has a CMakeLists.txt,
# so a new component only needs its own folder and build file.
function(zelio_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Where the device_image test fixture builds the device image that tests may read. A build
# that only reruns some tests (the ThreadSanitizer build of scripts/test) reads the image
# another build made instead: ZELIO_SHARED_IMAGE.
set(ZELIO_SHARED_IMAGE "" CACHE PATH "A device image built by another build tree")
if(ZELIO_SHARED_IMAGE)
  set(ZELIO_TEST_IMAGE ${ZELIO_SHARED_IMAGE} CACHE INTERNAL "")
else()
  set(ZELIO_TEST_IMAGE ${PROJECT_BINARY_DIR}/device-image CACHE INTERNAL "")
endif()
set(ZELIO_TOOLS_DIR ${PROJECT_BINARY_DIR}/tools/bin CACHE INTERNAL "")
# The tools that make the device image: this build's own, or in a cross build the build
# machine's (the image's data is the same for every little-endian CPU, a test checks it).
set(ZELIO_HOST_TOOLS "" CACHE PATH "The build machine's device-image tools (a cross build)")
set(ZELIO_HOST_BUILD "" CACHE PATH
  "A build of the build machine's player-sim and player, whose tour a cross build compares")
if(ZELIO_HOST_TOOLS)
  set(ZELIO_IMAGE_TOOLS_DIR ${ZELIO_HOST_TOOLS} CACHE INTERNAL "")
elseif(CMAKE_CROSSCOMPILING AND ZELIO_BUILD_TESTS)
  message(FATAL_ERROR "a cross build's tests need ZELIO_HOST_TOOLS (scripts/cross sets it)")
else()
  set(ZELIO_IMAGE_TOOLS_DIR ${ZELIO_TOOLS_DIR} CACHE INTERNAL "")
endif()

# Under an emulator (CMAKE_CROSSCOMPILING_EMULATOR, cmake/toolchains) every test sees it
# as ZELIO_EMULATOR, so that the programs of this build that a test starts start through
# it (tests/support/Emulator.h): without binfmt_misc the kernel cannot start them.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator_program)
  find_program(ZELIO_EMULATOR_PATH ${emulator_program} REQUIRED)
  file(WRITE ${PROJECT_BINARY_DIR}/emulator-env.cmake
    "set(ENV{ZELIO_EMULATOR} \"${ZELIO_EMULATOR_PATH}\")\n")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
    TEST_INCLUDE_FILES ${PROJECT_BINARY_DIR}/emulator-env.cmake)
endif()

# zelio_add_tool(name source...): a generator of device-image data, built into
# ${ZELIO_TOOLS_DIR} and part of the zelio_tools target that scripts/device-image builds.
function(zelio_add_tool name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZELIO_TOOLS_DIR})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools)
  add_dependencies(zelio_tools ${name})
endfunction()

# zelio_glob_tests(LIBS lib... [NEEDS_IMAGE] [BOTH_SIMD] [SIMULATOR]): one GoogleTest
# executable per *_test.cpp in the current folder, named test_<folder>_<file>, every test
# registered with CTest. BOTH_SIMD registers every test a second time, prefixed "baseline.",
# with the pixel kernels forced to the build's baseline instruction set (ZELIO_SIMD=baseline).
# SIMULATOR: the tests run player-sim and a program under it, two busy processes that wait
# on each other with deadlines, so ctest counts each as two of its parallel slots.
# Every test carries its program's name as a label (ctest -L test_party_file picks them).
function(zelio_glob_tests)
  cmake_parse_arguments(ARG "NEEDS_IMAGE;BOTH_SIMD;SIMULATOR" "" "LIBS;SOURCES" ${ARGN})
  set(slots)
  if(ARG_SIMULATOR)
    set(slots PROCESSORS 2)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" name ${name})
    set(target test_${folder}_${name})
    add_executable(${target} ${src} ${ARG_SOURCES})
    if(TARGET zelio_test_pch)
      target_precompile_headers(${target} REUSE_FROM zelio_test_pch)
    endif()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} zelio_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    set(slots_and_label ${slots} LABELS ${target})
    if(ARG_NEEDS_IMAGE)
      # The tests read the device image built by the device_image fixture (tests/image).
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
        ${slots_and_label} FIXTURES_REQUIRED device_image
        ENVIRONMENT "ZELIO_TEST_IMAGE=${ZELIO_TEST_IMAGE}")
    else()
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
        ${slots_and_label})
    endif()
    if(ARG_BOTH_SIMD)
      # ENVIRONMENT takes one value here, so the image goes there and the forced level
      # through ENVIRONMENT_MODIFICATION.
      if(ARG_NEEDS_IMAGE)
        set(image FIXTURES_REQUIRED device_image ENVIRONMENT "ZELIO_TEST_IMAGE=${ZELIO_TEST_IMAGE}")
      else()
        set(image)
      endif()
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "baseline."
        PROPERTIES TIMEOUT 300 ${slots_and_label} ${image}
        ENVIRONMENT_MODIFICATION "ZELIO_SIMD=set:baseline")
    endif()
  endforeach()
endfunction()

# zelio_glob_benchmarks(LIBS lib...): one Google Benchmark executable per *_bench.cpp.
function(zelio_glob_benchmarks)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(src ${benches})
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "_bench$" "" name ${name})
    add_executable(bench_${name} ${src})
    target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  endforeach()
endfunction()
