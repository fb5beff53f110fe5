# Roland S-700 hard disk, block 0 of an empty disk: the base that the drive format copies to block 0 before it
# writes the label, the size and the counts.
#
#   4-13     model text "S770" (what device detection looks for; not "DJ-70 mkII", which moves the sample area)
#   33-      free text, no "Sound Disk" (that would make it a floppy)
#   256-271  disk label, 16 characters, blank-padded
#   272-275  size field (written by the format)
#   276-285  in-use counts of volumes, performances, patches, partials, samples (0)
tag RLDK
zeros 4
text "S770"
pad 14
pad 256
text "Formatted       "
at 272
u32le 0
zeros 10
pad 512
at 512
