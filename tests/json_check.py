#!/usr/bin/env python3
"""Checks the JSON Lines of a run against the run's text report.

    json_check.py JSONL NODELIST REPORT

REPORT is the text report of the same run made with --line-numbers. Every
line of JSONL must parse as one JSON object with the keys in their order; the
records must be one per listing line of the Flag Report (same order, line
number, address and kind) and one per row of the non-dupe host report, then
one summary; every text holds only code points below 256 (one per byte of
the file), and each record's line number points at the entry it is about.
Exits 1 with a message on the first fault.
"""
import json
import sys

# What the Flag Report shows for each kind, somewhere in its line.
SHOWN = {
    "embedded-space": "  embedded space", "duplicate-flag": "  duplicate flag",
    "multiple-x": "    multiple 'X'", "empty-flag": "      empty flag",
    "trailing-comma": "  trailing comma", "naked-u": "       naked 'U'",
    "long-u": "       long  'U'", "multiple-u": "    multiple 'U'",
    "node-zero": "       node zero", "isolated-hub": "    isolated hub",
    "out-of-range": "    out of range", "phone-error": "     phone error",
    "bad-speed": "       bad speed", "unknown-flag": "            ????",
    "exclusive": "excl. ", "dupe-zone": "       dupe zone",
    "dupe-region": "     dupe region", "dupe-host": "       dupe host",
    "dupe-hub": "        dupe hub", "dupe-node": "       dupe node",
    "too-many-flags": "  too many flags",
}
TEXTS = {
    "embedded-space": ["flag"], "duplicate-flag": ["flag"], "multiple-x": ["pair"],
    "suggest": ["flag", "suggest"], "unknown-flag": ["flag"], "false-u": ["flag", "valid"],
    "exclusive": ["pair"], "out-of-range": ["char"], "phone-error": ["phone"],
    "bad-speed": ["speed"], "node-zero": ["number"], "dupe-zone": ["number"],
    "dupe-region": ["number"], "dupe-host": ["number"], "dupe-hub": ["number"],
    "dupe-node": ["number"], "too-many-flags": ["number"], "non-dupe-host": ["phone"],
}
HEAD = ["kind", "level", "line", "address", "sysop"]
# The kinds of the standards' rules (--fts): their level and the wording of
# their Flag Report line; the file's kinds have no Flag Report line.
FTS_LEVEL = {
    "crc-mismatch": "error", "no-crc": "warning", "day-mismatch": "error", "eof": "error",
    "line-ends": "error", "long-line": "warning", "bad-number": "error", "bad-keyword": "error",
    "bad-sysop": "error", "bad-char": "error", "bad-phone": "error", "ip-phone": "warning",
    "speed-300": "error", "ip-address": "error", "ip-port": "error", "default-port": "warning",
    "no-address": "error", "time-flag": "error", "cm-time": "error", "implied-flag": "warning",
    "incompatible": "error", "glued-u": "warning", "user-flag-length": "error",
    "coordinator-flag": "error",
}
FTS_FILE = {"crc-mismatch", "no-crc", "day-mismatch", "eof", "line-ends"}
SHOWN.update({
    "long-line": "       long line", "bad-number": "      bad number", "bad-keyword": "     bad keyword",
    "bad-sysop": "       bad sysop", "bad-char": "        bad char", "bad-phone": "       bad phone",
    "ip-phone": "        ip phone", "speed-300": "   speed not 300", "ip-address": "  bad ip address",
    "ip-port": "     bad ip port", "default-port": "    default port", "no-address": "   no ip address",
    "time-flag": "   bad time flag", "cm-time": "    cm with time", "implied-flag": "    implied flag",
    "incompatible": "    incompatible", "glued-u": "       glued 'U'", "user-flag-length": "  long user flag",
    "coordinator-flag": "     coordinator",
})
TEXTS.update({k: ["detail"] for k in FTS_LEVEL})


def fail(msg):
    print(msg)
    sys.exit(1)


def latin(s, where):
    if any(ord(c) > 255 for c in s):
        fail("%s: a code point above 255 in %r" % (where, s))
    return s.encode("latin-1")


def lines_of(path):
    """The nodelist's lines as the program counts them (CR, CR LF, or a lone
    LF too when lone LFs outnumber CR LF pairs and lone CRs together in the
    first 64 KiB; 0x1A ends the data)."""
    data = open(path, "rb").read()
    head = data[:65536]
    pairs = head.count(b"\r\n")
    unix = head.count(b"\n") > head.count(b"\r") + pairs
    data = data.split(b"\x1a", 1)[0]
    out, cur, i = [], bytearray(), 0
    while i < len(data):
        c = data[i]
        if c == 13 or (unix and c == 10):
            out.append(bytes(cur))
            cur = bytearray()
            if c == 13 and i + 1 < len(data) and data[i + 1] == 10:
                i += 1
        else:
            cur.append(c)
        i += 1
    if cur:
        out.append(bytes(cur))
    return out


def main():
    jsonl, nodelist, report = sys.argv[1:4]
    raw = open(jsonl, "rb").read()
    if raw and not raw.endswith(b"\n"):
        fail("the last record has no line end")
    records = []
    for n, line in enumerate(raw.split(b"\n")[:-1], 1):
        if b"\r" in line:
            fail("record %d: a CR in JSON Lines" % n)
        try:
            rec = json.loads(line.decode("ascii"))
        except (UnicodeDecodeError, ValueError) as e:
            fail("record %d does not parse: %s" % (n, e))
        if not isinstance(rec, dict):
            fail("record %d is no object" % n)
        records.append(rec)
    if not records or records[-1].get("kind") != "summary":
        fail("the last record is not the summary")
    summary, records = records[-1], records[:-1]
    if [r["kind"] for r in records].count("summary"):
        fail("more than one summary")

    nl = lines_of(nodelist)
    for n, r in enumerate(records, 1):
        keys = list(r)
        if keys[:5] != HEAD:
            fail("record %d: keys %s" % (n, keys))
        if keys[5:] != TEXTS.get(r["kind"], []):
            fail("record %d (%s): keys %s" % (n, r["kind"], keys))
        if r["level"] != FTS_LEVEL.get(r["kind"], "error") or not isinstance(r["line"], int):
            fail("record %d: level or line %r" % (n, r))
        for k in keys[3:]:
            for v in (r[k] if isinstance(r[k], list) else [r[k]]):
                latin(v, "record %d" % n)
        if r["kind"] in FTS_FILE:
            if r["address"] or r["sysop"] or not 0 <= r["line"] <= len(nl):
                fail("record %d: a file finding %r" % (n, r))
            continue
        if not 1 <= r["line"] <= len(nl):
            fail("record %d: line %d outside the nodelist" % (n, r["line"]))
        entry = nl[r["line"] - 1]
        if entry.startswith(b";"):
            if r["kind"] == "long-line" and not r["address"]:
                continue
            fail("record %d: line %d is a comment" % (n, r["line"]))
        fields = entry.split(b",")
        keyword = fields[0]
        number = fields[1] if len(fields) > 1 else b""
        adr = latin(r["address"], "address")
        if r["kind"] == "isolated-hub" and keyword != b"Hub":
            fail("record %d: an isolated hub at line %d, no hub" % (n, r["line"]))
        # An entry of fewer than three fields is listed at the address of the
        # entry before, and so is a Pvt, Hold or Down entry; the standards'
        # findings of every entry are at its own address.
        own = r["kind"] in FTS_LEVEL and keyword in (b"Pvt", b"Hold", b"Down")
        if (keyword in (b"", b"Hub") or own) and len(fields) >= 3:
            if not adr.endswith(b"/" + number[:255]) and len(adr) < 255:
                fail("record %d: address %r is not the entry at line %d" % (n, r["address"], r["line"]))
        if keyword in (b"Zone", b"Region", b"Host") and len(fields) >= 3 and len(adr) < 255:
            if not adr.endswith(b"/0"):
                fail("record %d: coordinator address %r" % (n, r["address"]))

    # The Flag Report of the line-numbered text report, and the non-dupe hosts.
    text = open(report, "rb").read().decode("latin-1").split("\r\n")
    listing, hosts = [], []
    if " === Flag Report " + "-" * 62 in text:
        i = text.index(" === Flag Report " + "-" * 62) + 4
        while i < len(text) and text[i] != "":
            listing.append(text[i])
            i += 1
    if " === Non-dupe host report " + "-" * 53 in text:
        i = text.index(" === Non-dupe host report " + "-" * 53) + 4
        while text[i] != "":
            hosts.append(text[i])
            i += 1
    flagged = [r for r in records if r["kind"] != "non-dupe-host" and r["kind"] not in FTS_FILE]
    of_file = [r for r in records if r["kind"] in FTS_FILE]
    nondupe = [r for r in records if r["kind"] == "non-dupe-host"]
    if records != flagged + of_file + nondupe:
        fail("the file's findings and the non-dupe hosts are not last, in that order")
    if len(listing) != len(flagged):
        fail("%d listing lines, %d records" % (len(listing), len(flagged)))
    for n, (shown, r) in enumerate(zip(listing, flagged), 1):
        if int(shown[:7]) != r["line"] or shown[7] != " ":
            fail("listing line %d: number %r, record line %d" % (n, shown[:8], r["line"]))
        rest = shown[8:]
        if not rest.lstrip(" ").startswith(r["address"]) or len(rest) < 18:
            fail("listing line %d: address %r, record %r" % (n, rest, r["address"]))
        want = SHOWN.get(r["kind"])
        if r["kind"] == "suggest":
            want = r["suggest"][:16]
        if r["kind"] == "false-u":
            want = "U"
        if want is not None and want not in rest:
            fail("listing line %d (%s): %r" % (n, r["kind"], rest))
        if r["sysop"] and not rest.endswith(r["sysop"]):
            fail("listing line %d: sysop %r" % (n, r["sysop"]))
    if len(hosts) != len(nondupe):
        fail("%d non-dupe host rows, %d records" % (len(hosts), len(nondupe)))
    for n, (shown, r) in enumerate(zip(hosts, nondupe), 1):
        if not shown.lstrip(" ").startswith(r["address"]) or not shown.endswith(" " + r["phone"]):
            fail("non-dupe host %d: %r, record %r" % (n, shown, r))

    subtotal = summary["subtotals"]
    if sum(subtotal.values()) != summary["errors"]:
        fail("the subtotals do not add up to the errors")
    for kind, label in (("non-dupe-host", "Non Dupe Host"), ("unknown-flag", "Unknown"),
                        ("isolated-hub", "Isolated Hub"), ("bad-speed", "Speed")):
        if subtotal[label] != sum(1 for r in records if r["kind"] == kind):
            fail("subtotal %s: %d" % (label, subtotal[label]))
    if "fts_counts" in summary:
        counts = summary["fts_counts"]
        if sorted(counts) != sorted(FTS_LEVEL):
            fail("fts_counts: kinds %s" % sorted(counts))
        for kind, count in counts.items():
            if count != sum(1 for r in records if r["kind"] == kind):
                fail("fts_counts %s: %d" % (kind, count))
        for level in ("error", "warning"):
            if summary["fts_%ss" % level] != sum(c for k, c in counts.items() if FTS_LEVEL[k] == level):
                fail("fts_%ss: %d" % (level, summary["fts_%ss" % level]))
    print("ok: %d records" % len(records))


main()
