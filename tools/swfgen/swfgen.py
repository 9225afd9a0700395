#!/usr/bin/env python3
"""Writes small Flash movies for tests: FWS (plain), CWS (zlib) or ZWS (LZMA).

Each movie holds an optional FileAttributes tag, an optional
SetBackgroundColor tag, one rectangle shape (the stage's top-left quarter)
placed on the stage, optionally a DoAction that loads another movie into
level 1, a text field in a device font, a sound, and a DefineBinaryData of
filler, and one ShowFrame per frame:

    swfgen.py OUT.swf [--signature FWS|CWS|ZWS] [--version N]
              [--width PX] [--height PX] [--rate FPS] [--frames N]
              [--background RRGGBB | --no-background] [--shape RRGGBB]
              [--file-attributes [FLAGS]] [--load URL] [--size BYTES]
              [--text TEXT --font NAME [--text-size PX] [--text-colour RRGGBB]
               [--bold] [--html] [--script]]
              [--event-sound HZ | --stream-sound HZ]

A device-font text field names its font only (a DefineFont2 without glyphs),
as the portal widgets did, so the player draws it with a face of its own.
With --script, a DoAction makes the field at run time instead and gives it
the font through a TextFormat, as widgets written in ActionScript did.
An event sound (DefineSound, StartSound) plays a sine tone looped for the
whole movie; a streamed one (SoundStreamHead, SoundStreamBlock per frame)
plays one as the frames pass; both 16-bit mono PCM.

--size pads the movie with bytes that do not compress until its file is
about that long (never shorter than the movie without them).

Also importable: movie(...) returns the bytes.
"""

import argparse
import lzma
import math
import struct
import sys
import zlib

TWIPS = 20


class Bits:
    """Big-endian bit writer, as the movie format packs RECTs and shapes."""

    def __init__(self):
        self.bits = []

    def unsigned(self, value, count):
        for i in range(count - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def signed(self, value, count):
        self.unsigned(value & ((1 << count) - 1), count)

    def tobytes(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def signed_bits(*values):
    """Bits enough for each value as a signed field."""
    return max(max(abs(v).bit_length() for v in values) + 1, 2)


def rect(xmin, xmax, ymin, ymax):
    n = signed_bits(xmin, xmax, ymin, ymax)
    b = Bits()
    b.unsigned(n, 5)
    for v in (xmin, xmax, ymin, ymax):
        b.signed(v, n)
    return b.tobytes()


def tag(code, body=b""):
    if len(body) < 0x3F:
        return struct.pack("<H", code << 6 | len(body)) + body
    return struct.pack("<HI", code << 6 | 0x3F, len(body)) + body


def shape(shape_id, w, h, rgb):
    """DefineShape: one solid rectangle of w x h twips at the origin."""
    body = struct.pack("<H", shape_id) + rect(0, w, 0, h)
    body += bytes([1, 0x00]) + bytes(rgb)  # one solid fill style
    body += bytes([0])  # no line styles
    b = Bits()
    b.unsigned(1, 4)  # fill bits
    b.unsigned(0, 4)  # line bits
    # Style change: fill style 1, move to (0, 0).
    b.unsigned(0, 1)
    b.unsigned(0b00101, 5)
    b.unsigned(1, 5)
    b.signed(0, 1)
    b.signed(0, 1)
    b.unsigned(1, 1)
    for dx, dy in ((w, 0), (0, h), (-w, 0), (0, -h)):
        n = signed_bits(dx, dy)
        b.unsigned(1, 1)  # edge
        b.unsigned(1, 1)  # straight
        b.unsigned(n - 2, 4)
        b.unsigned(0, 1)  # not general: one axis
        b.unsigned(1 if dx == 0 else 0, 1)  # vertical?
        b.signed(dy if dx == 0 else dx, n)
    b.unsigned(0, 6)  # end of shape
    return tag(2, body + b.tobytes())


def place(shape_id, depth):
    return tag(26, bytes([0x02]) + struct.pack("<HH", depth, shape_id))


def avm1(code, data=b""):
    """One action record: codes from 0x80 on carry a length."""
    return bytes([code]) + (struct.pack("<H", len(data)) + data if code >= 0x80 else b"")


def load_movie(url, level=1):
    """DoAction: GetURL of `url` into _level<level> (loadMovieNum), then End."""
    target = b"_level%d" % level
    return tag(12, avm1(0x83, url + b"\0" + target + b"\0") + b"\0")


def device_font(font_id, name, bold=False):
    """DefineFont2 naming a device font: no glyphs, no tables."""
    encoded = name.encode("utf-8")
    return tag(48, struct.pack("<HBBB", font_id, 0x01 if bold else 0x00, 0, len(encoded)) + encoded +
               struct.pack("<H", 0))


def text_field(field_id, font_id, text, width, height, size_px, rgb, html=False):
    """DefineEditText over the whole stage in a device font: read-only,
    multiline and wrapped, with the text as it starts."""
    body = struct.pack("<H", field_id) + rect(0, width, 0, height)
    flags = 0x80 | 0x40 | 0x20 | 0x08 | 0x04 | 0x01  # text, wrap, multiline, read-only, colour, font
    flags2 = 0x10 | (0x02 if html else 0)  # not selectable; HTML; never outlines
    body += bytes([flags, flags2]) + struct.pack("<HH", font_id, size_px * TWIPS) + bytes(rgb) + b"\xff"
    body += b"\0" + text.encode("utf-8") + b"\0"
    return tag(37, body)


def push(*values):
    """ActionPush of strings (UTF-8), booleans and integers."""
    data = b""
    for v in values:
        if isinstance(v, bool):
            data += bytes([5, int(v)])
        elif isinstance(v, int):
            data += b"\x07" + struct.pack("<i", v)
        else:
            data += b"\x00" + v.encode("utf-8") + b"\0"
    return avm1(0x96, data)


def scripted_text_field(font, text, width, height, size_px, rgb, bold=False, html=False):
    """DoAction making the field at run time, its font given by a TextFormat:
    _root.createTextField("t", 5, 0, 0, W, H);
    t.setNewTextFormat(new TextFormat(FONT, SIZE, COLOUR, BOLD));
    t.multiline = t.wordWrap = true; t.selectable = false;
    t.html = HTML; t.text (or t.htmlText) = TEXT."""
    call_method, new_object, get_variable, set_member, pop = 0x52, 0x40, 0x1C, 0x4F, 0x17
    colour = rgb[0] << 16 | rgb[1] << 8 | rgb[2]
    code = push(height, width, 0, 0, 5, "t", 6, "_root") + avm1(get_variable)
    code += push("createTextField") + avm1(call_method) + avm1(pop)
    code += push(bool(bold), colour, size_px, font, 4, "TextFormat") + avm1(new_object)
    code += push(1, "t") + avm1(get_variable) + push("setNewTextFormat") + avm1(call_method) + avm1(pop)
    for name, value in (("multiline", True), ("wordWrap", True), ("selectable", False), ("html", bool(html)),
                        ("htmlText" if html else "text", text)):
        code += push("t") + avm1(get_variable) + push(name, value) + avm1(set_member)
    return tag(12, code + b"\0")


SOUND_RATE = 22050


def tone(hz, samples, start=0):
    """16-bit little-endian PCM of a sine tone at half scale."""
    return b"".join(struct.pack("<h", round(16000 * math.sin(2 * math.pi * hz * (start + i) / SOUND_RATE)))
                    for i in range(samples))


def event_sound(sound_id, hz, seconds):
    """DefineSound of one second of the tone (whole periods), then
    StartSound looping it for `seconds`."""
    samples = SOUND_RATE  # a second of a whole number of periods loops without a click
    # Uncompressed little-endian (3), 22 kHz (2), 16-bit (1), mono (0).
    define = tag(14, struct.pack("<HBI", sound_id, 3 << 4 | 2 << 2 | 1 << 1, samples) + tone(hz, samples))
    loops = max(1, round(seconds * SOUND_RATE / samples))
    return define + tag(15, struct.pack("<HBH", sound_id, 0x04, loops))


def stream_head(rate):
    """SoundStreamHead: 16-bit mono PCM at 22 kHz, one block a frame."""
    per_frame = round(SOUND_RATE / rate)
    fmt = 2 << 2 | 1 << 1
    return tag(18, bytes([fmt, 3 << 4 | fmt]) + struct.pack("<H", per_frame))


def filler(count, seed=1):
    """DefineBinaryData of `count` bytes that compress to nothing shorter."""
    state = seed
    out = bytearray()
    while len(out) < count:
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        out += (state >> 32).to_bytes(4, "little")
    return tag(87, struct.pack("<HI", 2, 0) + bytes(out[:count]))


def movie(signature="FWS", version=10, width=550, height=400, rate=24.0, frames=1,
          background=(0x33, 0x66, 0x99), file_attributes=False, shape_rgb=(0xCC, 0x00, 0x00), load=None,
          size=None, text=None, font="_sans", text_size=24, text_rgb=(0xFF, 0xFF, 0x00), bold=False, html=False,
          event_hz=None, stream_hz=None, script=False):
    tags = b""
    if file_attributes is not None and file_attributes is not False:
        # True for a tag with no flags set, or the flags as a number.
        flags = 0 if file_attributes is True else file_attributes
        tags += tag(69, struct.pack("<I", flags))
    if background is not None:
        tags += tag(9, bytes(background))
    tags += shape(1, width * TWIPS // 2, height * TWIPS // 2, tuple(shape_rgb))
    tags += place(1, 1)
    if load is not None:
        tags += load_movie(load)
    if text is not None and script:
        tags += scripted_text_field(font, text, width, height, text_size, text_rgb, bold, html)
    elif text is not None:
        tags += device_font(2, font, bold)
        tags += text_field(3, 2, text, width * TWIPS, height * TWIPS, text_size, text_rgb, html)
        tags += place(3, 2)
    if event_hz is not None:
        tags += event_sound(4, event_hz, frames / rate)
    if size is not None:
        # The header (8), the filler's own tag head (6 + 6) and the rest.
        bare = len(movie(signature, version, width, height, rate, frames, background, file_attributes, shape_rgb,
                         load))
        tags += filler(max(0, size - bare - 12))
    if stream_hz is not None:
        tags += stream_head(rate)
        per_frame = round(SOUND_RATE / rate)
        for frame in range(frames):
            tags += tag(19, tone(stream_hz, per_frame, frame * per_frame)) + tag(1)
    else:
        tags += tag(1) * frames
    tags += tag(0)
    fixed = round(rate * 256)
    body = rect(0, width * TWIPS, 0, height * TWIPS) + struct.pack("<HH", fixed, frames) + tags
    length = 8 + len(body)
    if signature == "FWS":
        return b"FWS" + bytes([version]) + struct.pack("<I", length) + body
    if signature == "CWS":
        return b"CWS" + bytes([version]) + struct.pack("<I", length) + zlib.compress(body)
    if signature == "ZWS":
        alone = lzma.compress(body, format=lzma.FORMAT_ALONE)
        props, data = alone[:5], alone[13:]
        return b"ZWS" + bytes([version]) + struct.pack("<II", length, len(data)) + props + data
    raise ValueError("signature must be FWS, CWS or ZWS")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("out")
    p.add_argument("--signature", default="FWS", choices=["FWS", "CWS", "ZWS"])
    p.add_argument("--version", type=int, default=10)
    p.add_argument("--width", type=int, default=550)
    p.add_argument("--height", type=int, default=400)
    p.add_argument("--rate", type=float, default=24.0)
    p.add_argument("--frames", type=int, default=1)
    p.add_argument("--background", default="336699")
    p.add_argument("--no-background", action="store_true")
    p.add_argument("--shape", default="cc0000")
    p.add_argument("--file-attributes", nargs="?", const=0, type=lambda v: int(v, 0), metavar="FLAGS",
                   help="a FileAttributes tag first, with these flags (0x08: ActionScript 3)")
    p.add_argument("--load", help="address of a movie to load into level 1")
    p.add_argument("--size", type=int, help="pad the file to about this many bytes")
    p.add_argument("--text", help="a text field of this text (UTF-8) over the stage")
    p.add_argument("--font", default="_sans", help="the device font the text field names")
    p.add_argument("--text-size", type=int, default=24)
    p.add_argument("--text-colour", default="ffff00")
    p.add_argument("--bold", action="store_true")
    p.add_argument("--html", action="store_true", help="the text is HTML")
    p.add_argument("--script", action="store_true", help="ActionScript makes the field and sets its font")
    p.add_argument("--event-sound", type=int, metavar="HZ")
    p.add_argument("--stream-sound", type=int, metavar="HZ")
    a = p.parse_args()
    bg = None if a.no_background else tuple(bytes.fromhex(a.background))
    load = a.load.encode() if a.load else None
    data = movie(a.signature, a.version, a.width, a.height, a.rate, a.frames, bg, a.file_attributes,
                 tuple(bytes.fromhex(a.shape)), load, a.size, a.text, a.font, a.text_size,
                 tuple(bytes.fromhex(a.text_colour)), a.bold, a.html, a.event_sound, a.stream_sound,
                 a.script)
    with open(a.out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
