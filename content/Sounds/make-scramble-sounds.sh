#!/bin/sh
# Rebuilds the scrambled-word game's own sounds with sox: ./make-scramble-sounds.sh (run in this folder).
set -e
R="-r 22050 -c 1 -b 16"
# Two letters trading places: a short rising swish.
sox -n $R swap.wav synth 0.16 sine 500-1100 fade 0.01 0.16 0.08 vol 0.35
# A letter picked up: a soft wooden tap.
sox -n $R pick.wav synth 0.06 pluck 880 fade 0.002 0.06 0.04 vol 0.6
