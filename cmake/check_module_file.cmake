# Checks a Windows module file after it is linked:
#   cmake -DOBJDUMP=<objdump> -DMODULE_FILE=<file.sem> -P check_module_file.cmake
# It must export exactly getModuleProperties at ordinal 1 and makeModule at
# ordinal 2, and import nothing but DLLs every Windows installation has.

include(${CMAKE_CURRENT_LIST_DIR}/system_dll_imports.cmake)

execute_process(COMMAND ${OBJDUMP} -p ${MODULE_FILE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${MODULE_FILE}: objdump cannot read it")
endif()

string(REGEX MATCH "Ordinal Base[ \t]+([0-9]+)" base "${dump}")
set(base "${CMAKE_MATCH_1}")
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n((\t\\[ *[0-9]+\\] [^\n]+\n)*)" names "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" exports "${CMAKE_MATCH_1}")
set(expected "[   0] getModuleProperties;[   1] makeModule")
if(NOT base STREQUAL "1" OR NOT "${exports}" STREQUAL "${expected}")
    message(FATAL_ERROR "${MODULE_FILE}: exports ${exports} from ordinal base ${base}; "
                        "want getModuleProperties at 1 and makeModule at 2 and nothing else")
endif()

vargo_require_system_imports(${MODULE_FILE} "${dump}")
