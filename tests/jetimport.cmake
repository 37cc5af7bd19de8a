# Import of old installations: Jet files written by jetwriter (and two sample files in
# fixtures/jet) are imported by the built verodan-db (VERODAN_DB_TOOL).
add_library(verodan_jetwriter STATIC ${CMAKE_CURRENT_LIST_DIR}/jetwriter.h ${CMAKE_CURRENT_LIST_DIR}/jetwriter.cpp)
target_link_libraries(verodan_jetwriter PUBLIC Qt6::Core)

add_executable(tst_jetimport ${CMAKE_CURRENT_LIST_DIR}/tst_jetimport.cpp)
target_link_libraries(tst_jetimport PRIVATE verodan_jetimport verodan_jetwriter Qt6::Test SQLite::SQLite3)
target_compile_definitions(tst_jetimport PRIVATE VERODAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(tst_jetimport verodan-db)
add_test(NAME jetimport COMMAND tst_jetimport)
set_tests_properties(jetimport PROPERTIES ENVIRONMENT "VERODAN_DB_TOOL=$<TARGET_FILE:verodan-db>")

# End to end: the demo workspace as Jet files, imported, and the program started on it.
verodan_gui_test(importrun verodan_testprogram verodan_jetwriter verodan_schema SQLite::SQLite3)
add_dependencies(tst_importrun verodan-db)
set_tests_properties(importrun PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VERODAN_DB_TOOL=$<TARGET_FILE:verodan-db>")
