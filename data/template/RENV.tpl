# Reality zone record, one envelope (204 bytes; four slots from 140, the first the amplitude envelope).
# Value pairs: 0 amount, 8..32 four levels, 40 a fifth level, 48..72 four times (time-table indexes).
tag RENV
i32le 1000
f32le 1.0
i32le 0
f32le 0
i32le 1000
f32le 1.0
i32le 1000
f32le 1.0
i32le 1000
f32le 1.0
i32le 0
f32le 0
at 48
pad 204
