# Checks a Windows program after it is linked:
#   cmake -DOBJDUMP=<objdump> -DPROGRAM_FILE=<file.exe> -P check_program_file.cmake
# It must be a 32-bit program that runs from the release zip as it stands:
# linked with its runtimes, importing nothing but DLLs every Windows
# installation has.

include(${CMAKE_CURRENT_LIST_DIR}/system_dll_imports.cmake)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM_FILE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${PROGRAM_FILE}: objdump cannot read it")
endif()
if(NOT dump MATCHES "file format pei-i386" OR NOT dump MATCHES "Magic[ \t]+010b[ \t]+\\(PE32\\)")
    message(FATAL_ERROR "${PROGRAM_FILE}: not a 32-bit Windows program")
endif()
if(NOT dump MATCHES "\n[ \t]+executable\n" OR dump MATCHES "\n[ \t]+DLL\n")
    message(FATAL_ERROR "${PROGRAM_FILE}: not a program but a library")
endif()
vargo_require_system_imports(${PROGRAM_FILE} "${dump}")
