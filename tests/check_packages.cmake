# Builds the Debian package and the tarball of a configured build tree with
# cpack and checks what they hold: the package's control fields, the files
# every package must carry, the same files in both, a documentation folder
# named after the package with a changelog whose latest entry is this
# version, compressed files that store no name or time, a man page whose .TH
# line has the version and whose EXAMPLES name the examples folder the
# package really installs, stripped programs whose --version says that
# version, and a delta_trainer that finds the solver module it opens.
#   cmake -DBUILD_DIR=... -DOUT_DIR=... -DPREFIX=/usr/local -DVERSION=1.1.0
#         -DDEB_NAME=... "-DMAINTAINER=Name <user@host>" -DGZIP=/usr/bin/gzip
#         -DREADELF=/usr/bin/readelf
#         -DDOC_DIR=share/doc/... -DMAN_PAGE=share/man/man1/delta_trainer.1.gz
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
foreach(field IN ITEMS "Package: ${DEB_NAME}" "Version: ${VERSION}" "Maintainer: ${MAINTAINER}")
  string(FIND "${out}" "\n ${field}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "dpkg-deb --info ${deb} lacks \"${field}\":\n${out}")
  endif()
endforeach()
if(NOT out MATCHES "\n Depends: [^\n]*libc6")
  message(FATAL_ERROR "dpkg-deb --info ${deb} lacks a dependency on libc6:\n${out}")
endif()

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

run(${DPKG_DEB} -x "${deb}" "${OUT_DIR}/unpacked")
set(unpacked "${OUT_DIR}/unpacked/${root}")

# Debian looks for a package's copyright and changelog in the folder of its
# name.
get_filename_component(doc_name "${DOC_DIR}" NAME)
if(NOT doc_name STREQUAL DEB_NAME)
  message(FATAL_ERROR "the documentation folder ${DOC_DIR} is not named after the package ${DEB_NAME}")
endif()

# Every compressed file stores neither a name nor a time (gzip -n), so that
# a rebuild gives the same bytes: flags (byte 3) without FNAME, a zero mtime
# (bytes 4 to 7).
foreach(path IN LISTS EXPECTED)
  if(path MATCHES "\\.gz$")
    file(READ "${unpacked}${path}" header LIMIT 8 HEX)
    string(SUBSTRING "${header}" 6 10 flags_and_time)
    if(NOT header MATCHES "^1f8b08" OR NOT flags_and_time MATCHES "^[0-9a-f][0-7]00000000$")
      message(FATAL_ERROR "${path} in ${deb} is not gzip -n output (header ${header})")
    endif()
  endif()
endforeach()

# The changelog's latest entry is this version.
run(${GZIP} -dc "${unpacked}${DOC_DIR}/changelog.gz")
if(NOT out MATCHES "^${DEB_NAME} \\(${VERSION}\\) ")
  string(REGEX MATCH "^[^\n]*" first "${out}")
  message(FATAL_ERROR "the changelog in ${deb} begins \"${first}\", not with version ${VERSION}")
endif()

# The installed man page carries the version and names an examples folder
# that the package fills.
run(${GZIP} -dc "${unpacked}${MAN_PAGE}")
set(page "${out}")
if(NOT page MATCHES "\n\\.TH [^\n]* \"[^\"\n]* ${VERSION}\"")
  message(FATAL_ERROR "${MAN_PAGE} in ${deb} has no .TH line with version ${VERSION}")
endif()
string(FIND "${page}" "${EXAMPLES_DIR}/and.txt" at)
if(at EQUAL -1 OR NOT EXISTS "${OUT_DIR}/unpacked${EXAMPLES_DIR}/and.txt")
  message(FATAL_ERROR "${MAN_PAGE} and ${deb} disagree on the examples folder ${EXAMPLES_DIR}")
endif()
# The packaged programs are stripped of their symbol tables and say the same
# version.
foreach(path IN LISTS EXPECTED)
  if(path MATCHES "^bin/")
    if(READELF)
      run(${READELF} --section-headers --wide "${unpacked}${path}")
      if(out MATCHES "\\.symtab")
        message(FATAL_ERROR "${path} in ${deb} is not stripped")
      endif()
    endif()
    run("${unpacked}${path}" --version)
    get_filename_component(program "${path}" NAME)
    if(NOT out STREQUAL "${program} ${VERSION}\n")
      message(FATAL_ERROR "${path} --version in ${deb} says: ${out}")
    endif()
  endif()
endforeach()
# The packaged delta_trainer finds its solver module where the package puts
# it: XOR needs the solvers, which tell it apart.
set(xor_dir "${OUT_DIR}/xor")
file(MAKE_DIRECTORY "${xor_dir}")
file(WRITE "${xor_dir}/xor.txt" "A 0 0 0\r\nB 0 1 1\r\nC 1 0 1\r\nD 1 1 0\r\n")
file(WRITE "${xor_dir}/typed" "xor\n")
list(FILTER EXPECTED INCLUDE REGEX "/delta_trainer$")
execute_process(COMMAND "${unpacked}${EXPECTED}"
  WORKING_DIRECTORY "${xor_dir}" INPUT_FILE "${xor_dir}/typed"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT out MATCHES "Vzory 1, 2, 3 a 4 nelze oddelit")
  message(FATAL_ERROR "the packaged delta_trainer on XOR (status ${status}):\n${out}${err}")
endif()
message("${deb} and ${tgz}: ${deb_files}")
