# Every outside library, found once; areas link the imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(SDL2 REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS stacktrace_backtrace)
find_package(Halide 14 REQUIRED)
# The device-memory hooks (src/corvane/compute/DeviceMemory.h) copy the layout of
# Halide 14's private device-interface table: any other release may differ.
if(NOT Halide_VERSION_MAJOR EQUAL 14)
  message(FATAL_ERROR "Halide 14 is required (found ${Halide_VERSION}): the device-memory hooks copy its private table layout")
endif()
find_package(nlohmann_json REQUIRED)
find_package(pugixml REQUIRED)
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(foonathan_memory REQUIRED)
find_package(cxxopts REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
# crc32 of the thumbnail database's entries.
find_package(ZLIB REQUIRED)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# The display's DPI on X11 (the Xft.dpi resource, the screen's size), which SDL2 does not read.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
# Test oracle only: never linked into the program.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)

add_library(pm_concurrentqueue INTERFACE)
target_include_directories(pm_concurrentqueue SYSTEM INTERFACE /usr/include/concurrentqueue)

find_library(LODEPNG_LIBRARY lodepng REQUIRED)
add_library(pm_lodepng INTERFACE)
target_link_libraries(pm_lodepng INTERFACE ${LODEPNG_LIBRARY})

# Stack traces: Boost.Stacktrace over GCC's libbacktrace.
add_library(pm_boost_stacktrace INTERFACE)
target_compile_definitions(pm_boost_stacktrace INTERFACE BOOST_STACKTRACE_USE_BACKTRACE)
target_link_libraries(pm_boost_stacktrace INTERFACE Boost::stacktrace_backtrace backtrace ${CMAKE_DL_LIBS})
