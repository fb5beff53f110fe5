# Akai S3000 program header (192 bytes), the base of every S3000 program this system builds. The writers
# patch the name, the keygroup count, the link and the fields they carry over from S1000 programs.
#
#   0        block identifier 1
#   1-2      link to the first keygroup (S3000 form: 12, 0x90)
#   3-14     name, Akai codes (10 = space)
#   15       MIDI program number          16 MIDI channel (0 = 1)     17 polyphony (31 = 32 voices)
#   18       priority (1 normal)          19-20 key range 24..127     21 octave shift
#   22       individual output (255 off)  23 stereo level 99         24 stereo pan 0
#   25       loudness 80                  42 number of keygroups (0 until keygroups are added)
#   76-88    the S3000 defaults the S1000 conversion also writes: 6 8 12 6 3 6 6 6 5 3 10 10 5
tag AS3P
u8 1
u8 12 0x90
u8 10 10 10 10 10 10 10 10 10 10 10 10
at 15
u8 0 0 31 1 24 127 0 255 99 0 80
at 26
pad 42
u8 0
pad 76
u8 6 8 12 6 3 6 6 6 5 3 10 10 5
at 89
pad 192
at 192
