# Run at build time (cmake -P): writes the source revision into OUTPUT, touching the file
# only when the revision changed, so a build after a commit recompiles the one file that
# uses it and a build without one recompiles nothing.
# Inputs: SOURCE_DIR, OUTPUT, VERSION.
execute_process(COMMAND git rev-parse HEAD WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git rev-parse --abbrev-ref HEAD WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git describe --tags --exact-match WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE tag OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT commit MATCHES "^[0-9a-f]+$")
  string(REPEAT "0" 40 commit)
endif()
# Names may hold a double quote; they go into C string literals.
foreach(text IN ITEMS branch tag)
  string(REPLACE "\\" "\\\\" ${text} "${${text}}")
  string(REPLACE "\"" "\\\"" ${text} "${${text}}")
endforeach()
file(WRITE "${OUTPUT}.new" "// Made at build time from the source tree's revision.
#define PM_BUILD_VERSION \"${VERSION}\"
#define PM_BUILD_BRANCH \"${branch}\"
#define PM_BUILD_TAG \"${tag}\"
#define PM_BUILD_COMMIT \"${commit}\"
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
