# Reality zone record, one oscillator (288 bytes; four slots from 2284; the first plays the zone's sample).
# Offsets in the slot (zone record offset - 2284):
#   16 16   17, 18 velocity range   20 level (value pair)   44 tuning (32-bit cents + 5000, single cents/100)
#   52, 54 semitones, cents (16-bit)   148 root key   164 start   168 end   172 loop start   176 loop length
#   180 loop-end fraction   188 loop flag   192 rate   204 sample identifier (16)   256 zone number
#   265 1 in the unused slots (the writer sets it)   266 0
tag ROSC
pad 16
u8 16 0 127
pad 20
i32le 700
f32le 0.7
pad 44
i32le 5000
f32le 0
pad 148
u8 60
pad 180
u32le 1000
pad 192
u32le 44100
pad 288
