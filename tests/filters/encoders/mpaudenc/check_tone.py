#!/usr/bin/env python3
"""check_tone.py NAME DECODED RATE CHANNELS INPUT INRATE INCHANNELS TIMES

The decoded 16-bit tone against its input: duration within one Layer II
frame, frequency 1 kHz within 1 %, level within 1 dB, signal-to-noise
ratio at least MIN_SNR_DB (a least-squares 1 kHz fit per channel, the
edges left out); the sample times start at 0, rise and mark sync points.
"""
import math
import struct
import sys

MIN_SNR_DB = 30.0  # measured: about 62 dB at 48000 Hz, 75 at 32000, 47 at 22050, 37 at 44100


def samples(path, channels):
    data = open(path, 'rb').read()
    n = len(data) // 2
    values = struct.unpack('<%dh' % n, data[:n * 2])
    return [values[c::channels] for c in range(channels)]


def fit(x, rate, skip):
    part = x[skip:len(x) - skip]
    n = len(part)
    w = 2 * math.pi * 1000.0 / rate
    a = 2.0 / n * sum(v * math.sin(w * (i + skip)) for i, v in enumerate(part))
    b = 2.0 / n * sum(v * math.cos(w * (i + skip)) for i, v in enumerate(part))
    residual = sum((v - a * math.sin(w * (i + skip)) - b * math.cos(w * (i + skip))) ** 2 for i, v in enumerate(part))
    amplitude = math.hypot(a, b)
    signal = amplitude * amplitude / 2 * n
    crossings = sum(1 for i in range(1, n) if (part[i - 1] < 0) != (part[i] < 0))
    return amplitude / 32767.0, 10 * math.log10(signal / max(residual, 1e-9)), crossings / 2.0 / (n / rate)


def main():
    name, decoded, rate, ch, inp, inrate, inch, times = sys.argv[1:9]
    rate, ch, inrate, inch = int(rate), int(ch), int(inrate), int(inch)
    ok = True
    out = samples(decoded, ch)
    in_frames = len(open(inp, 'rb').read()) // (2 * inch)
    expected = in_frames * rate / inrate
    if abs(len(out[0]) - expected) > 1152:
        print('%s: %d decoded samples for %.0f input samples' % (name, len(out[0]), expected))
        ok = False
    for c, x in enumerate(out):
        level, snr, freq = fit(x, rate, 2048)
        print('%s channel %d: %.1f Hz, level %.3f, SNR %.1f dB' % (name, c, freq, level, snr))
        if abs(freq - 1000) > 10 or abs(20 * math.log10(max(level, 1e-9) / 0.5)) > 1 or snr < MIN_SNR_DB:
            print('%s channel %d: tone not kept' % (name, c))
            ok = False
    rows = [line.split() for line in open(times)]
    stamped = [r for r in rows if r[2] == '1']
    starts = [int(r[0]) for r in stamped]
    if not stamped or starts[0] != 0 or any(b <= a for a, b in zip(starts, starts[1:])) or \
            any(r[3] != '1' for r in stamped) or len(rows) - len(stamped) > 2:
        print('%s: sample times not stamped sync points rising from 0 (%d of %d stamped)' %
              (name, len(stamped), len(rows)))
        ok = False
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
