# Helpers shared by every folder's CMakeLists.txt.
include(GoogleTest)

# Adds every folder below DIR that has a CMakeLists.txt (which then owns its
# subtree), so a new area needs no edit of its parent.
function(pm_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT IS_DIRECTORY "${child}")
      continue()
    elseif(EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    else()
      pm_add_subdirectories("${child}")
    endif()
  endforeach()
endfunction()

# Sanitizer settings of every test: findings fail the test; the files under
# tests/sanitizers/ suppress those in code that is not ours.
set(PM_SANITIZER_ENV "")
if(PM_SANITIZE STREQUAL "address")
  set(PM_SANITIZER_ENV
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/ubsan.supp"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp")
elseif(PM_SANITIZE STREQUAL "thread")
  set(PM_SANITIZER_ENV
    "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/tsan.supp")
endif()
# For tests that open a GL window through SDL: SDL_Quit unloads the system GL
# driver, and what the driver still held then is reported as leaked from an
# unknown module, which no suppression can name.
set(PM_SANITIZER_ENV_SDL_GL "")
if(PM_SANITIZE STREQUAL "address")
  set(PM_SANITIZER_ENV_SDL_GL LSAN_OPTIONS=detect_leaks=0)
endif()

# The real camera files of the tests that skip without them; PM_SAMPLES_DIR in the
# environment of a test run wins over this.
set(PM_SAMPLES_DIR "${PROJECT_SOURCE_DIR}/../shared/samples" CACHE PATH "Folder of the real sample files")

# Every test process gets a scratch folder of its own as TMPDIR, removed after it.
set(PM_SCRATCH_LAUNCHER ${PROJECT_SOURCE_DIR}/tests/support/scratch_folder.sh)

# pm_add_test(<name> SOURCES ... LIBS ... [ENV VAR=VALUE ...] [LABELS ...])
# One GoogleTest executable; each test case becomes a CTest test. Tests never
# see a display (no modal box can block them) and pin the CPU compute path.
function(pm_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    PM_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PM_BINARY_DIR="${PROJECT_BINARY_DIR}"
    PM_DEFAULT_SAMPLES_DIR="${PM_SAMPLES_DIR}")
  # Every test runs through the launcher, both when listed and when run: properties
  # handed through gtest_discover_tests lose all list entries but the first.
  set(launcher ${PM_SCRATCH_LAUNCHER}
      env -u DISPLAY -u WAYLAND_DISPLAY PM_COMPUTE_API=None ${PM_SANITIZER_ENV} ${T_ENV})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}")
endfunction()
