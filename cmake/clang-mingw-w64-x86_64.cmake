# The second compiler: Debian's clang for 64-bit Windows, over the headers and libraries of the
# same mingw-w64 installation that cmake/mingw-w64-x86_64.cmake builds with (posix thread model),
# linked by lld. scripts/check.sh configures build/clang/ with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(VX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${VX_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${VX_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${VX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VX_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VX_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

set(VX_MINGW_ROOT /usr/${VX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${VX_MINGW_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# clang's own search does not find Debian's GCC folder (it is named "12-posix", not a version),
# and would fall back on the build machine's /usr/include. So the compiler gets the folders the
# GCC build uses, asked from that GCC: its C++ library and runtime, then the mingw-w64 headers
# (after clang's own builtin headers, as in clang's usual order).
execute_process(COMMAND ${VX_MINGW_TRIPLE}-gcc-posix -print-libgcc-file-name
                OUTPUT_VARIABLE VX_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE VX_GCC_RESULT)
if(NOT VX_GCC_RESULT EQUAL 0 OR NOT EXISTS "${VX_LIBGCC}")
  message(FATAL_ERROR "${VX_MINGW_TRIPLE}-gcc-posix is missing: run scripts/setup.sh")
endif()
get_filename_component(VX_GCC_LIB_DIR "${VX_LIBGCC}" DIRECTORY)
set(VX_CXX_HEADERS ${VX_GCC_LIB_DIR}/include/c++)
foreach(folder ${VX_CXX_HEADERS} ${VX_CXX_HEADERS}/${VX_MINGW_TRIPLE} ${VX_MINGW_ROOT}/include)
  if(NOT IS_DIRECTORY ${folder})
    message(FATAL_ERROR "${folder} is missing: run scripts/setup.sh")
  endif()
endforeach()

set(VX_CLANG_INCLUDES "-nostdinc++ -nostdlibinc -isystem ${VX_CXX_HEADERS} -isystem ${VX_CXX_HEADERS}/${VX_MINGW_TRIPLE} \
-isystem ${VX_CXX_HEADERS}/backward -idirafter ${VX_MINGW_ROOT}/include")
# The mingw GCC's libstdc++ keeps its thread-local variables (std::call_once's, which
# std::async uses) in emulated TLS; clang's code must reach them the same way.
set(CMAKE_C_FLAGS_INIT "-femulated-tls -nostdlibinc -idirafter ${VX_MINGW_ROOT}/include")
set(CMAKE_CXX_FLAGS_INIT "-femulated-tls ${VX_CLANG_INCLUDES}")

# -B lets the driver find GCC's crtbegin.o and crtend.o, -L its libstdc++ and libgcc; -pthread
# links winpthreads, which the posix thread model's libstdc++ uses. The runtime is linked
# statically, as in the GCC build: the program needs no DLL beside it. CMake hands the compile
# flags above to the link too, where the include ones have nothing to do: -Qunused-arguments
# keeps the link from saying so (link lines only; compiles still warn of an unused argument).
set(VX_CLANG_LINK "-Qunused-arguments -fuse-ld=lld -B${VX_GCC_LIB_DIR} -L${VX_GCC_LIB_DIR} -L${VX_MINGW_ROOT}/lib -pthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${VX_CLANG_LINK} -static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${VX_CLANG_LINK}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${VX_CLANG_LINK}")
