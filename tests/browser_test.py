#!/usr/bin/env python3
"""kesp-report's page rendered by a real headless Chromium: the rendered page holds
the four kinds of figure, and its screenshot is not blank.

    browser_test.py KESP KESP_REPORT MAKE_EXAMPLE

Exits 77 (skipped) when no headless Chromium is found: chromium-headless-shell or
chromium on PATH, or the program named by KESP_BROWSER."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def find_browser():
    named = os.environ.get("KESP_BROWSER")
    if named:
        return named
    for name in ("chromium-headless-shell", "chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def browser_command(browser, profile):
    command = [browser]
    if "headless-shell" not in os.path.basename(browser):
        command.append("--headless")
    command += ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to start as root with its sandbox
    return command


def png_pixels(path):
    """The width, height and RGB rows of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and color in (2, 6), "an 8-bit RGB or RGBA PNG is expected"
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(row))
        previous = row
    return width, height, channels, rows


def main():
    kesp, report, make_example = (os.path.abspath(p) for p in sys.argv[1:4])
    browser = find_browser()
    if browser is None:
        print("no headless Chromium (chromium-headless-shell or chromium): the browser test is skipped")
        return 77
    with tempfile.TemporaryDirectory() as work:
        run = os.path.join(work, "run")
        os.mkdir(run)
        subprocess.run([make_example, run], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(run, "answers.txt"), "rb") as answers:
            subprocess.run([kesp], cwd=run, stdin=answers, stdout=subprocess.DEVNULL, check=True)
        subprocess.run([report, run], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        page = "file://" + os.path.join(run, "kesp-report.html")
        base = browser_command(browser, os.path.join(work, "profile"))
        dom = subprocess.run(base + ["--dump-dom", page], capture_output=True, text=True, timeout=120).stdout
        failures = []
        for needed in ('id="overview"', 'id="water-year-bars"', 'id="quarter-bars"', 'id="summary"',
                       "Mean recharge per year", "for screening only"):
            if needed not in dom:
                failures.append("the rendered page lacks " + needed)
        panels = dom.count('aria-label="Water year ')
        if panels != 30:  # water years 1982 to 2011 for the period 1982-2010
            failures.append("%d water-year panels rendered, 30 expected" % panels)
        shot = os.path.join(work, "page.png")
        subprocess.run(base + ["--window-size=1050,1400", "--screenshot=" + shot, page], capture_output=True,
                       timeout=120)
        if not os.path.exists(shot):
            failures.append("no screenshot")
        else:
            width, height, channels, rows = png_pixels(shot)
            colours, inked = set(), 0
            for row in rows[::4]:
                for x in range(0, width * channels, channels * 4):
                    pixel = row[x:x + 3]
                    colours.add(pixel)
                    inked += pixel != b"\xff\xff\xff"
            samples = len(rows[::4]) * len(range(0, width * channels, channels * 4))
            if len(colours) < 20 or inked < samples // 50:
                failures.append("the screenshot looks blank: %d colours, %d of %d samples not white"
                                % (len(colours), inked, samples))
        for failure in failures:
            print("FAILED: " + failure)
        print("browser %s: %d panels, page rendered%s" % (browser, panels, "" if not failures else " with faults"))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
