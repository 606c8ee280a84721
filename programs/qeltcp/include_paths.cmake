# cmake -DFILES=... -P include_paths.cmake: fails when one of FILES includes
# a file by a path that climbs out of its folder ("../host/session.h") or
# starts at the root. A file's own folder is searched first, so such a path
# would reach a layer that the include directories hold apart.
foreach(file IN LISTS FILES)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "[\"<](/|\\.\\./|[^\">]*/\\.\\./)")
      list(APPEND found "${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " lines)
  message(FATAL_ERROR "Include a header by its name alone, as the layers' include directories "
    "find it, not by a path out of the file's folder:\n  ${lines}")
endif()
