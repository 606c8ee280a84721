# Toolchain for the fuzz targets: the machine's clang, whose libFuzzer runs
# them, for x86-64.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CAPROIFTCP_ABI x86_64 CACHE STRING "Target ABI")
