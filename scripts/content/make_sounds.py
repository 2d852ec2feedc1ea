#!/usr/bin/env python3
"""Writes the short sample sounds of content/sounds/ (no dependencies)."""
import math
import random
import struct

from content_files import run, write_bytes


def write_wav(name, rate, channels, bits, frames):
    """frames: a list of tuples of floats in -1..1, one value per channel."""
    data = bytearray()
    for frame in frames:
        for v in frame:
            v = max(-1.0, min(1.0, v))
            if bits == 8:
                data.append(int(round(v * 127)) + 128)
            else:
                data.extend(struct.pack("<h", int(round(v * 32767))))
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + bytes(data)
    if len(data) % 2:
        body += b"\x00"
    write_bytes("sounds/" + name, b"RIFF" + struct.pack("<I", len(body)) + body)


def main():
    rnd = random.Random(7)
    # A rifle shot: a noise burst with a fast decay and a low thump, 0.3 s, 16-bit mono.
    rate = 22050
    shot = []
    for i in range(int(rate * 0.3)):
        t = i / rate
        noise = rnd.uniform(-1, 1) * math.exp(-t * 22)
        thump = math.sin(2 * math.pi * 70 * t) * math.exp(-t * 12)
        shot.append((0.7 * noise + 0.5 * thump,))
    write_wav("shot.wav", rate, 1, 16, shot)
    # A menu click: 40 ms, 8-bit mono.
    rate = 11025
    click = []
    for i in range(int(rate * 0.04)):
        t = i / rate
        click.append((math.sin(2 * math.pi * 1800 * t) * math.exp(-t * 120),))
    write_wav("click.wav", rate, 1, 8, click)
    # Menu music: a 2-s loop of two alternating chords, 16-bit stereo; each chord fades in and
    # out over 25 ms, so the loop wraps without a click.
    rate = 11025
    chords = [(220.0, 277.0, 330.0), (196.0, 247.0, 294.0)]
    music = []
    n = rate * 2
    for i in range(n):
        t = i / rate
        chord = chords[0] if t < 1.0 else chords[1]
        local = t % 1.0
        env = min(1.0, local * 40) * min(1.0, (1.0 - local) * 40)
        left = sum(math.sin(2 * math.pi * f * t) for f in chord) / 3 * 0.4 * env
        right = sum(math.sin(2 * math.pi * f * 1.002 * t) for f in chord) / 3 * 0.4 * env
        music.append((left, right))
    write_wav("music_loop.wav", rate, 2, 16, music)


if __name__ == "__main__":
    run(main, __doc__)
