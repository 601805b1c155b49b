"""From record files to training shards: the one pipeline behind convert()
and the command line, run in this process, in local processes or on a Dask
cluster.

Files travel in chunks. However the chunks are spread over workers, their
results are taken back in order, and this process alone deduplicates and
writes, so the shards are the same byte for byte whatever runs the chunks.
A bounded number of chunks is in flight, so memory stays bounded by that and
by one shard.
"""

import itertools
import json
import os
import sys
import time
from collections import deque
from dataclasses import asdict, dataclass, field
from typing import Dict, Iterable, List, Optional, Tuple

from .. import GameResult
from .. import _fast
from ._encode import Options, encode_chunk
from ._progress import Progress
from ._shards import LAYOUTS, ShardWriter
from ._sources import iter_items

NO_RESULT_BIT = 31
SIDES = ("both", "black", "white", "winner")
REPORT_NAME = "report.json"


@dataclass
class Report:
    """What a conversion did: counts, the shards written, and every file that
    failed with its reason."""

    files: int = 0
    games: int = 0
    positions: int = 0  # rows written
    duplicates: int = 0  # rows dropped as positions seen before
    skipped: Dict[str, int] = field(default_factory=lambda: {"min_moves": 0, "result": 0, "no_outcome": 0})
    failures: List[Tuple[str, str]] = field(default_factory=list)
    shards: List[str] = field(default_factory=list)
    seconds: float = 0.0  # wall clock
    chunk_seconds: float = 0.0  # processor time spent reading and encoding, summed over the workers

    def summary(self) -> str:
        skipped = ", ".join(f"{n} {why}" for why, n in self.skipped.items() if n) or "none"
        return (f"{self.files:,} files, {self.games:,} games, {self.positions:,} positions in {len(self.shards)} "
                f"shards ({self.duplicates:,} duplicates dropped; games skipped: {skipped}); "
                f"{len(self.failures):,} files failed; {self.seconds:.1f} s")


def results_mask(results) -> int:
    """The bit mask of the results wanted: GameResult members or their names,
    and "none" for games that have no terminal."""
    if results is None:
        return 0xFFFFFFFF
    if isinstance(results, (str, GameResult)):
        results = [results]
    mask = 0
    for r in results:
        if isinstance(r, str) and r.lower() == "none":
            mask |= 1 << NO_RESULT_BIT
        elif isinstance(r, str):
            mask |= 1 << int(GameResult.from_str(r))
        elif isinstance(r, GameResult):
            mask |= 1 << int(r)
        else:
            raise TypeError("results must hold GameResult members, their names, or 'none'")
    return mask


def _chunks(items, size: int):
    it = iter(items)
    while chunk := list(itertools.islice(it, size)):
        yield chunk


def _in_order(submit, chunks, window: int):
    """Runs submit(chunk) for each chunk with at most `window` pending and
    yields the results in chunk order."""
    pending = deque()
    for chunk in chunks:
        pending.append(submit(chunk))
        if len(pending) >= window:
            yield pending.popleft().result()
    while pending:
        yield pending.popleft().result()


class _Done:
    def __init__(self, value):
        self._value = value

    def result(self):
        return self._value


def _local_results(chunks, options, processes):
    if processes == 1:
        yield from _in_order(lambda c: _Done(encode_chunk(c, options)), chunks, 1)
        return
    import multiprocessing
    from concurrent.futures import ProcessPoolExecutor

    # A fresh interpreter per worker, started from a clean server process:
    # safe whatever threads the caller runs.
    context = multiprocessing.get_context("forkserver")
    with ProcessPoolExecutor(processes, mp_context=context) as pool:
        yield from _in_order(lambda c: pool.submit(encode_chunk, c, options), chunks, 2 * processes)


def _dask_results(chunks, options, client):
    workers = max(1, len(client.scheduler_info().get("workers", {})))
    # Results travel through the scheduler: more in flight hides the round trips.
    yield from _in_order(lambda c: client.submit(encode_chunk, c, options, pure=False), chunks, 8 * workers)


def _prepare_out(out: str, prefix: str, overwrite: bool) -> None:
    os.makedirs(out, exist_ok=True)
    existing = [n for n in os.listdir(out) if n.startswith(prefix + "-") or n == REPORT_NAME]
    if existing and not overwrite:
        raise FileExistsError(f"{out} already holds shards or a report ({existing[0]}); pass overwrite=True "
                              "(--overwrite) to replace them")
    for n in existing:
        os.remove(os.path.join(out, n))


def convert(sources, out, *, format: str = "hcpe", shard_size: int = 1_000_000, shard_format: str = "npy",
            min_moves: int = 0, results: Optional[Iterable] = None, side: str = "both", dedup: bool = False,
            processes: int = 1, client=None, chunk_files: int = 64, progress: Optional[bool] = None,
            prefix: Optional[str] = None, overwrite: bool = False) -> Report:
    """Converts record files into training shards in the directory `out`.

    sources: files, directories (searched recursively), glob patterns, and
    .zip, .tar.gz, .tgz or .tar archives; KIF (.kif, .kifu), KI2 (.ki2,
    .ki2u), CSA (.csa), JKF (.jkf), pack (.pack) and sbinpack (.sbinpack)
    files, chosen by extension, text encodings detected (UTF-8 with or
    without a byte-order mark, CP932, EUC-JP).

    format: "hcpe" (38-byte HuffmanCodedPosAndEval rows) or "psv" (40-byte
    PackedSfenValue rows): one row per main-line move, for the position
    before it, with the move's evaluation (0 when the record has none).
    shard_size: rows per shard; shard_format: "npy" (the zelkor.numpy dtype)
    or "bin" (the raw rows). Shards are named PREFIX-00000.npy and so on.

    Filters: min_moves (main-line moves a game needs), results (GameResult
    members or names, "none" for games without a terminal), side ("both",
    "black", "white", or "winner": the positions whose side to move won),
    dedup (keep only the first row of each position, by its 64-bit key,
    across the whole collection). An HCPE row needs a winner or a draw:
    games with neither are skipped as "no_outcome".

    processes: local worker processes (started fresh, so a script that
    asks for them runs convert() under `if __name__ == "__main__":`);
    client: a dask.distributed Client to run the chunks on instead. The
    shards are the same either way. Memory holds one shard, the chunks in
    flight (two per worker, chunk_files files each) and, with dedup, 16 to
    32 bytes per distinct position.

    Returns the Report, also written to out/report.json. Files that fail
    are listed there with their reasons; they never stop the conversion.
    """
    if format not in LAYOUTS:
        raise ValueError("format must be 'hcpe' or 'psv'")
    if side not in SIDES:
        raise ValueError("side must be 'both', 'black', 'white' or 'winner'")
    if min_moves < 0:
        raise ValueError("min_moves must not be negative")
    if processes < 1 or chunk_files < 1:
        raise ValueError("processes and chunk_files must be at least 1")
    options = Options(format, min_moves, results_mask(results), side)
    out = os.fspath(out)
    prefix = prefix or format
    writer = ShardWriter(out, format, shard_size, shard_format, prefix)
    _prepare_out(out, prefix, overwrite)
    keys = _fast.KeySet() if dedup else None
    report = Report()
    shown = Progress(sys.stderr.isatty() if progress is None else progress)
    start = time.perf_counter()
    chunks = _chunks(iter_items(sources), chunk_files)
    results_iter = _dask_results(chunks, options, client) if client is not None else \
        _local_results(chunks, options, processes)
    try:
        for result in results_iter:
            rows = result.rows
            if keys is not None:
                before = len(rows)
                rows = keys.filter(rows, result.keys, writer.row_size)
                report.duplicates += (before - len(rows)) // writer.row_size
            writer.add(rows)
            report.files += result.files
            report.games += result.counts["games"]
            for why in report.skipped:
                report.skipped[why] += result.counts[why]
            report.failures.extend(result.failures)
            report.chunk_seconds += result.seconds
            shown.update(result.files, len(rows) // writer.row_size)
        writer.close()
    finally:
        shown.close()
    report.positions = writer.rows
    report.shards = writer.paths
    report.seconds = time.perf_counter() - start
    with open(os.path.join(out, REPORT_NAME), "w", encoding="utf-8") as f:
        json.dump(asdict(report), f, ensure_ascii=False, indent=1)
    return report
