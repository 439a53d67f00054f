# Builds the Debian package and the tarball of a configured build tree with
# cpack and checks what they hold: the package's control fields, the files
# every package must carry, the same files in both, a man page whose .TH
# line has the version and whose EXAMPLES name the examples folder the
# package really installs, and programs whose --version says that version.
#   cmake -DBUILD_DIR=... -DOUT_DIR=... -DPREFIX=/usr/local -DVERSION=1.1.0
#         -DDEB_NAME=... -DMAN_PAGE=share/man/man1/delta_trainer.1
#         -DEXAMPLES_DIR=/usr/local/share/doc/.../examples
#         "-DEXPECTED=bin/delta_trainer;..." -P check_packages.cmake
cmake_minimum_required(VERSION 3.25)

find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message("package check skipped: needs dpkg-deb (Debian dpkg)")
  return()
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed (${status}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The files (not folders) of a listing, one path a line, relative to `root`.
function(files_of listing root result)
  string(REPLACE "\n" ";" lines "${listing}")
  set(files "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* \\./" "" path "${line}")
    string(REGEX REPLACE "^\\./" "" path "${path}")
    if(path STREQUAL "" OR path MATCHES "/$")
      continue()
    endif()
    string(FIND "${path}" "${root}" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "${path} lies outside ${root}")
    endif()
    string(LENGTH "${root}" skip)
    string(SUBSTRING "${path}" ${skip} -1 path)
    list(APPEND files "${path}")
  endforeach()
  list(SORT files)
  set(${result} "${files}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${OUT_DIR}")
run(cpack --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT_DIR}")
file(GLOB deb "${OUT_DIR}/*.deb")
file(GLOB tgz "${OUT_DIR}/*.tar.gz")
list(LENGTH deb debs)
list(LENGTH tgz tgzs)
if(NOT debs EQUAL 1 OR NOT tgzs EQUAL 1)
  message(FATAL_ERROR "expected one .deb and one .tar.gz in ${OUT_DIR}, found: ${deb} ${tgz}")
endif()

run(${DPKG_DEB} --info "${deb}")
foreach(field IN ITEMS "Package: ${DEB_NAME}" "Version: ${VERSION}" "Depends: [^\n]*libc6")
  if(NOT out MATCHES "\n ${field}")
    message(FATAL_ERROR "dpkg-deb --info ${deb} lacks \"${field}\":\n${out}")
  endif()
endforeach()

string(REGEX REPLACE "^/" "" root "${PREFIX}/")
run(${DPKG_DEB} --contents "${deb}")
files_of("${out}" "${root}" deb_files)
foreach(path IN LISTS EXPECTED)
  if(NOT path IN_LIST deb_files)
    message(FATAL_ERROR "${deb} lacks ${root}${path}; it holds:\n${deb_files}")
  endif()
endforeach()

get_filename_component(top "${tgz}" NAME)
string(REGEX REPLACE "\\.tar\\.gz$" "" top "${top}")
run(${CMAKE_COMMAND} -E tar tzf "${tgz}")
files_of("${out}" "${top}/${root}" tgz_files)
if(NOT tgz_files STREQUAL deb_files)
  message(FATAL_ERROR "the tarball and the Debian package hold different files:\n"
    "tarball: ${tgz_files}\npackage: ${deb_files}")
endif()

# The installed man page carries the version and names an examples folder
# that the package fills.
run(${DPKG_DEB} -x "${deb}" "${OUT_DIR}/unpacked")
file(READ "${OUT_DIR}/unpacked/${root}${MAN_PAGE}" page)
if(NOT page MATCHES "\n\\.TH [^\n]* \"[^\"\n]* ${VERSION}\"")
  message(FATAL_ERROR "${MAN_PAGE} in ${deb} has no .TH line with version ${VERSION}")
endif()
string(FIND "${page}" "${EXAMPLES_DIR}/and.txt" at)
if(at EQUAL -1 OR NOT EXISTS "${OUT_DIR}/unpacked${EXAMPLES_DIR}/and.txt")
  message(FATAL_ERROR "${MAN_PAGE} and ${deb} disagree on the examples folder ${EXAMPLES_DIR}")
endif()
# The packaged programs say the same version.
foreach(path IN LISTS EXPECTED)
  if(path MATCHES "^bin/")
    run("${OUT_DIR}/unpacked/${root}${path}" --version)
    get_filename_component(program "${path}" NAME)
    if(NOT out STREQUAL "${program} ${VERSION}\n")
      message(FATAL_ERROR "${path} --version in ${deb} says: ${out}")
    endif()
  endif()
endforeach()
message("${deb} and ${tgz}: ${deb_files}")
