# Reality zone record, bytes 0..27: the zone's key range (16 low key, 17 high key).
tag RZMN
pad 16
u8 0 127
pad 28
