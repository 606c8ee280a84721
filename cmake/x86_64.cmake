# Toolchain for the x86-64 build beside the shipped one.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CAPROIFTCP_ABI x86_64 CACHE STRING "Target ABI")
