# How the test programs are compiled: in batches, and with the build's paths kept out of their sources'
# compile lines. Both make a test source compile to the same object in every checkout and build
# folder, so that the compiler cache (tools/lib/ccache.sh) serves a fresh clone.

# zv_test_sources(TARGET BATCH_SIZE SOURCES...): TARGET compiles SOURCES in batches of BATCH_SIZE files
# (GoogleTest's headers are read once a batch instead of once a file). A batch is a file the build
# writes that includes its sources by their path in the checkout, which is on the include path (CMake's
# own unity builds include them by absolute path); the compiler's dependency files track the sources.
function(zv_test_sources target size)
  set(batch 0)
  set(count 0)
  set(content "")
  foreach(source ${ARGN})
    get_filename_component(source ${source} ABSOLUTE)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL size)
      zv_write_batch(${target} ${batch} "${content}")
      math(EXPR batch "${batch} + 1")
      set(count 0)
      set(content "")
    endif()
  endforeach()
  if(count GREATER 0)
    zv_write_batch(${target} ${batch} "${content}")
  endif()
endfunction()

function(zv_write_batch target batch content)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${batch}.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT "// Written by the build: a batch of ${target}'s sources.\n${content}" @ONLY)
  target_sources(${target} PRIVATE ${file})
endfunction()

# zv_test_paths(TARGET NAME VALUE [NAME VALUE]...): defines the paths of tests/support/test_paths.h
# that TARGET uses, in a source file of its own that the build writes (VALUE may hold generator
# expressions such as $<TARGET_FILE:...>).
function(zv_test_paths target)
  set(content "// Written by the build: where it keeps what ${target} uses.\n")
  string(APPEND content "#include \"tests/support/test_paths.h\"\n")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name value)
    string(APPEND content "const char *const ${name} = \"${value}\";\n")
  endwhile()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
  target_sources(${target} PRIVATE ${file})
endfunction()
