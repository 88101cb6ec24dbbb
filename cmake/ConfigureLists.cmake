# cmake -DLISTS=SCRIPT -DINPUT=FILE -DOUTPUT=FILE -P ConfigureLists.cmake: puts the lists that
# manual_lists wrote into SCRIPT in place of their @NAME@ in INPUT, and writes OUTPUT with the
# permissions of INPUT. A reference left over names a list manual_lists does not write.
include(${LISTS})
configure_file(${INPUT} ${OUTPUT} @ONLY)
file(TOUCH ${OUTPUT})  # configure_file leaves an unchanged file as old as it was
file(READ ${OUTPUT} configured)
string(REGEX MATCH "@[A-Z_]+@" left_over "${configured}")
if(left_over)
  message(FATAL_ERROR "${OUTPUT}: ${left_over} is not a list that manual_lists writes")
endif()
