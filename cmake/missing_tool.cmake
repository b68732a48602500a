# vargo_missing_tool(<what is not built> <what it needs>): a part of the
# build that cannot be made here. Under CI or VARGO_REQUIRE_ALL=1 that stops
# the configure; elsewhere the part is left out with a warning.
function(vargo_missing_tool part missing)
    if(DEFINED ENV{CI} OR "$ENV{VARGO_REQUIRE_ALL}" STREQUAL "1")
        message(FATAL_ERROR "${part} cannot be built: it needs ${missing}")
    endif()
    message(WARNING "${part} is not built: it needs ${missing}")
endfunction()
