# Reality zone record, bytes 1532..1623: fine controls (no field is written per zone).
tag RFIN
pad 92
