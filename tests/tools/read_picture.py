#!/usr/bin/python3
"""Reads a piano roll that vargo drew, as an XML parser and an image library
do. Prints "axis ORIGIN PIXELS_PER_UNIT UNIT", then "pitch NOTE NAME Y" for
each pitch label, "bar NOTE START END X Y WIDTH HEIGHT STILL" for each note
bar (STILL is still or ended), "kick TIME X" for each kick mark, "text ..." for
each caption line, and, given a PNG rendering of it as the second argument,
"png WIDTH HEIGHT DARK_PIXELS"."""
import re
import sys
import xml.etree.ElementTree as ElementTree

SVG = '{http://www.w3.org/2000/svg}'

root = ElementTree.parse(sys.argv[1]).getroot()
assert root.tag == SVG + 'svg', root.tag
for element in root.iter():
    for name, value in element.attrib.items():
        assert not value.startswith('http') or element is root, 'refers outside: %s=%s' % (name, value)
axis = root.find(".//%sg[@class='time-axis']" % SVG)
print('axis %s %s %s' % (axis.get('data-origin'), axis.get('data-pixels-per-unit'), axis.get('data-unit')))
for text in root.iter(SVG + 'text'):
    if text.get('class') == 'pitch':
        print('pitch %s %s %s' % (text.get('data-note'), text.text, text.get('y')))
    elif text.get('class') in ('title', 'caption'):
        print('text %s' % text.text)
for rect in root.iter(SVG + 'rect'):
    classes = (rect.get('class') or '').split()
    if 'note' in classes:
        print('bar %s %s %s %s %s %s %s %s' % (rect.get('data-note'), rect.get('data-start'), rect.get('data-end'),
                                               rect.get('x'), rect.get('y'), rect.get('width'), rect.get('height'),
                                               'still' if 'still-sounding' in classes else 'ended'))
for path in root.iter(SVG + 'path'):
    if path.get('class') == 'kick':
        print('kick %s %s' % (path.get('data-time'), re.match(r'M ([0-9.]+) ', path.get('d')).group(1)))

if len(sys.argv) > 2:
    from PIL import Image
    image = Image.open(sys.argv[2]).convert('L')
    dark = sum(1 for value in image.getdata() if value < 128)
    print('png %d %d %d' % (image.width, image.height, dark))
