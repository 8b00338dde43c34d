# Libraries of Windows DLLs that load on the first call of one of their
# functions instead of with the program: under Wine, loading and starting
# these DLLs (and the ones they pull in) cost a program's start-up about a
# third of what a bare window takes, while most of their functions serve
# only some commands (file dialogs, printing, sounds, network drives, the
# shell). Every target that links comdlg32, winspool, shell32, mpr or winmm
# by that name gets the delay-import library, made from the toolchain's own
# import library, so every function it exports is there.

function(pelmora_delayed_dll name dll)
  find_library(PELMORA_IMPORT_LIB_${name} NAMES lib${name}.a)
  if(NOT PELMORA_IMPORT_LIB_${name})
    message(FATAL_ERROR "No import library lib${name}.a for ${dll}")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/delayed)
  set(def ${dir}/${name}.def)
  set(lib ${dir}/lib${name}_delayed.a)
  file(MAKE_DIRECTORY ${dir})
  # The functions of the import library (its thunks); i686 names carry a
  # leading underscore that the definition file leaves out.
  execute_process(COMMAND ${CMAKE_NM} ${PELMORA_IMPORT_LIB_${name}} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CMAKE_NM} could not read ${PELMORA_IMPORT_LIB_${name}}")
  endif()
  string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\n]+" thunks "${symbols}")
  set(exports "")
  foreach(thunk IN LISTS thunks)
    string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" symbol "${thunk}")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      string(REGEX REPLACE "^_" "" symbol "${symbol}")
    endif()
    list(APPEND exports "${symbol}")
  endforeach()
  list(REMOVE_DUPLICATES exports)
  list(JOIN exports "\n" lines)
  file(WRITE ${def}.new "LIBRARY \"${dll}\"\nEXPORTS\n${lines}\n")
  file(COPY_FILE ${def}.new ${def} ONLY_IF_DIFFERENT)
  file(REMOVE ${def}.new)
  # 32-bit functions are named with their "@n" but imported without it.
  set(kill_at "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at --kill-at)
  endif()
  # A library made before its jumps were weakened is made again.
  set(stale FALSE)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT EXISTS ${dir}/${name}.weak)
    set(stale TRUE)
  endif()
  if(stale OR NOT EXISTS ${lib} OR ${def} IS_NEWER_THAN ${lib})
    execute_process(COMMAND ${CMAKE_DLLTOOL} ${kill_at} --input-def ${def} --dllname ${dll} --output-delaylib ${lib}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${CMAKE_DLLTOOL} could not make ${lib}")
    endif()
    # The i386 linker drops the code of an import member whose jump symbol no
    # object names, and our headers call through the slot, never the jump: the
    # stub that loads the library on the first call went with it and the slot
    # was left 0. A weak jump symbol keeps the member's code. The x86_64
    # linker keeps it as it is.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      execute_process(COMMAND ${CMAKE_NM} -A ${lib} OUTPUT_VARIABLE members RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "${CMAKE_NM} could not read ${lib}")
      endif()
      # Each function's member is named ..._sNNNNN.o; the head and tail are not.
      string(REGEX MATCHALL "_s[0-9]+\\.o:[0-9a-fA-F]+ T [^\n]+" jumps "${members}")
      list(TRANSFORM jumps REPLACE "^.* T " "")
      list(REMOVE_DUPLICATES jumps)
      list(JOIN jumps "\n" weak)
      file(WRITE ${dir}/${name}.weak "${weak}\n")
      execute_process(COMMAND ${CMAKE_OBJCOPY} --weaken-symbols=${dir}/${name}.weak ${lib}
                      RESULT_VARIABLE failed)
      if(failed)
        file(REMOVE ${lib})
        message(FATAL_ERROR "${CMAKE_OBJCOPY} could not weaken the jumps of ${lib}")
      endif()
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY PELMORA_DELAYED_DLLS ${dll})
  add_library(${name} STATIC IMPORTED GLOBAL)
  # The loader's helper that binds a function at its first call.
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${lib} INTERFACE_LINK_LIBRARIES delayimp)
endfunction()

pelmora_delayed_dll(comdlg32 comdlg32.dll)
pelmora_delayed_dll(winspool winspool.drv)
pelmora_delayed_dll(shell32 shell32.dll)
pelmora_delayed_dll(mpr mpr.dll)
pelmora_delayed_dll(winmm winmm.dll)
