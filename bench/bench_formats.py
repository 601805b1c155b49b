"""CSA and JKF through the Python entry points, on a real server log (196
moves with evaluation comments, 42 KB): from_csa_file, from_csa_str, to_csa,
to_jkf, from_jkf_str. Prints µs of CPU time per call, the best of several
rounds, since the machine is shared; then where a from_csa_file goes: the
file's reading and decoding, the Python layer, and the core's parts as the
C++ tool bench/formats measures them (when it is built).

    python bench/bench_formats.py [path]

The tool is looked for in build-dev/ and build/ (or named by the
ZELKOR_FORMATS_TOOL environment variable).
"""
import os
import pathlib
import re
import subprocess
import sys
import time

from zelkor import GameRecord
from zelkor._zelkor import _testing

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT = ROOT / "tests/data/corpus/csa/floodgate2016_v2_evals_toryo.csa"


def best_us(fn, reps=200, rounds=7):
    best = float("inf")
    for _ in range(rounds):
        t0 = time.thread_time()
        for _ in range(reps):
            fn()
        best = min(best, (time.thread_time() - t0) / reps * 1e6)
    return best


def core_tool():
    named = os.environ.get("ZELKOR_FORMATS_TOOL")
    candidates = [pathlib.Path(named)] if named else [ROOT / d / "bench/formats" for d in ("build-dev", "build")]
    return next((c for c in candidates if c.is_file() and os.access(c, os.X_OK)), None)


def main():
    path = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT
    text = path.read_text(encoding="shift_jis")
    record = GameRecord.from_csa_str(text)
    jkf = record.to_jkf()
    str_path = str(path)
    rows = [
        ("from_csa_file (shift_jis)", lambda: GameRecord.from_csa_file(path)),
        ("from_csa_file (a str path)", lambda: GameRecord.from_csa_file(str_path)),
        ("from_csa_file (utf-8)", lambda: GameRecord.from_csa_file(path, "utf-8")),
        ("from_csa_file (auto)", lambda: GameRecord.from_csa_file(path, "auto")),
        ("from_csa_str", lambda: GameRecord.from_csa_str(text)),
        ("to_csa", record.to_csa),
        ("to_jkf", record.to_jkf),
        ("from_jkf_str", lambda: GameRecord.from_jkf_str(jkf)),
        ("read_text (file, decoding)", lambda: _testing.read_text(path, "shift_jis", "csa")),
    ]
    print(f"{path.name}: {path.stat().st_size} bytes, {record.move_count} moves")
    us = {}
    for name, fn in rows:
        us[name] = best_us(fn)
        print(f"{name:28} {us[name]:8.1f} us")

    print("from_csa_file (shift_jis), its parts:")
    print(f"  file read and decoding       {us['from_csa_file (shift_jis)'] - us['from_csa_str']:8.1f} us"
          "  (from_csa_file less from_csa_str)")
    tool = core_tool()
    if tool is None:
        print("  (build bench/formats for the core's parts: cmake --build build-dev --target formats)")
        return
    out = subprocess.run([str(tool), str(path)], capture_output=True, text=True, check=True).stdout
    core = float(re.search(r"read CSA\s+([\d.]+) us", out).group(1))
    print(f"  Python layer                 {us['from_csa_str'] - core:8.1f} us  (from_csa_str less the core's read)")
    print(f"  the core's read              {core:8.1f} us  ({tool.relative_to(ROOT) if tool.is_relative_to(ROOT) else tool}):")
    for line in out.splitlines()[out.splitlines().index("read CSA, its parts:") + 1:]:
        print("  " + line)


if __name__ == "__main__":
    main()
