# E-mu multimap chunk (266 bytes) inserted into banks that lack one: tag, big-endian body length 258, object
# number 0, the name "Multimap" blank-padded to 16, the map itself empty.
tag EMAP
text "E4Ma"
u32be 258
u16be 0
text "Multimap        "
at 26
pad 266
