"""The anchor values of the measured parameter-scale tables (index: value), shared by gen_scale_tables.py
and check_scale_tables.py.

Each table entry is fixed by the anchors; entries between anchors are filled by the generator and are not
measured values. A table description:
  size       number of entries (indices 0 .. size - 1)
  kind       "float" (single-precision seconds or Hz), "double" (Hz) or "int16" (whole Hz)
  anchors    {index: value}: kept exactly
  final_zero True when the last entry is 0 after a rising run (excluded from the order check)
  strict     True when the entries must rise strictly (LFO and cutoff tables, so a rate or frequency that
             is a table entry maps back to its own value)
  multiple   every entry but the last is a whole multiple of this step (seconds)
  copy_from  (table, ranges) entries taken from another table before the anchors are applied
"""


def steps(first, last, start, step):
    """{i: start + step * (i - first)} for first..last."""
    return {i: round(start + step * (i - first), 10) for i in range(first, last + 1)}


def merge(*parts):
    out = {}
    for p in parts:
        out.update(p)
    return out


TIME_TABLES = {
    "EnsoniqTimes": dict(size=100, kind="float", anchors={
        0: 0, 1: 0.01, 7: 0.08, 8: 0.08, 10: 0.1, 20: 0.2, 30: 0.41, 40: 0.82, 50: 1.6, 60: 3.2, 70: 6.5,
        80: 13, 90: 26, 99: 49}),
    "AkaiTimes": dict(size=100, kind="float", anchors=merge(
        {0: 0}, steps(1, 32, 0.001, 0.001),
        {40: 0.065, 47: 0.1, 55: 0.2, 60: 0.35, 70: 1.25, 80: 2.8, 90: 6, 99: 24})),
    "EsiTimes": dict(size=128, kind="float", anchors={
        0: 0, 1: 0.003, 16: 0.053, 32: 0.12, 48: 0.2, 64: 0.42, 80: 2, 96: 8, 112: 30, 119: 53, 120: 76.22,
        126: 142.36, 127: 163.69}),
    "EosTimes": dict(size=128, kind="float", multiple=0.006, anchors={
        0: 0, 1: 0.012, 16: 0.138, 32: 0.408, 48: 1.044, 64: 2.586, 80: 6.318, 96: 15.564, 112: 41.646,
        126: 142.362, 127: 163.6}),
    "RolandTimes": dict(size=128, kind="float", anchors=merge(
        {0: 0}, steps(1, 20, 0.01, 0.01),
        {32: 0.44, 48: 1, 64: 1.79, 72: 2.5, 73: 2.7, 80: 4.2, 96: 7.6, 112: 13.5, 119: 20.5},
        steps(120, 127, 30, 10))),
    "RolandToGigaTimes": dict(size=128, kind="float",
                              copy_from=("RolandTimes", [(0, 6), (66, 127)]),
                              anchors={16: 0.31, 32: 0.92, 42: 1.33, 48: 1.5, 64: 1.84}),
    "FantomTimes": dict(size=128, kind="float", anchors={
        0: 0, 1: 0.01, 16: 0.061, 32: 0.13, 48: 0.36, 64: 1.09, 80: 2.2, 96: 4.4, 112: 9.7, 126: 27,
        127: 30}),
    "TritonTimes": dict(size=100, kind="float", anchors={
        0: 0, 1: 0.001, 10: 0.055, 20: 0.11, 30: 0.165, 40: 0.23, 50: 0.5, 60: 1, 70: 1.9, 80: 3.5,
        89: 8.8, 93: 14, 99: 78}),
    # Entries 0..9 follow the EXSAttackZero setting and are not part of this table's data (see below).
    "ExsTimes": dict(size=128, kind="float", anchors={
        0: 0.00152, 1: 0.00213, 2: 0.00324, 3: 0.00435, 4: 0.00516, 5: 0.00567, 6: 0.00618, 7: 0.00669,
        8: 0.00711, 9: 0.00752, 10: 0.00797, 11: 0.01097, 12: 0.01476, 13: 0.01946, 14: 0.02519,
        15: 0.0321, 16: 0.04035, 17: 0.05009, 32: 0.108, 48: 0.22159, 64: 0.68616, 80: 1.6547,
        96: 3.3423, 101: 4, 112: 6.0486, 126: 9.6887, 127: 10}),
    "ExsAttackZeroTimes": dict(size=10, kind="float", anchors={
        0: 0, 1: 0.00003, 2: 0.00009, 3: 0.00024, 4: 0.00049, 5: 0.00092, 6: 0.00157, 7: 0.00252,
        8: 0.00384, 9: 0.00562}),
    # The measured SampleCell values, before the table is halved (anchors given after halving, doubled).
    "SampleCellMeasuredTimes": dict(size=100, kind="float", anchors={
        k: v * 2 for k, v in {0: 0, 1: 0.005, 10: 0.05, 20: 0.105, 30: 0.23, 40: 0.49, 50: 1.05, 60: 2.25,
                              70: 4.8, 80: 10, 90: 18, 99: 28.5}.items()}),
    "AkpTimes": dict(size=101, kind="float", anchors={
        0: 0, 1: 0.002, 10: 0.016, 20: 0.044, 30: 0.124, 40: 0.3, 50: 1, 60: 3, 70: 8, 80: 19, 90: 36,
        99: 46, 100: 47}),
    "UnityReleaseTimes": dict(size=101, kind="float", final_zero=True, anchors={
        0: 0.0025, 1: 0.005, 10: 0.012, 20: 0.022, 30: 0.0425, 40: 0.175, 50: 0.425, 60: 0.85, 63: 1,
        70: 1.5, 80: 12, 90: 215, 99: 900, 100: 0}),
    "UnityAttackTimes": dict(size=101, kind="float", final_zero=True,
                             copy_from=("UnityReleaseTimes", [(0, 56)]),
                             anchors={60: 0.715, 69: 0.875, 80: 1.9, 90: 33, 99: 400, 100: 0}),
    "MotifTimes": dict(size=128, kind="float", anchors={
        0: 0, 1: 0.004, 16: 0.028, 32: 0.055, 48: 0.1, 64: 0.66, 80: 2, 96: 6.4, 112: 24, 126: 70,
        127: 80}),
}

LFO_TABLES = {
    "Lfo209Rates": dict(size=128, kind="double", strict=True, anchors={
        0: 0.08, 1: 0.11, 2: 0.15, 3: 0.18, 16: 0.67, 23: 0.99, 24: 1.04, 32: 1.48, 48: 2.6, 64: 4.13,
        80: 6.24, 96: 9.13, 112: 13.09, 126: 17.76, 127: 18.14}),
    # Entries 0..34 are 0; the listed part starts at 35.
    "Lfo225Rates": dict(size=128, kind="double", anchors=merge({i: 0 for i in range(35)}, {
        35: 0.125, 36: 0.135, 48: 0.262, 64: 0.64, 80: 1.71, 96: 4.3, 112: 10.75, 120: 17, 123: 22,
        124: 24.5, 125: 27.5, 126: 30, 127: 35}), strict_from=34),
    "Lfo208Rates": dict(size=100, kind="double", strict=True, anchors={
        0: 0.35, 1: 0.48, 16: 2.12, 32: 4.12, 48: 6.12, 64: 7.8, 80: 10.15, 96: 12.2, 99: 12.5}),
    "Lfo211Rates": dict(size=128, kind="double", strict=True, anchors={
        0: 0.001, 1: 0.005, 2: 0.008, 16: 0.032, 32: 0.078, 48: 0.2, 64: 0.5, 76: 1, 80: 1.4, 96: 3.45,
        112: 8, 127: 12.5}),
    "Lfo305Rates": dict(size=128, kind="double", strict=True, anchors={
        0: 0.001, 1: 0.005, 2: 0.008, 3: 0.02, 4: 0.06, 15: 0.105, 16: 0.11, 17: 0.115, 32: 0.23, 48: 0.51,
        60: 1, 64: 1.28, 80: 2.875, 96: 6, 112: 9.4, 122: 11, 123: 13, 124: 15, 125: 18, 126: 21,
        127: 23}),
    "EosLfoRates": dict(size=128, kind="float", strict=True, anchors={
        0: 0.08, 1: 0.11, 2: 0.15, 3: 0.17, 16: 0.69, 32: 1.49, 48: 2.59, 64: 4.12, 80: 6.26, 96: 9.16,
        112: 13.12, 126: 17.7, 127: 18.01}),
}


def _cutoff_anchors():
    a = {}
    hz = 57
    a[0] = hz
    # Whole-hertz steps near the bottom: (last index of the run, step).
    i = 0
    for last, step in [(18, 2), (33, 3), (45, 4), (54, 5), (61, 6), (68, 7)]:
        while i < last:
            i += 1
            hz += step
            a[i] = hz
    a.update({16: 89, 18: 93, 32: 135, 33: 138, 45: 186, 48: 201, 54: 231, 61: 273, 64: 294, 68: 322})
    a.update({80: 425, 81: 435, 82: 445, 88: 510, 89: 522, 90: 534, 96: 611, 112: 875, 117: 979, 118: 1001,
              127: 1221, 128: 1248, 144: 1776, 160: 2522, 166: 2876, 167: 2940, 168: 3005, 176: 3579,
              192: 5075, 208: 7192, 224: 10189, 240: 14433, 254: 19570, 255: 20000})
    return a


CUTOFF_TABLES = {
    "CutoffHz": dict(size=256, kind="int16", strict=True, anchors=_cutoff_anchors()),
}

ALL_TABLES = {}
ALL_TABLES.update(TIME_TABLES)
ALL_TABLES.update(LFO_TABLES)
ALL_TABLES.update(CUTOFF_TABLES)
