# Installs the build into a fresh prefix and checks what a desktop needs of it: the
# programs, the menu entry whose Exec names an installed program, the icon in the
# hicolor theme, the ".qr2" type opened by the designer's entry, the HTML help with
# its pictures, the man pages, the AppStream metadata, the package's documents and the
# D-Bus service file that starts the installed program.
#   cmake -DBINARY_DIR=<build> -DPREFIX=<empty folder> -DVERSION=<project version> -P checkinstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(faults "")
foreach(f bin/verodan bin/verodan-db bin/verodan-report bin/verodan-report-designer bin/verodan-web
          lib/systemd/user/verodan-web.service share/man/man1/verodan-web.1.gz
          share/applications/verodan.desktop share/applications/verodan-report-designer.desktop
          share/icons/hicolor/scalable/apps/verodan.svg share/mime/packages/verodan.xml
          share/verodan/help/user-guide.html share/verodan/help/reportdesigner.html
          share/man/man1/verodan.1.gz share/man/man1/verodan-db.1.gz share/man/man1/verodan-report.1.gz
          share/man/man1/verodan-report-designer.1.gz share/metainfo/org.verodan.verodan.metainfo.xml
          share/doc/verodan/copyright share/doc/verodan/changelog.gz
          share/dbus-1/services/Verodan.tarnelx.service)
    if(NOT EXISTS ${PREFIX}/${f})
        list(APPEND faults "${f} is not installed")
    endif()
endforeach()
foreach(f bin/verodan-bench bin/verodan-screenshots bin/verodan-mdhtml)
    if(EXISTS ${PREFIX}/${f})
        list(APPEND faults "${f} is a build tool and must not be installed")
    endif()
endforeach()

# Every picture the guide shows is installed beside it.
file(READ ${PREFIX}/share/verodan/help/user-guide.html guide)
string(REGEX MATCHALL "src=\"[^\"]+\"" pictures "${guide}")
if(NOT pictures)
    list(APPEND faults "the user guide shows no picture")
endif()
foreach(p ${pictures})
    string(REGEX REPLACE "src=\"([^\"]+)\"" "\\1" p "${p}")
    if(NOT EXISTS ${PREFIX}/share/verodan/help/${p})
        list(APPEND faults "the user guide's picture ${p} is not installed")
    endif()
endforeach()

function(desktop_key file key out)
    file(STRINGS ${file} lines REGEX "^${key}=")
    string(REGEX REPLACE "^${key}=" "" value "${lines}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()
foreach(entry verodan verodan-report-designer)
    set(file ${PREFIX}/share/applications/${entry}.desktop)
    desktop_key(${file} Exec exec)
    string(REGEX REPLACE " .*" "" program "${exec}")
    if(NOT EXISTS ${PREFIX}/bin/${program})
        list(APPEND faults "${entry}.desktop starts ${program}, which is not installed")
    endif()
    desktop_key(${file} Icon icon)
    if(NOT EXISTS ${PREFIX}/share/icons/hicolor/scalable/apps/${icon}.svg)
        list(APPEND faults "${entry}.desktop shows icon ${icon}, which is not installed")
    endif()
endforeach()
desktop_key(${PREFIX}/share/applications/verodan-report-designer.desktop MimeType mime)
file(READ ${PREFIX}/share/mime/packages/verodan.xml types)
if(NOT mime MATCHES "^application/x-verodan-report" OR NOT types MATCHES "type=\"application/x-verodan-report\""
   OR NOT types MATCHES "pattern=\"\\*\\.qr2\"")
    list(APPEND faults "\".qr2\" files are not opened by the report designer (MimeType=${mime})")
endif()

# The bus starts the installed program, with the switch of a start by the bus.
set(service ${PREFIX}/share/dbus-1/services/Verodan.tarnelx.service)
if(EXISTS ${service})
    file(STRINGS ${service} name REGEX "^Name=")
    file(STRINGS ${service} exec REGEX "^Exec=")
    if(NOT name STREQUAL "Name=Verodan.tarnelx" OR NOT exec STREQUAL "Exec=\"${PREFIX}/bin/verodan\" /AUTOMATION")
        list(APPEND faults "the D-Bus service file starts ${exec} as ${name}")
    endif()
endif()

# The metadata names the installed menu entry; the changelog's latest entry is this
# version.
if(EXISTS ${PREFIX}/share/metainfo/org.verodan.verodan.metainfo.xml)
    file(READ ${PREFIX}/share/metainfo/org.verodan.verodan.metainfo.xml metainfo)
    string(REGEX MATCH "<launchable type=\"desktop-id\">([^<]+)</launchable>" launchable "${metainfo}")
    if(NOT EXISTS ${PREFIX}/share/applications/${CMAKE_MATCH_1})
        list(APPEND faults "the AppStream metadata launches \"${CMAKE_MATCH_1}\", which is not installed")
    endif()
endif()
foreach(f share/doc/verodan/changelog.gz share/man/man1/verodan.1.gz)
    if(EXISTS ${PREFIX}/${f})
        execute_process(COMMAND gzip -dc ${PREFIX}/${f} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0 OR NOT text MATCHES "${VERSION}")
            list(APPEND faults "${f} is not a gzip file that names version ${VERSION}")
        endif()
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "Installation faults:\n${text}")
endif()
message(STATUS "Installation holds")
