#!/usr/bin/env python3
"""The study report of the example worksheet, checked in a real browser.

Writes the report with velmora-batch, parses it with a strict XML parser, makes sure it refers
to nothing outside itself, then opens it in headless Chromium (driven over the DevTools
protocol on a pipe, so no port is opened) to take a full-page screenshot and to print it to
PDF. The screenshot must not be blank and every graph must be drawn where the browser's
layout put its figure; the PDF must have one page for the summary and one per pair, each pair
page holding its graphs whole (pdfinfo and pdftoppm from poppler-utils).

Usage: report_in_browser.py --batch build/velmora-batch --worksheet examples/GLUCOSE.WK1
       [--columns 2,3,4] [--keep DIR]
"""
import argparse
import base64
import json
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
import zlib

# Every graph is composed in world coordinates 0..10000 (x to the right, y upward) and its
# frame lies at x 1499..9499 and y 1499..8498: as fractions of the picture from its top left.
FRAME_LEFT, FRAME_RIGHT = 0.1499, 0.9499
FRAME_TOP, FRAME_BOTTOM = 1 - 0.8498, 1 - 0.1499

XHTML = "{http://www.w3.org/1999/xhtml}"
SVG = "{http://www.w3.org/2000/svg}"
LOADING_TAGS = {"link", "img", "iframe", "object", "embed", "audio", "video", "source",
                "base", "image", "use", "track", "frame", "frameset", "form"}
ADDRESS_ATTRIBUTES = {"href", "src", "srcset", "action", "data", "poster", "background",
                      "{http://www.w3.org/1999/xlink}href", "cite", "manifest"}
NAMESPACES = ('xmlns="http://www.w3.org/1999/xhtml"', 'xmlns="http://www.w3.org/2000/svg"',
              'xmlns:xlink="http://www.w3.org/1999/xlink"')

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr)
    return condition


def local_name(tag):
    return tag.split("}", 1)[-1]


def check_markup(path):
    """Strict XML parse, then no element, attribute or style that loads anything."""
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        check(False, "the report is not well-formed XML: %s" % error)
        return None
    check(root.tag == XHTML + "html", "the root is the XHTML html element")
    for element in root.iter():
        name = local_name(element.tag)
        check(name not in LOADING_TAGS, "element <%s> would load something" % name)
        if name == "script":
            check(element.get("type") == "application/json",
                  "a script element is a JSON data block, not a program")
        for attribute, value in element.attrib.items():
            if attribute in ADDRESS_ATTRIBUTES:
                check(value.startswith("#"), "%s=%r leaves the page" % (attribute, value))
            check(not attribute.startswith("on"), "event handler attribute %s" % attribute)
            if attribute == "style":
                check("url(" not in value, "style attribute with url(): %r" % value)
        if name == "style":
            css = element.text or ""
            check("@import" not in css and "url(" not in css, "the style sheet loads nothing")
    text = open(path, encoding="ascii").read()
    for namespace in NAMESPACES:
        text = text.replace(namespace, "")
    check("://" not in text, "no address outside the namespace names")
    return root


class DevTools:
    """Chromium's DevTools protocol over --remote-debugging-pipe (fd 3 in, fd 4 out)."""

    def __init__(self, command, timeout):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def place_pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(command, preexec_fn=place_pipes, pass_fds=(3, 4),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, close_fds=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.deadline = time.monotonic() + timeout
        self.buffer = b""
        self.events = []
        self.next_id = 0

    def _message(self):
        while b"\0" not in self.buffer:
            left = self.deadline - time.monotonic()
            if left <= 0 or not select.select([self.from_browser], [], [], left)[0]:
                raise TimeoutError("the browser did not answer in time")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise EOFError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params}
        if session:
            request["sessionId"] = session
        os.write(self.to_browser, json.dumps(request).encode() + b"\0")
        while True:
            message = self._message()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message["result"]
            self.events.append(message)

    def wait_for(self, method, session):
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method and event.get("sessionId") == session:
                    return self.events.pop(i)
            self.events.append(self._message())

    def close(self):
        try:
            self.call("Browser.close")
        except (OSError, EOFError, TimeoutError, RuntimeError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)


LAYOUT_SCRIPT = """JSON.stringify({
  width: document.documentElement.scrollWidth,
  height: document.documentElement.scrollHeight,
  figures: Array.from(document.querySelectorAll('figure svg')).map(svg => {
    const r = svg.getBoundingClientRect();
    return {section: svg.closest('section').id, kind: svg.closest('figure').className,
            x: r.left + window.scrollX, y: r.top + window.scrollY,
            width: r.width, height: r.height};
  })
})"""


# The graphs as printed: each inline SVG's width on the page (CSS px, 96 to the inch) with its
# viewBox width, and the smallest computed font size of its texts (in the SVG's own units).
PRINT_SCRIPT = """JSON.stringify(Array.from(document.querySelectorAll('figure svg')).map(svg => {
  const sizes = Array.from(svg.querySelectorAll('text')).filter(t => t.textContent.trim())
      .map(t => parseFloat(getComputedStyle(t).fontSize));
  return {section: svg.closest('section').id, kind: svg.closest('figure').className,
          width: svg.getBoundingClientRect().width, viewBox: svg.viewBox.baseVal.width,
          texts: sizes.length, smallest: Math.min(...sizes)};
}))"""

# The width between the margins of the printed page: A4, 210 mm, less 10 mm on either side.
PRINTED_WIDTH_PX = (210 - 2 * 10) / 25.4 * 96


def render(chromium, page, profile, width, mobile=False):
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + profile, "--remote-debugging-pipe"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # the sandbox refuses to run as root
    command.append("about:blank")
    browser = DevTools(command, timeout=90)
    try:
        targets = browser.call("Target.getTargets")["targetInfos"]
        pages = [t["targetId"] for t in targets if t["type"] == "page"]
        target = pages[0] if pages else browser.call("Target.createTarget",
                                                     url="about:blank")["targetId"]
        session = browser.call("Target.attachToTarget", targetId=target,
                               flatten=True)["sessionId"]
        browser.call("Page.enable", session)
        browser.call("Emulation.setDeviceMetricsOverride", session, width=width, height=900,
                     deviceScaleFactor=1, mobile=mobile)
        browser.call("Page.navigate", session, url="file://" + os.path.abspath(page))
        browser.wait_for("Page.loadEventFired", session)
        # A window as tall as the page, so that the screenshot shows the very layout that
        # was measured (a scroll bar would narrow it).
        height, layout = 900, None
        for _ in range(4):
            layout = json.loads(browser.call("Runtime.evaluate", session,
                                             expression=LAYOUT_SCRIPT,
                                             returnByValue=True)["result"]["value"])
            if layout["height"] == height:
                break
            height = layout["height"]
            browser.call("Emulation.setDeviceMetricsOverride", session, width=width,
                         height=height, deviceScaleFactor=1, mobile=mobile)
        png = base64.b64decode(browser.call("Page.captureScreenshot", session,
                                            format="png")["data"])
        pdf = base64.b64decode(browser.call("Page.printToPDF", session, printBackground=True,
                                            preferCSSPageSize=True)["data"])
        # The print layout at the printed page's width, for the graphs' text size.
        browser.call("Emulation.setEmulatedMedia", session, media="print")
        browser.call("Emulation.setDeviceMetricsOverride", session,
                     width=round(PRINTED_WIDTH_PX), height=1100, deviceScaleFactor=1,
                     mobile=False)
        layout["printed"] = json.loads(browser.call("Runtime.evaluate", session,
                                                    expression=PRINT_SCRIPT,
                                                    returnByValue=True)["result"]["value"])
    finally:
        browser.close()
    return layout, png, pdf


class Picture:
    """RGB pixels of a PNG (8-bit, non-interlaced) or a binary PPM."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    @staticmethod
    def from_png(data):
        assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
        at, idat, header = 8, b"", None
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            body = data[at + 8:at + 8 + length]
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                idat += body
            at += 12 + length
        width, height, depth, colour, _, _, interlace = header
        assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG layout"
        channels = 3 if colour == 2 else 4
        raw = zlib.decompress(idat)
        stride = width * channels
        rows, previous = [], bytearray(stride)
        for y in range(height):
            kind = raw[y * (stride + 1)]
            line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
            for i in range(stride):  # the five PNG filter types (W3C PNG, section 9)
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                if kind == 1:
                    line[i] = (line[i] + a) & 255
                elif kind == 2:
                    line[i] = (line[i] + b) & 255
                elif kind == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                elif kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            previous = line
            rows.append(bytes(line) if channels == 3 else
                        bytes(v for k, v in enumerate(line) if k % 4 != 3))
        return Picture(width, height, rows)

    @staticmethod
    def from_ppm(data):
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        width, height = int(match.group(1)), int(match.group(2))
        pixels = data[match.end():]
        return Picture(width, height, [pixels[y * width * 3:(y + 1) * width * 3]
                                       for y in range(height)])

    def pixel(self, x, y):
        row = self.rows[y]
        return row[3 * x], row[3 * x + 1], row[3 * x + 2]


def frame_blue(r, g, b):
    """The frames' dark blue, also where smoothing has lightened a thin line; not the bright
    blue of a line drawn in the frame (smoothing lightens dark blue in all three channels,
    so it lacks as much of full blue as it has blue over red and green)."""
    return b - max(r, g) >= 40 and 255 - b >= 0.5 * (b - max(r, g))


def long_runs(picture, shortest, piece=20, gap=60):
    """Horizontal lines of frame blue at least shortest pixels long: (y, x0, x1). A line is
    made of pieces of at least piece pixels; a gap of up to gap pixels (a label drawn over
    the line on its white ground) does not end it."""
    runs = []
    for y in range(picture.height):
        row, start, pieces = picture.rows[y], None, []
        for x in range(picture.width + 1):
            inside = x < picture.width and frame_blue(row[3 * x], row[3 * x + 1], row[3 * x + 2])
            if inside and start is None:
                start = x
            elif not inside and start is not None:
                if x - start >= piece:
                    if pieces and start - pieces[-1][1] <= gap:
                        pieces[-1][1] = x - 1
                    else:
                        pieces.append([start, x - 1])
                start = None
        runs += [(y, x0, x1) for x0, x1 in pieces if x1 - x0 + 1 >= shortest]
    return runs


def frame_edges(picture, shortest):
    """Lines on neighbouring rows with the same extent merged into edges:
    (y, x0, x1) with y their middle row."""
    edges = []
    for y, x0, x1 in long_runs(picture, shortest):
        for i, (ey0, ey1, ex0, ex1) in enumerate(edges):
            if y - ey1 <= 1 and abs(x0 - ex0) <= 2 and abs(x1 - ex1) <= 2:
                edges[i] = (ey0, y, min(x0, ex0), max(x1, ex1))
                break
        else:
            edges.append((y, y, x0, x1))
    return [((y0 + y1) / 2, x0, x1) for y0, y1, x0, x1 in edges]


# The frame spans 0.7 of a graph's height and 0.8 of its width; the graphs' size is read from
# the report (graph_size).
GRAPH_SIZE = [1024, 768]


def frame_ratio():
    return ((FRAME_BOTTOM - FRAME_TOP) * GRAPH_SIZE[1]) / ((FRAME_RIGHT - FRAME_LEFT) *
                                                           GRAPH_SIZE[0])


def frames_by_shape(edges):
    """Whole frames among the edges, paired top to bottom by the frame's proportions:
    (top, bottom, left, right); and the edges that belong to no frame."""
    free = sorted(edges)
    found = []
    for top in list(free):
        if top not in free:
            continue
        for bottom in free:
            width = top[2] - top[1]
            if bottom[0] > top[0] and abs(top[1] - bottom[1]) <= 3 and \
                    abs(top[2] - bottom[2]) <= 3 and \
                    abs((bottom[0] - top[0]) / width - frame_ratio()) < 0.03:
                found.append((top[0], bottom[0], top[1], top[2]))
                free.remove(top)
                free.remove(bottom)
                break
    return found, free


def close_to(value, expected, scale):
    return abs(value - expected) <= 3 + 0.01 * scale


def check_screenshot(picture, layout):
    white = sum(1 for row in picture.rows[::4] for x in range(0, picture.width, 4)
                if row[3 * x] > 245 and row[3 * x + 1] > 245 and row[3 * x + 2] > 245)
    sampled = len(picture.rows[::4]) * len(range(0, picture.width, 4))
    check(white < 0.97 * sampled, "the screenshot is not blank (%d of %d samples white)"
          % (white, sampled))
    colours = {picture.pixel(x, y) for y in range(0, picture.height, 7)
               for x in range(0, picture.width, 7)}
    check(len(colours) > 50, "the screenshot has the colours of text and graphs")
    check(layout["figures"], "the layout has figures")
    edges = frame_edges(picture, 120)
    used = set()
    for figure in layout["figures"]:
        x, y, w, h = figure["x"], figure["y"], figure["width"], figure["height"]
        where = "%s %s" % (figure["section"], figure["kind"])
        expected = (y + FRAME_TOP * h, y + FRAME_BOTTOM * h, x + FRAME_LEFT * w,
                    x + FRAME_RIGHT * w)
        for edge_y, name in ((expected[0], "top"), (expected[1], "bottom")):
            hits = [e for e in edges if close_to(e[0], edge_y, h) and
                    close_to(e[1], expected[2], w) and close_to(e[2], expected[3], w)]
            check(len(hits) == 1, "the %s of the frame of %s is drawn where its figure is laid "
                  "out (expected y %.1f, x %.1f..%.1f; edges seen %s)"
                  % (name, where, edge_y, expected[2], expected[3], edges))
            used.update(hits)
        marks = sum(1 for yy in range(int(expected[0]) + 4, int(expected[1]) - 4, 2)
                    for xx in range(int(expected[2]) + 4, int(expected[3]) - 4, 2)
                    if picture.pixel(xx, yy)[0] > 100 and picture.pixel(xx, yy)[1] < 60
                    and picture.pixel(xx, yy)[2] < 60)
        check(marks > 20, "%s shows its points inside the frame (%d dark red samples)"
              % (where, marks))
    check(len(used) == len(edges), "no frame line outside the figures: %s"
          % sorted(set(edges) - used))


def check_printed_text(printed):
    """Every graph's smallest text at least 7 pt on the printed page (72 pt to 96 px)."""
    check(printed, "the print layout has graphs")
    smallest = None
    for graph in printed:
        where = "%s %s" % (graph["section"], graph["kind"])
        points = graph["smallest"] * graph["width"] / graph["viewBox"] * 72 / 96
        check(graph["texts"] > 0 and points >= 7.0, "the text of %s prints at %.2f pt (at least "
              "7 pt; %s px in a viewBox %s wide, printed %.1f mm wide)"
              % (where, points, graph["smallest"], graph["viewBox"],
                 graph["width"] * 25.4 / 96))
        smallest = points if smallest is None else min(smallest, points)
    print("graph text printed at %.2f pt or more" % (smallest or 0))


def page_text(pdf_path, page):
    return subprocess.run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), pdf_path,
                           "-"], capture_output=True, text=True, check=True).stdout


def check_pdf(pdf_path, root, workdir, study_id):
    info = subprocess.run(["pdfinfo", pdf_path], capture_output=True, text=True, check=True)
    pages = int(re.search(r"^Pages:\s+(\d+)", info.stdout, re.M).group(1))
    sections = [s for s in root.iter(XHTML + "section") if s.get("class") == "pair"]
    pair_pages, page_of_pair, raw_data_page = [], [], None
    for page in range(1, pages + 1):
        text = page_text(pdf_path, page)
        if raw_data_page is None and re.search(r"^\s*Raw data\s*$", text, re.M):
            raw_data_page = page
        check("Page %d of %d" % (page, pages) in text, "page %d is numbered" % page)
        check(study_id in text, "page %d names the study %s" % (page, study_id))
        first_pair = re.search(r"Pair (\d+) of %d\." % len(sections), text)
        prefix = os.path.join(workdir, "page")
        subprocess.run(["pdftoppm", "-r", "100", "-f", str(page), "-l", str(page), "-singlefile",
                        pdf_path, prefix], check=True)
        picture = Picture.from_ppm(open(prefix + ".ppm", "rb").read())
        whole, loose = frames_by_shape(frame_edges(picture, 80))
        if not first_pair:
            check(not whole and not loose, "page %d, before or after the pairs, has no graph"
                  % page)
            continue
        index = int(first_pair.group(1)) - 1
        pair_pages.append(index)
        page_of_pair.append(page)
        graphs = len(list(sections[index].iter(SVG + "svg")))
        check(len(whole) == graphs and not loose, "page %d holds its %d graphs whole, in "
              "their proportions (frames %s, lines of no frame %s)" % (page, graphs, whole, loose))
    check(pair_pages == list(range(len(sections))),
          "every pair has one page of its own, in order (pages of pairs %s)" % pair_pages)
    # No pair runs on to a page of its own: the pairs' pages follow one another, and the
    # appendix comes right after the last.
    check(page_of_pair and page_of_pair == list(range(page_of_pair[0],
                                                      page_of_pair[0] + len(sections))) and
          raw_data_page == page_of_pair[-1] + 1,
          "every pair fits on its one page (pairs on pages %s, raw data from page %s)"
          % (page_of_pair, raw_data_page))
    first = page_text(pdf_path, 1)
    check(all(t in first for t in ("Study ID", study_id, "Summary", "Slope", "Intercept")),
          "the first page holds the study's identity and the summary table")
    for index, section in enumerate(sections):
        classes = {e.get("class") for e in section.iter() if e.get("class")}
        check({"samples", "range", "left-out", "findings"} <= classes,
              "pair %d has its range, its rows left out and its findings (%s)"
              % (index + 1, sorted(classes)))
    raw = [s for s in root.iter(XHTML + "section") if s.get("class") == "raw-data"]
    tables = [t for t in raw[0].iter(XHTML + "table")] if raw else []
    check(len(tables) == len(sections), "the appendix has the raw data of every pair")
    marked = sum(1 for t in tables for tr in t.iter(XHTML + "tr") if tr.get("class") == "out")
    check(marked > 0, "the appendix marks the rows left out (the example has empty cells)")
    labels = [td.text for t in tables for td in t.iter(XHTML + "td") if td.get("class") == "sample"]
    check(labels and labels[0] == "P001", "the appendix names each row's sample (%s)" % labels[:2])
    check(any("Raw data" in page_text(pdf_path, p) for p in range(2, pages + 1)),
          "the appendix is printed after the pairs")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--batch", required=True)
    parser.add_argument("--worksheet", required=True)
    parser.add_argument("--columns", default="2,3,4")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--keep", help="folder to keep the report, screenshot and PDF in")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        page = os.path.join(work, "study.html")
        study_id = "GLU-2027-01"
        study = os.path.join(work, "study.json")
        with open(study, "w", encoding="utf-8") as out:
            out.write('{"studyId": "%s", "analyte": "Glucose", "units": "mmol/L"}' % study_id)
        subprocess.run([args.batch, "report", args.worksheet, "--columns", args.columns,
                        "--study", study, "--out", page], check=True)
        root = check_markup(page)
        if root is None:
            return 1
        box = next(root.iter(SVG + "svg")).get("viewBox").split()
        GRAPH_SIZE[:] = [float(box[2]), float(box[3])]
        profile = os.path.join(work, "profile")
        os.mkdir(profile)
        layout, png, pdf = render(args.chromium, page, profile, 1280)
        pdf_path = os.path.join(work, "study.pdf")
        open(pdf_path, "wb").write(pdf)
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            shutil.copy(page, args.keep)
            shutil.copy(pdf_path, args.keep)
            open(os.path.join(args.keep, "study.png"), "wb").write(png)
        check_screenshot(Picture.from_png(png), layout)
        check_printed_text(layout["printed"])
        check_pdf(pdf_path, root, work, study_id)
        # A phone's width: the page takes it, wide tables scroll in their own box, and every
        # graph fits the screen.
        phone = os.path.join(work, "phone")
        os.mkdir(phone)
        narrow, _, _ = render(args.chromium, page, phone, 390, mobile=True)
        check(narrow["width"] <= 390, "at 390 px nothing runs past the screen (page %d px wide)"
              % narrow["width"])
        check(narrow["figures"] and all(f["x"] >= 0 and f["x"] + f["width"] <= 390.5
                                        for f in narrow["figures"]),
              "at 390 px every graph fits the screen")
    if failures:
        print("%d checks failed" % len(failures), file=sys.stderr)
        return 1
    print("report in the browser: markup, screenshot and PDF as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
