#!/usr/bin/env bash
# Makes the demo sounds in this folder from nothing but synthesis, so every
# sound we ship is our own: WAV by sox, one MP3 encoded by lame and one MIDI
# written byte by byte below. Run it again after changing a sound.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

wav() { sox -n -r 22050 -c 1 -b 16 "$@"; }

# Route set: the two-tone "ピンポン", a bright strike and a lower answer.
wav "$tmp/pin.wav" synth 0.42 sine 830 fade h 0.004 0.42 0.38 vol 0.55
wav "$tmp/pon.wav" synth 0.85 sine 659 fade h 0.004 0.85 0.8 vol 0.55
sox "$tmp/pin.wav" "$tmp/pon.wav" chime.wav

# Keypad key: a dry tick.
wav click.wav synth 0.025 square 1800 fade l 0 0.025 0.022 vol 0.35

# Data forward and back: a single soft "ポーン".
wav step.wav synth 0.9 sine 880 sine 1760 remix - fade h 0.005 0.9 0.85 vol 0.5

# Before an announcement: a short buzzer.
wav buzzer.wav synth 0.3 square 233 fade l 0.005 0.3 0.05 vol 0.25

# A short fanfare, kept as MP3 so the demo has one of each kind.
notes=(523.25 659.25 783.99 1046.5)
parts=()
for i in "${!notes[@]}"; do
    len=0.14
    [ "$i" -eq 3 ] && len=0.6
    wav "$tmp/n$i.wav" synth "$len" triangle "${notes[$i]}" fade h 0.005 "$len" 0.04 vol 0.5
    parts+=("$tmp/n$i.wav")
done
sox "${parts[@]}" "$tmp/fanfare.wav"
lame --quiet -b 64 "$tmp/fanfare.wav" fanfare.mp3

# A door chime as General MIDI: tubular bells, E5 C5 G4, at 120 beats a minute
# and 480 ticks a beat. Each event is a delta time, a status and its data.
track='00FF510307A120'  # tempo: 500000 us a beat
track+='00C00E'         # tubular bells
track+='00904C50''8360804C00'
track+='00904850''8360804800'
track+='00904350''8740804300'
track+='00FF2F00'       # end of track
hex="4D546864000000060000000101E0""4D54726B$(printf '%08X' $((${#track} / 2)))$track"
for ((i = 0; i < ${#hex}; i += 2)); do printf "\\x${hex:i:2}"; done >doorchime.mid
