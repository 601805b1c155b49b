"""zelkor.dataset end to end: record files to HCPE shards.

    python bench/bench_dataset.py [--files 20000] [--playouts 20000] [--keep DIR]

Builds two collections in a temporary directory (or DIR, reused when it
already holds them): the CSA, KIF and KI2 files of the shared corpus copied
round-robin to --files files, and --playouts games of seeded random playouts
written as CSA files. Each collection is converted to HCPE .npy shards of a
million rows on 1 and 2 local processes and on a two-worker Dask
LocalCluster (when dask.distributed is installed), each run in a fresh
interpreter. Prints positions per second: by the wall clock (reading,
replaying, encoding and writing), and per second of processor time summed
over the converting process and its workers, which is the per-core rate a
loaded machine still shows. Then the peak resident memory of the converting
process and of the largest Dask worker.

Also prints the core's own cost per position: the playout files held in
memory and passed to the per-file call in one process (processor time), the
part no Python loop can shave off.
"""

import argparse
import json
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "corpus")
STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"


def corpus_files():
    root = os.path.normpath(os.environ.get("ZELKOR_CORPUS", CORPUS))
    found = []
    for sub in ("csa", "kif", "ki2"):
        folder = os.path.join(root, sub)
        found += [os.path.join(folder, n) for n in sorted(os.listdir(folder))]
    return found


def make_corpus_copies(folder, count):
    sources = corpus_files()
    os.makedirs(folder)
    for i in range(count):
        source = sources[i % len(sources)]
        shutil.copyfile(source, os.path.join(folder, f"{i:06d}_{os.path.basename(source)}"))


def make_playouts(folder, count, seed=2026):
    from playouts import evaluated_moves
    from zelkor import GameRecord, SpecialMoveRecord

    rng = random.Random(seed)
    os.makedirs(folder)
    for i in range(count):
        moves = evaluated_moves(rng, rng.randint(100, 200))
        loser_moves = len(moves) % 2 == 0  # the side to move resigns
        result = "WHITE_WIN" if loser_moves else "BLACK_WIN"
        record = GameRecord(STARTPOS, moves, terminal=SpecialMoveRecord("resign", result))
        with open(os.path.join(folder, f"{i:06d}.csa"), "w", encoding="utf-8") as f:
            f.write(record.to_csa())


def convert_once(source, processes, dask_workers):
    from zelkor.dataset import convert

    out = tempfile.mkdtemp(prefix="zelkor-bench-shards-")
    worker_rss = 0
    try:
        if dask_workers:
            from dask.distributed import Client, LocalCluster

            with LocalCluster(n_workers=dask_workers, threads_per_worker=1, processes=True,
                              dashboard_address=None) as cluster, Client(cluster) as client:
                client.run(lambda: __import__("zelkor.dataset"))  # workers warm, as a running cluster is
                start, cpu = time.perf_counter(), time.process_time()
                report = convert([source], out, client=client, progress=False)
                seconds, cpu = time.perf_counter() - start, time.process_time() - cpu
                worker_rss = max(client.run(lambda: resource.getrusage(resource.RUSAGE_SELF).ru_maxrss).values())
        else:
            start, cpu = time.perf_counter(), time.process_time()
            report = convert([source], out, processes=processes, progress=False)
            seconds, cpu = time.perf_counter() - start, time.process_time() - cpu
    finally:
        shutil.rmtree(out)
    # In one process the chunks ran inside the main process's own time.
    total_cpu = cpu if processes == 1 and not dask_workers else cpu + report.chunk_seconds
    print(json.dumps({"positions": report.positions, "files": report.files, "failed": len(report.failures),
                      "seconds": seconds, "cpu": total_cpu, "rss_kb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss,
                      "worker_rss_kb": worker_rss}))


def core_cost(folder):
    from zelkor import _fast

    blobs = []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            blobs.append(f.read())
    encoder = _fast.Encoder("hcpe")
    rows = 0
    t = time.process_time()
    for i, blob in enumerate(blobs):
        rows += encoder.add(blob, "csa")
        if i % 256 == 255:
            encoder.take()
    seconds = time.process_time() - t
    return rows, seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--playouts", type=int, default=20000)
    parser.add_argument("--keep", help="build the collections here and keep them for the next run")
    parser.add_argument("--convert", help=argparse.SUPPRESS)
    parser.add_argument("--processes", type=int, default=1, help=argparse.SUPPRESS)
    parser.add_argument("--dask", type=int, default=0, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.convert:
        return convert_once(args.convert, args.processes, args.dask)

    root = args.keep or tempfile.mkdtemp(prefix="zelkor-bench-dataset-")
    corpus, playouts = os.path.join(root, f"corpus-{args.files}"), os.path.join(root, f"playouts-{args.playouts}")
    try:
        if not os.path.isdir(corpus):
            make_corpus_copies(corpus, args.files)
        if not os.path.isdir(playouts):
            t = time.perf_counter()
            make_playouts(playouts, args.playouts)
            print(f"({args.playouts} playouts written in {time.perf_counter() - t:.0f} s)")
        rows, seconds = core_cost(playouts)
        print(f"core per-file call, CSA playouts, one process: {rows / seconds:,.0f} positions/s "
              f"({seconds / rows * 1e9:.0f} ns a position, processor time)")
        try:
            import dask.distributed  # noqa: F401
            runs = [(1, 0), (2, 0), (0, 2)]
        except ImportError:
            runs = [(1, 0), (2, 0)]
            print("(dask.distributed is not installed: no LocalCluster run)")
        print(f"{'collection':20} {'run':14} {'files':>6} {'failed':>6} {'positions':>9} {'seconds':>7} "
              f"{'positions/s':>11} {'per CPU s':>10} {'peak MB':>7} {'worker MB':>9}")
        for name, folder in [("CSA playouts", playouts), ("corpus CSA/KIF/KI2", corpus)]:
            for processes, dask_workers in runs:
                command = [sys.executable, __file__, "--convert", folder, "--processes", str(processes),
                           "--dask", str(dask_workers)]
                done = subprocess.run(command, capture_output=True, text=True, check=True)
                r = json.loads(done.stdout.strip().splitlines()[-1])
                run = f"dask {dask_workers} workers" if dask_workers else f"{processes} process" + "es" * (processes > 1)
                worker = f"{r['worker_rss_kb'] / 1024:9.0f}" if dask_workers else f"{'-':>9}"
                print(f"{name:20} {run:14} {r['files']:6} {r['failed']:6} {r['positions']:9} {r['seconds']:7.2f} "
                      f"{r['positions'] / r['seconds']:11,.0f} {r['positions'] / r['cpu']:10,.0f} "
                      f"{r['rss_kb'] / 1024:7.0f} {worker}")
    finally:
        if not args.keep:
            shutil.rmtree(root)


if __name__ == "__main__":
    main()
