# twinsift_is_former_update_key(<key> <out-var>)
# Sets <out-var> to TRUE when <key> is a publisher key that no build may trust, because its
# private half is public: the former test publisher's key is in the repository's history. The
# programs read the key's hex in either case, so the comparison ignores case and the blanks
# around it; a key in capitals must not slip past.
function(twinsift_is_former_update_key key out_var)
  set(former_keys
    "9d69f20edd3abc68923d6502b92e8b77eba0d48b25fd7f12f6446d0c614060c3"
  )
  string(STRIP "${key}" key)
  string(TOLOWER "${key}" key)
  list(FIND former_keys "${key}" found)
  if(found GREATER -1)
    set(${out_var} TRUE PARENT_SCOPE)
  else()
    set(${out_var} FALSE PARENT_SCOPE)
  endif()
endfunction()
