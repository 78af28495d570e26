# Run by `make release` (cmake -P): builds the programs people carry from
# machine to machine, each in a folder of its own under BUILD, and puts in
# OUTPUT, named with the version that their results records show, its
# number and the revision beside it (<version> is "1.0.0-cb71acb"):
#   relax19-<version>-linux-x86_64        static, debugging information kept
#   relax19-<version>-windows-x86_64.exe  static, as every Windows build
#   relax19-<version>-windows-i686.exe
#   relax19-<version>-sha256sums.txt      their SHA-256, as sha256sum -c reads it
# SOURCE_DIR the sources, JOBS the compile jobs, VERSION (optional) the
# revision where the sources' repository does not say it. All three are given one
# version, read once, so that a change to the sources meanwhile cannot give
# them different ones.
foreach(variable SOURCE_DIR BUILD OUTPUT JOBS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "release.cmake needs -D${variable}=…")
  endif()
endforeach()
get_filename_component(BUILD "${BUILD}" ABSOLUTE)
get_filename_component(OUTPUT "${OUTPUT}" ABSOLUTE)

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} "-DVERSION=${VERSION}" -DOUTPUT=${BUILD}/relax19_version.h
  -P ${CMAKE_CURRENT_LIST_DIR}/version.cmake COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS "${BUILD}/relax19_version.h" definition REGEX "^#define RELAX19_VERSION ")
string(REGEX REPLACE "^#define RELAX19_VERSION \"(.*)\"$" "\\1" number "${definition}")
file(STRINGS "${BUILD}/relax19_version.h" definition REGEX "^#define RELAX19_REVISION ")
string(REGEX REPLACE "^#define RELAX19_REVISION \"(.*)\"$" "\\1" revision "${definition}")
if(revision STREQUAL "unknown")
  message(FATAL_ERROR "A release needs the revision of its sources: a git repository, or make release RELEASE_VERSION=…")
endif()
set(version "${number}-${revision}")
if(NOT version MATCHES "^[A-Za-z0-9._+-]+$")
  message(FATAL_ERROR "The version '${version}' cannot name a file: only letters, digits, dots, underscores, plus and minus signs can")
endif()

# The Linux program is the building system's own compiler's.
execute_process(COMMAND uname -sm OUTPUT_VARIABLE host OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT host STREQUAL "Linux x86_64")
  message(FATAL_ERROR "The release is built on x86-64 Linux, not on ${host}")
endif()
file(MAKE_DIRECTORY "${OUTPUT}")
set(sums "")

# One program: configured anew in BUILD/<folder>, built, copied to OUTPUT as
# relax19-<version>-<suffix>; the options after the suffix are its own.
function(release_program folder suffix)
  set(folder "${BUILD}/${folder}")
  # A folder configured before with other options keeps them in its cache.
  file(REMOVE "${folder}/CMakeCache.txt")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${folder} -DCMAKE_BUILD_TYPE=Release
    "-DRELAX19_VERSION=${revision}" ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${folder} -j ${JOBS} --target relax19 COMMAND_ERROR_IS_FATAL ANY)
  set(program "${folder}/relax19")
  if(suffix MATCHES "[.]exe$")
    set(program "${program}.exe")
  endif()
  set(name "relax19-${version}-${suffix}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy "${program}" "${OUTPUT}/${name}" COMMAND_ERROR_IS_FATAL ANY)
  file(SHA256 "${OUTPUT}/${name}" sum)
  set(sums "${sums}${sum}  ${name}\n" PARENT_SCOPE)
endfunction()

release_program(linux-x86_64 linux-x86_64 -DRELAX19_STATIC=ON)
release_program(windows-x86_64 windows-x86_64.exe -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/x86_64-w64-mingw32.cmake)
release_program(windows-i686 windows-i686.exe -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/i686-w64-mingw32.cmake)
file(WRITE "${OUTPUT}/relax19-${version}-sha256sums.txt" "${sums}")
message(STATUS "Release ${version} in ${OUTPUT}:\n${sums}")
