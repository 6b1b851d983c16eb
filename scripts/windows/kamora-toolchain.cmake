# The project's Windows build: the mingw toolchain Qt was built with, and the
# prefixes given in CMAKE_PREFIX_PATH (the cross-built Qt) as roots to search
# for the target's packages.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
