# Every layer's headers are reached through a folder of the build tree that
# holds one link, named as the layer's folder, to that folder. A library adds
# its own such folder to its public include path, so a file sees the headers
# of its own layer and of the layers its library links, and no others: an
# include of a higher layer fails to compile.
function(trainers_layer_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
