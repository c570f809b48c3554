# Ahead-of-time generation of Halide pipelines. Every output is a custom
# command depending on its generator executable, so an unchanged generator
# regenerates nothing.

# Target strings of the variants. None embeds a runtime or answers bounds queries.
set(PM_HALIDE_VARIANTS baseline sse41 avx2 opencl cuda)
set(PM_HALIDE_CPU_VARIANTS baseline sse41 avx2)
set(PM_HALIDE_GPU_VARIANTS opencl cuda)
set(PM_HALIDE_TARGET_baseline x86-64-linux-no_bounds_query-no_runtime)
set(PM_HALIDE_TARGET_sse41 x86-64-linux-sse41-no_bounds_query-no_runtime)
set(PM_HALIDE_TARGET_avx2 x86-64-linux-avx-avx2-f16c-fma-sse41-no_bounds_query-no_runtime)
set(PM_HALIDE_TARGET_opencl x86-64-linux-opencl-no_bounds_query-no_runtime)
set(PM_HALIDE_TARGET_cuda x86-64-linux-cuda-no_bounds_query-no_runtime)

# A sanitized build instruments the runtime, so the sanitizer sees its memory
# and its own locks, and under ASan the processor variants too. Under TSan the variants
# stay plain: tiles shifted inward at the edge overlap, and two threads write the same
# values there by design. The GPU variants always stay plain: their own code runs on the
# device, and their host side only hands buffers to the runtime.
# CI's fuzz build turns this off: it fuzzes the code that reads files, and plain pipelines
# are the normal build's outputs, taken whole instead of made again.
option(PM_HALIDE_SANITIZE "Instrument the Halide runtime and pipelines of a sanitized build" ON)
set(PM_HALIDE_RUNTIME_SANITIZER "")
set(PM_HALIDE_VARIANT_SANITIZER "")
if(NOT PM_HALIDE_SANITIZE)
elseif(PM_SANITIZE STREQUAL "address")
  set(PM_HALIDE_RUNTIME_SANITIZER -asan)
  set(PM_HALIDE_VARIANT_SANITIZER -asan)
elseif(PM_SANITIZE STREQUAL "thread")
  set(PM_HALIDE_RUNTIME_SANITIZER -tsan)
endif()

# Another build's pipelines folder (its src/pipelines in the binary tree): its generator
# executables are used instead of building them again, and its outputs wherever they
# would be made the same (every output of a build that instruments no variant, and the
# runtime when it is instrumented alike). Sanitizer builds beside a normal one use it.
set(PM_HALIDE_FROM "" CACHE PATH "Pipelines folder of a build whose generators and outputs to reuse")
if(PM_HALIDE_FROM AND NOT EXISTS "${PM_HALIDE_FROM}/generated")
  message(FATAL_ERROR "PM_HALIDE_FROM: ${PM_HALIDE_FROM} holds no generated pipelines")
endif()
# What PM_HALIDE_FROM was built with, so its outputs are reused only where they match.
set(PM_HALIDE_OUTPUT_FLAGS "runtime=${PM_HALIDE_RUNTIME_SANITIZER};cpu_variants=${PM_HALIDE_VARIANT_SANITIZER};gpu_variants=")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/halide_output_flags.txt "${PM_HALIDE_OUTPUT_FLAGS}")
set(PM_HALIDE_FROM_RUNTIME OFF)
set(PM_HALIDE_FROM_CPU_VARIANTS OFF)
set(PM_HALIDE_FROM_GPU_VARIANTS OFF)
if(PM_HALIDE_FROM)
  file(READ ${PM_HALIDE_FROM}/halide_output_flags.txt from_flags)
  if("runtime=${PM_HALIDE_RUNTIME_SANITIZER}" IN_LIST from_flags)
    set(PM_HALIDE_FROM_RUNTIME ON)
  endif()
  if("cpu_variants=${PM_HALIDE_VARIANT_SANITIZER}" IN_LIST from_flags)
    set(PM_HALIDE_FROM_CPU_VARIANTS ON)
  endif()
  if("gpu_variants=" IN_LIST from_flags)
    set(PM_HALIDE_FROM_GPU_VARIANTS ON)
  endif()
endif()

# pm_halide_generator(<target> <source>...): a generator executable. It is a
# build tool, so sanitizer flags of a sanitized build stay out of it.
function(pm_halide_generator name)
  if(PM_HALIDE_FROM)
    if(NOT EXISTS ${PM_HALIDE_FROM}/${name})
      message(FATAL_ERROR "PM_HALIDE_FROM: ${PM_HALIDE_FROM}/${name} is missing")
    endif()
    add_executable(${name} IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${PM_HALIDE_FROM}/${name})
    # Its sources still belong to it, built by the other build (the check for sources
    # that belong to no target reads this).
    set_property(GLOBAL APPEND PROPERTY PM_SOURCES_BUILT_ELSEWHERE ${ARGN})
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE Halide::Generator)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${name} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "^-fsanitize")
      set_property(TARGET ${name} PROPERTY ${property} "${options}")
    endif()
  endforeach()
endfunction()

# pm_halide_runtime(<target> GENERATOR <exe> TARGET <halide target string>)
function(pm_halide_runtime name)
  cmake_parse_arguments(R "" "GENERATOR;TARGET" "" ${ARGN})
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
  if(PM_HALIDE_FROM_RUNTIME)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E copy ${PM_HALIDE_FROM}/${name}.o ${obj}
      DEPENDS ${PM_HALIDE_FROM}/${name}.o
      COMMENT "Halide runtime ${name} (from ${PM_HALIDE_FROM})"
      VERBATIM)
  else()
    add_custom_command(OUTPUT ${obj}
      COMMAND $<TARGET_FILE:${R_GENERATOR}> -r ${name} -o ${CMAKE_CURRENT_BINARY_DIR}
              -e object target=${R_TARGET}${PM_HALIDE_RUNTIME_SANITIZER}
      DEPENDS ${R_GENERATOR}
      COMMENT "Halide runtime ${name} (${R_TARGET})"
      VERBATIM)
  endif()
  add_library(${name} STATIC ${obj})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${name} INTERFACE Halide::Runtime Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

# pm_halide_variants(<function> GENERATOR <exe> GENERATOR_NAME <registered name>
#                    VARIANTS <variant>... [PARAMS key=value...] OUT_OBJECTS <var>)
# Emits <function>__<variant>.o and .h for each variant and appends the objects
# to <var>.
function(pm_halide_variants fn)
  cmake_parse_arguments(V "" "GENERATOR;GENERATOR_NAME;OUT_OBJECTS" "VARIANTS;PARAMS" ${ARGN})
  set(outdir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(MAKE_DIRECTORY ${outdir})
  set(objects ${${V_OUT_OBJECTS}})
  foreach(variant IN LISTS V_VARIANTS)
    set(out ${fn}__${variant})
    if(variant IN_LIST PM_HALIDE_CPU_VARIANTS)
      set(sanitizer ${PM_HALIDE_VARIANT_SANITIZER})
      set(reuse ${PM_HALIDE_FROM_CPU_VARIANTS})
    else()
      set(sanitizer "")
      set(reuse ${PM_HALIDE_FROM_GPU_VARIANTS})
    endif()
    if(reuse)
      # Copied, not referred to: the other build may regenerate while this one links.
      add_custom_command(OUTPUT ${outdir}/${out}.o ${outdir}/${out}.h
        COMMAND ${CMAKE_COMMAND} -E copy ${PM_HALIDE_FROM}/generated/${out}.o ${PM_HALIDE_FROM}/generated/${out}.h ${outdir}
        DEPENDS ${PM_HALIDE_FROM}/generated/${out}.o ${PM_HALIDE_FROM}/generated/${out}.h
        COMMENT "Halide ${out} (from ${PM_HALIDE_FROM})"
        VERBATIM)
      list(APPEND objects ${outdir}/${out}.o)
      continue()
    endif()
    add_custom_command(OUTPUT ${outdir}/${out}.o ${outdir}/${out}.h
      COMMAND $<TARGET_FILE:${V_GENERATOR}> -g ${V_GENERATOR_NAME} -f ${out} -o ${outdir}
              -e object,c_header target=${PM_HALIDE_TARGET_${variant}}${sanitizer} ${V_PARAMS}
      DEPENDS ${V_GENERATOR}
      COMMENT "Halide ${out}"
      VERBATIM)
    list(APPEND objects ${outdir}/${out}.o)
  endforeach()
  set(${V_OUT_OBJECTS} ${objects} PARENT_SCOPE)
endfunction()
