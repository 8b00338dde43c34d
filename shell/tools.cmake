# mkdemo: the console program that lays out the demo data directory.
if(NOT PELMORA_NATIVE)
  add_executable(mkdemo ${CMAKE_CURRENT_SOURCE_DIR}/tools/mkdemo/mkdemo.cpp)
  target_include_directories(mkdemo PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(mkdemo PRIVATE msgbase_import msgbase_conf core_util core spell_clxpack)
  target_link_options(mkdemo PRIVATE -mconsole)

  # Connect to All run by pl32.exe on a demo that mkdemo made, with our
  # import program and engines beside it. It starts "demo"'s frame and the
  # import program, whose window every instance looks for: it runs alone.
  pelmora_test(mkdemo_connect_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tools/mkdemo/tests/demo_connect_test.cpp
               LIBS program_libs)
  target_compile_definitions(mkdemo_connect_tests PRIVATE
    PL32_EXE="$<TARGET_FILE:pl32>" MKDEMO_EXE="$<TARGET_FILE:mkdemo>" IMPORT32_EXE="$<TARGET_FILE:import32>"
    TERM32_EXE="$<TARGET_FILE:term32>" INET32_EXE="$<TARGET_FILE:inet32>")
  add_dependencies(mkdemo_connect_tests pl32 mkdemo import32 term32 inet32)
  set_tests_properties(mkdemo_connect_tests PROPERTIES RUN_SERIAL TRUE RESOURCE_LOCK pelmora_demo_frame)
endif()
