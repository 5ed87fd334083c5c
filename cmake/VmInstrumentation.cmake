# Sanitizer and fuzzing builds. Both switches apply to the whole build: every library, tool, test and
# fuzz target is compiled the same way, so a fuzz target's coverage reaches into every library it calls,
# and no program mixes instrumented and plain objects. Give each its own build folder, e.g.
#   CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DVM_SANITIZE=ON -DVM_BUILD_FUZZ=ON
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVM_BUILD_FUZZ=ON -DVM_BUILD_TESTS=OFF
# scripts/fuzz-build does the second (and the first with --sanitize).
#
# VM_SANITIZE: AddressSanitizer and UBSan. UBSan is built without recovery, so its first finding ends
#   the program with a non-zero status, like an ASan finding.
# VM_BUILD_FUZZ (clang only): everything carries libFuzzer's coverage hooks (-fsanitize=fuzzer-no-link).
#   Every program is also linked with that flag, which makes clang link a runtime that defines the
#   hooks (the sanitizer runtime when there is one, else UBSan's standalone runtime, which checks
#   nothing unless UBSan is compiled in), so tools and tests link with or without VM_SANITIZE. Fuzz
#   targets come from vm_fuzzer (fuzz/CMakeLists.txt) and link libFuzzer's driver.
#
# VM_INSTRUMENT_LINK_OPTIONS lists what every program is linked with, for link checks such as xinfo's.

option(VM_BUILD_FUZZ "Build the fuzz targets; instruments the whole build for coverage (needs clang)" OFF)
option(VM_SANITIZE "Build with AddressSanitizer and UBSan (UBSan halts on its first finding)" OFF)

set(VM_INSTRUMENT_COMPILE_OPTIONS)
set(VM_INSTRUMENT_LINK_OPTIONS)
if(VM_SANITIZE)
  list(APPEND VM_INSTRUMENT_COMPILE_OPTIONS -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer)
  list(APPEND VM_INSTRUMENT_LINK_OPTIONS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()
if(VM_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VM_BUILD_FUZZ needs clang for C and C++: configure with CC=clang CXX=clang++")
  endif()
  list(APPEND VM_INSTRUMENT_COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
  list(APPEND VM_INSTRUMENT_LINK_OPTIONS -fsanitize=fuzzer-no-link)
endif()
# Not for the assembler: the embedded resources are plain data.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${VM_INSTRUMENT_COMPILE_OPTIONS}>")
add_link_options(${VM_INSTRUMENT_LINK_OPTIONS})

# A program linked with -static (xinfo) needs a runtime that can be linked so; ASan's cannot.
include(CheckCXXSourceCompiles)
list(JOIN VM_INSTRUMENT_COMPILE_OPTIONS " " CMAKE_REQUIRED_FLAGS)
set(CMAKE_REQUIRED_LINK_OPTIONS -static ${VM_INSTRUMENT_LINK_OPTIONS})
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("int main() { return 0; }" VM_CAN_LINK_STATIC)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_QUIET)

# vm_uninstrumented(target): compiles the target without sanitizers or coverage hooks even in those
# builds. Only for the build-time content generators' number crunching (light baking, organ rendering):
# it reads no outside bytes, and under the sanitizers it would turn two minutes of media generation
# into more than ten.
function(vm_uninstrumented target)
  if(VM_INSTRUMENT_COMPILE_OPTIONS)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-fno-sanitize=all>)
  endif()
endfunction()
