# GoogleTest for the tests: the installed package where it fits this build,
# else built from source (Debian's googletest package puts the sources in
# /usr/src/googletest). Either way the tests link GTest::gtest and
# GTest::gtest_main, and neither gets the project's warnings or -Werror.
#
# Why the 32-bit build needs the source: Debian's libgtest-dev holds the
# libraries of one architecture, the machine's own (x86-64). The i386 build
# is made with the same compiler and -m32, and can link 32-bit code only;
# find_package therefore looks under lib/i386-linux-gnu, where nothing is
# unless libgtest-dev:i386 is installed as well (which it then uses). The
# sources, compiled by this build's compiler with its flags, fit any ABI.
set(QELTEST_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH
  "GoogleTest's sources, built when no installed GoogleTest fits this build")

find_package(GTest CONFIG QUIET)
if(GTest_FOUND)
  message(STATUS "caproiftcp: GoogleTest ${GTest_VERSION} from ${GTest_DIR}")
else()
  if(NOT EXISTS "${QELTEST_GOOGLETEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest for this build: none installed for it, and no sources in "
      "${QELTEST_GOOGLETEST_SOURCE} (Debian: apt-get install googletest; or set "
      "QELTEST_GOOGLETEST_SOURCE, or CAPROIFTCP_TESTS=OFF)")
  endif()
  message(STATUS "caproiftcp: GoogleTest built from ${QELTEST_GOOGLETEST_SOURCE}")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QELTEST_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own build names them so as well, from 1.11 on.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
