add_executable(tst_data ${CMAKE_CURRENT_SOURCE_DIR}/tst_data.cpp)
target_link_libraries(tst_data PRIVATE verodan_data Qt6::Test)
add_test(NAME data COMMAND tst_data)
