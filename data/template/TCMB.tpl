# Triton combination record (448 bytes; the LE uses the first 352). Name at 0 (16 characters); eight
# timbres of 32 bytes from 64, each: program number, MIDI channel, key range, velocity range, level.
tag TCMB
text "InitialCombEA000"
at 16
zeros 48
at 64
u8 0 0 0 127 1 127 127 0
zeros 24
u8 0 1 0 127 1 127 127 0
zeros 24
u8 0 2 0 127 1 127 127 0
zeros 24
u8 0 3 0 127 1 127 127 0
zeros 24
u8 0 4 0 127 1 127 127 0
zeros 24
u8 0 5 0 127 1 127 127 0
zeros 24
u8 0 6 0 127 1 127 127 0
zeros 24
u8 0 7 0 127 1 127 127 0
zeros 24
at 320
zeros 128
at 448
