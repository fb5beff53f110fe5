# The reference that MatchesAPARTemplate compares a buffer with, from byte 4 on: the bytes 4-41 of a new S3000
# program header (AS3P) with an empty name, i.e. a program that still holds the template's settings. Bytes 0-3
# (identifier, link, first name code) are not compared.
tag APAR
u8 1 12 0x90 10
u8 10 10 10 10 10 10 10 10 10 10 10
at 15
u8 0 0 31 1 24 127 0 255 99 0 80
pad 42
at 42
