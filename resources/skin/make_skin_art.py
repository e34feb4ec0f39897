#!/usr/bin/env python3
"""Draws the pictures of the program's skins from their description.

make_skin_art.py ART.json SOURCE_DIR OUT_DIR
make_skin_art.py --program OUT_DIR

For every skin of ART.json the folder OUT_DIR/<skin> receives the skin's INI
files from SOURCE_DIR/<skin> and its pictures: plain pictures (24-bit BMP, or
8-bit gray with a ramp palette for "gray" ones) and image sets, whose states
become <set>.bmp, <set>_<STATE>.bmp, an alpha partner <set>_alpha.bmp and a
zone map <set>_ZONES.bmp (gray level = zone id, 0 elsewhere).

A skin's entry is merged over "base": a skin lists only what differs.

Two kinds of description share the file format:
- flat: a picture has a "fill" and "rects", a set maps each state to one
  colour ("states": {"NORMAL": "3C5A78", ...}), so that a state can be told
  by one pixel (the tests' skin);
- drawn: a set has a "look" and its zones say what they are ("kind") and
  show ("label" in the skin's language, "icon" of the icon theme); the
  script draws panels, keys, fields, tabs, tracks and bars with Pillow, a
  DejaVu font and the icon theme's symbolic icons rasterised by
  rsvg-convert (the shipped skins, for people).
"""
import copy
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def rgb(text):
    value = int(text, 16)
    return (value >> 16) & 255, (value >> 8) & 255, value & 255


def bmp_bytes(width, height, rows_top_down, gray):
    """A BMP file of rows given top-down as bytes (RGB triples or levels)."""
    bits = 8 if gray else 24
    stride = ((width * bits + 31) // 32) * 4
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256)) if gray else b""
    offset = 14 + 40 + len(palette)
    rows = []
    for row in reversed(rows_top_down):
        if not gray:
            swapped = bytearray(row)
            swapped[0::3], swapped[2::3] = row[2::3], row[0::3]
            row = bytes(swapped)
        rows.append(row + bytes(stride - len(row)))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       256 if gray else 0, 0)
    return header + info + palette + data


def write_bmp(path, width, height, pixel, gray):
    """pixel(x, y) gives (r, g, b), or a level for gray pictures; y = 0 is the top row."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            value = pixel(x, y)
            if gray:
                row.append(value)
            else:
                row += bytes(value)
        rows.append(bytes(row))
    with open(path, "wb") as out:
        out.write(bmp_bytes(width, height, rows, gray))


def save_image(path, image):
    """A Pillow image as a 24-bit BMP (RGB) or an 8-bit ramp-palette BMP (L)."""
    gray = image.mode == "L"
    if not gray:
        image = image.convert("RGB")
    width, height = image.size
    data = image.tobytes()
    step = width * (1 if gray else 3)
    rows = [data[i * step:(i + 1) * step] for i in range(height)]
    with open(path, "wb") as out:
        out.write(bmp_bytes(width, height, rows, gray))


# ---- flat pictures ---------------------------------------------------------

def painter(size, fill, rects, convert):
    """A pixel function: fill, with the later rectangles over the earlier ones."""
    width, height = size
    spans = [(r["rect"], convert(r["value"])) for r in rects]
    base = convert(fill)

    def pixel(x, y):
        for (left, top, right, bottom), value in reversed(spans):
            if left <= x < right and top <= y < bottom:
                return value
        return base
    return width, height, pixel


def draw_flat_picture(folder, name, desc):
    gray = desc.get("gray", False)
    convert = (lambda v: int(v)) if gray else rgb
    width, height, pixel = painter(desc["size"], desc["fill"], desc.get("rects", []), convert)
    write_bmp(os.path.join(folder, name + ".bmp"), width, height, pixel, gray)


def state_file(name, state):
    return name if state == "NORMAL" else name + "_" + state


def draw_alpha_and_zones(folder, name, desc):
    size = desc["size"]
    alpha = desc.get("alpha")
    if alpha is not None:
        width, height, pixel = painter(size, alpha["fill"], alpha.get("rects", []), int)
        write_bmp(os.path.join(folder, name + "_alpha.bmp"), width, height, pixel, True)
    zones = [z for z in desc.get("zones", []) if "id" in z]
    if zones:
        rects = [{"rect": z["rect"], "value": z["id"]} for z in zones]
        width, height, pixel = painter(size, 0, rects, int)
        write_bmp(os.path.join(folder, name + "_ZONES.bmp"), width, height, pixel, True)


def draw_flat_set(folder, name, desc):
    size = desc["size"]
    for state, colour in desc["states"].items():
        # A thumb (POS) may have a size of its own; the alpha partner then
        # does not fit it and it is drawn opaque.
        state_size = desc.get("sizes", {}).get(state, size)
        width, height, pixel = painter(state_size, colour, desc.get("rects", {}).get(state, []), rgb)
        write_bmp(os.path.join(folder, state_file(name, state) + ".bmp"), width, height, pixel, False)
    draw_alpha_and_zones(folder, name, desc)


# ---- drawn pictures --------------------------------------------------------

class Artist:
    """Draws the parts of a skin in one language from the description's
    looks, fonts and icon theme."""

    def __init__(self, art, language):
        from PIL import Image, ImageDraw, ImageFont
        self.Image, self.ImageDraw, self.ImageFont = Image, ImageDraw, ImageFont
        self.art = art
        self.language = language
        self.looks = art["looks"]
        self.colours = art["colours"]
        self.fonts = {}
        self.icons = {}
        self.icon_folder = tempfile.mkdtemp(prefix="mvxicons")

    def close(self):
        shutil.rmtree(self.icon_folder, ignore_errors=True)

    # -- resources

    def colour(self, value):
        return rgb(self.colours.get(value, value))

    def font(self, face, size):
        key = (face, size)
        if key not in self.fonts:
            path = self.art["fonts"][face]
            if not os.path.isfile(path):
                sys.exit("make_skin_art: the font %s is missing (tools/setup installs it)" % path)
            self.fonts[key] = self.ImageFont.truetype(path, size)
        return self.fonts[key]

    def icon(self, name, size):
        """The theme's symbolic icon as an alpha mask of size x size."""
        key = (name, size)
        if key in self.icons:
            return self.icons[key]
        svg = None
        for folder in self.art["icon_folders"]:
            if not os.path.isdir(folder):
                continue
            for context in sorted(os.listdir(folder)):
                candidate = os.path.join(folder, context, name + "-symbolic.svg")
                if os.path.isfile(candidate):
                    svg = candidate
                    break
            if svg:
                break
        if not svg:
            sys.exit("make_skin_art: no icon %s in %s (tools/setup installs the theme)" %
                     (name, ", ".join(self.art["icon_folders"])))
        png = os.path.join(self.icon_folder, "%s_%d.png" % (name, size))
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", png, svg], check=True)
        mask = self.Image.open(png).convert("RGBA").getchannel("A")
        self.icons[key] = mask
        return mask

    def text(self, value):
        """A label in the skin's language: a text, or {"en": ..., "de": ...}."""
        if isinstance(value, dict):
            return value.get(self.language, value.get("en", ""))
        return value

    def fitting_font(self, face, size, text, width, height, where):
        """The largest font of at most size that shows text inside width x
        height; a text that does not fit at 7 pixels stops the build."""
        draw = self.ImageDraw.Draw(self.Image.new("L", (1, 1)))
        for s in range(size, 6, -1):
            font = self.font(face, s)
            left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
            if right - left <= width and bottom - top <= height:
                return font
        sys.exit("make_skin_art: \"%s\" does not fit %d x %d (%s)" % (text, width, height, where))

    def put_text(self, image, rect, text, face, size, colour, align="center", where=""):
        if not text:
            return
        left, top, right, bottom = rect
        font = self.fitting_font(face, size, text, right - left, bottom - top, where)
        draw = self.ImageDraw.Draw(image)
        box = draw.textbbox((0, 0), text, font=font)
        w, h = box[2] - box[0], box[3] - box[1]
        if align == "left":
            x = left - box[0]
        elif align == "right":
            x = right - w - box[0]
        else:
            x = left + (right - left - w) // 2 - box[0]
        y = top + (bottom - top - h) // 2 - box[1]
        draw.text((x, y), text, font=font, fill=colour)

    def put_icon(self, image, name, box, size, colour):
        left, top, right, bottom = box
        mask = self.icon(name, size)
        x = left + (right - left - size) // 2
        y = top + (bottom - top - size) // 2
        image.paste(self.Image.new("RGB", (size, size), colour), (x, y), mask)

    # -- shapes

    def gradient_box(self, image, rect, top_colour, bottom_colour, outline, radius, open_bottom=False):
        """A rounded box filled top to bottom from one colour to the other; an
        open bottom (a tab) has square lower corners and no lower edge."""
        left, top, right, bottom = rect
        width, height = right - left, bottom - top
        if width <= 0 or height <= 0:
            return
        extra = radius + 1 if open_bottom else 0
        fill = self.Image.new("RGB", (width, height + extra))
        draw = self.ImageDraw.Draw(fill)
        a, b = self.colour(top_colour), self.colour(bottom_colour)
        for y in range(height + extra):
            t = min(1.0, y / max(1, height - 1))
            draw.line([(0, y), (width, y)], fill=tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3)))
        mask = self.Image.new("L", (width, height + extra), 0)
        self.ImageDraw.Draw(mask).rounded_rectangle([0, 0, width - 1, height + extra - 1], radius, fill=255)
        if outline:
            draw.rounded_rectangle([0, 0, width - 1, height + extra - 1], radius, outline=self.colour(outline))
        image.paste(fill.crop((0, 0, width, height)), (left, top), mask.crop((0, 0, width, height)))

    def body(self, image, look):
        """The panel under its zones: a rounded plate on the page colour."""
        width, height = image.size
        style = self.looks["panel"][look] if isinstance(look, str) else look
        self.ImageDraw.Draw(image).rectangle([0, 0, width, height], fill=self.colour("page"))
        if style.get("plate", True):
            self.gradient_box(image, (0, 0, width, height), style["top"], style["bottom"], style.get("outline"),
                              style.get("radius", 6))

    # -- zones

    def zone(self, image, zone, state, where):
        kind = zone.get("kind", "key")
        rect = tuple(zone["rect"])
        look = self.looks[kind]
        draw = getattr(self, "draw_" + look.get("draws", kind))
        draw(image, zone, rect, look, state, where)

    def state_look(self, look, state, zone=None):
        s = dict(look["states"].get(state, look["states"]["NORMAL"]))
        # A zone may have an ink of its own (the red of record) while it works.
        if zone and "ink" in zone and state != "DISABLED":
            s["ink"] = zone["ink"]
        return s

    def face(self, image, zone, rect, look, s, where, inset=None):
        """The picture and label of a key or a tab inside its box."""
        left, top, right, bottom = inset or rect
        shift = s.get("shift", 0)
        left, top, right, bottom = left + shift, top + shift, right + shift, bottom + shift
        colour = self.colour(s["ink"])
        label = self.text(zone.get("label", ""))
        icon = zone.get("icon")
        size = zone.get("size", look.get("icon", 16))
        face = look.get("font", "bold")
        if icon and label:
            # The picture on the left, the label beside it.
            pad = look.get("pad", 6)
            self.put_icon(image, icon, (left + pad, top, left + pad + size, bottom), size, colour)
            self.put_text(image, (left + pad + size + 4, top, right - pad, bottom), label, face,
                          zone.get("text", look.get("text", 11)), colour, "left", where)
        elif icon:
            self.put_icon(image, icon, (left, top, right, bottom), size, colour)
        elif label:
            pad = look.get("pad", 3)
            self.put_text(image, (left + pad, top + 1, right - pad, bottom - 1), label, face,
                          zone.get("text", look.get("text", 11)), colour, "center", where)

    def draw_key(self, image, zone, rect, look, state, where):
        s = self.state_look(look, state, zone)
        m = look.get("margin", 2)
        box = (rect[0] + m, rect[1] + m, rect[2] - m, rect[3] - m)
        self.gradient_box(image, box, s["top"], s["bottom"], s.get("outline"), look.get("radius", 5))
        if s.get("glow"):
            # A bar of the accent colour under a key that is on or pressed.
            self.ImageDraw.Draw(image).rectangle([box[0] + 4, box[3] - 3, box[2] - 5, box[3] - 2],
                                                 fill=self.colour(s["glow"]))
        self.face(image, zone, rect, look, s, where, box)

    def draw_tab(self, image, zone, rect, look, state, where):
        s = self.state_look(look, state)
        left, top, right, bottom = rect
        box = (left + 1, top + (0 if state == "DOWN" else 3), right - 1, bottom)
        self.gradient_box(image, box, s["top"], s["bottom"], s.get("outline"), look.get("radius", 6), True)
        if s.get("glow"):
            self.ImageDraw.Draw(image).rectangle([box[0] + 1, box[1] + 1, box[2] - 2, box[1] + 2],
                                                 fill=self.colour(s["glow"]))
        self.face(image, zone, rect, look, s, where, box)

    def draw_field(self, image, zone, rect, look, state, where):
        """A sunken field; the program writes its text."""
        s = self.state_look(look, state)
        m = look.get("margin", 1)
        box = (rect[0] + m, rect[1] + m, rect[2] - m, rect[3] - m)
        self.gradient_box(image, box, s["top"], s["bottom"], s.get("outline"), look.get("radius", 3))

    def draw_blank(self, image, zone, rect, look, state, where):
        """A place the program writes on: the panel shows through."""

    def draw_bar(self, image, zone, rect, look, state, where):
        """A progress bar: an empty trough, and in the POS picture the full bar
        (the program shows it up to the done part)."""
        s = self.state_look(look, state)
        m = look.get("margin", 2)
        box = (rect[0] + m, rect[1] + m, rect[2] - m, rect[3] - m)
        self.gradient_box(image, box, s["top"], s["bottom"], s.get("outline"), look.get("radius", 3))
        label = self.text(zone.get("label", ""))
        if label:
            self.put_text(image, (box[0] + 5, box[1], box[0] + 60, box[3]), label, "bold", 9,
                          self.colour(s["ink"]), "left", where)

    def draw_track(self, image, zone, rect, look, state, where):
        """A slider's groove along the middle of its zone, the thumb's path."""
        s = self.state_look(look, state)
        left, top, right, bottom = rect
        middle = zone.get("middle", (top + bottom) // 2)
        self.gradient_box(image, (left + 6, middle - 2, right - 6, middle + 3), s["top"], s["bottom"],
                          s.get("outline"), 2)
        draw = self.ImageDraw.Draw(image)
        for i in range(11):
            x = left + 8 + (right - left - 16) * i // 10
            draw.line([(x, middle + 5), (x, middle + (8 if i % 5 == 0 else 6))], fill=self.colour(s["ink"]))

    def draw_indicator(self, image, zone, rect, look, state, where):
        """A lamp with a picture: lit (DOWN) while its option is on."""
        s = self.state_look(look, state)
        m = look.get("margin", 3)
        box = (rect[0] + m, rect[1] + m, rect[2] - m, rect[3] - m)
        self.gradient_box(image, box, s["top"], s["bottom"], s.get("outline"), look.get("radius", 4))
        self.face(image, zone, rect, look, s, where, box)

    # -- pictures

    def decor(self, image, items, where, face="regular"):
        for item in items:
            colour = self.colour(item.get("colour", "caption"))
            if "text" in item:
                self.put_text(image, tuple(item["rect"]), self.text(item["text"]), item.get("font", face),
                              item.get("size", 9), colour, item.get("align", "center"), where)
            elif "icon" in item:
                self.put_icon(image, item["icon"], tuple(item["rect"]), item.get("size", 16), colour)
            elif "line" in item:
                self.ImageDraw.Draw(image).line([tuple(p) for p in item["line"]], fill=colour)
            elif "box" in item or "disc" in item:
                outline = self.colour(item["outline"]) if "outline" in item else None
                draw = self.ImageDraw.Draw(image)
                if "box" in item:
                    left, top, right, bottom = item["box"]
                    draw.rectangle([left, top, right - 1, bottom - 1], fill=colour, outline=outline)
                else:
                    left, top, right, bottom = item["disc"]
                    draw.ellipse([left, top, right - 1, bottom - 1], fill=colour, outline=outline)

    def set_picture(self, desc, state, where):
        image = self.Image.new("RGB", tuple(desc["size"]))
        self.body(image, desc.get("look", "plain"))
        face = desc.get("decor_font", "regular")
        self.decor(image, desc.get("decor", []), where, face)
        self.decor(image, desc.get("state_decor", {}).get(state, []), where, face)
        for zone in desc.get("zones", []):
            self.zone(image, zone, state, "%s zone %s" % (where, zone.get("id", zone["rect"])))
        return image

    def thumb(self, desc):
        """A slider's thumb of its own size (the POS picture of a set)."""
        look = self.looks["thumb"]
        width, height = desc["thumb"]
        image = self.Image.new("RGB", (width, height), self.colour("page"))
        self.gradient_box(image, (0, 0, width, height), look["top"], look["bottom"], look["outline"], 2)
        draw = self.ImageDraw.Draw(image)
        draw.line([(width // 2, 3), (width // 2, height - 4)], fill=self.colour(look["grip"]))
        return image

    def draw_set(self, folder, name, desc):
        where = name
        states = desc.get("states", ["NORMAL", "OVER", "DOWN", "DISABLED"])
        for state in states:
            if state == "POS" and "thumb" in desc:
                image = self.thumb(desc)
            else:
                image = self.set_picture(desc, state, where)
            save_image(os.path.join(folder, state_file(name, state) + ".bmp"), image)
        draw_alpha_and_zones(folder, name, desc)

    def draw_picture(self, folder, name, desc):
        image = self.Image.new("RGB", tuple(desc["size"]), self.colour(desc.get("fill", "page")))
        if "look" in desc:
            self.body(image, desc["look"])
        self.decor(image, desc.get("decor", []), name)
        save_image(os.path.join(folder, name + ".bmp"), image)


def merge(base, extra):
    result = copy.deepcopy(base)
    for key, value in extra.items():
        if isinstance(value, dict) and isinstance(result.get(key), dict):
            result[key] = merge(result[key], value)
        else:
            result[key] = copy.deepcopy(value)
    return result


def is_flat_set(desc):
    return isinstance(desc.get("states"), dict)


def main(art_path, source_dir, out_dir):
    with open(art_path) as f:
        art = json.load(f)
    for skin, extra in art["skins"].items():
        desc = merge(art["base"], extra)
        folder = os.path.join(out_dir, skin)
        if os.path.isdir(folder):
            shutil.rmtree(folder)
        os.makedirs(folder)
        for ini in ("skin.ini", "skinpos.ini"):
            shutil.copyfile(os.path.join(source_dir, skin, ini), os.path.join(folder, ini))
        artist = None
        try:
            for name, picture in desc["pictures"].items():
                if "look" in picture or "decor" in picture:
                    artist = artist or Artist(art, desc.get("language", "en"))
                    artist.draw_picture(folder, name, picture)
                else:
                    draw_flat_picture(folder, name, picture)
            for name, image_set in desc["sets"].items():
                if is_flat_set(image_set):
                    draw_flat_set(folder, name, image_set)
                else:
                    artist = artist or Artist(art, desc.get("language", "en"))
                    artist.draw_set(folder, name, image_set)
        finally:
            if artist:
                artist.close()


def write_ico(path, sizes, colour, mark):
    """An icon of one 32-bit image per size: the colour with a square mark in its middle."""
    images = []
    for size in sizes:
        lo, hi = size // 4, size - size // 4
        rows = b""
        for y in range(size - 1, -1, -1):
            for x in range(size):
                r, g, b = rgb(mark if lo <= x < hi and lo <= y < hi else colour)
                rows += bytes((b, g, r, 255))
        mask = bytes((((size + 31) // 32) * 4) * size)
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
        images.append((size, info + rows + mask))
    offset = 6 + 16 * len(images)
    header = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as out:
        out.write(header + entries + b"".join(data for _, data in images))


def program_art(out_dir):
    """The program's own pictures: its two icons, the format line's bitmap and
    the drop-down's scroll bar (its four states side by side)."""
    os.makedirs(out_dir, exist_ok=True)
    write_ico(os.path.join(out_dir, "Morvantix.ico"), (32, 16), "1E3C5A", "FF901E")
    write_ico(os.path.join(out_dir, "MorvantixSmall.ico"), (16, 32), "1E3C5A", "E6E6E6")
    width, height, pixel = painter((16, 16), "3C5A78", [{"rect": [4, 4, 12, 12], "value": "E6E6E6"}], rgb)
    write_bmp(os.path.join(out_dir, "FormatLine.bmp"), width, height, pixel, False)
    states = ["404850", "6090C0", "5A78A0", "303030"]
    rects = [{"rect": [i * 16, 0, i * 16 + 16, 64], "value": c} for i, c in enumerate(states)]
    width, height, pixel = painter((64, 64), "404850", rects, rgb)
    write_bmp(os.path.join(out_dir, "DropdownScrollbar.bmp"), width, height, pixel, False)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--program":
        program_art(sys.argv[2])
    elif len(sys.argv) != 4:
        sys.exit("usage: make_skin_art.py ART.json SOURCE_DIR OUT_DIR | --program OUT_DIR")
    else:
        main(*sys.argv[1:])
