#!/usr/bin/env python3
"""Draws the program's pictures (logo, About mark, icons, locks, checkerboard).

Run from anywhere: python3 resources/tools/make_pictures.py
Only the standard library is used; shapes are drawn at four times the size and
averaged down, which gives smooth edges.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

ORANGE = (219, 112, 0, 255)
WHITE = (255, 255, 255, 255)
LIGHT = (188, 190, 192, 255)
GREY = (108, 108, 108, 255)
DARK = (25, 25, 25, 255)
PANEL = (47, 47, 47, 255)
CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, w, h, scale=4, fill=CLEAR):
        self.w, self.h, self.s = w, h, scale
        self.W, self.H = w * scale, h * scale
        self.px = [list(fill) for _ in range(self.W * self.H)]

    def _put(self, x, y, c):
        if 0 <= x < self.W and 0 <= y < self.H:
            p = self.px[y * self.W + x]
            a = c[3] / 255.0
            for i in range(3):
                p[i] = round(c[i] * a + p[i] * (1 - a) * (p[3] / 255.0) / max(a + (1 - a) * p[3] / 255.0, 1e-9)) if a < 1 else c[i]
            p[3] = round(255 * (a + (1 - a) * p[3] / 255.0))

    def rect(self, x0, y0, x1, y1, c):
        """Filled rectangle in output pixels, corners may be fractional."""
        s = self.s
        for y in range(int(round(y0 * s)), int(round(y1 * s))):
            for x in range(int(round(x0 * s)), int(round(x1 * s))):
                self._put(x, y, c)

    def frame(self, x0, y0, x1, y1, t, c):
        self.rect(x0, y0, x1, y0 + t, c)
        self.rect(x0, y1 - t, x1, y1, c)
        self.rect(x0, y0, x0 + t, y1, c)
        self.rect(x1 - t, y0, x1, y1, c)

    def polygon(self, pts, c):
        s = self.s
        P = [(x * s, y * s) for x, y in pts]
        ys = [p[1] for p in P]
        for y in range(max(0, int(min(ys))), min(self.H, int(max(ys)) + 1)):
            yc = y + 0.5
            xs = []
            for i in range(len(P)):
                (xa, ya), (xb, yb) = P[i], P[(i + 1) % len(P)]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(math.ceil(xs[i] - 0.5)), int(math.ceil(xs[i + 1] - 0.5))):
                    self._put(x, y, c)

    def disc(self, cx, cy, r, c, r_in=0.0):
        s = self.s
        for y in range(int((cy - r) * s), int((cy + r) * s) + 1):
            for x in range(int((cx - r) * s), int((cx + r) * s) + 1):
                d = math.hypot((x + 0.5) / s - cx, (y + 0.5) / s - cy)
                if r_in <= d <= r:
                    self._put(x, y, c)

    def arc(self, cx, cy, r, t, a0, a1, c):
        """Ring segment between angles a0..a1 (degrees, 0 = right, counter-clockwise)."""
        s = self.s
        for y in range(int((cy - r - t) * s), int((cy + r + t) * s) + 1):
            for x in range(int((cx - r - t) * s), int((cx + r + t) * s) + 1):
                fx, fy = (x + 0.5) / s - cx, (y + 0.5) / s - cy
                d = math.hypot(fx, fy)
                ang = math.degrees(math.atan2(-fy, fx)) % 360
                if abs(d - r) <= t / 2 and a0 <= ang <= a1:
                    self._put(x, y, c)

    def line(self, x0, y0, x1, y1, t, c):
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy) or 1
        ox, oy = -dy / n * t / 2, dx / n * t / 2
        self.polygon([(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)], c)

    def text(self, x, y, string, size, c, spacing=1.0):
        """Block letters from the 5 x 7 font below; size is the cap height."""
        cell = size / 7.0
        for ch in string:
            glyph = FONT.get(ch.upper())
            if glyph is None:
                x += 3 * cell
                continue
            for row, bits in enumerate(glyph):
                for col, bit in enumerate(bits):
                    if bit == '#':
                        self.rect(x + col * cell, y + row * cell, x + (col + 1) * cell, y + (row + 1) * cell, c)
            x += (len(glyph[0]) + spacing) * cell
        return x

    def pixels(self):
        s = self.s
        out = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                acc = [0, 0, 0, 0]
                for sy in range(s):
                    for sx in range(s):
                        p = self.px[(y * s + sy) * self.W + x * s + sx]
                        a = p[3]
                        acc[0] += p[0] * a
                        acc[1] += p[1] * a
                        acc[2] += p[2] * a
                        acc[3] += a
                a = acc[3]
                if a == 0:
                    row.append((0, 0, 0, 0))
                else:
                    row.append((round(acc[0] / a), round(acc[1] / a), round(acc[2] / a), round(a / (s * s))))
            out.append(row)
        return out


def text_width(string, size, spacing=1.0):
    cell = size / 7.0
    w = 0.0
    for ch in string:
        g = FONT.get(ch.upper())
        w += (len(g[0]) + spacing) * cell if g else 3 * cell
    return w - spacing * cell


FONT = {
    'A': [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'C': [".####", "#....", "#....", "#....", "#....", "#....", ".####"],
    'E': ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    'I': ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    'L': ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    'N': ["#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"],
    'O': [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'R': ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    'S': [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    'V': ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    'W': ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
}


def save_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(png)


def out(rel, canvas_or_rows):
    rows = canvas_or_rows.pixels() if isinstance(canvas_or_rows, Canvas) else canvas_or_rows
    save_png(os.path.join(ROOT, rel), rows)


# --- the product mark: a wall of four screens cut by an orange blade --------
def mark(size):
    c = Canvas(size, size, scale=4 if size <= 64 else 2)
    u = size / 16.0
    c.polygon([(1 * u, 0), (15 * u, 0), (16 * u, 1 * u), (16 * u, 15 * u), (15 * u, 16 * u),
               (1 * u, 16 * u), (0, 15 * u), (0, 1 * u)], DARK)
    gap = 0.9 * u
    x0, y0, x1, y1 = 2.2 * u, 3.0 * u, 13.8 * u, 13.0 * u
    mx, my = (x0 + x1) / 2, (y0 + y1) / 2
    for (a, b, cc, d) in [(x0, y0, mx - gap / 2, my - gap / 2), (mx + gap / 2, y0, x1, my - gap / 2),
                          (x0, my + gap / 2, mx - gap / 2, y1), (mx + gap / 2, my + gap / 2, x1, y1)]:
        c.rect(a, b, cc, d, LIGHT)
        c.rect(a + 0.6 * u, b + 0.6 * u, cc - 0.6 * u, d - 0.6 * u, (70, 70, 72, 255))
    c.line(3.0 * u, 14.6 * u, 13.4 * u, 1.6 * u, 1.3 * u, ORANGE)
    return c


def logo():
    c = Canvas(204, 32, scale=4)
    m = mark(28).pixels()
    for y in range(28):
        for x in range(28):
            p = m[y][x]
            c.rect(2 + x, 2 + y, 3 + x, 3 + y, p)
    x = c.text(38, 8, "NV", 16, ORANGE, 1.2)
    c.text(x + 6, 8, "SLICORA", 16, WHITE, 1.2)
    return c


def grid():
    rows = []
    for y in range(16):
        row = []
        for x in range(16):
            g = 153 if (x < 8) == (y < 8) else 102
            row.append((g, g, g, 255))
        rows.append(row)
    return rows


# --- quick placement icons: a screen with the output at its place -----------
def placement(kind):
    c = Canvas(20, 20)
    c.frame(1, 2, 19, 18, 1.4, LIGHT)
    inner = (2.4, 3.4, 17.6, 16.6)
    ix0, iy0, ix1, iy1 = inner
    if kind.startswith('pos-'):
        w, h = 6.0, 4.6
        where = kind[4:]
        vert = 'top' if where.startswith('top') else 'bottom' if where.startswith('bottom') else 'center'
        horiz = where.split('-')[-1] if '-' in where else 'center'
        if where == 'center':
            vert = horiz = 'center'
        x = {'left': ix0 + 0.8, 'center': (ix0 + ix1 - w) / 2, 'right': ix1 - 0.8 - w}[horiz]
        y = {'top': iy0 + 0.8, 'center': (iy0 + iy1 - h) / 2, 'bottom': iy1 - 0.8 - h}[vert]
        c.rect(x, y, x + w, y + h, ORANGE)
    elif kind == 'quarter-size':
        c.rect(ix0 + 0.8, iy0 + 0.8, (ix0 + ix1) / 2, (iy0 + iy1) / 2, ORANGE)
        c.line((ix0 + ix1) / 2 + 1.5, (iy0 + iy1) / 2 + 1.5, ix1 - 1.2, iy1 - 1.2, 1.0, WHITE)
    elif kind == 'full-size-v':
        c.rect(7.5, iy0 + 0.8, 12.5, iy1 - 0.8, ORANGE)
        c.polygon([(10, iy0 + 1.4), (11.6, iy0 + 3.6), (8.4, iy0 + 3.6)], WHITE)
        c.polygon([(10, iy1 - 1.4), (11.6, iy1 - 3.6), (8.4, iy1 - 3.6)], WHITE)
    elif kind == 'full-size-h':
        c.rect(ix0 + 0.8, 7.8, ix1 - 0.8, 12.2, ORANGE)
        c.polygon([(ix0 + 1.4, 10), (ix0 + 3.6, 8.4), (ix0 + 3.6, 11.6)], WHITE)
        c.polygon([(ix1 - 1.4, 10), (ix1 - 3.6, 8.4), (ix1 - 3.6, 11.6)], WHITE)
    elif kind == 'full-size':
        c.rect(ix0 + 0.8, iy0 + 0.8, ix1 - 0.8, iy1 - 0.8, ORANGE)
        for (ax, ay, dx, dy) in [(ix0 + 1.4, iy0 + 1.4, 1, 1), (ix1 - 1.4, iy0 + 1.4, -1, 1),
                                 (ix0 + 1.4, iy1 - 1.4, 1, -1), (ix1 - 1.4, iy1 - 1.4, -1, -1)]:
            c.polygon([(ax, ay), (ax + 3.4 * dx, ay), (ax, ay + 3.4 * dy)], WHITE)
    return c


def lock(closed):
    c = Canvas(24, 24)
    body = ORANGE if closed else LIGHT
    if closed:
        c.arc(12, 9.5, 4.6, 2.2, 0, 180, WHITE)
        c.rect(7.4 - 1.1, 9.5, 7.4 + 1.1, 12, WHITE)
        c.rect(16.6 - 1.1, 9.5, 16.6 + 1.1, 12, WHITE)
    else:
        c.arc(16, 7.5, 4.6, 2.2, 0, 180, WHITE)
        c.rect(20.6 - 1.1, 7.5, 20.6 + 1.1, 10, WHITE)
        c.rect(11.4 - 1.1, 7.5, 11.4 + 1.1, 12, WHITE)
    c.rect(4.5, 11.5, 19.5, 21.5, body)
    c.disc(12, 15.6, 1.6, DARK)
    c.rect(11.3, 15.6, 12.7, 19, DARK)
    return c


def down_arrow():
    c = Canvas(15, 15)
    c.polygon([(3, 5), (12, 5), (7.5, 10.5)], WHITE)
    return c


def check_mark(size):
    """A tick for checked boxes, drawn at 12 x 12 and scaled for sharper screens."""
    c = Canvas(size, size)
    k = size / 12.0
    c.line(2.4 * k, 6.2 * k, 4.9 * k, 8.7 * k, 1.9 * k, WHITE)
    c.line(4.9 * k, 8.7 * k, 9.8 * k, 3.3 * k, 1.9 * k, WHITE)
    return c


def main():
    out('Logo/logo-nv.png', logo())
    out('icons/icone-about.png', about_mark())
    out('icons/grid.png', grid())
    for k in ['pos-top-left', 'pos-top-center', 'pos-top-right', 'pos-center-left', 'pos-center',
              'pos-center-right', 'pos-bottom-left', 'pos-bottom-center', 'pos-bottom-right',
              'quarter-size', 'full-size-v', 'full-size-h', 'full-size']:
        out('icons/Icones_Options/%s.png' % k, placement(k))
    out('locker/locker-open.png', lock(False))
    out('locker/locker-close.png', lock(True))
    out('Icon_StyleSheet/down-arrow-15x15.png', down_arrow())
    out('Icon_StyleSheet/check-12x12.png', check_mark(12))
    out('Icon_StyleSheet/check-12x12@2x.png', check_mark(24))
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        out('app-icon/hicolor/%dx%d/apps/slicora.png' % (size, size), mark(size))


def about_mark():
    # 137 x 136: the square mark with one clear column on its right.
    return [row + [CLEAR] for row in mark(136).pixels()]


if __name__ == '__main__':
    main()
