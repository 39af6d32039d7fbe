# tesk_layer(FOLDER LIBRARY [USES libraries...]): declares a folder's library
# and the libraries it may use, each of which must be declared before it.
# Declaring in order is what keeps the layers free of cycles.
function(tesk_layer folder name)
  cmake_parse_arguments(L "" "" "USES" ${ARGN})
  get_property(declared GLOBAL PROPERTY TESK_LAYERS)
  foreach(used IN LISTS L_USES)
    if(NOT used IN_LIST declared)
      message(FATAL_ERROR "${name} uses ${used}, which is not declared below it")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TESK_LAYERS ${name})
  set_property(GLOBAL PROPERTY TESK_LAYER_USES_${name} ${L_USES})
  set_property(GLOBAL PROPERTY TESK_LAYER_FOLDER_${name} ${folder})
endfunction()

# tesk_subsystem(NAME SOURCES... [LIBS external libraries...]): the static
# library of a folder declared with tesk_layer. It links the project
# libraries its layer declares and the external ones given here.
function(tesk_subsystem name)
  cmake_parse_arguments(S "" "" "LIBS" ${ARGN})
  get_property(declared GLOBAL PROPERTY TESK_LAYERS)
  if(NOT name IN_LIST declared)
    message(FATAL_ERROR "${name} has no tesk_layer() in the root CMakeLists.txt")
  endif()
  get_property(folder GLOBAL PROPERTY TESK_LAYER_FOLDER_${name})
  if(NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL "${CMAKE_SOURCE_DIR}/${folder}")
    message(FATAL_ERROR "${name} is declared for ${folder}, not for ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  get_property(uses GLOBAL PROPERTY TESK_LAYER_USES_${name})
  add_library(${name} STATIC ${S_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PUBLIC ${uses} ${S_LIBS})
endfunction()

# tesk_stage_tree(TARGET SRC_DIR DEST_SUBDIR [SKIP files...]): copies a source
# folder into the program folder, file by file, only when a file changed;
# the files named after SKIP (relative to SRC_DIR) are staged otherwise.
function(tesk_stage_tree target src dest)
  cmake_parse_arguments(T "" "" "SKIP" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${src} ${src}/*)
  set(outputs)
  foreach(f IN LISTS files)
    if(f MATCHES "(^|/)(CMakeLists\\.txt|README\\.md)$" OR f IN_LIST T_SKIP)
      continue()
    endif()
    set(out ${TESK_STAGE_DIR}/${dest}/${f})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src}/${f} ${out}
      DEPENDS ${src}/${f} VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

# add_unit_test(NAME SOURCES... [LIBS libs...] [GUI]): one test binary per
# concern, registered with CTest. GUI tests need the X display that the test
# command provides (Xvfb); they are labelled so they can be run apart.
function(add_unit_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE tesk_test_support ${T_LIBS} Qt5::Test)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # A GUI test runs on the X server the test command started (and may show a
  # web engine, which runs without its sandbox there); the others offscreen.
  if(T_GUI)
    set(label gui)
    set(environment "QTWEBENGINE_DISABLE_SANDBOX=1;TESK_STAGE_DIR=${TESK_STAGE_DIR}")
  else()
    set(label unit)
    set(environment "QT_QPA_PLATFORM=offscreen;TESK_STAGE_DIR=${TESK_STAGE_DIR}")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${label}
    ENVIRONMENT "${environment}")
endfunction()
