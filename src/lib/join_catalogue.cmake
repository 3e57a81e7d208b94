# Joins catalogue fragments (files of "<id>=<text>" lines) into one catalogue file.
string(REPLACE "|" ";" FRAGMENTS "${FRAGMENTS}")
set(_text "")
foreach(_f IN LISTS FRAGMENTS)
  file(READ ${_f} _frag)
  string(APPEND _text "${_frag}")
endforeach()
file(WRITE ${OUT}.tmp "${_text}")
file(RENAME ${OUT}.tmp ${OUT})
