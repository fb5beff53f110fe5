# .gig sub-region (204 bytes): 3ewl list with wsmp (one loop) and the 3ewa articulation chunk. Defaults:
# no attack, 5 ms decay, full sustain, 0.3 s release on the amplitude envelope; the filter envelope idle.
tag GSRG
text "LIST"
u32le 196
text "3ewl"
text "wsmp"
u32le 36
u32le 20
u16le 60
i16le 0
i32le 0
u32le 0
u32le 0
u32le 16 0 0 0
at 56
text "3ewa"
u32le 140
u32le 140
zeros 24
at 92
u32le 0x80000000
u32le 0xDC2B5F61
u16le 0
u16le 1000
i32le -136600533
zeros 8
u32le 0x80000000
u32le 0x80000000
u16le 0
u16le 1000
u32le 0x80000000
pad 204
