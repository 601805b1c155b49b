"""Time against size for inputs far beyond any real game.

    python bench/bench_huge_inputs.py [--repeat N]

For each case prints the best time at sizes 1x, 2x, 4x and 8x and the ratio
of each to the previous size: a ratio near 2 is linear, near 4 quadratic.
"""

import argparse
import timeit

from zelkor import Board, Move, PositionState, Square, normalize_usi_position, parse_usi_position

EMPTY = "9/9/9/9/9/9/9/9/9"
SHUFFLE = " 5i5h 5a5b 5h5i 5b5a"
MB = 1 << 20


def refused(read, text):
    try:
        read(text)
    except ValueError:
        pass


# name -> (what a unit is, input of n units, the call)
CASES = {
    "position command, moves": (
        "10k moves", lambda n: "startpos moves" + SHUFFLE * (2500 * n), parse_usi_position),
    "normalize, moves": (
        "10k moves", lambda n: "startpos moves" + SHUFFLE * (2500 * n), normalize_usi_position),
    "position command, bad last move": (
        "10k moves", lambda n: "startpos moves" + SHUFFLE * (2500 * n) + " 5a5b",
        lambda t: refused(parse_usi_position, t)),
    "position command, blanks": (
        "1 MB", lambda n: "startpos" + " " * (MB * n), parse_usi_position),
    "position command, unknown tokens": (
        "1 MB", lambda n: "startpos moves" + " zz" * (MB * n // 3), lambda t: refused(parse_usi_position, t)),
    "Board(sfen), long rank": (
        "1 MB", lambda n: "p" * (MB * n) + " b - 1", lambda t: refused(Board, t)),
    "Board(sfen), hand letters": (
        "1 MB", lambda n: f"{EMPTY} b " + "Pp" * (MB * n // 2) + " 1", lambda t: refused(Board, t)),
    "PositionState, count digits": (
        "1 MB", lambda n: f"{EMPTY} b " + "0" * (MB * n) + "1P 1", PositionState),
    "PositionState, ply digits": (
        "1 MB", lambda n: f"{EMPTY} b - " + "0" * (MB * n) + "1", PositionState),
    "Board(sfen), unicode blanks": (
        "1 MB", lambda n: "\u3000" * (MB * n // 3), lambda t: refused(Board, t)),
    "Move.from_usi, trailing text": (
        "1 MB", lambda n: "7g7f" + "x" * (MB * n), Move.from_usi),
    "Square.from_usi": (
        "1 MB", lambda n: "1a" * (MB * n // 2), lambda t: refused(Square.from_usi, t)),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    print(f"{'case':<36} {'unit':>9} {'1x':>9} {'2x':>9} {'4x':>9} {'8x':>9}   ratios")
    for name, (unit, make, call) in CASES.items():
        times = []
        for n in (1, 2, 4, 8):
            text = make(n)
            times.append(min(timeit.repeat(lambda: call(text), number=1, repeat=args.repeat)))
        ratios = " ".join(f"{b / a:4.1f}" for a, b in zip(times, times[1:]))
        cells = " ".join(f"{t * 1e3:7.1f}ms" for t in times)
        print(f"{name:<36} {unit:>9} {cells}   {ratios}")


if __name__ == "__main__":
    main()
