#!/usr/bin/env python3
"""The Linux edition's icons beside the Windows icon: each PNG square at the
size its folder names, with an alpha channel, and pixel for pixel the .ico's
32-bit image of that size where the .ico has one. ImageMagick decodes both,
not icongen.

usage: icons_test.py QZFLASH.ico PNG...   (each PNG in a folder named for its size)
"""
import hashlib
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from checking import check, finish  # noqa: E402


def rgba(image):
    """A digest of the decoded pixels, short enough to print."""
    pixels = subprocess.run(["convert", image, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    return hashlib.sha256(pixels).hexdigest()


def ico_images(path):
    """Index in the .ico of each size's 32-bit image, from its directory."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, 4)[0]
    out = {}
    for i in range(count):
        width, _, _, _, _, bits = struct.unpack_from("<BBBBHH", data, 6 + 16 * i)
        if bits == 32:
            out[width or 256] = i
    return out


def main():
    ico, pngs = sys.argv[1], sys.argv[2:]
    in_ico = ico_images(ico)
    compared = 0
    for png in pngs:
        size = int(os.path.basename(os.path.dirname(png)))
        shape = subprocess.run(["identify", "-format", "%wx%h %[channels]", png], capture_output=True, text=True).stdout
        check("%d px: square at its size, with alpha" % size, "%dx%d srgba" % (size, size), shape)
        if size in in_ico:
            compared += 1
            check("%d px: the .ico's 32-bit image" % size, rgba("%s[%d]" % (ico, in_ico[size])), rgba(png))
    check("sizes compared with the .ico", True, compared >= 2)
    return finish()


if __name__ == "__main__":
    sys.exit(main())
