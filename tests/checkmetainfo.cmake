# Validates AppStream metadata with appstreamcli, without the network; prints SKIPPED
# and the reason when the tool is not installed.
#   cmake -DFILE=<metainfo.xml> -P checkmetainfo.cmake
find_program(APPSTREAMCLI appstreamcli)
if(NOT APPSTREAMCLI)
    message("SKIPPED: appstreamcli is not installed (Debian package appstream; scripts/setup.sh installs it)")
    return()
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --pedantic ${FILE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate ${FILE} failed:\n${out}")
endif()
message(STATUS "${out}")
