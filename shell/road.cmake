# The program driven as a user drives it: the frame's commands with the whole
# program in the test's process, and pl32.exe walked on a copy of the demo.
if(NOT PELMORA_NATIVE)
  pelmora_test(shell_frame_road_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/frame_road_test.cpp ${PROJECT_SOURCE_DIR}/resources/pl32.rc
    LIBS program_libs)
  pelmora_attach_glyphs(shell_frame_road_test ${PROJECT_SOURCE_DIR}/resources/pl32.rc)
  # The program reads fenwold.ini beside itself: this one gets a directory of its own.
  set_target_properties(shell_frame_road_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/frame_road)
  target_compile_definitions(shell_frame_road_test PRIVATE
    MKDEMO_EXE="$<TARGET_FILE:mkdemo>" IMPORT32_EXE="$<TARGET_FILE:import32>")
  add_dependencies(shell_frame_road_test mkdemo import32)
  # It owns the focus and the keyboard state while it runs.
  set_tests_properties(shell_frame_road_test PROPERTIES RUN_SERIAL TRUE)
endif()

if(NOT PELMORA_NATIVE)
  pelmora_test(shell_main_road_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/main_road_test.cpp LIBS program_libs)
  target_compile_definitions(shell_main_road_test PRIVATE
    PL32_EXE="$<TARGET_FILE:pl32>" MKDEMO_EXE="$<TARGET_FILE:mkdemo>" IMPORT32_EXE="$<TARGET_FILE:import32>"
    TERM32_EXE="$<TARGET_FILE:term32>" INET32_EXE="$<TARGET_FILE:inet32>")
  add_dependencies(shell_main_road_test pl32 mkdemo import32 term32 inet32)
  # It starts "demo"'s frame and the import program, and reads the clipboard.
  set_tests_properties(shell_main_road_test PROPERTIES RUN_SERIAL TRUE RESOURCE_LOCK pelmora_demo_frame)
endif()
