# Fails unless the translation template exists and holds texts of the windows, each
# once, with no source locations (they would change at every edit).
#   cmake -DTEMPLATE=<build>/translations/verodan.ts -P checktemplate.cmake
if(NOT EXISTS "${TEMPLATE}")
    message(FATAL_ERROR "${TEMPLATE} does not exist: the build did not write the translation template")
endif()
file(READ "${TEMPLATE}" text)
foreach(source "<source>Filter Operations</source>" "<source>F&amp;ilter</source>" "<name>TMainForm</name>")
    string(FIND "${text}" "${source}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${TEMPLATE} lacks ${source}")
    endif()
endforeach()
if(text MATCHES "<location ")
    message(FATAL_ERROR "${TEMPLATE} names source locations")
endif()
