# .gig wave trailer (80 bytes): smpl chunk with one loop (unity note 60, 44.1 kHz period) and the 3gix
# chunk naming sample group 0.
tag GSMP
text "smpl"
u32le 60
u32le 0 0
u32le 22676
u32le 60
u32le 0
u32le 0 0
u32le 0
u32le 0
at 44
u32le 0 0 0 0 0 0
at 68
text "3gix"
u32le 4
u16le 0 0
at 80
