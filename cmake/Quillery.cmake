# quillery_library(<name> [QT] [DEPS libs...] [SOURCES files...])
# One static library per source folder, headers included relative to src/.
# Without SOURCES, every .cpp of the folder belongs to it.
function(quillery_library name)
  cmake_parse_arguments(Q "QT" "" "DEPS;SOURCES" ${ARGN})
  if(Q_SOURCES)
    set(srcs ${Q_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(APPEND srcs ${hdrs})
  endif()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    # A folder whose code has not landed yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${Q_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${Q_DEPS} PRIVATE quillery_warnings)
  if(Q_QT)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
  else()
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# quillery_tests(<prefix> LIBS libs...)
# In the calling tests folder: every *_test.cpp goes into one GoogleTest program
# <prefix>_unit; every tst_*.cpp is its own Qt Test program, run offscreen.
# In the sanitizer build each also gets the sanitizers' default options.
function(quillery_tests prefix)
  cmake_parse_arguments(Q "" "" "LIBS" ${ARGN})
  file(GLOB unit CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(unit)
    add_executable(${prefix}_unit ${unit})
    target_link_libraries(${prefix}_unit PRIVATE ${Q_LIBS} quillery_test_support
                          GTest::gtest GTest::gtest_main quillery_warnings)
    quillery_sanitizer_defaults(${prefix}_unit)
    gtest_discover_tests(${prefix}_unit TEST_PREFIX "${prefix}." DISCOVERY_TIMEOUT 60)
  endif()
  file(GLOB widget CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src ${widget})
    get_filename_component(base ${src} NAME_WE)
    set(exe ${prefix}_${base})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${Q_LIBS} quillery_test_seams quillery_test_unscripted
                          Qt6::Test Qt6::Widgets quillery_warnings)
    quillery_sanitizer_defaults(${exe})
    add_test(NAME ${prefix}.${base} COMMAND ${exe})
    set_tests_properties(${prefix}.${base} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data"
      TIMEOUT 300)
  endforeach()
endfunction()

# quillery_sanitizer_defaults(<target>): in the sanitizer build, links the
# sanitizers' default options into the program.
function(quillery_sanitizer_defaults target)
  if(TARGET quillery_sanitizer_defaults)
    target_link_libraries(${target} PRIVATE quillery_sanitizer_defaults)
  endif()
endfunction()
