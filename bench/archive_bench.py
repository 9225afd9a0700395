#!/usr/bin/env python3
"""Archive benchmark, run inside the sandbox with the stand-in archive's rate
limit off:

    QZ_ARCHIVE_RATE_LIMIT=0 tools/sandbox/run --linux python3 bench/archive_bench.py build/linux/qzflash-cli

`save --archive=only --archive-rate 0 --jobs 8` of the stand-in archive's 200 modules
of 256 KiB beside `curl --parallel --parallel-max 8` fetching the same
capture addresses in the same run (anchor: at least 0.8x curl's throughput),
then the time of a whole fallback search (the live page lists nothing, the
capture list, the captures, the rows) at the default pace and without one.
Prints figures beside their anchors; asserts nothing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tools", "standin"))
import archive  # noqa: E402

cli = os.path.abspath(sys.argv[1])
ROUNDS = 3
captures = ["https://web.archive.org/web/20080101000000id_/%s%s" % (archive.GONE, p) for p in archive.BENCH]
total = len(captures) * (256 << 10)


def timed(args, cwd):
    start = time.monotonic()
    p = subprocess.run(args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if p.returncode != 0:
        print("  (%s exited %d: %s)" % (os.path.basename(args[0]), p.returncode,
                                        p.stderr.decode(errors="replace").strip()[:200]))
    return time.monotonic() - start


with tempfile.TemporaryDirectory() as tmp:
    config = os.path.join(tmp, "curl.conf")
    with open(config, "w") as f:
        for i, url in enumerate(captures):
            f.write('url = "%s"\noutput = "m%d.swf"\n' % (url, i))
    best = {"curl": 1e9, "curl1": 1e9, "qzflash-cli": 1e9}
    for _ in range(ROUNDS):
        d = tempfile.mkdtemp(dir=tmp)
        best["curl1"] = min(best["curl1"], timed(["curl", "-s", "-K", config], d))
        shutil.rmtree(d)
        d = tempfile.mkdtemp(dir=tmp)
        best["curl"] = min(best["curl"], timed(["curl", "-s", "--parallel", "--parallel-max", "8", "-K", config], d))
        shutil.rmtree(d)
        d = tempfile.mkdtemp(dir=tmp)
        best["qzflash-cli"] = min(best["qzflash-cli"], timed(
            [cli, "save", "--quiet", "--archive=only", "--archive-rate", "0", "--jobs", "8", "--out", d,
             archive.BENCH_ACCOUNT], d))
        shutil.rmtree(d)
    mib = total / (1 << 20)
    curl_rate = mib / best["curl"]
    cli_rate = mib / best["qzflash-cli"]
    print("archive save, 200 x 256 KiB captures over HTTPS, best of %d:" % ROUNDS)
    print("  curl --parallel-max 8       %6.2f s  %7.1f MiB/s" % (best["curl"], curl_rate))
    print("  curl, one at a time         %6.2f s  %7.1f MiB/s   (the stand-in serves one TLS connection best)"
          % (best["curl1"], mib / best["curl1"]))
    print("  qzflash-cli --jobs 8       %6.2f s  %7.1f MiB/s   %.2fx curl   (anchor: at least 0.80x)"
          % (best["qzflash-cli"], cli_rate, cli_rate / curl_rate))

    for label, extra in (("the default pace (1 a second)", []), ("--archive-rate 0", ["--archive-rate", "0"])):
        runs = [timed([cli, "search", "--archive", *extra, archive.ACCOUNT], tmp) for _ in range(ROUNDS)]
        print("fallback search (live: no modules -> capture list -> 2 captures -> rows), %s: best %.2f s"
              % (label, min(runs)))
