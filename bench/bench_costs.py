"""Per-call costs and memory of a Board, and perft speed, before and after.

    python bench/bench_costs.py [--before PYTHON] [--before-perft PATH]
                                [--perft PATH] [--rounds N] [--no-instructions]

The interpreter running the script is "after"; --before names an interpreter
with another build of zelkor installed, and --before-perft a perft tool built
from the same sources as it, so that every figure prints side by side.

Times are CPU time of the measuring process, over N rounds, shown as the best
and the median: on a shared machine that leaves out the time other processes
hold the core, but not what they do to the caches. Instruction counts, taken
under callgrind when valgrind is installed, do not depend on the load at all.
Memory is read from /proc/self/statm in a fresh interpreter. Perft needs the
C++ tool (build-dev/bench/perft by default); the known node counts are
checked on every run.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import timeit
from pathlib import Path

MIDDLE_GAME = "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1"

# Positions whose legal lists grow from the start position's 30 moves to a
# few hundred, mostly by drops: the slope of cost over list size is the cost
# of each further move.
LIST_POSITIONS = [
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
    "ln1g3nl/1r1sk1g2/p1pppp1pp/1p4s2/7P1/2P1P4/PPSP1PP1P/2G4R1/LN2KGSNL b Bb2p 31",
    "lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/9/LNSGKGSNL b RBrb 1",
    MIDDLE_GAME,
    "4k4/9/9/9/9/9/9/9/4K4 b GSNP 1",
    "4k4/9/9/9/9/9/9/9/4K4 b RBGSNLPrbgsnl17p 1",
]

SETUP = f"""
from zelkor import Board
board = Board()
move = board.legal_moves()[0]
lists = [Board(sfen) for sfen in {LIST_POSITIONS!r}]
"""

# (name, statement); legal_moves runs on each of the list positions.
CALLS = [
    ("push_move + pop", "board.push_move(move); board.pop()"),
    ("apply_move + undo_move", "board.apply_move(move); board.undo_move(move)"),
] + [(f"legal_moves {i}", f"lists[{i}].legal_moves()") for i in range(len(LIST_POSITIONS))]

PERFT_RUNS = [
    ("start depth 5, bulk", [], "startpos", 5, 19_861_490),
    ("start depth 5, every leaf", ["--no-bulk"], "startpos", 5, 19_861_490),
    ("middle game depth 4, bulk", [], MIDDLE_GAME, 4, 516_925_165),
    ("middle game depth 3, every leaf", ["--no-bulk"], MIDDLE_GAME, 3, 4_809_015),
]
# Smaller runs of the same kinds, for callgrind.
PERFT_INSTRUCTION_RUNS = [
    ("start depth 4, bulk", [], "startpos", 4),
    ("start depth 4, every leaf", ["--no-bulk"], "startpos", 4),
    ("middle game depth 3, bulk", [], MIDDLE_GAME, 3),
    ("middle game depth 2, every leaf", ["--no-bulk"], MIDDLE_GAME, 2),
]

MEMORY_PROBE = r"""
import os
from zelkor import Board
PAGE = os.sysconf("SC_PAGE_SIZE")
def statm():
    with open("/proc/self/statm") as f:
        size, resident = f.read().split()[:2]
    return int(size) * PAGE, int(resident) * PAGE
N = 10_000
warm = [Board() for _ in range(100)]
s0, r0 = statm()
boards = [Board() for _ in range(N)]
s1, r1 = statm()
print((r1 - r0) / N, (s1 - s0) / N)
# Two rooks shuffle: four plies per cycle, legal for ever.
board = Board()
cycle = ["2h3h", "8b7b", "3h2h", "7b8b"]
for usi in cycle * 64:
    board.push_usi(usi)
s0, r0 = statm()
for usi in cycle * (N // 4):
    board.push_usi(usi)
s1, r1 = statm()
print((r1 - r0) / N, (s1 - s0) / N)
"""

# Each statement runs in a function of its own, as timeit runs it; a call of
# os.getppid between them is where callgrind cuts its counts.
INSTRUCTION_PROBE = (
    SETUP
    + """
import os
N = {n}
def loop(stmt):
    env = {{"board": board, "move": move, "lists": lists}}
    src = "def run(n):\\n" + "".join(f"    {{k}} = _env[{{k!r}}]\\n" for k in env)
    src += "    for _ in range(n):\\n        " + stmt + "\\n"
    ns = {{"_env": env}}
    exec(src, ns)
    return ns["run"]
runs = [loop(stmt) for stmt in {stmts!r}]
for run in runs:
    run(100)
for run in runs:
    os.getppid()
    run(N)
os.getppid()
"""
)


def time_calls(rounds):
    env = {}
    exec(SETUP, env)
    out = {}
    for name, stmt in CALLS:
        timer = timeit.Timer(stmt, globals=env, timer=time.process_time)
        number, elapsed = timer.autorange()
        number = max(1, int(number * 0.05 / max(elapsed, 1e-6)))
        times = [t / number * 1e9 for t in timer.repeat(repeat=rounds, number=number)]
        out[name] = (min(times), statistics.median(times))
    env_sizes = [len(b.legal_moves()) for b in env["lists"]]
    return out, env_sizes


def count_instructions(python, env, n=2000):
    """Instructions per call of each statement, less the loop's own."""
    stmts = ["pass"] + [stmt for _, stmt in CALLS]
    probe = INSTRUCTION_PROBE.format(n=n, stmts=stmts)
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cg")
        subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", "--dump-before=os_getppid*",
             python, "-c", probe],
            capture_output=True, check=True, env=env,
        )
        parts = sorted(
            (p for p in os.listdir(tmp) if re.fullmatch(r"cg\.\d+", p)), key=lambda p: int(p.split(".")[1])
        )
        totals = []
        for p in parts:
            with open(os.path.join(tmp, p)) as f:
                totals.append(int(re.search(r"^summary: (\d+)", f.read(), re.M).group(1)))
    # The first part is everything up to the first cut; then one per statement.
    per_call = [t / n for t in totals[1 : 1 + len(stmts)]]
    empty = per_call[0]
    return {name: c - empty for (name, _), c in zip(CALLS, per_call[1:])}


def perft_rates(tool, rounds):
    gen = subprocess.run([tool, "--bench"], capture_output=True, text=True, check=True).stdout
    out = {"legal generation, start (ns)": float(re.search(r"([\d.]+) ns", gen).group(1))}
    for label, flags, sfen, depth, expected in PERFT_RUNS:
        rates = []
        for _ in range(rounds):
            text = subprocess.run([tool, *flags, sfen, str(depth)], capture_output=True, text=True, check=True).stdout
            m = re.search(r"depth %d: (\d+) nodes, ([\d.]+) s" % depth, text)
            nodes, seconds = int(m.group(1)), float(m.group(2))
            if nodes != expected:
                sys.exit(f"perft {label}: {nodes} nodes, expected {expected}")
            rates.append(nodes / seconds / 1e6)
        out[label] = (max(rates), statistics.median(rates))
    return out


def perft_instructions(tool):
    out = {}
    for label, flags, sfen, depth in PERFT_INSTRUCTION_RUNS:
        run = subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", tool, *flags, sfen, str(depth)],
            capture_output=True, text=True, check=True,
        )
        out[label] = int(re.search(r"Collected : (\d+)", run.stderr).group(1))
    return out


def side(python, perft, rounds, instructions, env=None):
    """Every figure of one build: its own interpreter measures the calls."""
    run = lambda *args, **kw: subprocess.run(*args, capture_output=True, text=True, check=True, env=env, **kw)
    r = run([python, __file__, "--probe", str(rounds)])
    figures = json.loads(r.stdout)
    mem = run([python, "-c", MEMORY_PROBE]).stdout
    (board_res, board_virt), (ply_res, ply_virt) = [list(map(float, l.split())) for l in mem.splitlines()]
    figures["memory"] = {
        "fresh Board, resident": board_res,
        "fresh Board, address space": board_virt,
        "history per ply, resident": ply_res,
        "history per ply, address space": ply_virt,
    }
    if instructions:
        figures["instructions"] = count_instructions(python, env)
    if perft and os.path.exists(perft):
        figures["perft"] = perft_rates(perft, rounds=3)
        if instructions:
            figures["perft instructions"] = perft_instructions(perft)
    return figures


def slope(points):
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    return sum((x - mx) * (y - my) for x, y in points) / sum((x - mx) ** 2 for x, _ in points)


def report(sides):
    labels = list(sides)
    print(f"{'':46}" + "".join(f"{label:>24}" for label in labels))

    def row(name, values, fmt):
        print(f"  {name:<44}" + "".join(f"{fmt(v):>24}" if v is not None else f"{'-':>24}" for v in values))

    rng = lambda v: f"{v[0]:.1f}-{v[1]:.1f}"
    sizes = sides[labels[-1]]["sizes"]
    print("ns per call: best and median of the rounds")
    for name in ["push_move + pop", "apply_move + undo_move"]:
        row(name, [s["times"][name] for s in sides.values()], rng)
    row(f"legal_moves(), start ({sizes[0]} moves)", [s["times"]["legal_moves 0"] for s in sides.values()], rng)
    per_move = []
    for s in sides.values():
        best = slope([(x, s["times"][f"legal_moves {i}"][0]) for i, x in enumerate(sizes)])
        med = slope([(x, s["times"][f"legal_moves {i}"][1]) for i, x in enumerate(sizes)])
        per_move.append((best, med))
    row("legal_moves(), per further move", per_move, lambda v: f"{v[0]:.2f}-{v[1]:.2f}")
    print("    list sizes: " + ", ".join(map(str, sizes)))
    if all("instructions" in s for s in sides.values()):
        print("instructions per call (callgrind)")
        for name in ["push_move + pop", "apply_move + undo_move"]:
            row(name, [s["instructions"][name] for s in sides.values()], lambda v: f"{v:.0f}")
        row("legal_moves(), start", [s["instructions"]["legal_moves 0"] for s in sides.values()], lambda v: f"{v:.0f}")
        row("legal_moves(), per further move",
            [slope([(x, s["instructions"][f"legal_moves {i}"]) for i, x in enumerate(sizes)]) for s in sides.values()],
            lambda v: f"{v:.1f}")
    print("memory, bytes (averaged over 10,000)")
    for name in sides[labels[-1]]["memory"]:
        row(name, [s["memory"][name] for s in sides.values()], lambda v: f"{v:.0f}")
    if any("perft" in s for s in sides.values()):
        print("perft, million nodes per second: best and median of 3 runs; generation in ns")
        for name in sides[labels[-1]].get("perft", {}):
            row(name, [s.get("perft", {}).get(name) for s in sides.values()],
                lambda v: f"{v:.1f}" if isinstance(v, float) else rng(v))
    if any("perft instructions" in s for s in sides.values()):
        print("perft, million instructions (callgrind)")
        for name, *_ in PERFT_INSTRUCTION_RUNS:
            row(name, [s.get("perft instructions", {}).get(name) for s in sides.values()], lambda v: f"{v / 1e6:.1f}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--probe":
        times, sizes = time_calls(int(sys.argv[2]))
        print(json.dumps({"times": times, "sizes": sizes}))
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("--before", help="an interpreter with the build to compare against")
    parser.add_argument("--before-perft", help="the perft tool built from the same sources as --before")
    parser.add_argument("--perft", default=str(Path(__file__).resolve().parent.parent / "build-dev/bench/perft"))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--no-instructions", action="store_true")
    args = parser.parse_args()
    instructions = not args.no_instructions and shutil.which("valgrind") is not None
    print("load average: %.1f %.1f %.1f" % os.getloadavg())
    sides = {}
    if args.before:
        # The before interpreter finds its own build, not one on this path.
        env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
        sides["before"] = side(args.before, args.before_perft, args.rounds, instructions, env)
    sides["after"] = side(sys.executable, args.perft, args.rounds, instructions)
    report(sides)
    print("load average: %.1f %.1f %.1f" % os.getloadavg())


if __name__ == "__main__":
    main()
