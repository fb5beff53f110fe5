# Reality bank, index record (348 bytes, last in the bank). The writer fills in 152 (chorus chunk + 136),
# 244 (sample header part), 276 (patch part), 280 (patch part size - 52), 308 (chorus chunk) and 340 (this
# record's own offset). 212 holds the file offset of the sample data part, 740: readers find the sample
# count through it (at that offset + 68).
tag RICH
pad 212
u32le 740
pad 348
