#!/usr/bin/env bash
# Builds the comparison corpus into OUTDIR: one small source per family, written by the test folder's
# fixture scripts from the published layouts (and by sox and libgig for the loose samples and the .gig), so
# that two builds of the probe can be run over the same inputs.
#
#   tools/compare/make_corpus.sh OUTDIR
#
# Every source is a file in OUTDIR; disk and volume images (.img, .gkh, .eda, .ede) are walked through
# their item paths.
set -euo pipefail

out=${1:?usage: make_corpus.sh OUTDIR}
here=$(cd "$(dirname "$0")/../.." && pwd)
fx=$here/tests/fixtures
mkdir -p "$out"
cd "$out"

py() { python3 "$@" >/dev/null; }

# Loose samples (sox).
sox -n -r 44100 -b 16 -c 1 loose.aif synth 0.2 sine 440 2>/dev/null
sox -n -r 22050 -b 16 -c 2 loose.wav synth 0.2 square 660 2>/dev/null

# Sampler media and bank files.
py "$fx/make_roads.py" akai roads-s1000.ak1 s1000
py "$fx/make_roads.py" akai roads-s3000.ak3 s3000
py "$fx/make_roads.py" ensoniq roads-eps.efe eps
py "$fx/make_roads.py" ensoniq roads-eps16.efe eps16
py "$fx/make_roads.py" ensoniq roads-asr.efa asr
py "$fx/make_roads.py" eos roads.eos
py "$fx/make_roads.py" esi roads.esi
py "$fx/make_roads.py" prefix roads.eos roads-prefixed.eos "Prefixed Bank"
py "$fx/make_krz.py" file piano piano.krz
if command -v mformat >/dev/null; then
  py "$fx/make_krz.py" disk kurzweil.img bulk
fi
py "$fx/make_emu.py" disk emu.img
py "$fx/make_emu.py" esilayers layers.esi
py "$fx/make_ensoniq.py" build ensoniq-set
for f in vol.img vol.gkh vol.eda vol.ede; do mv "ensoniq-set/$f" "ensoniq-$f"; done
rm -rf ensoniq-set
if command -v hformat >/dev/null; then
  py "$fx/make_mac_disk.py" mac.img CORPUS 800 ":Sounds:" ":Sounds:Tone=loose.aif,AIFF" ":Sounds:Wave=loose.wav,WAVE"
fi

# Instrument files of software samplers.
mkdir -p exs-samples
py "$fx/make_exs.py" kit kit.exs exs-samples

# Loose samples and an SFZ over them (sox writes the WAVs; the SFZ gives keys, velocities and loops).
mkdir -p sfz-samples
sox -n -r 44100 -b 16 -c 1 sfz-samples/low.wav synth 0.25 sine 220 2>/dev/null
sox -n -r 22050 -b 16 -c 2 sfz-samples/high.wav synth 0.20 square 660 2>/dev/null
sox -n -r 48000 -b 24 -c 1 sfz-samples/deep.wav synth 0.10 sawtooth 110 2>/dev/null
cat > kit.sfz <<'EOF'
<global> ampeg_release=0.3
<group> lovel=0 hivel=90
<region> sample=sfz-samples/low.wav lokey=0 hikey=59 pitch_keycenter=57 tune=-25 loop_mode=loop_continuous loop_start=100 loop_end=9000
<region> sample=sfz-samples/deep.wav lokey=60 hikey=127 pitch_keycenter=45 loop_mode=no_loop
<group> lovel=91 hivel=127
<region> sample=sfz-samples/high.wav lokey=0 hikey=127 pitch_keycenter=76 tune=40 loop_mode=loop_continuous loop_start=10 loop_end=3000
EOF

# A .gig made by libgig (an outside writer), when its fixture program is given.
if [[ -n ${VELUNOR_MAKE_GIG:-} && -x $VELUNOR_MAKE_GIG ]]; then
  "$VELUNOR_MAKE_GIG" fixture.gig 3 split >/dev/null
fi
ls
