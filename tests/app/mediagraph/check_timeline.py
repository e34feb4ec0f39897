#!/usr/bin/env python3
"""check_timeline.py DIR: judges what the timeline tool rendered into DIR
(full.rgb/.pcm: a.avi 1-3 s, b.mpg 2-5 s, a.avi 4-5 s on a 352 x 288 RGB24
25 fps, 44.1 kHz stereo timeline; cut.rgb/.pcm: the same with 2-5 s cut
out; stretch1/stretch3: two short clips in stretch modes 1 and 3; speed:
two clips placed on half their media length) against ffmpeg's own decodes
of the clips."""
import array, json, math, os, subprocess, sys

d = sys.argv[1]
W, H, FPS, RATE = 352, 288, 25, 44100
FRAME = W * H * 3
MIN_PSNR = 30.0      # dB, per frame: scalers differ in their last bits
MIN_AUDIO_SNR = 30.0  # dB, per clip
CLIPS = [("a.avi", 1.0, 3.0), ("b.mpg", 2.0, 5.0), ("a.avi", 4.0, 5.0)]
fail = []


def run(*args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def probe(path):
    info = json.loads(run("ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=width,height,sample_aspect_ratio:format=start_time:frame=best_effort_timestamp_time,pts_time",
                          "-of", "json", path))
    st = info["streams"][0]
    start = float(info["format"].get("start_time", 0) or 0)
    times = []
    for f in info["frames"]:
        t = f.get("best_effort_timestamp_time", f.get("pts_time"))
        times.append(float(t) - start if t not in (None, "N/A") else (times[-1] if times else 0.0))
    return st["width"], st["height"], times


def fitted(w, h):
    # Kept in aspect with black borders, sides even, centred.
    if w / h > W / H:
        sh = int(W * h / w + 0.5) & ~1
        return W, sh, 0, (H - sh) // 2
    sw = int(H * w / h + 0.5) & ~1
    return sw, H, (W - sw) // 2, 0


def filled(w, h):
    # Kept in aspect and filling the picture, the overflow cut in the middle.
    if w / h > W / H:
        keep = int(w * (W / H) / (w / h) + 0.5) & ~1
        return f"crop={keep}:{h}:{((w - keep) // 2) & ~1}:0,scale={W}:{H}:flags=bicubic"
    keep = int(h * (w / h) / (W / H) + 0.5) & ~1
    return f"crop={w}:{keep}:0:{((h - keep) // 2) & ~1},scale={W}:{H}:flags=bicubic"


def unscaled(w, h):
    # The source's middle at its own size, black around where it is smaller.
    cw, ch = min(W, w) & ~1, min(H, h) & ~1
    return (f"crop={cw}:{ch}:{((w - cw) // 2) & ~1}:{((h - ch) // 2) & ~1},"
            f"pad={W}:{H}:{(W - cw) // 2}:{(H - ch) // 2}:black")


decoded = {}


def frames_of(name, mode=2):
    if (name, mode) not in decoded:
        path = os.path.join(d, name)
        w, h, times = probe(path)
        if mode == 3:
            vf = filled(w, h)
        elif mode == 1:
            vf = unscaled(w, h)
        else:
            sw, sh, x, y = fitted(w, h)
            vf = f"scale={sw}:{sh}:flags=bicubic,pad={W}:{H}:{x}:{y}:black"
        raw = run("ffmpeg", "-v", "error", "-i", path, "-vf", vf + ",vflip",
                  "-pix_fmt", "bgr24", "-f", "rawvideo", "-")
        decoded[(name, mode)] = (times, raw)
    return decoded[(name, mode)]


def reference_frame(t, clips=CLIPS, mode=2, speed=1.0):
    at = 0.0
    for name, ms, me in clips:
        if t < at + (me - ms) / speed - 1e-9:
            times, raw = frames_of(name, mode)
            mt = ms + (t - at) * speed
            i = max([k for k, ft in enumerate(times) if ft <= mt + 1e-6] or [0])
            return raw[i * FRAME:(i + 1) * FRAME]
        at += (me - ms) / speed
    return bytes(FRAME)


def worst_psnr(ours, ref):
    """The lowest frame PSNR of two raw files of equal frame counts."""
    stats = run("ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", f"{W}x{H}", "-i",
                os.path.join(d, ours), "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", f"{W}x{H}", "-i",
                os.path.join(d, ref), "-lavfi", "psnr=stats_file=-", "-f", "null", "-").decode()
    worst = None
    for line in stats.splitlines():
        fields = dict(p.split(":", 1) for p in line.split() if ":" in p)
        v = fields.get("psnr_avg", "inf")
        v = float("inf") if v == "inf" else float(v)
        n = int(fields.get("n", 0))
        if worst is None or v < worst[0]:
            worst = (v, n)
    return worst


def audio_snr(pcm, clips, speed=1.0):
    """Per clip: the SNR of our samples against ffmpeg's extraction (played
    speed times as fast, so its pitch moves too), in the clip's middle."""
    at = 0.0
    out = []
    for name, ms, me in clips:
        af = []
        if speed != 1.0:
            rate = int(json.loads(run("ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                      "stream=sample_rate", "-of", "json", os.path.join(d, name)))
                       ["streams"][0]["sample_rate"])
            af = ["-af", f"asetrate={round(rate * speed)},aresample={RATE}"]
        ref = array.array("h", run("ffmpeg", "-v", "error", "-ss", str(ms), "-t", str(me - ms), "-i",
                                   os.path.join(d, name), "-vn", *af, "-ar", str(RATE), "-ac", "2", "-f", "s16le", "-"))
        length = (me - ms) / speed
        a, b = round(at * RATE), round((at + length) * RATE)
        ours = pcm[2 * a:2 * b]
        n = min(len(ours), len(ref))
        # The middle of the clip, where neither resampler is still starting.
        lo, hi = n // 10, n - n // 10
        sig = sum(float(v) * v for v in ref[lo:hi]) or 1.0
        err = sum(float(ours[i] - ref[i]) ** 2 for i in range(lo, hi)) or 1e-9
        out.append((name, ms, me, 10 * math.log10(sig / err)))
        at += length
    return out


def read(name):
    with open(os.path.join(d, name), "rb") as f:
        return f.read()


full = read("full.rgb")
if len(full) != 150 * FRAME:
    fail.append(f"full.rgb holds {len(full) / FRAME} frames, not 150")
else:
    ref = b"".join(reference_frame(k * 0.04) for k in range(150))
    with open(os.path.join(d, "ref.rgb"), "wb") as f:
        f.write(ref)
    worst = worst_psnr("full.rgb", "ref.rgb")
    print(f"worst frame PSNR {worst[0]:.1f} dB (frame {worst[1] - 1})")
    if worst[0] < MIN_PSNR:
        fail.append(f"frame {worst[1] - 1} is {worst[0]:.1f} dB from ffmpeg's")

pcm = array.array("h", read("full.pcm"))
if len(pcm) != 264600 * 2:
    fail.append(f"full.pcm holds {len(pcm) // 2} sample frames, not 264600")
else:
    for name, ms, me, snr in audio_snr(pcm, CLIPS):
        print(f"clip {name} {ms}-{me} s: audio SNR {snr:.1f} dB")
        if snr < MIN_AUDIO_SNR:
            fail.append(f"audio of {name} {ms}-{me} s is {snr:.1f} dB from ffmpeg's")

# Stretch modes 1 and 3 on a.avi 1-2 s and b.mpg 2-3 s; the same clips of
# twice their length played at double speed.
SHORT = [("a.avi", 1.0, 2.0), ("b.mpg", 2.0, 3.0)]
LONG = [("a.avi", 1.0, 3.0), ("b.mpg", 2.0, 4.0)]
for name, clips, mode, speed in (("stretch1", SHORT, 1, 1.0), ("stretch3", SHORT, 3, 1.0),
                                 ("speed", LONG, 2, 2.0)):
    frames = read(name + ".rgb")
    if len(frames) != 50 * FRAME:
        fail.append(f"{name}.rgb holds {len(frames) / FRAME} frames, not 50")
        continue
    with open(os.path.join(d, name + ".ref.rgb"), "wb") as f:
        f.write(b"".join(reference_frame(k * 0.04, clips, mode, speed) for k in range(50)))
    worst = worst_psnr(name + ".rgb", name + ".ref.rgb")
    print(f"{name}: worst frame PSNR {worst[0]:.1f} dB (frame {worst[1] - 1})")
    if worst[0] < MIN_PSNR:
        fail.append(f"{name}: frame {worst[1] - 1} is {worst[0]:.1f} dB from ffmpeg's")
    sound = array.array("h", read(name + ".pcm"))
    if len(sound) != 88200 * 2:
        fail.append(f"{name}.pcm holds {len(sound) // 2} sample frames, not 88200")
    elif speed != 1.0:
        for clip, ms, me, snr in audio_snr(sound, clips, speed):
            print(f"{name}: clip {clip} {ms}-{me} s at {speed}x: audio SNR {snr:.1f} dB")
            if snr < MIN_AUDIO_SNR:
                fail.append(f"{name}: audio of {clip} {ms}-{me} s at {speed}x is {snr:.1f} dB from ffmpeg's")

cut = read("cut.rgb")
if len(cut) != 75 * FRAME:
    fail.append(f"cut.rgb holds {len(cut) / FRAME} frames, not 75")
elif len(full) == 150 * FRAME and cut[50 * FRAME:] != full[125 * FRAME:]:
    fail.append("after the cut, the frames from 2 s are not the former ones from 5 s")
cutpcm = read("cut.pcm")
if len(cutpcm) != 132300 * 4:
    fail.append(f"cut.pcm holds {len(cutpcm) // 4} sample frames, not 132300")

for f in fail:
    print("FAIL:", f)
sys.exit(1 if fail else 0)
