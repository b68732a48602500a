# vargo_require_system_imports(<file> <objdump -p output>): stops the build
# when a Windows file imports any DLL that not every Windows installation
# has, such as a compiler's runtime DLL.
function(vargo_require_system_imports file dump)
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    if(NOT imports)
        message(FATAL_ERROR "${file}: objdump shows no imports at all")
    endif()
    foreach(import IN LISTS imports)
        string(REPLACE "DLL Name: " "" dll "${import}")
        string(TOLOWER "${dll}" dll)
        if(NOT dll MATCHES "^(kernel32|msvcrt|ntdll|user32|advapi32|shell32|ucrtbase)\\.dll$" AND
           NOT dll MATCHES "^api-ms-win-")
            message(FATAL_ERROR "${file}: imports ${dll}, which is no Windows system DLL")
        endif()
    endforeach()
endfunction()
