"""Reading and writing KIF and KI2 files.

    python bench/bench_kif.py [--repeat N]

Reads tests/data/records/kif/kfwpro_oui2025_toryo.kif (151 moves, 34 KB,
Shift_JIS) with GameRecord.from_kif_file and writes it back with write_kif,
then each KI2 file of the same folder with from_ki2_file and write_ki2
(encoding "auto", which also reads the UTF-8 ones). The read is split into
its parts: the bytes decoded to text (reading the file with its codec), the
text parsed and replayed (from_kif_str), and the rest (the Python object,
the path). Microseconds per call, best of several rounds, in process CPU
time (steadier than wall time on a shared machine).
"""

import argparse
import pathlib
import tempfile
import time

from zelkor import GameRecord

RECORDS = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "records"


def best(fn, repeat, inner):
    times = []
    for _ in range(repeat):
        start = time.process_time()
        for _ in range(inner):
            fn()
        times.append((time.process_time() - start) / inner)
    return min(times) * 1e6


def report(name, fn, repeat, inner=200):
    print(f"{name:<44} {best(fn, repeat, inner):8.1f} us")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=7)
    repeat = parser.parse_args().repeat
    out = pathlib.Path(tempfile.mkdtemp())

    path = RECORDS / "kif" / "kfwpro_oui2025_toryo.kif"
    record = GameRecord.from_kif_file(path)
    text = record.to_kif()
    print(f"{path.name}: {record.move_count} moves, {path.stat().st_size} bytes")
    report("from_kif_file (shift_jis)", lambda: GameRecord.from_kif_file(path), repeat)
    report("from_kif_file (auto)", lambda: GameRecord.from_kif_file(path, "auto"), repeat)
    report("  decode: Path.read_text(shift_jis)", lambda: path.read_text(encoding="shift_jis"), repeat)
    report("  parse and replay: from_kif_str", lambda: GameRecord.from_kif_str(text), repeat)
    report("to_kif", record.to_kif, repeat)
    report("write_kif (shift_jis)", lambda: record.write_kif(out / "out.kif"), repeat)
    report("  encode: str.encode(shift_jis)", lambda: text.encode("shift_jis"), repeat)

    for ki2 in sorted((RECORDS / "ki2").iterdir()):
        game = GameRecord.from_ki2_file(ki2, "auto")
        print(f"{ki2.name}: {game.move_count} moves, {ki2.stat().st_size} bytes")
        report("  from_ki2_file (auto)", lambda: GameRecord.from_ki2_file(ki2, "auto"), repeat)
        report("  write_ki2 (utf-8)", lambda: game.write_ki2(out / "out.ki2", "utf-8"), repeat)


if __name__ == "__main__":
    main()
