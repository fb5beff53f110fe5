# E-mu EOS voice header (284 bytes) of a new voice: no zones yet, the whole key and velocity range.
#   2 zone count    12-15 low key, fades, high key    16-19 low velocity, fades, high velocity
tag EVCE
pad 12
u8 0 0 0 127
u8 0 0 0 127
pad 284
