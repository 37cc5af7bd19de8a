# Fails when a source file includes a header from a layer above its own. Layers, from
# the bottom: data, shell, grid, settings, plan, reports, library and router (beside
# each other), automation, app. The report engine stands apart: it includes only itself
# (the designer sits on it; its command-line tool counts with the tools), and anything
# may include it.
# Fails as well when a file outside data/ and tools/ includes sqlite3.h or calls the
# SQLite C interface: the rest of the program reaches SQLite through the data layer.
# (bench/ measures the raw SQLite floor and tests/ read files back on their own; the
# check does not look there.)
#   cmake -DSOURCE_DIR=<top of the tree> -P checklayers.cmake
set(rank_data 0)
set(rank_tools 1)
set(rank_shell 1)
set(rank_grid 2)
set(rank_settings 3)
set(rank_plan 4)
set(rank_reports 5)
set(rank_library 6)
set(rank_router 6)
set(rank_automation 7)
set(rank_app 8)
# The screenshot tool runs the whole program.
set(rank_screenshots 9)
# The web viewer sits at the top too, beside the program.
set(rank_web 9)

# The layer a path inside the tree belongs to: its first folder, or "engine" inside
# reports/engine.
function(layer_of path out)
    if(path MATCHES "^tools/screenshots/")
        set(${out} screenshots PARENT_SCOPE)
    elseif(path MATCHES "^reports/engine/tool/")
        set(${out} tools PARENT_SCOPE)
    elseif(path MATCHES "^reports/engine/")
        set(${out} engine PARENT_SCOPE)
    else()
        string(REGEX MATCH "^[^/]+" first "${path}")
        set(${out} ${first} PARENT_SCOPE)
    endif()
endfunction()

set(faults "")
foreach(folder data shell grid settings plan reports library router automation app tools web)
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(source ${sources})
        layer_of(${source} own)
        if(NOT folder STREQUAL "data" AND NOT folder STREQUAL "tools")
            file(READ ${SOURCE_DIR}/${source} text)
            string(REGEX MATCHALL "#[ \t]*include[ \t]*[<\"]sqlite3\\.h[>\"]|sqlite3_[A-Za-z0-9_]+[ \t]*\\(" uses "${text}")
            if(uses)
                list(REMOVE_DUPLICATES uses)
                list(JOIN uses ", " uses)
                list(APPEND faults "${source}: uses SQLite outside the data layer: ${uses}")
            endif()
        endif()
        file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line ${includes})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
            if(NOT header MATCHES "/")
                if(NOT header MATCHES "\\.moc$")
                    list(APPEND faults "${source}: \"${header}\" does not name its folder")
                endif()
                continue()
            endif()
            layer_of(${header} theirs)
            if(own STREQUAL theirs OR theirs STREQUAL "engine")
                continue()
            endif()
            if(own STREQUAL "engine" OR NOT DEFINED rank_${theirs}
               OR NOT rank_${theirs} LESS rank_${own})
                list(APPEND faults "${source}: includes ${header} from a layer above or beside it")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "Layer faults:\n${text}")
endif()
message(STATUS "Layers hold")
