# Akai S3000 sample header (192 bytes) of a new sample: the writers patch the name, rate, tuning, lengths and
# loop points.
#
#   0 block identifier 3    1 rate code 1 (44100 Hz)    2 root key 60    3-14 name (10 = space)
#   15 128                  16 loops 0                  19 playback mode 2 (no loop)
#   24 2                    26-45 lengths and loop points 0              48-49 loop hold 9999 (15, 39)
#   134 1                   136-137 stereo partner none (255, 255)       138-139 rate 44100
tag AS3S
u8 3 1 60
u8 10 10 10 10 10 10 10 10 10 10 10 10
at 15
u8 128
pad 19
u8 2
pad 24
u8 2
pad 48
u8 15 39
pad 134
u8 1 0 255 255
u16le 44100
pad 192
at 192
