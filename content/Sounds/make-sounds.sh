#!/bin/sh
# Rebuilds the matching game's sounds with sox: ./make-sounds.sh (run in this folder).
set -e
R="-r 22050 -c 1 -b 16"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

note() {  # file seconds frequency [voice]
    sox -n $R "$1" synth "$2" "${4:-pluck}" "$3" fade 0.005 "$2" 0.04 vol 0.7
}
join() {  # out in...
    out=$1; shift
    sox "$@" $R "$out"
}

sox -n $R click.wav synth 0.035 sine 1500 fade 0.001 0.035 0.03 vol 0.5

note $T/c1.wav 0.09 1046.5; note $T/c2.wav 0.22 1318.5
join correct.wav $T/c1.wav $T/c2.wav

sox -n $R wrong.wav synth 0.3 square 210-130 fade 0.005 0.3 0.12 vol 0.25

note $T/t1.wav 0.14 880; note $T/t2.wav 0.14 740; note $T/t3.wav 0.3 587.3
join timeup.wav $T/t1.wav $T/t2.wav $T/t3.wav

note $T/l1.wav 0.08 523.3; note $T/l2.wav 0.08 659.3; note $T/l3.wav 0.08 784; note $T/l4.wav 0.25 1046.5
join levelup.wav $T/l1.wav $T/l2.wav $T/l3.wav $T/l4.wav

note $T/g1.wav 0.25 392; note $T/g2.wav 0.25 329.6; note $T/g3.wav 0.6 261.6
join gameover.wav $T/g1.wav $T/g2.wav $T/g3.wav

note $T/v1.wav 0.12 523.3; note $T/v2.wav 0.12 659.3; note $T/v3.wav 0.12 784
note $T/v4.wav 0.3 1046.5; note $T/v5.wav 0.12 784; note $T/v6.wav 0.6 1046.5
join victory.wav $T/v1.wav $T/v2.wav $T/v3.wav $T/v4.wav $T/v5.wav $T/v6.wav

# Background loop: a pentatonic tune over a soft bass, 32 beats at 120 per minute (16 s).
i=0
for f in 523.3 587.3 659.3 784 659.3 587.3 523.3 440 \
         392 440 523.3 587.3 659.3 587.3 523.3 523.3 \
         659.3 784 880 784 659.3 587.3 659.3 784 \
         880 784 659.3 587.3 523.3 440 523.3 523.3; do
    sox -n $R $T/m$(printf %02d $i).wav synth 0.5 pluck $f fade 0.01 0.5 0.2 vol 0.35
    i=$((i + 1))
done
sox $T/m*.wav $R $T/melody.wav
j=0
for f in 130.8 110 98 130.8 130.8 110 98 130.8; do
    sox -n $R $T/b$j.wav synth 2 sine $f fade 0.05 2 0.3 vol 0.3
    j=$((j + 1))
done
sox $T/b*.wav $R $T/bass.wav
sox -m $T/melody.wav $T/bass.wav $R $T/music.wav norm -6
sox $T/music.wav -C 3 music.ogg
