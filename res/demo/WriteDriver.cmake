# Writes one driver file from its JSON with vantrix-cli: cmake -DCLI=... -DJSON=... -DOUT=... -DKIND=... -P
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${CLI} driver write ${OUT} --kind ${KIND}
  INPUT_FILE ${JSON} RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot write ${OUT} from ${JSON}: ${error}")
endif()
