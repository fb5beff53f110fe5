# ESi zone record (48 bytes) of the presets made from EOS banks: 0 root key - 21, 1-2 sample number,
# 4-8 amplitude envelope, 40 level, 44 pan (64 centre).
tag ESIZ
u8 22 1 0 31 0 0 0 127 48 65 0 0 239 128 0 0 0 0 127 48 0 0 0 127 48
u8 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 127 0 64 0 64 8 255 1
pad 48
