# Which headers a target may include.
#
#   zet_folder_headers(TARGET FOLDER)
#
# lets TARGET, and every target that links it, include the headers of
# src/FOLDER as "FOLDER/name.h" (FOLDER may be nested: app/run). Each library
# gets an include root of its own under the build tree holding only a link
# to its folder, so a target sees its own folder and the folders of what it
# links, and no other part of src/: a header that includes one from a layer
# above it (recording/ including app/run/...) does not compile.
function(zet_folder_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(link ${root}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${link} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
