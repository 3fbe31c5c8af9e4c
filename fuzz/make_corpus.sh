#!/bin/sh
# Generates seed inputs for the fuzz targets from the project's fixtures and
# sample files into OUT/config, OUT/run and OUT/scan (default: build/fuzz/seeds).
#   config seeds: byte 0 (bit 0: case-sensitive) + a configuration file
#   run seeds:    switch byte + configuration + "<<NODELIST>>" + nodelist
#   scan seeds:   nodelist bytes
#   nodediff seeds: old list + "<<DIFF>>" + nodediff (committed in fuzz/corpus/nodediff)
# Only small inputs are taken; the sample nodelist is cut into pieces.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$ROOT/build/fuzz/seeds}
mkdir -p "$OUT/config" "$OUT/run" "$OUT/scan" "$OUT/nodediff"
python3 - "$ROOT" "$OUT" <<'PY'
import glob, os, sys
root, out = sys.argv[1], sys.argv[2]
MAX_CFG, MAX_RUN, MAX_SCAN = 20000, 16000, 4096
SEP = b'<<NODELIST>>'
BITS = {'-a': 1, '-p': 2, '-h': 4, '-k': 8, '-s': 16}
n = 0

def put(kind, name, data):
    global n
    if len(data) > {'config': MAX_CFG, 'run': MAX_RUN, 'scan': MAX_SCAN}[kind]:
        return
    with open(os.path.join(out, kind, name), 'wb') as f:
        f.write(data)
    n += 1

def read(p):
    with open(p, 'rb') as f:
        return f.read()

# Fixtures: each golden case with its switches, configuration and nodelist.
for d in sorted(glob.glob(os.path.join(root, 'tests/golden/*'))):
    case = os.path.basename(d)
    args_p = os.path.join(d, 'args')
    args = read(args_p).decode('latin-1').split('\n') if os.path.exists(args_p) else []
    sw, cfg_name, ndl_name = 0, 'nvet.cfg', 'nodelist'
    for a in (x.strip() for x in args):
        if not a:
            continue
        if a.lower() in BITS:
            sw |= BITS[a.lower()]
        elif a[:2].lower() == '-c':
            cfg_name = a[2:]
        elif not a.startswith('-'):
            ndl_name = a
    cfg_p, ndl_p = os.path.join(d, cfg_name), os.path.join(d, ndl_name)
    cfg = read(cfg_p) if os.path.isfile(cfg_p) else None
    if cfg is not None:
        put('config', 'golden_' + case, bytes([sw >> 4 & 1]) + cfg)
    if cfg is not None and os.path.isfile(ndl_p):
        put('run', 'golden_' + case, bytes([sw]) + cfg + SEP + read(ndl_p))

# The shipped configuration: whole, and its non-comment lines in pieces.
cfg_p = os.path.join(root, 'nvet.cfg')
cfg_lines = []
if os.path.isfile(cfg_p):
    whole = read(cfg_p)
    put('config', 'nvet_cfg', b'\x00' + whole)
    cfg_lines = [l for l in whole.split(b'\r\n') if l and b';' not in l]
    for i in range(0, len(cfg_lines), 40):
        piece = b'\r\n'.join(cfg_lines[i:i + 40]) + b'\r\n'
        put('config', 'nvet_cfg_%02d' % (i // 40), bytes([i // 40 & 1]) + piece)
compact_cfg = b''.join(l + b'\r\n' for l in cfg_lines)

# The sample nodelist in pieces of about 40 lines, with the compact
# configuration and changing switches.
smp_p = os.path.join(root, 'sample/nodelist.smp')
if os.path.isfile(smp_p):
    lines = read(smp_p).split(b'\r\n')
    for k, i in enumerate(range(0, len(lines), 40)):
        piece = b'\r\n'.join(lines[i:i + 40])
        sw = [0x0f, 0x1f, 0x0b, 0x2d, 0x4f, 0x8f][k % 6]
        put('run', 'sample_%02d' % k, bytes([sw]) + compact_cfg + SEP + piece)
        put('run', 'sample_%02d_default_cfg' % k, bytes([0x0f]) + piece)
        put('scan', 'sample_%02d' % k, piece[:4096])
print('%d seeds in %s' % (n, out))
PY
