# Reality zone record, one filter (156 bytes; four slots from 1624). The writer sets byte 0 of the first
# slot to 3.
tag RFLT
pad 156
