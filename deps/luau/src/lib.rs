// Nothing to compile here: build.rs builds Luau's static libraries for CMake.
