# Lays out the preview's folder as the Linux program finds it: the page's own
# files and what of Ruffle's package the page loads, with its licences.
#   cmake -DPAGE=<preview/page> -DRUFFLE=<node_modules/@ruffle-rs/ruffle> -DOUT=<folder> -P preview_data.cmake
file(REMOVE_RECURSE ${OUT})
file(GLOB page_files ${PAGE}/*)
file(COPY ${page_files} DESTINATION ${OUT})
# The WebAssembly and core scripts carry hashes in their names; the source
# maps are left behind.
file(GLOB ruffle_files ${RUFFLE}/ruffle.js ${RUFFLE}/core.ruffle.*.js ${RUFFLE}/*.wasm ${RUFFLE}/LICENSE_*
     ${RUFFLE}/package.json)
list(LENGTH ruffle_files count)
if(count LESS 5)
  message(FATAL_ERROR "Ruffle's package in ${RUFFLE} lacks its files")
endif()
file(COPY ${ruffle_files} DESTINATION ${OUT}/ruffle)
