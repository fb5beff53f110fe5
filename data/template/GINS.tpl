# .gig instrument head (160 bytes): the "ins " list with its INFO name, dlid and insh chunks. The writer
# fills the list size, the name, the GUID, the region count, bank and program.
tag GINS
text "LIST"
u32le 0
text "ins "
text "LIST"
u32le 96
text "INFO"
text "INAM"
u32le 84
at 32
pad 116
text "dlid"
u32le 16
zeros 16
at 140
text "insh"
u32le 12
u32le 0 0 0
at 160
