# Reality bank, header block (the first 740 bytes of every bank). Chunks open with a 16-byte identifier (a
# first byte naming the chunk, then 15 shared bytes) and a 32-byte name padded with NULs.
#
#   0    version chunk: 48 counts 8, 224, 2; 60 and 292 the two version entries
#   524  index offset chunk: 572 counts 16, 4, 0; 584 the file offset of the index record (the writer fills it)
#   588  master data chunk: 636 counts 6, 0, 0
#   648  bank-set integrity chunk: 696 counts 16, 32, 0, then the pairs 1 1612, 2 2048, 3 3504 and 0 0
tag RFSH
hex 20 1A 9C 1F E3 4A D0 11 8C F1 00 00 B4 34 45 00
text "rfsVersionChunk"
pad 48
u32le 8 224 2
at 60
# version entry 1: the file specification, with the notice
u32le 1 224 1 1 0 0
at 84
text "Reality File Spec. v1.0"
pad 148
text "Bank written by Velunor. The bank format belongs to its owner."
pad 276
zeros 16
at 292
# version entry 2: the synth services
u32le 1 224 2 1 0 704171426
at 316
text "rSynSrv.dll - Synth Services"
pad 380
zeros 144
at 524
hex 21 1A 9C 1F E3 4A D0 11 8C F1 00 00 B4 34 45 00
text "rfsIndexOffsetChunk"
pad 572
u32le 16 4 0
at 584
u32le 0
at 588
hex 22 1A 9C 1F E3 4A D0 11 8C F1 00 00 B4 34 45 00
text "rfsMasterDataChunk"
pad 636
u32le 6 0 0
at 648
hex 24 1A 9C 1F E3 4A D0 11 8C F1 00 00 B4 34 45 00
text "rfsBanksetIntegrityChunk"
pad 696
u32le 16 32 0
u32le 1 1612 2 2048 3 3504 0 0
at 740
