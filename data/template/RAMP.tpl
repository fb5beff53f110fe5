# Reality zone record, bytes 28..139: the amplifier section (no field is written per zone).
tag RAMP
pad 112
