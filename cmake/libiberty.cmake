# libiberty's demangler names template routines in tracebacks; it writes
# through a callback and needs no heap, so a fault handler may call it.
# Optional: without it, routine names are read by a small parser of our own
# that knows plain and nested names only.
find_path(LIBIBERTY_INCLUDE demangle.h PATH_SUFFIXES libiberty)
find_library(LIBIBERTY_LIBRARY NAMES libiberty.a iberty)
if(LIBIBERTY_INCLUDE AND LIBIBERTY_LIBRARY)
  add_library(relax19::libiberty STATIC IMPORTED)
  set_target_properties(relax19::libiberty PROPERTIES
    IMPORTED_LOCATION "${LIBIBERTY_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${LIBIBERTY_INCLUDE}")
  message(STATUS "Routine names demangled with ${LIBIBERTY_LIBRARY}")
else()
  message(STATUS "No libiberty: template routine names are shown without their arguments")
endif()
