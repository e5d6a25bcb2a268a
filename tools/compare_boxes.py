#!/usr/bin/env python3
"""Box-by-box comparison of htrender's layout with a headless Chromium's.

Driven by tools/compare-boxes, which builds htrender and finds the browser:

  compare_boxes.py HTRENDER BROWSER PAGES_DIR OUT_DIR [--intended] [--width N] [--worst N]

For each page, htrender writes its boxes (page.boxes); the browser loads a
copy of the page with a script that writes the same list into the DOM, read
back through --dump-dom. Boxes are matched by their path from html. A box is
off when its left or top is more than 2 px away, or its width or height more
than max(2 px, 5%).
"""
import argparse
import concurrent.futures
import html
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

POS_TOL = 2.0

# The engine's intended differences from a browser's defaults: sizes and
# margins of its built-in sheet, body its own formatting context filling the
# viewport with html. Zero specificity, so that every rule of a page wins.
INTENDED_CSS = """
:where(html) { min-height: 100%; }
:where(body) { display: flow-root; min-height: calc(100vh - 16px); }
:where(hr) { border: 0; border-top: 1px solid gray; border-bottom: 0.5px solid silver; margin: 8px 0; }
:where(li) { min-height: 1em; }
:where(.footnote) { font-size: 9pt; margin-left: 0.5em; }
:where(h2) { margin: .75em 0; }
:where(h3) { margin: .83em 0; }
:where(h4) { margin: 1em 0; }
:where(h5) { margin: 1.5em 0; }
:where(h6) { font-size: .75em; margin: 1.67em 0; }
:where(pre) { margin: 0; }
:where(small, sub, sup) { font-size: .83em; }
:where(table) { box-sizing: border-box; }
"""

# (The engine's table and first-paragraph rules apply in quirks mode only;
# the pages of the set are in standards mode.)

# Writes the boxes as htrender does (see WriteBoxes in htrender.cpp).
SCRIPT = r"""
<script>
window.addEventListener('load', function () {
  var out = [], skip = {HEAD: 1, SCRIPT: 1, STYLE: 1, BR: 1};
  function f(v) { return v.toFixed(2); }
  function box(path, r) {
    out.push(path + '\t' + f(r.left + scrollX) + '\t' + f(r.top + scrollY) + '\t' + f(r.width) + '\t' + f(r.height));
  }
  function walk(e, path) {
    box(path, e.getBoundingClientRect());
    var seen = {}, texts = 0;
    for (var c = e.firstChild; c; c = c.nextSibling) {
      if (c.nodeType === 3) {
        if (/^[ \t\n\r]*$/.test(c.data)) continue;
        var p = path + '/#text[' + (++texts) + ']', range = document.createRange();
        range.selectNodeContents(c);
        // One fragment per line: the rectangles of a line (a hanging
        // space, a preserved newline) join, empty ones are left out.
        var rs = range.getClientRects(), lines = [];
        for (var i = 0; i < rs.length; i++) {
          var r = rs[i], last = lines[lines.length - 1];
          if (r.width <= 0) continue;
          if (last && Math.abs(last.top - r.top) < 0.5 && Math.abs(last.bottom - r.bottom) < 0.5) {
            last.left = Math.min(last.left, r.left);
            last.right = Math.max(last.right, r.right);
          } else {
            lines.push({left: r.left, top: r.top, right: r.right, bottom: r.bottom});
          }
        }
        for (var i = 0; i < lines.length; i++) {
          var l = lines[i];
          box(p + ':' + i, {left: l.left, top: l.top, width: l.right - l.left, height: l.bottom - l.top});
        }
      } else if (c.nodeType === 1 && !skip[c.tagName.toUpperCase()]) {
        var tag = c.tagName.toLowerCase();
        seen[tag] = (seen[tag] || 0) + 1;
        walk(c, path + '/' + tag + '[' + seen[tag] + ']');
      }
    }
  }
  walk(document.documentElement, 'html[1]');
  var pre = document.createElement('pre');
  pre.id = '__boxes';
  pre.textContent = out.join('\n');
  document.documentElement.appendChild(pre);
});
</script>
"""


def read_boxes(text):
    boxes, order = {}, []
    for line in text.splitlines():
        parts = line.split('\t')
        if len(parts) != 5:
            continue
        try:
            boxes[parts[0]] = tuple(float(v) for v in parts[1:])
        except ValueError:
            continue
        order.append(parts[0])
    return boxes, order


def browser_page(page, intended):
    src = open(page, encoding='utf-8').read()
    head = '<base href="file://%s/">' % html.escape(os.path.dirname(os.path.abspath(page)))
    if intended:
        head += '<style>%s</style>' % INTENDED_CSS
    m = re.match(r'\s*<!doctype[^>]*>', src, re.I)
    at = m.end() if m else 0
    return src[:at] + head + src[at:] + SCRIPT


def browser_boxes(browser, page, width, height, intended, tmp):
    profile = tempfile.mkdtemp(dir=tmp)
    copy = os.path.join(tmp, os.path.basename(page))
    with open(copy, 'w', encoding='utf-8') as f:
        f.write(browser_page(page, intended))
    dom = subprocess.run(
        [browser, '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--hide-scrollbars', '--force-device-scale-factor=1', '--user-data-dir=' + profile,
         '--window-size=%d,%d' % (width, height), '--virtual-time-budget=2000', '--dump-dom',
         'file://' + copy],
        capture_output=True, text=True, timeout=120).stdout
    m = re.search(r'<pre id="__boxes">(.*?)</pre>', dom, re.S)
    return read_boxes(html.unescape(m.group(1)) if m else '')


def off(ours, theirs):
    """How far a box is off, 0 when it matches."""
    d = max(abs(ours[0] - theirs[0]), abs(ours[1] - theirs[1])) - POS_TOL
    for a, b in ((ours[2], theirs[2]), (ours[3], theirs[3])):
        d = max(d, abs(a - b) - max(POS_TOL, 0.05 * max(abs(a), abs(b))))
    return max(d, 0.0)


def category(name):
    return name.split('-', 1)[0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('htrender')
    ap.add_argument('browser')
    ap.add_argument('pages')
    ap.add_argument('out')
    ap.add_argument('--intended', action='store_true')
    ap.add_argument('--width', type=int, default=800)
    ap.add_argument('--worst', type=int, default=15)
    ap.add_argument('--jobs', type=int, default=4)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    pages = sorted(p for p in os.listdir(args.pages) if p.endswith('.html'))
    totals = defaultdict(lambda: [0, 0, 0])  # category: boxes, off, unmatched
    worst = []
    ours_of = {}
    with tempfile.TemporaryDirectory() as tmp:
        # The engine's side first: the browser's window is as tall as the
        # engine's page, so that viewport heights mean the same on both.
        for p in pages:
            name = p[:-5]
            ours_file = os.path.join(args.out, name + '.boxes')
            r = subprocess.run([args.htrender, os.path.join(args.pages, p), ours_file, str(args.width)],
                               capture_output=True, text=True)
            if r.returncode != 0:
                print('%-32s htrender failed: %s' % (name, r.stderr.strip()))
                continue
            text = open(ours_file, encoding='utf-8').read()
            vp = [l for l in text.splitlines() if l.startswith('viewport\t')]
            ours_of[name] = (read_boxes(text), int(vp[0].split('\t')[2]) if vp else 600)
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            theirs_of = dict(zip(ours_of, pool.map(
                lambda n: browser_boxes(args.browser, os.path.join(args.pages, n + '.html'), args.width,
                                        ours_of[n][1], args.intended, tmp)[0], ours_of)))
    print('%-32s %6s %6s %7s %9s' % ('page', 'boxes', 'off', 'share', 'unmatched'))
    for name, ((ours, order), _) in ours_of.items():
        theirs = theirs_of[name]
        with open(os.path.join(args.out, name + '.chromium.boxes'), 'w', encoding='utf-8') as f:
            f.writelines('%s\t%.2f\t%.2f\t%.2f\t%.2f\n' % ((k,) + v) for k, v in theirs.items())
        keys = [k for k in order if k in theirs]
        bad = [k for k in keys if off(ours[k], theirs[k]) > 0]
        unmatched = len(set(ours) ^ set(theirs))
        for k in bad:
            worst.append((off(ours[k], theirs[k]), name, k, ours[k], theirs[k]))
        t = totals[category(name)]
        t[0] += len(keys)
        t[1] += len(bad)
        t[2] += unmatched
        share = 100.0 * len(bad) / len(keys) if keys else 0.0
        print('%-32s %6d %6d %6.1f%% %9d' % (name, len(keys), len(bad), share, unmatched))
    print()
    print('%-32s %6s %6s %7s %9s' % ('category', 'boxes', 'off', 'share', 'unmatched'))
    all_ = [0, 0, 0]
    for c in sorted(totals):
        t = totals[c]
        all_ = [a + b for a, b in zip(all_, t)]
        print('%-32s %6d %6d %6.1f%% %9d' % (c, t[0], t[1], 100.0 * t[1] / t[0] if t[0] else 0, t[2]))
    print('%-32s %6d %6d %6.1f%% %9d' % ('all', all_[0], all_[1], 100.0 * all_[1] / all_[0] if all_[0] else 0,
                                           all_[2]))
    if worst:
        print()
        print('worst boxes (engine x,y w x h | browser):')
        for d, name, k, a, b in sorted(worst, reverse=True)[:args.worst]:
            print('  %6.1f  %s  %s  %.1f,%.1f %.1fx%.1f | %.1f,%.1f %.1fx%.1f' % ((d, name, k) + a + b))
    print('boxes in %s' % args.out)
    return 0


if __name__ == '__main__':
    sys.exit(main())
