# Builds Luau with cargo at configure time (once per dependency folder; cargo
# does nothing when it is up to date) and imports its static libraries.
# Without cargo, libraries built before are used as long as they are newer
# than what they are built from. ZAN_JOBS in the environment limits how many
# compilers the build runs at once.

set(ZAN_LUAU_OUT "${ZAN_DEPS_DIR}/luau")
set(luau_inputs ${CMAKE_CURRENT_LIST_DIR}/luau/Cargo.toml ${CMAKE_CURRENT_LIST_DIR}/luau/Cargo.lock
                ${CMAKE_CURRENT_LIST_DIR}/luau/build.rs ${CMAKE_CURRENT_LIST_DIR}/luau/src/lib.rs)
set(luau_built TRUE)
foreach(input IN LISTS luau_inputs)
  # Also true when the manifest is missing.
  if("${input}" IS_NEWER_THAN "${ZAN_LUAU_OUT}/luau-libs.txt")
    set(luau_built FALSE)
  endif()
endforeach()

find_program(CARGO cargo HINTS "$ENV{HOME}/.cargo/bin")
if(CARGO)
  if(NOT luau_built)
    message(STATUS "Building Luau with cargo: a few minutes the first time")
  endif()
  set(cargo_jobs)
  if("$ENV{ZAN_JOBS}" MATCHES "^[1-9][0-9]*$")
    set(cargo_jobs --jobs $ENV{ZAN_JOBS})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
            ZAN_LUAU_OUT=${ZAN_LUAU_OUT}
            --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS
            ${CARGO} build --release --locked --quiet ${cargo_jobs}
            --manifest-path ${CMAKE_CURRENT_LIST_DIR}/luau/Cargo.toml
            --target-dir ${ZAN_DEPS_DIR}/luau-target
    RESULT_VARIABLE luau_result)
  if(NOT luau_result EQUAL 0)
    message(FATAL_ERROR "building Luau with cargo failed (${luau_result})")
  endif()
elseif(NOT luau_built)
  message(FATAL_ERROR "cargo not found: install a current Rust toolchain with rustup")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${luau_inputs})

file(STRINGS "${ZAN_LUAU_OUT}/luau-libs.txt" luau_manifest)
list(POP_FRONT luau_manifest LUAU_VM_INCLUDE_DIR LUAU_COMPILER_INCLUDE_DIR LUAU_LIB_DIR LUAU_MAX_CSTACK)

set(luau_imported)
foreach(lib IN LISTS luau_manifest)
  add_library(luau_${lib} STATIC IMPORTED)
  set_target_properties(luau_${lib} PROPERTIES IMPORTED_LOCATION "${LUAU_LIB_DIR}/lib${lib}.a")
  list(APPEND luau_imported luau_${lib})
endforeach()

add_library(luau INTERFACE)
target_include_directories(luau SYSTEM INTERFACE "${LUAU_VM_INCLUDE_DIR}" "${LUAU_COMPILER_INCLUDE_DIR}")
# The libraries were compiled with these; our code must declare the API alike.
target_compile_definitions(luau INTERFACE "LUA_API=extern \"C\"" "LUACODE_API=extern \"C\"" LUA_VECTOR_SIZE=3
                           LUAI_MAXCSTACK=${LUAU_MAX_CSTACK})
# The libraries refer to each other in both directions (the compiler needs the
# bytecode library, which comes later in the list), so they are searched as one group.
string(JOIN "," luau_group ${luau_imported})
target_link_libraries(luau INTERFACE "$<LINK_GROUP:RESCAN,${luau_group}>")
