# Writes OUT, a source file that defines the char16_t text NAME with the contents of IN
# (its trailing line end dropped): a configuration text built into a test program.
file(READ "${IN}" _text)
string(REGEX REPLACE "[\r\n]+$" "" _text "${_text}")
if(_text MATCHES "\\)kci\"")
  message(FATAL_ERROR "${IN} holds the delimiter )kci\"")
endif()
file(WRITE "${OUT}.tmp" "// Made from ${IN}; do not edit.\nextern const char16_t ${NAME}[];\nconst char16_t ${NAME}[] = uR\"kci(${_text})kci\";\n")
file(RENAME "${OUT}.tmp" "${OUT}")
