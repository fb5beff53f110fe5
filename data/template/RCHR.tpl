# Reality bank, chorus block (784 bytes, written after the patch part). Byte 0 is 0; the chorus chunk
# follows at 1 and the terminator chunk at 725.
#
#   1    chorus chunk identifier and name
#   49   nine counts 10, 0, 0, 1, 16, 20, 353, 1000, 5
#   85   twenty entries of eight 32-bit values: 2, 24 and six parameters. The first twelve share one set of
#        parameters; the last eight step down from 800 to 100.
#   725  terminator: 16 zero bytes, the name, the value 1 and seven zero bytes (the byte after the block in the
#        bank completes it)
tag RCHR
u8 0
hex 28 1A 9C 1F E3 4A D0 11 8C F1 00 00 B4 34 45 00
text "rfsChorusParamChunk"
pad 49
u32le 10 0 0 1 16 20 353 1000 5
at 85
u32le 2 24 1000 78 276 207 1000 0
u32le 2 24 1000 78 276 207 1000 0
u32le 2 24 1000 78 276 207 1000 0
u32le 2 24 1000 78 276 207 1000 0
u32le 2 24 1000 78 276 207 1000 0
u32le 2 24 1000 78 276 207 1000 0
u32le 2 24 1000 78 276 207 1000 0
u32le 2 24 1000 78 276 207 1000 0
u32le 2 24 1000 78 276 207 1000 0
u32le 2 24 1000 78 276 207 1000 0
u32le 2 24 1000 78 276 207 1000 0
u32le 2 24 1000 78 276 207 1000 0
u32le 2 24 800 800 800 800 800 0
u32le 2 24 700 700 700 700 700 0
u32le 2 24 600 600 600 600 600 0
u32le 2 24 500 500 500 500 500 0
u32le 2 24 400 400 400 400 400 0
u32le 2 24 300 300 300 300 300 0
u32le 2 24 200 200 200 200 200 0
u32le 2 24 100 100 100 100 100 100
at 725
zeros 16
text "rfsTerminator"
pad 773
u32le 1
zeros 7
at 784
