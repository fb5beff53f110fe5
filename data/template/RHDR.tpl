# Reality bank, opening record of the sample header part (72 bytes). The writer puts its count in byte 68.
tag RHDR
hex 26 1A 9C 1F E3 4A D0 11 8C F1 00 00 B4 34 45 00
text "rfsSampleHeaderChunk"
pad 68
u32le 0
at 72
