# .gig instrument articulation (32 bytes): "lart" list with the 3ewg chunk; fine tune at 26, bend range at
# 28 (default 2 semitones).
tag GMID
text "LIST"
u32le 24
text "lart"
text "3ewg"
u32le 12
u16le 0
i32le 0
i16le 0
u16le 2
u8 0 127
at 32
