# Triton LE program record (444 bytes): the first 64 programs of an LE bank. The layout is that of the
# Triton record (see TPRG.tpl) up to oscillator 1 at 230; an LE program carries one oscillator.
tag TP64
text "InitlProgramE000"
at 16
u8 0 0 0 0 2 0 64 0
zeros 156
at 180
zeros 24
u8 0 0
zeros 24
at 230
u16be 0
zeros 8
u8 1 127 3
zeros 52
u8 0 40 99 30 50
u8 99 0 0 0 40 99 30
zeros 9
zeros 8
u8 30 0 0 30 0
zeros 28
zeros 7
zeros 15
u8 99
zeros 4
at 384
zeros 60
at 444
