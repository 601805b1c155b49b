"""python -m zelkor.dataset SRC... --out DIR: record files to training shards."""

import argparse
import sys

from ._convert import SIDES, convert


def parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(
        prog="python -m zelkor.dataset",
        description="Convert game records (KIF, KI2, CSA, JKF, pack, sbinpack; files, directories, glob patterns, "
                    ".zip and .tar.gz archives) into HCPE or PackedSfenValue training shards. One row per main-line "
                    "move, for the position before it. Failed files are listed in OUT/report.json and on stderr; "
                    "the exit status is 1 when any file failed. HCPE rows say who won (1 black, 2 white, 0 draw, however "
                    "the game was decided): games with neither a winner nor a draw give none.")
    p.add_argument("sources", nargs="+", metavar="SRC", help="record files, directories, glob patterns or archives")
    p.add_argument("--out", required=True, metavar="DIR", help="directory for the shards and report.json")
    p.add_argument("--format", choices=("hcpe", "psv"), default="hcpe", help="row layout (default: hcpe)")
    p.add_argument("--shard-size", type=int, default=1_000_000, metavar="ROWS", help="rows per shard (default: 1000000)")
    p.add_argument("--shard-format", choices=("npy", "bin"), default="npy",
                   help="npy with the zelkor.numpy dtype, or raw rows (default: npy)")
    p.add_argument("--min-moves", type=int, default=0, metavar="N", help="skip games with fewer main-line moves")
    p.add_argument("--results", type=lambda text: text.split(","), metavar="RESULT,...",
                   help="keep only games with these results, comma-separated: GameResult names such as "
                        "BLACK_WIN_BY_TIMEOUT, or 'none' for games without a terminal")
    p.add_argument("--side", choices=SIDES, default="both",
                   help="positions of this side to move only; 'winner': the side that won (default: both)")
    p.add_argument("--dedup", action="store_true", help="keep one row per position across the whole collection")
    p.add_argument("--processes", type=int, default=1, metavar="N", help="local worker processes (default: 1)")
    p.add_argument("--scheduler", metavar="ADDRESS",
                   help="run on this Dask scheduler (tcp://host:8786) instead of local processes")
    p.add_argument("--prefix", help="shard file name prefix (default: the format)")
    p.add_argument("--overwrite", action="store_true", help="replace shards and report left by an earlier run")
    p.add_argument("--quiet", action="store_true", help="no progress line")
    return p


def main(argv=None) -> int:
    args = parser().parse_args(argv)
    client = None
    if args.scheduler:
        try:
            from dask.distributed import Client
        except ImportError:
            print("--scheduler needs dask.distributed: pip install 'zelkor[dask]'", file=sys.stderr)
            return 2
        client = Client(args.scheduler)
    try:
        report = convert(args.sources, args.out, format=args.format, shard_size=args.shard_size,
                         shard_format=args.shard_format, min_moves=args.min_moves, results=args.results,
                         side=args.side, dedup=args.dedup, processes=args.processes, client=client,
                         progress=False if args.quiet else None, prefix=args.prefix, overwrite=args.overwrite)
    except (ValueError, TypeError, OSError) as e:
        print(f"error: {e}", file=sys.stderr)
        return 2
    finally:
        if client is not None:
            client.close()
    for name, reason in report.failures:
        print(f"failed: {name}: {reason}", file=sys.stderr)
    print(report.summary(), file=sys.stderr)
    return 1 if report.failures else 0


if __name__ == "__main__":
    sys.exit(main())
