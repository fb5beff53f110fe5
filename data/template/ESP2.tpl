# ESi sample header (97 bytes; the data follow at 97): 1-16 name, 21 start, 29/33 ends, 37/41 loop starts,
# 45/49 loop ends (positions from the start 92), 53 rate, 57 one, 59 channel byte (64 x channels - 8 + loops).
tag ESP2
u8 0 32 32 32 32 32 32 32 32 32 32 32 32 32 32 32 32 220 15 59 235 92 0 0 0
pad 57
u8 2 254 57 0 92 0 0 0 92
pad 97
