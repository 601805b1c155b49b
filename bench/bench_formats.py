"""CSA and JKF through the Python entry points, on a real server log (196
moves with evaluation comments, 42 KB): from_csa_file, from_csa_str, to_csa,
to_jkf, from_jkf_str. Prints µs of CPU time per call, the best of several
rounds, since the machine is shared.

    python bench/bench_formats.py [path]
"""
import pathlib
import sys
import time

from zelkor import GameRecord

DEFAULT = pathlib.Path(__file__).resolve().parent.parent / "tests/data/corpus/csa/floodgate2016_v2_evals_toryo.csa"


def best_us(fn, reps=200, rounds=7):
    best = float("inf")
    for _ in range(rounds):
        t0 = time.thread_time()
        for _ in range(reps):
            fn()
        best = min(best, (time.thread_time() - t0) / reps * 1e6)
    return best


def main():
    path = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT
    text = path.read_text(encoding="shift_jis")
    record = GameRecord.from_csa_str(text)
    jkf = record.to_jkf()
    rows = [
        ("from_csa_file (shift_jis)", lambda: GameRecord.from_csa_file(path)),
        ("from_csa_file (utf-8)", lambda: GameRecord.from_csa_file(path, "utf-8")),
        ("from_csa_file (auto)", lambda: GameRecord.from_csa_file(path, "auto")),
        ("from_csa_str", lambda: GameRecord.from_csa_str(text)),
        ("to_csa", record.to_csa),
        ("to_jkf", record.to_jkf),
        ("from_jkf_str", lambda: GameRecord.from_jkf_str(jkf)),
    ]
    print(f"{path.name}: {path.stat().st_size} bytes, {record.move_count} moves")
    for name, fn in rows:
        print(f"{name:28} {best_us(fn):8.1f} us")


if __name__ == "__main__":
    main()
