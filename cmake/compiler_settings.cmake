# Warnings and target-specific code generation for everything the project
# builds itself (third-party targets keep their own settings).

function(vargo_settings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /WX)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                                 -Wno-sign-conversion -Werror)
    endif()
    if(MINGW)
        # A host built with another compiler may call in with the stack
        # aligned to 4 bytes only.
        target_compile_options(${target} PRIVATE -mstackrealign)
        # No runtime DLL of the compiler: the files run on a machine that
        # has never seen one.
        target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    endif()
endfunction()

if(VARGO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

if(VARGO_THREAD_SANITIZE)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Stops the program at the first allocation, lock or system call made while
# a function marked VARGO_NONBLOCKING (frame/realtime.h) runs.
if(VARGO_REALTIME_SANITIZE)
    add_compile_options(-fsanitize=realtime)
    add_link_options(-fsanitize=realtime)
endif()
