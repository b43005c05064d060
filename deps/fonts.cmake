# Installs the pinned font package at configure time and turns the two TTF
# files the client uses into generated C++ source at build time.

find_program(NPM npm REQUIRED)
set(ZAN_FONTS_DIR "${ZAN_DEPS_DIR}/fonts")
set(font_package "${ZAN_FONTS_DIR}/node_modules/source-sans/TTF")
foreach(f package.json package-lock.json)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/fonts/${f} ${ZAN_FONTS_DIR}/${f} COPYONLY)
endforeach()
if(NOT EXISTS "${font_package}/SourceSans3-Semibold.ttf"
   OR "${CMAKE_CURRENT_LIST_DIR}/fonts/package-lock.json" IS_NEWER_THAN "${font_package}/SourceSans3-Semibold.ttf")
  execute_process(COMMAND ${NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY ${ZAN_FONTS_DIR} RESULT_VARIABLE npm_result)
  if(NOT npm_result EQUAL 0)
    message(FATAL_ERROR "installing the font package with npm failed (${npm_result})")
  endif()
endif()
set(ZAN_FONT_REGULAR "${font_package}/SourceSans3-Regular.ttf")
set(ZAN_FONT_SEMIBOLD "${font_package}/SourceSans3-Semibold.ttf")

add_executable(embed_file ${CMAKE_CURRENT_LIST_DIR}/embed_file.cpp)

# embed_binary(<out.cpp> <namespace> <symbol> <file>): generates a source file
# defining `const unsigned char <symbol>[]` and `const std::size_t <symbol>Size`
# in the given namespace.
function(embed_binary out namespace symbol file)
  add_custom_command(OUTPUT ${out}
    COMMAND embed_file ${file} ${namespace} ${symbol} ${out}
    DEPENDS embed_file ${file}
    COMMENT "Embedding ${symbol}")
endfunction()
