#!/usr/bin/python3
"""Reads a piano roll that vargo drew, as an XML parser and an image library
do. A roll wraps into lines; for each line, in order, it prints
"axis LINE ORIGIN PIXELS_PER_UNIT UNIT FROM TO", then "pitch LINE NOTE NAME Y"
for each pitch label, "bar LINE NOTE START END X Y WIDTH HEIGHT STILL" for
each note bar (STILL is still or ended), "kick LINE TIME X" for each kick
mark, "number LINE KICK X" for each kick number and "jump LINE TIME X" for
each loop jump; "summary LINE MARKS" for a line drawn as a summary; then
"text ..." for each caption line and, given a PNG rendering of it as the
second argument, "png WIDTH HEIGHT DARK_PIXELS"."""
import re
import sys
import xml.etree.ElementTree as ElementTree

SVG = '{http://www.w3.org/2000/svg}'

root = ElementTree.parse(sys.argv[1]).getroot()
assert root.tag == SVG + 'svg', root.tag
for element in root.iter():
    for name, value in element.attrib.items():
        assert not value.startswith('http') or element is root, 'refers outside: %s=%s' % (name, value)
for line in root.iter(SVG + 'g'):
    if line.get('class') != 'line':
        continue
    index = line.get('data-line')
    axis = line.find("%sg[@class='time-axis']" % SVG)
    print('axis %s %s %s %s %s %s' % (index, axis.get('data-origin'), axis.get('data-pixels-per-unit'),
                                      axis.get('data-unit'), line.get('data-from'), line.get('data-to')))
    for text in line.iter(SVG + 'text'):
        if text.get('class') == 'pitch':
            print('pitch %s %s %s %s' % (index, text.get('data-note'), text.text, text.get('y')))
        elif text.get('class') == 'kick-number':
            print('number %s %s %s' % (index, text.text, text.get('x')))
    for rect in line.iter(SVG + 'rect'):
        classes = (rect.get('class') or '').split()
        if 'note' in classes:
            print('bar %s %s %s %s %s %s %s %s %s' % (
                index, rect.get('data-note'), rect.get('data-start'), rect.get('data-end'), rect.get('x'),
                rect.get('y'), rect.get('width'), rect.get('height'), 'still' if 'still-sounding' in classes else 'ended'))
    for path in line.iter(SVG + 'path'):
        if path.get('class') == 'kick':
            print('kick %s %s %s' % (index, path.get('data-time'), re.match(r'M ([0-9.]+) ', path.get('d')).group(1)))
    for mark in line.iter(SVG + 'line'):
        if mark.get('class') == 'loop-jump':
            print('jump %s %s %s' % (index, mark.get('data-time'), mark.get('x1')))
    summary = line.find("%sg[@class='note-summary']" % SVG)
    if summary is not None:
        print('summary %s %d' % (index, len(list(summary))))
for text in root.iter(SVG + 'text'):
    if text.get('class') in ('title', 'caption'):
        print('text %s' % text.text)

if len(sys.argv) > 2:
    from PIL import Image
    image = Image.open(sys.argv[2]).convert('L')
    dark = sum(1 for value in image.getdata() if value < 128)
    print('png %d %d %d' % (image.width, image.height, dark))
