"""Colours counted in a part of a screenshot (ImageMagick's histogram), for
the tests that look at what the preview view shows."""
import re
import subprocess


def colour_counts(path, box):
    """Pixels of each colour in the box (x, y, width, height) of a screenshot."""
    x, y, w, h = box
    out = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-format", "%c",
                          "histogram:info:-"], capture_output=True).stdout.decode()
    counts = {}
    for line in out.splitlines():
        m = re.match(r"\s*(\d+): \(\s*(\d+),\s*(\d+),\s*(\d+)", line)
        if m:
            counts[tuple(int(v) for v in m.groups()[1:4])] = int(m.group(1))
    return counts


def near(counts, rgb, tolerance=24):
    """How many of the counted pixels are within `tolerance` of `rgb` in each channel."""
    return sum(n for c, n in counts.items() if all(abs(a - b) <= tolerance for a, b in zip(c, rgb)))
