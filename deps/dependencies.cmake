# Third-party dependencies: Debian's packages, Luau built by the cargo helper
# in deps/luau, and the fonts from the npm package pinned in deps/fonts.

find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(CURL REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)

find_path(STB_INCLUDE_DIR stb_truetype.h PATH_SUFFIXES stb REQUIRED)
add_library(stb_truetype INTERFACE)
target_include_directories(stb_truetype SYSTEM INTERFACE "${STB_INCLUDE_DIR}")

include(${CMAKE_CURRENT_LIST_DIR}/luau.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fonts.cmake)

# The fuzz build needs no more.
if(ZAN_FUZZ)
  return()
endif()

# The normal build's programs allocate through mimalloc: the JSON reader and
# the GL driver's per-frame buffers churn the heap, which glibc's allocator
# keeps growing and trimming. Not under the sanitizers, which bring their own.
if(NOT ZAN_SANITIZE)
  find_package(mimalloc REQUIRED)
endif()

if(ZAN_TESTS)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
endif()
