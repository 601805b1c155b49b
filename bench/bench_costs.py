"""Per-call costs and memory of a Board, and perft speed, in one report.

    python bench/bench_costs.py [--repeat N] [--perft PATH] [--perft-rounds N]

Times are CPU time of this process, the best of N rounds: on a shared
machine that leaves out the time other processes hold the core (the load
average is printed with them). Memory is read from /proc/self/statm in a fresh
interpreter. Perft figures need the C++ perft tool (build-dev/bench/perft by
default); the known node counts are checked on every run.
"""

import argparse
import os
import re
import subprocess
import sys
import time
import timeit
from pathlib import Path

from zelkor import Board

MIDDLE_GAME = "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1"

# Positions whose legal lists grow from the start position's 30 moves to a
# few hundred, mostly by drops: the slope of time over list size is the cost
# of each further move.
LIST_POSITIONS = [
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
    "ln1g3nl/1r1sk1g2/p1pppp1pp/1p4s2/7P1/2P1P4/PPSP1PP1P/2G4R1/LN2KGSNL b Bb2p 31",
    "lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/9/LNSGKGSNL b RBrb 1",
    MIDDLE_GAME,
    "4k4/9/9/9/9/9/9/9/4K4 b GSNP 1",
    "4k4/9/9/9/9/9/9/9/4K4 b RBGSNLPrbgsnl17p 1",
]

PERFT_RUNS = [
    ("start depth 5, bulk", [], "startpos", 5, 19_861_490),
    ("start depth 5, every leaf", ["--no-bulk"], "startpos", 5, 19_861_490),
    ("middle game depth 4, bulk", [], MIDDLE_GAME, 4, 516_925_165),
    ("middle game depth 3, every leaf", ["--no-bulk"], MIDDLE_GAME, 3, 4_809_015),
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


def best_ns(stmt, env, repeat, target=0.05):
    timer = timeit.Timer(stmt, globals=env, timer=time.process_time)
    number, elapsed = timer.autorange()
    number = max(1, int(number * target / max(elapsed, 1e-6)))
    return min(timer.repeat(repeat=repeat, number=number)) / number * 1e9


def line(label, value, unit):
    print(f"  {label:<44} {value:10.1f} {unit}")


def call_costs(repeat):
    print("Per call (ns, best of %d rounds)" % repeat)
    board = Board()
    move = board.legal_moves()[0]
    env = {"board": board, "move": move}
    line("push_move + pop", best_ns("board.push_move(move); board.pop()", env, repeat), "ns")
    line("apply_move + undo_move", best_ns("board.apply_move(move); board.undo_move(move)", env, repeat), "ns")
    points = []
    for sfen in LIST_POSITIONS:
        b = Board(sfen)
        points.append((len(b.legal_moves()), best_ns("b.legal_moves()", {"b": b}, repeat)))
    line("legal_moves(), start position (%d moves)" % points[0][0], points[0][1], "ns")
    n = len(points)
    mx = sum(p[0] for p in points) / n
    my = sum(p[1] for p in points) / n
    slope = sum((x - mx) * (y - my) for x, y in points) / sum((x - mx) ** 2 for x, _ in points)
    line("legal_moves(), per further move", slope, "ns")
    print("    (list sizes and times: %s)" % ", ".join(f"{x}: {y:.0f}" for x, y in points))


def memory():
    out = subprocess.run([sys.executable, "-c", MEMORY_PROBE], capture_output=True, text=True, check=True)
    (board_res, board_virt), (ply_res, ply_virt) = [map(float, l.split()) for l in out.stdout.splitlines()]
    print("Memory (bytes, averaged over 10,000)")
    line("fresh Board, resident", board_res, "B")
    line("fresh Board, address space", board_virt, "B")
    line("history, resident per ply", ply_res, "B")
    line("history, address space per ply", ply_virt, "B")


def perft(tool, rounds):
    print("Perft (million nodes per second, best of %d runs)" % rounds)
    gen = subprocess.run([tool, "--bench"], capture_output=True, text=True, check=True).stdout.strip()
    print("  " + gen)
    for label, flags, sfen, depth, expected in PERFT_RUNS:
        best = 0.0
        for _ in range(rounds):
            out = subprocess.run([tool, *flags, sfen, str(depth)], capture_output=True, text=True, check=True).stdout
            m = re.search(r"depth %d: (\d+) nodes, ([\d.]+) s" % depth, out)
            nodes, seconds = int(m.group(1)), float(m.group(2))
            if nodes != expected:
                sys.exit(f"perft {label}: {nodes} nodes, expected {expected}")
            best = max(best, nodes / seconds / 1e6)
        line(label, best, "Mnps")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=15)
    parser.add_argument("--perft", default=str(Path(__file__).resolve().parent.parent / "build-dev/bench/perft"))
    parser.add_argument("--perft-rounds", type=int, default=3)
    args = parser.parse_args()
    print("load average: %.1f %.1f %.1f" % os.getloadavg())
    call_costs(args.repeat)
    memory()
    if os.path.exists(args.perft):
        perft(args.perft, args.perft_rounds)
    else:
        print(f"Perft: no tool at {args.perft} (build it, or pass --perft PATH)")
    print("load average: %.1f %.1f %.1f" % os.getloadavg())


if __name__ == "__main__":
    main()
