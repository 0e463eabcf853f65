#!/usr/bin/env python3
"""kesp-report's page rendered by a real headless Chromium: the rendered page holds
its kinds of figure, its screenshot is not blank, and as laid out by the browser
no two recharge labels of a panel overlap and no text is smaller than the page
means it (10 px for ticks, 11 px for recharge labels). The example is rendered,
and the real records of ../shared/data beside the project where it is present.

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


# Measures the page as laid out and writes what it found into the page, for
# --dump-dom: overlapping recharge labels, the smallest text of the figures and
# the smallest recharge label, in CSS pixels.
LAYOUT_CHECK = """<script>
(function () {
  var overlaps = 0, labels = 0, smallest = 1000, smallestLabel = 1000, seen = [];
  document.querySelectorAll('svg[data-water-year]').forEach(function (panel) {
    var boxes = [];
    panel.querySelectorAll('text.rech').forEach(function (t) {
      var b = t.getBBox();
      boxes.forEach(function (o) {
        if (b.x < o.x + o.width && o.x < b.x + b.width && b.y < o.y + o.height && o.y < b.y + b.height) {
          overlaps += 1;
          if (seen.length < 5) seen.push(panel.getAttribute('data-water-year') + ': ' + t.textContent);
        }
      });
      boxes.push(b);
      labels += 1;
      smallestLabel = Math.min(smallestLabel, parseFloat(getComputedStyle(t).fontSize));
    });
  });
  document.querySelectorAll('svg text').forEach(function (t) {
    smallest = Math.min(smallest, parseFloat(getComputedStyle(t).fontSize));
  });
  var out = document.createElement('pre');
  out.id = 'layout-check';
  out.textContent = 'overlaps=' + overlaps + ' labels=' + labels + ' smallest=' + smallest +
                    ' smallest-label=' + smallestLabel + ' first=' + seen.join('; ');
  document.body.appendChild(out);
})();
</script>"""


def layout(base, page_path):
    """What LAYOUT_CHECK found on the page: a dict of its figures."""
    checked = page_path[:-5] + "-checked.html"
    with open(page_path, encoding="utf-8") as page:
        text = page.read()
    with open(checked, "w", encoding="utf-8") as out:
        out.write(text.replace("</body>", LAYOUT_CHECK + "</body>"))
    dom = subprocess.run(base + ["--window-size=1500,1200", "--dump-dom", "file://" + checked], capture_output=True,
                         text=True, timeout=300).stdout
    line = dom[dom.find('id="layout-check">') + len('id="layout-check">'):]
    line = line[:line.find("</pre>")]
    found = {}
    for item in line.split(" first=")[0].split():
        key, value = item.split("=")
        found[key] = float(value)
    found["first"] = line.split(" first=")[1] if " first=" in line else ""
    return found


def check_layout(base, page_path, what, failures):
    found = layout(base, page_path)
    if not found or "overlaps" not in found:
        failures.append("%s: the layout check did not run" % what)
        return
    print("%s: %d recharge labels, %d overlapping another; smallest text %g px, labels %g px"
          % (what, found["labels"], found["overlaps"], found["smallest"], found["smallest-label"]))
    if found["overlaps"] != 0:
        failures.append("%s: %d recharge labels overlap another (%s)" % (what, found["overlaps"], found["first"]))
    if found["labels"] == 0:
        failures.append("%s: no recharge label drawn" % what)
    if found["smallest"] < 10:
        failures.append("%s: text of %g px in a figure" % (what, found["smallest"]))
    if found["smallest-label"] < 11:
        failures.append("%s: recharge labels of %g px" % (what, found["smallest-label"]))


def real_records(kesp, report, work, base, failures):
    """The page of the real records beside the project, where they are."""
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "data")
    if not os.path.isdir(data):
        print("no ../shared/data: only the example is rendered")
        return
    for name, first, last in (("frbroad.txt", 1901, 1999), ("yahara.txt", 1995, 2022)):
        run = os.path.join(work, name[:-4])
        os.mkdir(run)
        for f in (name, "station.txt", "index.txt"):
            shutil.copy(os.path.join(data, f), run)
        answers = ("%s\n%d\n%d\ny\ny\ny\n\n" % (name, first, last)).encode()
        subprocess.run([kesp], cwd=run, input=answers, stdout=subprocess.DEVNULL, check=True)
        subprocess.run([report, run], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check_layout(base, os.path.join(run, "kesp-report.html"), name, failures)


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
                       "Mean recharge per year", "for screening only", 'id="panel-legend"', 'class="baseflow"',
                       'class="bar runoff"', 'class="bar baseflow"', "Mean streamflow per year, as runoff",
                       "Baseflow index", 'class="rech'):
            if needed not in dom:
                failures.append("the rendered page lacks " + needed)
        panels = dom.count('aria-label="Water year ')
        if panels != 30:  # water years 1982 to 2011 for the period 1982-2010
            failures.append("%d water-year panels rendered, 30 expected" % panels)
        for year in range(1982, 2012):
            if 'href="#wy-%d"' % year not in dom or 'id="wy-%d"' % year not in dom:
                failures.append("no link to the panel of water year %d, or no panel" % year)
        check_layout(base, os.path.join(run, "kesp-report.html"), "the example", failures)
        real_records(kesp, report, work, base, failures)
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
