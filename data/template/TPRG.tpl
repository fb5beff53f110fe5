# Triton program record (540 bytes), the start of every program of a built .pcg bank. Name at 0 (16
# characters, blank-padded). Common part 16..229: the effect block is placed at 180 (24 bytes) with its
# switch at 205. Oscillator 1 at 230, oscillator 2 at 384 (154 bytes each):
#   0-1  multisample word (top two bits: bank select, low 14 bits: sample number)
#   10/11 velocity range, 12 LFO 1 waveform
#   65-69 amplitude envelope (attack, decay, sustain, release time/level 0..99, velocity sense)
#   70-76 filter (cutoff, resonance, envelope amount, attack, decay, sustain, release)
#   94-98 LFOs (LFO 1 rate, depth, delay; LFO 2 rate, depth)
#   127-133 seven modulation amounts, filled from the front
#   149 oscillator level
tag TPRG
text "InitlProgramE000"
at 16
u8 0 0 0 0 2 0 64 0
zeros 156
at 180
zeros 24
at 204
u8 0 0
zeros 24
at 230
# oscillator 1
u16be 0
zeros 8
u8 1 127 3
zeros 52
at 295
u8 0 40 99 30 50
u8 99 0 0 0 40 99 30
zeros 9
at 316
zeros 8
at 324
u8 30 0 0 30 0
zeros 28
at 357
zeros 7
at 364
zeros 15
at 379
u8 99
zeros 4
at 384
# oscillator 2 (off until a stereo zone uses it)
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
at 538
zeros 2
at 540
