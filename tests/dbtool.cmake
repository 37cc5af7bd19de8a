# The database tool is tested as a process: tst_dbtool runs the built verodan-db
# named by VERODAN_DB_TOOL and checks the files it writes.
add_executable(tst_dbtool ${CMAKE_CURRENT_LIST_DIR}/tst_dbtool.cpp)
target_link_libraries(tst_dbtool PRIVATE Qt6::Core Qt6::Test SQLite::SQLite3 verodan_testworkspace)
add_dependencies(tst_dbtool verodan-db)
add_test(NAME dbtool COMMAND tst_dbtool)
set_tests_properties(dbtool PROPERTIES ENVIRONMENT "VERODAN_DB_TOOL=$<TARGET_FILE:verodan-db>")
