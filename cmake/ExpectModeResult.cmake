# Runs EXE with ARGS and checks its status against STATUS and its whole output against the
# regular expression OUTPUT; with PNG and SIZE (a regular expression over "WIDTHxHEIGHT"), also
# that the PNG file at PNG is a fresh image of that size.
separate_arguments(argList UNIX_COMMAND "${ARGS}")
if(PNG)
  file(REMOVE "${PNG}")
endif()
execute_process(COMMAND ${EXE} ${argList} RESULT_VARIABLE status OUTPUT_VARIABLE out
  ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL STATUS OR NOT out MATCHES "${OUTPUT}")
  message(FATAL_ERROR "expected status ${STATUS} and output matching '${OUTPUT}', got status "
    "${status} and '${out}' ${err}")
endif()
if(PNG)
  if(NOT EXISTS "${PNG}")
    message(FATAL_ERROR "no image at ${PNG}")
  endif()
  # The header's width and height, big-endian, after the signature and the chunk's length and type.
  file(READ "${PNG}" header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 widthHex)
  string(SUBSTRING "${header}" 8 8 heightHex)
  math(EXPR width "0x${widthHex}")
  math(EXPR height "0x${heightHex}")
  if(NOT "${width}x${height}" MATCHES "^${SIZE}$")
    message(FATAL_ERROR "the image is ${width}x${height}, not ${SIZE}")
  endif()
endif()
