#!/usr/bin/env python3
"""Checks HTML pages with a strict HTML5 parser (Debian: python3-html5lib).

Usage: check_html5.py PAGE...

A page passes when html5lib in strict mode parses it without a single parse
error and it is plain ASCII (every other character written as a reference).
Prints one line per failure and exits 1 when a page fails.
"""
import sys

import html5lib


def check(path):
    with open(path, "rb") as f:
        data = f.read()
    for i, b in enumerate(data):
        if b >= 0x80 or (b < 0x20 and b not in (0x0A,)):
            return "byte 0x%02X at offset %d is not printable ASCII" % (b, i)
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        parser.parse(data, transport_encoding="utf-8")
    except html5lib.html5parser.ParseError as e:
        where = ""
        if parser.errors:
            (line, col), code, _ = parser.errors[0]
            where = " at line %d, column %d (%s)" % (line, col, code)
        return "strict HTML5 parse failed%s: %s" % (where, e)
    return None


def main(paths):
    failed = False
    for path in paths:
        problem = check(path)
        if problem:
            print("%s: %s" % (path, problem))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
