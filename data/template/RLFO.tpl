# Reality zone record, one LFO (136 bytes; four slots from 956).
tag RLFO
pad 136
