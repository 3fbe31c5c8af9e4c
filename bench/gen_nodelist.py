#!/usr/bin/env python3
"""Deterministic generator of large, realistic FidoNet nodelists for the benchmark.

    gen_nodelist.py --size-mb N --out FILE [--seed S] [--net-nodes K]
                    [--hubs-only] [--hubs K]

The output has the shape of a real nodelist: ';A' and ';S' comment blocks, then
zones, each with its Zone line, a few zone-level nodes, regions with their
Region line and region-level nodes, and nets (Host line, direct nodes, hubs with
their nodes, Pvt/Hold/Down entries, a ';' line after each net).  Flags, speeds,
phone shapes, net sizes, hubs per net and the share of hubs whose phone is also
listed by one of their nodes follow counts taken from real nodelists of 1996
and 2009; all names, places and phones are invented.

About 5% of the entries carry one fault of some kind (unknown or misspelt
flags, empty flags, blanks, duplicate flags, two X flags, exclusive pairs,
user-flag faults, trailing commas, bad speeds, phone faults, out-of-range
bytes, node zero, duplicate zone/region/net/hub/node numbers, isolated hubs).
Zones are numbered upwards as the file grows, so a large file does not turn
into a file of duplicate numbers.  Lines end in CR LF, the file ends in 0x1A.

--size-mb N      stop after the net that reaches N MB (10^6 bytes; default 30)
--net-nodes K    one zone, one region and one net of K ordinary nodes (with
                 hubs among them at the usual rate); --size-mb is ignored
--hubs-only      nets made mostly of hubs, each usually followed by one node
--hubs K         with --hubs-only: stop after K hubs instead of at a size
--seed S         random seed (default 1); the same arguments give the same bytes

A summary of what was written goes to standard error.
"""

import argparse
import bisect
import math
import random
import sys

MB = 1000 * 1000
FAULT_RATE = 0.045


# --------------------------------------------------------------------------
# Weighted choice helper (cumulative weights, bisect) - fast and deterministic.

class Weighted:
    def __init__(self, pairs):
        self.items = [p[0] for p in pairs]
        self.cum = []
        total = 0.0
        for _, w in pairs:
            total += w
            self.cum.append(total)
        self.total = total

    def pick(self, rng):
        i = bisect.bisect_right(self.cum, rng.random() * self.total)
        return self.items[min(i, len(self.items) - 1)]


# --------------------------------------------------------------------------
# Distributions measured on real nodelists (counts per entry, rounded).

# Speeds: 1996 list (9600 91%, 300 7%, 2400 1.6%) and 2009 list (33600 etc.).
SPEEDS_1996 = Weighted([("9600", 913), ("300", 71), ("2400", 16), ("1200", 0.3)])
SPEEDS_2009 = Weighted([("9600", 726), ("300", 184), ("33600", 70), ("28800", 8),
                        ("2400", 6), ("14400", 4), ("19200", 2), ("1200", 1),
                        ("16800", 0.5)])

# Lead flag (CM / MO / LO / MN) and the X flag, per era.
LEAD_1996 = Weighted([("CM", 797), ("MO", 150), ("LO", 25), ("MN", 12), (None, 16)])
LEAD_2009 = Weighted([("CM", 399), ("MO", 500), ("LO", 60), ("MN", 28), (None, 13)])
XFLAG_1996 = Weighted([("XA", 717), ("XX", 177), ("XW", 16), ("XR", 3), ("XB", 2.3),
                       ("XC", 2.3), ("XP", 2), (None, 80)])
XFLAG_2009 = Weighted([("XX", 359), ("XA", 305), ("XW", 37), ("XR", 6), ("XB", 1),
                       (None, 292)])

# Other flags: independent per-entry probabilities.
OTHER_1996 = [("V32B", .586), ("V42B", .59), ("V34", .367), ("VFC", .28), ("H16", .122),
              ("V32T", .103), ("ZYX", .10), ("MNP", .043), ("HST", .038), ("V32", .037),
              ("V42", .019), ("H14", .015), ("Z19", .003), ("PEP", .0023), ("V22", .0015),
              ("GUUCP", .0015), ("H96", .0014), ("CSP", .0005), ("V21", .0005),
              ("#18", .0022), ("!20", .0009), ("#20", .0003), ("#09", .0001)]
OTHER_2009 = [("V34", .485), ("V42B", .41), ("V32B", .276), ("IBN", .218), ("VFC", .114),
              ("H16", .089), ("V32T", .083), ("#20", .075), ("X75", .063), ("ZYX", .056),
              ("IFC", .055), ("ITN", .03), ("!20", .024), ("ICM", .023), ("V90C", .022),
              ("PING", .017), ("HST", .017), ("V32", .016), ("IFT", .016), ("Z19", .014),
              ("IMI", .014), ("#18", .014), ("V110H", .013), ("V90S", .0125), ("V42", .009),
              ("X2C", .008), ("IUC", .008), ("IVM", .008), ("X2S", .007), ("#01", .007),
              ("V120H", .006), ("ITX", .0045), ("V110L", .0043), ("IP", .0036),
              ("V120L", .0036), ("MNP", .0028), ("ISE", .0013), ("ISDN", .0008)]
# Internet flags with a value (host name, port, mail address), 2009 only.
INET_VALUE_2009 = [("IBN:", .03), ("INA:", .02), ("ITN:", .008), ("IMI:", .006),
                   ("IEM:", .004), ("IFT:", .002)]

# ISDN systems (speed 300): regular flags, as they were written later.
ISDN_FLAGS = [("X75", .9), ("V110H", .25), ("V110L", .08), ("V120H", .03), ("ISDN", .02)]

# User flags that are not known regular flags (the faulty ones are faults).
USER_FLAGS = Weighted([("ENC", 848), ("NEC", 300), ("NC", 140), ("TVE", 230), ("TWE", 170),
                       ("TVF", 137), ("TVd", 200), ("TWF", 100), ("TUE", 130), ("TSF", 75),
                       ("TVD", 85), ("TUF", 97), ("TTE", 89), ("TTF", 73), ("TRF", 50),
                       ("Tcd", 91), ("NPK", 115), ("CDP", 23), ("REC", 20), ("ZEC", 8),
                       ("SDS", 5), ("SMH", 5), ("RPK", 4), ("FAX", 60)])
USER_SHARE = {1996: .08, 2009: .15}

# Flag count shape: entries with many flags are rare (nflags mode 4, max ~20).

# Country codes by share of entries, and local number shapes.
COUNTRY = Weighted([("1", 11929), ("49", 7070), ("7", 5600), ("31", 1137), ("380", 1680),
                    ("44", 912), ("61", 790), ("46", 670), ("886", 639), ("39", 570),
                    ("45", 537), ("54", 413), ("32", 341), ("34", 325), ("41", 315),
                    ("42", 270), ("43", 262), ("64", 258), ("55", 235), ("48", 203),
                    ("852", 177), ("972", 180), ("33", 156), ("358", 168), ("65", 134),
                    ("375", 400), ("359", 101), ("351", 100), ("86", 100), ("36", 80),
                    ("27", 60), ("373", 70), ("371", 30), ("420", 40)])
AREA_LEN = Weighted([(1, 30), (2, 35), (3, 20), (4, 15)])
LOCAL_LEN = Weighted([(5, 15), (6, 35), (7, 35), (8, 15)])

# Share of ordinary node slots that are Pvt / Hold / Down entries.
NODIAL = Weighted([("", 9440), ("Down", 275), ("Pvt", 152), ("Hold", 130)])

# --------------------------------------------------------------------------
# Fault material.

UNKNOWN_FLAGS = ["QMM", "OS2", "H28", "B28", "NCM", "XM", "28800", "9600", "28.8", "14.4",
                 "33.6", "TWF", "TTH", "TAX", "TIS", "SDN", "V22B", "V33B", "H21", "NSMH",
                 "V.FC", "HAYES", "USR", "BINK", "DUAL", "K56", "V90", "X2", "FREQ", "WAZOO"]
MISSPELT = {"V32B": ["V32BIS", "V3B2", "V23B", "V52B", "32B"],
            "V42B": ["V42BIS", "V42V", "B42V", "V43B", "V442B", "42B"],
            "V34": ["V34+", "V34B", "V.34"], "V32T": ["TERBO", "32T"],
            "ZYX": ["Z16", "ZXY"], "VFC": ["FVC"], "MNP": ["NMP", "MNP5", "MNP10"],
            "MO": ["M0"], "CM": ["24HRS", "24HR", "CM:"], "XA": ["XA:"], "HST": ["HST:"]}
MISSPELT_ANY = ["V32BIS", "V42BIS", "V34+", "TERBO", "Z16", "LAPM", "FAX", "NEC", "ZEC",
                "NC", "XA.CM", "CM.XA", "V32B.V42B", "V32BV42B"]
EXCL_PAIRS = [("V90C", "V90S"), ("X2C", "X2S"), ("HST", "ZYX"), ("H16", "ZYX"),
              ("H14", "ZYX"), ("CM", "ICM"), ("Z19", "H16"), ("X2S", "ZYX"), ("ZYX", "X2C")]
X_FLAGS = ["XA", "XX", "XW", "XR", "XB", "XC", "XP"]
BAD_SPEEDS = ["14.4", "V32T", "38400", "57600", "96000", "9.6", "28.8K", "960O", "HST",
              "2400/9600", "O", ""]
FALSE_U = [["U", "X75"], ["U", "V32B"], ["UVFC"], ["U", "V110H"], ["U", "X75", "V110H"],
           ["U", "ENC", "V34"], ["UV42B"]]
LONG_U = [["U", "ENC", "NEC", "NC", "REC", "SDS", "SMH", "RPK", "NPK"],
          ["U", "TVE", "TWE", "TVF", "TUE", "TSF", "TVD", "TUF", "TTE", "TTF"],
          ["UNEC", "ENC", "REC", "CDP", "NPK", "SDS", "TVE", "TWE", "TUF"]]
MULT_U = [["U", "NEC", "UENC"], ["U", "ENC", "UREC"], ["UNEC", "UZEC"], ["U", "TVE", "UFAX"]]
OOR_BYTES = ["\x81", "\x84", "\x94", "\x8e", "\x99", "\x9a", "\xe1", "\x82", "\x87", "\xa4",
             "\x8a", "\x09", "\x7f", "\xe9", "\xf6", "\xfc"]

ENTRY_FAULTS = Weighted([("oor", 1), ("trail", 1), ("speed", 1), ("phone", 1),
                         ("unknown", 1.5), ("misspelt", 1.5), ("empty", 1), ("blank", 1),
                         ("dupflag", 1), ("twox", 1), ("excl", 1), ("nakedu", .5),
                         ("longu", .5), ("multu", .5), ("falseu", 1)])
# Faults of the numbers, per entry of the kind (the rest is in ENTRY_FAULTS).
P_NODE_ZERO = .002
P_DUP_NODE = .006
P_DUP_HUB = .02
P_ISOLATED_HUB = .03
P_DUP_NET = .015
P_DUP_REGION = .02
P_DUP_ZONE = .01

# --------------------------------------------------------------------------
# Invented names.

WORDS_A = ["Silver", "Harbor", "Byte", "Castle", "Night", "Owl", "Echo", "Modem", "Rainbow",
           "Thunder", "Pixel", "Cedar", "Falcon", "Lighthouse", "Dragon", "Quantum", "Garden",
           "Northern", "Lost", "Hidden", "Digital", "Mountain", "River", "Crystal",
           "Midnight", "Copper", "Iron", "Velvet", "Atlantic", "Prairie", "Desert",
           "Frontier", "Galaxy", "Orbit", "Harvest", "Maple", "Willow", "Granite", "Sunset",
           "Blue", "Red", "Green", "Golden", "Dark", "Wild", "Lone", "Lucky", "Magic",
           "Cosmic", "Electric", "Silent", "Rusty", "Frozen", "Coastal", "Little", "Grand",
           "Old", "New", "Upper", "Lower", "Second", "Third", "Secret", "Open", "Square",
           "Round", "Hungry", "Sleepy", "Jolly", "Flying", "Wandering", "Crazy", "Ancient"]
WORDS_B = ["BBS", "Board", "Link", "Station", "Hideout", "Outpost", "Zone", "Domain", "Tower",
           "Connection", "Exchange", "Point", "Haven", "Realm", "Den", "Lair", "Harbour",
           "Gate", "Node", "Systems", "Online", "Express", "Junction", "Corner", "Cafe",
           "Library", "Archive", "Forum", "Workshop", "Garage", "Cellar", "Attic", "Island",
           "Valley", "Bridge", "Keep", "Inn", "Tavern", "Lab", "Depot", "Mailbox", "Nest"]
WORDS_C = ["BBS", "BBS", "BBS", "Online", "Mail", "II", "III", "2", "Line_2", "Support",
           "Point", "Net", "HQ", "Central"]
SYL = ["bel", "mar", "ash", "glen", "kor", "nor", "wes", "ros", "lin", "hal", "bro", "stan",
       "fai", "wood", "sprin", "gre", "el", "oak", "cla", "har", "la", "por", "mil", "ven",
       "tor", "dal", "ber", "ka", "ri", "sa", "mo", "te", "vi", "lu", "ne", "do", "fer",
       "gan", "hol", "jar", "kel", "mun", "pel", "quin", "ral", "sel", "tam", "ur", "vol"]
TOWN_END = ["ton", "ville", "field", "burg", "ford", "dale", "wood", "port", "view",
            "haven", "mont", "stad", "berg", "heim", "ridge", "bury", "worth", "sk", "ovo",
            "ice", "ino", "as", "en", "by", "lund", "ham"]
FIRST_END = ["n", "ra", "vid", "ter", "rik", "ne", "la", "x", "ry", "ko", "nas", "the",
             "mon", "rt", "lie", "sa", "in", "o", "ed", "us"]
LAST_END = ["son", "sen", "man", "er", "ski", "ov", "enko", "ez", "ini", "berg", "ford",
            "ley", "ton", "well", "dt", "mann", "ic", "as", "aux", "ing"]
TLDS = ["net", "org", "com", "de", "ru", "fi", "nl", "se", "it", "ua"]
WEEKDAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]


def cap(s):
    return s[:1].upper() + s[1:]


def make_town(rng):
    n = 1 if rng.random() < .7 else 2
    t = cap("".join(rng.choice(SYL) for _ in range(n)) + rng.choice(TOWN_END))
    r = rng.random()
    if r < .12:
        t = rng.choice(["North", "South", "East", "West", "New", "Port", "Lake", "Mount",
                        "Saint"]) + "_" + t
    elif r < .2:
        t = t + "_" + rng.choice(["Falls", "Beach", "Hills", "City", "Park", "Springs"])
    return t


def make_person(rng):
    first = cap(rng.choice(SYL) + rng.choice(FIRST_END))
    last = cap("".join(rng.choice(SYL) for _ in range(rng.choice((1, 1, 2))))
               + rng.choice(LAST_END))
    r = rng.random()
    if r < .08:
        return first + "_" + rng.choice("ABCDEFGHJKLMNPRSTW") + "._" + last
    if r < .11:
        return first + last
    if r < .13:
        return first + "_" + cap(rng.choice(SYL)) + "-" + last
    return first + "_" + last


def make_bbs_name(rng):
    r = rng.random()
    if r < .25:
        return "The_" + rng.choice(WORDS_A) + "_" + rng.choice(WORDS_B)
    if r < .6:
        return rng.choice(WORDS_A) + "_" + rng.choice(WORDS_B)
    if r < .8:
        return rng.choice(WORDS_A) + "_" + rng.choice(WORDS_B) + "_" + rng.choice(WORDS_C)
    if r < .9:
        return cap(rng.choice(SYL) + rng.choice(SYL)) + "_" + rng.choice(WORDS_B)
    return cap(rng.choice(SYL) + rng.choice(SYL) + rng.choice(SYL))


def make_host_name(rng):
    return "".join(rng.choice(SYL) for _ in range(rng.choice((2, 3)))) + \
        rng.choice(("", "", "bbs", "-bbs", "net")) + "." + rng.choice(TLDS)


# --------------------------------------------------------------------------

class Generator:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        rng = self.rng
        # Pools, so that each entry costs a handful of random draws.
        self.bbs_names = [make_bbs_name(rng) for _ in range(20000)]
        self.persons = [make_person(rng) for _ in range(40000)]
        self.towns = [make_town(rng) for _ in range(8000)]
        self.flag_pool = {1996: [self.make_flags(1996) for _ in range(8192)],
                          2009: [self.make_flags(2009) for _ in range(8192)]}
        self.isdn_pool = {1996: [self.make_isdn_flags(1996) for _ in range(1024)],
                          2009: [self.make_isdn_flags(2009) for _ in range(1024)]}
        self.user_pool = [self.make_user(rng) for _ in range(2048)]
        self.out = open(args.out, "wb")
        self.buf = []
        self.bytes = 0
        self.stats = dict(lines=0, entries=0, zones=0, regions=0, nets=0, hubs=0,
                          nodes=0, nodial=0, faulty=0, comments=0)
        self.zone_num = 0
        self.stop = False

    # --- output -----------------------------------------------------------

    def emit(self, line):
        self.buf.append(line)
        self.bytes += len(line) + 2
        self.stats["lines"] += 1
        if len(self.buf) >= 20000:
            self.flush()

    def flush(self):
        if self.buf:
            self.out.write(("\r\n".join(self.buf) + "\r\n").encode("latin-1"))
            self.buf = []

    def comment(self, text):
        self.stats["comments"] += 1
        self.emit(text)

    # --- flags ------------------------------------------------------------

    def make_flags(self, era):
        rng = self.rng
        lead = (LEAD_1996 if era == 1996 else LEAD_2009).pick(rng)
        xf = (XFLAG_1996 if era == 1996 else XFLAG_2009).pick(rng)
        others = [f for f, p in (OTHER_1996 if era == 1996 else OTHER_2009)
                  if rng.random() < p]
        # V32B and V42B mostly come together.
        if era == 1996 and "V32B" in others and "V42B" not in others and rng.random() < .8:
            others.append("V42B")
        if era == 2009:
            for prefix, p in INET_VALUE_2009:
                if rng.random() < p:
                    if prefix == "ITN:":
                        others.append(prefix + str(rng.randrange(1024, 65536)))
                    elif prefix in ("IMI:", "IEM:"):
                        others.append(prefix + "fido@" + make_host_name(rng))
                    elif prefix == "IFT:":
                        others.append(prefix + str(rng.choice((21, 22, 60021))))
                    else:
                        others.append(prefix + make_host_name(rng))
        # Keep the clean base free of exclusive pairs.
        if "ZYX" in others and any(f in others for f in ("HST", "H14", "H16", "X2C", "X2S")):
            others.remove("ZYX")
        if "Z19" in others and "H16" in others:
            others.remove("Z19")
        for a, b in (("V90C", "V90S"), ("X2C", "X2S")):
            if a in others and b in others:
                others.remove(b if rng.random() < .5 else a)
        if lead == "CM" and "ICM" in others:
            others.remove("ICM")
        if any(f[0] == "X" for f in others):    # X75, X2C, X2S: no second 'X' flag
            xf = None
        # Time flags stand at the end of the regular flags.
        timef = [f for f in others if f[0] in "#!"]
        others = [f for f in others if f[0] not in "#!"]
        rng.shuffle(others)
        head = [f for f in (lead, xf) if f]
        r = rng.random()
        if r < .6:
            flags = head + others
        elif r < .85:
            flags = others + head
        else:
            flags = others[:len(others) // 2] + head + others[len(others) // 2:]
        flags += timef
        if not flags:
            flags = ["CM"]
        # Mixed case as written by hand (V32b, V42b), 1996 mostly.
        if era == 1996 and rng.random() < .55:
            flags = [f[:-1] + "b" if f in ("V32B", "V42B") else f for f in flags]
        elif rng.random() < .03:
            flags = [f.lower() if f.startswith("V3") else f for f in flags]
        return flags

    def make_isdn_flags(self, era):
        rng = self.rng
        lead = (LEAD_1996 if era == 1996 else LEAD_2009).pick(rng)
        xf = (XFLAG_1996 if era == 1996 else XFLAG_2009).pick(rng)
        isdn = [f for f, p in ISDN_FLAGS if rng.random() < p] or ["X75"]
        if "X75" in isdn:            # an 'X' flag too: no second one
            xf = None
        flags = [f for f in (lead, xf) if f]
        if rng.random() < .4:
            flags += [f for f in ("V34", "VFC", "V32B", "V42B") if rng.random() < .5]
        flags += isdn
        if era == 2009 and rng.random() < .4:
            flags.append("IBN")
        return flags

    def make_user(self, rng):
        n = 1 if rng.random() < .8 else 2
        fl = []
        for _ in range(n):
            f = USER_FLAGS.pick(rng)
            if f not in fl:
                fl.append(f)
        if rng.random() < .9:
            return ["U"] + fl
        return ["U" + fl[0]] + fl[1:]

    # --- one entry ----------------------------------------------------------

    def phone(self, net):
        cc, area, shape = net["cc"], net["area"], net["shape"]
        rng = self.rng
        if cc == "1":
            return "1-%s-%03d-%04d" % (area, rng.randrange(200, 1000), rng.randrange(10000))
        n = shape
        local = str(rng.randrange(10 ** (n - 1) * 2, 10 ** n))
        if n >= 6 and net["split"]:
            local = local[:n - 4] + "-" + local[n - 4:]
        return cc + "-" + area + "-" + local

    def new_phone_plan(self):
        rng = self.rng
        cc = self.zone_cc.pick(rng)
        if cc == "1":
            area = "%d%d%d" % (rng.randrange(2, 10), rng.randrange(10), rng.randrange(10))
        else:
            k = AREA_LEN.pick(rng)
            area = str(rng.randrange(10 ** (k - 1) if k > 1 else 1, 10 ** k))
        return {"cc": cc, "area": area, "shape": LOCAL_LEN.pick(rng),
                "split": rng.random() < .15}

    def entry(self, keyword, number, name, loc, sysop, phone, speed, flags,
              fault_ok=True):
        """Write one entry line; maybe inject a fault into it."""
        rng = self.rng
        self.stats["entries"] += 1
        trail = False
        if fault_ok and rng.random() < FAULT_RATE:
            self.stats["faulty"] += 1
            kind = ENTRY_FAULTS.pick(rng)
            flags = list(flags)
            reg = len(self.strip_user(flags))    # the regular flags end here
            if kind == "oor":
                b = rng.choice(OOR_BYTES)
                which = rng.random()
                if which < .5:
                    s = sysop
                    i = rng.randrange(1, max(2, len(s)))
                    sysop = s[:i] + b + s[i + 1:]
                elif which < .8:
                    i = rng.randrange(1, max(2, len(loc)))
                    loc = loc[:i] + b + loc[i + 1:]
                else:
                    i = rng.randrange(1, max(2, len(name)))
                    name = name[:i] + b + name[i:]
            elif kind == "trail":
                trail = True
            elif kind == "speed":
                speed = rng.choice(BAD_SPEEDS)
            elif kind == "phone":
                digits = phone.replace("-", "")
                r = rng.random()
                if r < .35:
                    phone = digits                          # no hyphen
                elif r < .6:
                    phone = digits[:2] + "-" + digits[2:]   # one hyphen
                elif r < .75:
                    phone = "-" + phone                     # leading hyphen
                elif r < .85:
                    phone = rng.choice(("Unpublished", "none", "n/a", "-Unlisted-"))
                else:
                    phone = phone.replace("-", " ", 1)      # blank for a hyphen
            elif kind == "unknown":
                flags.insert(rng.randrange(reg + 1), rng.choice(UNKNOWN_FLAGS))
            elif kind == "misspelt":
                cands = [i for i, f in enumerate(flags[:reg]) if f.upper() in MISSPELT]
                if cands and rng.random() < .7:
                    i = rng.choice(cands)
                    flags[i] = rng.choice(MISSPELT[flags[i].upper()])
                else:
                    flags.insert(rng.randrange(reg + 1), rng.choice(MISSPELT_ANY))
            elif kind == "empty":
                flags.insert(rng.randrange(max(1, reg)), "")     # never the last one
            elif kind == "blank":
                i = rng.randrange(max(1, reg))
                r = rng.random()
                if r < .6:
                    flags[i] = " " + flags[i]
                elif r < .8:
                    flags[i] = flags[i] + " "
                else:
                    flags[i] = flags[i][:1] + " " + flags[i][1:]
            elif kind == "dupflag":
                i = rng.randrange(max(1, reg))
                flags.insert(rng.randrange(i + 1, max(i + 1, reg) + 1), flags[i])
            elif kind == "twox":
                have = [f for f in flags if f[:1] == "X"]
                extra = rng.choice([x for x in X_FLAGS if x not in have])
                flags.insert(rng.randrange(reg + 1), extra)
                if not have:
                    flags.insert(rng.randrange(reg + 2),
                                 rng.choice([x for x in X_FLAGS if x != extra]))
            elif kind == "excl":
                a, b = rng.choice(EXCL_PAIRS)
                for f in (a, b):
                    if f not in flags[:reg]:
                        flags.insert(rng.randrange(reg + 1), f)
                        reg += 1
            elif kind == "nakedu":
                flags = self.strip_user(flags) + ["U"]
            elif kind == "longu":
                flags = self.strip_user(flags) + rng.choice(LONG_U)
            elif kind == "multu":
                flags = self.strip_user(flags) + rng.choice(MULT_U)
            elif kind == "falseu":
                flags = self.strip_user(flags) + rng.choice(FALSE_U)
        line = ",".join((keyword, number, name, loc, sysop, phone, speed)) + \
            ("," + ",".join(flags) if flags else "")
        if trail:
            line += ","
        self.emit(line)

    @staticmethod
    def strip_user(flags):
        for i, f in enumerate(flags):
            if f[:1] == "U":
                return flags[:i]
        return flags

    def flags_for(self, speed):
        rng = self.rng
        era = self.net_era
        if speed == "300" and rng.random() < .85:
            fl = list(rng.choice(self.isdn_pool[era]))
        else:
            fl = list(rng.choice(self.flag_pool[era]))
        if rng.random() < USER_SHARE[era]:
            fl += rng.choice(self.user_pool)
        return fl

    def speed(self):
        return (SPEEDS_1996 if self.net_era == 1996 else SPEEDS_2009).pick(self.rng)

    def node(self, net, number, phone=None, sysop=None, name=None, keyword=None):
        rng = self.rng
        if keyword is None:
            keyword = NODIAL.pick(rng)
        if keyword:
            self.stats["nodial"] += 1
        else:
            self.stats["nodes"] += 1
        if phone is None:
            phone = self.phone(net)
        if keyword == "Pvt" or (keyword and rng.random() < .02):
            phone = "-Unpublished-"
        sp = self.speed()
        self.entry(keyword, number, name or rng.choice(self.bbs_names),
                   rng.choice(net["towns"]), sysop or rng.choice(self.persons),
                   phone, sp, self.flags_for(sp))

    def admin(self, keyword, number, name, net, phone, sysop):
        sp = self.speed()
        if sp == "300" and self.rng.random() < .5:
            sp = "9600"
        self.entry(keyword, number, name, self.rng.choice(net["towns"]), sysop, phone, sp,
                   self.flags_for(sp))

    # --- hierarchy ----------------------------------------------------------

    def new_plan(self):
        plan = self.new_phone_plan()
        plan["towns"] = [self.rng.choice(self.towns) + self.region_suffix
                         for _ in range(self.rng.randrange(2, 7))]
        return plan

    def nodes_run(self, net, count, numbers, used, first_phone=None, first_sysop=None):
        """`count` ordinary node slots with increasing numbers; returns the last number.

        The first node may take a given phone (and sysop): a coordinator or hub
        listed again as one of its own nodes."""
        rng = self.rng
        n = numbers
        share_at = 0 if rng.random() < .42 else rng.randrange(max(1, count))
        for i in range(count):
            n += 1 if rng.random() < .55 else rng.randrange(2, 12)
            num = str(n)
            if rng.random() < P_DUP_NODE and used:
                num = rng.choice(used)
                self.stats["faulty"] += 1
            elif rng.random() < P_NODE_ZERO:
                num = "0"
                self.stats["faulty"] += 1
            used.append(num)
            if i == share_at and first_phone is not None:
                self.node(net, num, first_phone, first_sysop, keyword="")
            else:
                self.node(net, num)
        return n

    def hub_limit_hit(self):
        lim = self.args.hubs
        if lim and self.stats["hubs"] >= lim:
            self.stop = True
        return self.stop

    def block_size(self):
        rng = self.rng
        if self.args.hubs_only:
            return 1 if rng.random() < .8 else 0
        if rng.random() < P_ISOLATED_HUB:
            self.stats["faulty"] += 1
            return 0
        return max(1, min(150, int(round(math.exp(rng.gauss(math.log(9), .85))))))

    def net(self, number, size, hubs_hint):
        """One net: Host line, direct nodes, hubs with their nodes, ';' line."""
        rng = self.rng
        self.stats["nets"] += 1
        self.net_era = 2009 if rng.random() < self.era2009 else 1996
        net = self.new_plan()
        host_phone = self.phone(net)
        host_sysop = rng.choice(self.persons)
        hname = rng.choice(("%s_Net" % rng.choice(net["towns"]).split("_")[0],
                            "Net_%s" % number, rng.choice(self.bbs_names),
                            "%s_Area" % rng.choice(net["towns"])))
        self.admin("Host", number, hname, net, host_phone, host_sysop)
        used = []
        hubs_used = []
        share_host = rng.random() < .84
        if self.args.hubs_only:
            direct = rng.randrange(0, 3)
        elif hubs_hint:
            direct = int(size * rng.uniform(.1, .5))
        else:
            direct = size
        n = self.nodes_run(net, direct, 0, used,
                           host_phone if share_host else None, host_sysop)
        left = size - direct
        step = 10 if size < 60 else 100
        while left > 0 and not self.stop:
            hn = (n // step + 1) * step
            num = str(hn)
            if rng.random() < P_DUP_HUB and hubs_used:
                num = rng.choice(hubs_used)
                self.stats["faulty"] += 1
            hubs_used.append(num)
            hub_phone = self.phone(net)
            hub_sysop = rng.choice(self.persons)
            hub_name = rng.choice(self.bbs_names) if rng.random() < .5 else \
                rng.choice(("%s_Hub" % rng.choice(net["towns"]).split("_")[0],
                            "Hub_%d" % hn, "%s_%s_Hub" % (rng.choice(WORDS_A),
                                                          rng.choice(WORDS_B))))
            self.stats["hubs"] += 1
            self.admin("Hub", num, hub_name, net, hub_phone, hub_sysop)
            b = min(left, self.block_size())
            shared = rng.random() < (.62 if not self.args.hubs_only else .6)
            n = self.nodes_run(net, b, hn, used,
                               hub_phone if shared else None, hub_sysop)
            left -= max(1, b)
            self.hub_limit_hit()
        if rng.random() < .001:
            k = rng.randrange(1, 99)
            self.comment(";E ,%d,%s,%s,%s,%s,9600,CM" % (
                k, rng.choice(self.bbs_names), rng.choice(net["towns"]),
                rng.choice(self.persons), self.phone(net)))
            self.comment(';E  -- Duplicate Node number -- "%d"' % k)
        self.comment(";")

    def net_size(self):
        rng = self.rng
        # Lognormal: median 15, 90th percentile 86, at most ~700.
        return max(1, min(700, int(round(math.exp(rng.gauss(math.log(15), 1.36))))))

    def zone(self):
        rng = self.rng
        self.zone_num += 1
        znum = str(self.zone_num)
        if self.zone_num > 1 and rng.random() < P_DUP_ZONE:
            znum = str(self.zone_num - 1)
            self.stats["faulty"] += 1
        self.stats["zones"] += 1
        # Each zone has its own mix of countries.
        ccs = []
        for _ in range(rng.randrange(2, 9)):
            c = COUNTRY.pick(rng)
            if c not in ccs:
                ccs.append(c)
        self.zone_cc = Weighted([(c, rng.random() + .1) for c in ccs])
        self.era2009 = rng.choice((.1, .2, .3, .6))
        self.net_era = 2009 if rng.random() < self.era2009 else 1996
        self.region_suffix = ""
        plan = self.new_plan()
        zsys = rng.choice(self.persons)
        zphone = self.phone(plan)
        self.admin("Zone", znum, rng.choice(("%s_%s" % (rng.choice(WORDS_A),
                                                          rng.choice(("Zone", "Network"))),
                                               "Zone_%s" % znum, cap(rng.choice(SYL)
                                                                     + rng.choice(SYL)))),
                   plan, zphone, zsys)
        self.nodes_run(plan, rng.randrange(0, 7), 0, [], zphone if rng.random() < .7 else None,
                       zsys)
        self.comment(";")
        return znum

    def region(self, rnum):
        rng = self.rng
        self.stats["regions"] += 1
        self.region_suffix = "_" + rng.choice("ABCDEFGHIKLMNOPRSTUVWXYZ") + \
            rng.choice("ABCDEFGHIKLMNOPRSTUVWXYZ") if rng.random() < .7 else ""
        plan = self.new_plan()
        rsys = rng.choice(self.persons)
        rphone = self.phone(plan)
        self.admin("Region", rnum, rng.choice(("Region_%s" % rnum, "%s_%s" % (
            rng.choice(WORDS_A), rng.choice(("Region", "Coast", "Lands", "Territory"))),
            rng.choice(self.towns) + "_Area")), plan, rphone, rsys)
        self.nodes_run(plan, rng.randrange(0, 9), 0, [], rphone if rng.random() < .6 else None,
                       rsys)
        self.comment(";")

    # --- file -------------------------------------------------------------

    def header(self):
        rng = self.rng
        year = rng.randrange(1990, 2010)
        day = rng.randrange(1, 366)
        self.comment(";A FidoNet Nodelist for %s, %s %d, %d -- Day number %03d : %05d" % (
            rng.choice(WEEKDAYS), rng.choice(MONTHS), rng.randrange(1, 29), year, day,
            rng.randrange(65536)))
        for t in ["", " The nodelist of this network: the systems, their numbers and",
                  " their capabilities, one line for each system.", "",
                  " Generated test data: every system, place, person and phone number",
                  " in this file is invented.", ""]:
            self.comment(";A" + t)
        for t in ["", " NOTICE -- NOTICE -- NOTICE", "",
                  " Coordinators are reminded to send their segments before the",
                  " weekly deadline.  Late segments are carried over unchanged.", "",
                  " Please check the END of this list for technical information.", ""]:
            self.comment(";S" + t)
        self.comment(";")

    def trailer(self):
        for t in ["", " " + "=" * 60, " Flags used in this list are described in the",
                  " documents of the network.  Send corrections to your coordinator.",
                  " " + "=" * 60]:
            self.comment(";S" + t)

    def run(self):
        a = self.args
        self.header()
        target = a.size_mb * MB
        if a.net_nodes:
            self.zone()
            self.region("10")
            self.net("100", a.net_nodes, True)
        else:
            while not self.stop:
                self.zone()
                rnum = 10 + self.rng.randint(0, 5)
                netnum = 100 + self.rng.randint(0, 50)
                regions_left = self.rng.randrange(5, 30)
                regions_used = []
                while regions_left > 0 and not self.stop:
                    regions_left -= 1
                    r = str(rnum)
                    if regions_used and self.rng.random() < P_DUP_REGION:
                        r = self.rng.choice(regions_used)
                        self.stats["faulty"] += 1
                    regions_used.append(r)
                    self.region(r)
                    rnum += self.rng.randrange(1, 4)
                    nets = max(1, min(100, int(round(math.exp(
                        self.rng.gauss(math.log(4), 1.1))))))
                    nets_used = []
                    for _ in range(nets):
                        nn = str(netnum)
                        if nets_used and self.rng.random() < P_DUP_NET:
                            nn = self.rng.choice(nets_used)
                            self.stats["faulty"] += 1
                        nets_used.append(nn)
                        netnum += self.rng.randrange(1, 12)
                        size = self.net_size()
                        if a.hubs_only:
                            hubs = True
                        else:
                            hubs = not (self.rng.random() < (.85 if size < 10 else .35))
                        self.net(nn, size, hubs)
                        if self.stop:
                            break
                        if not a.hubs and self.bytes >= target:
                            self.stop = True
                            break
        self.trailer()
        self.flush()
        self.out.write(b"\x1a")
        self.out.close()
        s = self.stats
        sys.stderr.write(
            "%s: %d bytes, %d lines, %d entries (%d zones, %d regions, %d nets, %d hubs, "
            "%d nodes, %d Pvt/Hold/Down), %d with an injected fault (%.1f%%)\n" % (
                a.out, self.bytes + 1, s["lines"], s["entries"], s["zones"], s["regions"],
                s["nets"], s["hubs"], s["nodes"], s["nodial"], s["faulty"],
                100.0 * s["faulty"] / max(1, s["entries"])))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--size-mb", type=float, default=30.0)
    p.add_argument("--out", required=True)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--net-nodes", type=int, default=0)
    p.add_argument("--hubs-only", action="store_true")
    p.add_argument("--hubs", type=int, default=0)
    a = p.parse_args()
    if a.hubs:
        a.hubs_only = True
    Generator(a).run()


if __name__ == "__main__":
    main()
