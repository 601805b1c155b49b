"""Reading and writing KIF and KI2 files, against the targets of the issue.

    python bench/bench_kif.py [--repeat N]

Reads tests/data/records/kif/kfwpro_oui2025_toryo.kif (151 moves, 34 KB,
Shift_JIS) with GameRecord.from_kif_file and writes it back with write_kif,
then each KI2 file of the same folder with from_ki2_file and write_ki2
(encoding "auto", which also reads the UTF-8 ones).

Each figure is split into its parts as far as Python can see them: the
file's bytes read, the bytes decoded to text, the text parsed and replayed
into a record (from_kif_str), the text made (to_kif, with its str), and the
file system calls of a write on their own, by plain Python, both in a
folder on disk and in /dev/shm (memory), since a disk file system may cost
more than the whole target. The core's own steps are timed by the C++ tool
bench/kif.cpp (build-dev/bench/kif).

Microseconds per call, best of several rounds, in process CPU time
(steadier than wall time on a shared machine).
"""

import argparse
import os
import pathlib
import tempfile
import time

from zelkor import GameRecord
from zelkor._zelkor import _testing

RECORDS = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "records"
READ_TARGET_US, WRITE_TARGET_US = 70, 50


def best(fn, repeat, inner):
    # The first figure of a run would otherwise also pay for a cold cache and
    # a processor still raising its clock.
    for _ in range(inner):
        fn()
    times = []
    for _ in range(repeat):
        start = time.process_time()
        for _ in range(inner):
            fn()
        times.append((time.process_time() - start) / inner)
    return min(times) * 1e6


def report(name, fn, repeat, inner=200, target=None):
    us = best(fn, repeat, inner)
    verdict = "" if target is None else f"   target < {target} us: {'met' if us < target else 'NOT met'}"
    print(f"{name:<48} {us:8.1f} us{verdict}")
    return us


def plain_write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def replace_write(path, data):
    tmp = path.with_name("." + path.name + ".tmp")
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=7)
    repeat = parser.parse_args().repeat
    folders = {"disk": pathlib.Path(tempfile.mkdtemp())}
    if os.path.isdir("/dev/shm"):
        folders["memory"] = pathlib.Path(tempfile.mkdtemp(dir="/dev/shm"))

    path = RECORDS / "kif" / "kfwpro_oui2025_toryo.kif"
    record = GameRecord.from_kif_file(path)
    text = record.to_kif()
    data = text.encode("shift_jis")
    print(f"{path.name}: {record.move_count} moves, {path.stat().st_size} bytes")
    print("reading")
    kif_read = report("from_kif_file (shift_jis)", lambda: GameRecord.from_kif_file(path), repeat,
                      target=READ_TARGET_US)
    report("from_kif_file (auto)", lambda: GameRecord.from_kif_file(path, "auto"), repeat)
    report("  file system: Path.read_bytes", path.read_bytes, repeat)
    report("  + decode, as a str: read_text(shift_jis)", lambda: _testing.read_text(path, "shift_jis"), repeat)
    report("  parse, replay, record: from_kif_str", lambda: GameRecord.from_kif_str(text), repeat)
    report("  for comparison: Path.read_text(shift_jis)", lambda: path.read_text(encoding="shift_jis"), repeat)
    print("writing")
    report("to_kif (with its str)", record.to_kif, repeat)
    report("  the str alone: bytes.decode(utf-8)", text.encode().decode, repeat)
    for where, folder in folders.items():
        out = folder / "out.kif"
        report(f"write_kif (shift_jis), {where}", lambda: record.write_kif(out), repeat, target=WRITE_TARGET_US)
        report(f"  floor: plain open/write of the bytes, {where}", lambda: plain_write(out, data), repeat)
        report(f"  floor: temporary file and rename, {where}", lambda: replace_write(out, data), repeat)
    report("  for comparison: str.encode(shift_jis)", lambda: text.encode("shift_jis"), repeat)

    print("KI2")
    slowest = 0.0
    out = folders["disk"] / "out.ki2"
    for ki2 in sorted((RECORDS / "ki2").iterdir()):
        game = GameRecord.from_ki2_file(ki2, "auto")
        print(f"{ki2.name}: {game.move_count} moves, {ki2.stat().st_size} bytes")
        slowest = max(slowest, report("  from_ki2_file (auto)", lambda: GameRecord.from_ki2_file(ki2, "auto"), repeat))
        report("  write_ki2 (utf-8), disk", lambda: game.write_ki2(out, "utf-8"), repeat)
    verdict = "met" if slowest <= 2 * kif_read else "NOT met"
    print(f"slowest KI2 read / KIF read: {slowest / kif_read:.2f} (target within 2: {verdict})")


if __name__ == "__main__":
    main()
