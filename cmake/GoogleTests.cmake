# twinsift_add_gtests(LIBRARIES lib... ENVIRONMENT VAR=value)
# Makes every *_test.cpp of the calling folder a GoogleTest program of its own, linked with the
# given libraries and the test helpers of tests/support, and registers its tests with CTest.
function(twinsift_add_gtests)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "ENVIRONMENT" "LIBRARIES")
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(test_source ${test_sources})
    get_filename_component(test_name ${test_source} NAME_WE)
    add_executable(${test_name} ${test_source})
    target_include_directories(${test_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    target_link_libraries(${test_name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${test_name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endforeach()
endfunction()
