# cmake -DSRC=file -DDST=folder -P CopyIfAbsent.cmake: copies SRC into DST unless a file of its
# name is there already.
get_filename_component(name "${SRC}" NAME)
if(NOT EXISTS "${DST}/${name}")
  file(COPY "${SRC}" DESTINATION "${DST}")
endif()
