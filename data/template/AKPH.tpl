# Akai S1000/S3000 partition header of an empty 40 MB partition: 80 blocks (40,960 bytes), the base of every
# partition header the drive format writes (it sets the size fields, the allocation table and the partition
# table for the partitions it lays down).
#
#   0-1          partition size in 8 KB clusters (40 MB: 0x1400)
#   128-135      the Akai medium signature that device detection looks for
#   198-199      size marks: 213 for an even number of megabytes (85 odd), 185 + megabytes / 2
#   202-1801     100 volume slots of 16 bytes (name 12, type 2, first cluster 2); type 0 = free
#   1802-        allocation table, 2-byte entries; entries 0-2 (the header) 0x4000, the rest free
#   17664-17919  partition table (block 34, offset 256): count, 0, one size word per partition, closing pair
#   17920        "TAGS" (block 35)
tag AKPH
u16le 0x1400
pad 128
text ";4@AENJ["
pad 198
u8 213 205
pad 202
zeros 1600
at 1802
u16le 0x4000 0x4000 0x4000
pad 17664
u8 1 0
u16le 0x1400
u8 0 20
pad 17920
text "TAGS"
pad 40960
at 40960
