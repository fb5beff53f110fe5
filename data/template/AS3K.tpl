# Akai S3000 keygroup (192 bytes), the base of every S3000 keygroup this system builds. The writers patch the
# link, the key range and the zones.
#
#   0        block identifier 2
#   1-2      link (patched per keygroup)
#   3-4      key range 24..127
#   34+24z   zone z = 0..3: sample name (12 codes, all spaces = no sample), 12 low velocity 0,
#            13 high velocity 127, 18 pan 0, 22-23 sample address 0
#   132+z    keyboard tracking 0 (the zone follows the keyboard)
#   140+2z   velocity to sample start 0
tag AS3K
u8 2
u8 24 0x90
u8 24 127
pad 34
u8 10 10 10 10 10 10 10 10 10 10 10 10 0 127
pad 58
u8 10 10 10 10 10 10 10 10 10 10 10 10 0 127
pad 82
u8 10 10 10 10 10 10 10 10 10 10 10 10 0 127
pad 106
u8 10 10 10 10 10 10 10 10 10 10 10 10 0 127
pad 192
at 192
