#!/usr/bin/env python3
"""Writes a seed corpus: every string literal of the given C++ sources (adjacent literals joined, as the
compiler joins them) as one file, and every other file given (or each file of a folder given) as it is. Usage: seeds.py OUTDIR PATH..."""
import hashlib
import os
import re
import sys

ESCAPES = {'n': '\n', 't': '\t', 'r': '\r', '0': '\0', '\\': '\\', '"': '"', "'": "'", 'a': '\a', 'b': '\b',
           'f': '\f', 'v': '\v', '?': '?'}
LITERAL = re.compile(r'(?:u8|u|U|L)?R"([^(\s]*)\((.*?)\)\1"|(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"', re.S)
BETWEEN = re.compile(r'^(?:\s|//[^\n]*\n|/\*.*?\*/)*$', re.S)


def unescape(body):
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != '\\':
            out += c.encode('utf-8')
            i += 1
            continue
        n = body[i + 1]
        if n == 'x':
            m = re.match(r'[0-9a-fA-F]+', body[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
        elif n in '01234567' and re.match(r'[0-7]{1,3}', body[i + 1:]).group(0) != '0':
            m = re.match(r'[0-7]{1,3}', body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        elif n in 'uU':
            width = 4 if n == 'u' else 8
            out += chr(int(body[i + 2:i + 2 + width], 16)).encode('utf-8', 'surrogatepass')
            i += 2 + width
        else:
            out += ESCAPES.get(n, n).encode('utf-8')
            i += 2
    return bytes(out)


def literals(source):
    pieces = []
    last_end = None
    for m in LITERAL.finditer(source):
        value = m.group(2).encode('utf-8') if m.group(2) is not None else unescape(m.group(3))
        if pieces and last_end is not None and BETWEEN.match(source[last_end:m.start()]):
            pieces[-1] += value
        else:
            pieces.append(value)
        last_end = m.end()
    return pieces


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    paths = []
    for path in sys.argv[2:]:
        if os.path.isdir(path):
            paths += sorted(os.path.join(path, name) for name in os.listdir(path))
        else:
            paths.append(path)
    for path in paths:
        if path.endswith(('.cpp', '.h')):
            with open(path, encoding='utf-8') as f:
                seeds = [s for s in literals(f.read()) if len(s) >= 4]
        else:
            with open(path, 'rb') as f:
                seeds = [f.read()]
        for seed in seeds:
            with open(os.path.join(out, hashlib.sha1(seed).hexdigest()), 'wb') as f:
                f.write(seed)


if __name__ == '__main__':
    main()
