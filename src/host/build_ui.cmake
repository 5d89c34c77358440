# Builds the web interface in UI_DIR into UI_DIR/build: `npm ci` of the packages the build needs
# only when node_modules is missing (scripts/setup.sh normally installs it), then `npm run build`.
if(NOT IS_DIRECTORY "${UI_DIR}/node_modules")
  execute_process(COMMAND npm ci --omit=dev --no-audit --no-fund --loglevel=error WORKING_DIRECTORY "${UI_DIR}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${UI_DIR}")
  endif()
endif()
execute_process(COMMAND npm run build --silent WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the interface build (npm run build) failed in ${UI_DIR}")
endif()
