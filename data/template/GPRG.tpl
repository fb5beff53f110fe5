# .gig region head (288 bytes): "rgn " list with rgnh, wsmp (one loop), wlnk and 3lnk (five dimension
# definitions, 32 pool indexes), and the head of the 3prg sub-region list.
tag GPRG
text "LIST"
u32le 0
text "rgn "
text "rgnh"
u32le 12
u16le 0 127 0 127
u16le 0 0
at 32
text "wsmp"
u32le 36
u32le 20
u16le 60
i16le 0
i32le 0
u32le 0
u32le 0
u32le 16 0 0 0
at 76
text "wlnk"
u32le 12
u16le 0 0
u32le 1
u32le 0
at 96
text "3lnk"
u32le 172
u32le 0
zeros 40
zeros 128
at 276
text "LIST"
u32le 4
text "3prg"
at 288
