"""The work on one chunk of record files, wherever it runs.

A plain function of picklable arguments, so that a local process pool and a
Dask cluster run the same code and give the same bytes.
"""

import time
from dataclasses import dataclass, field
from typing import Dict, List, Tuple

from .. import GameRecord
from .. import _fast


@dataclass(frozen=True)
class Options:
    layout: str = "hcpe"  # "hcpe" or "psv"
    min_moves: int = 0
    results: int = 0xFFFFFFFF  # bit r: games ending in GameResult r; bit 31: games with no terminal
    side: str = "both"


@dataclass
class ChunkResult:
    rows: bytes
    keys: bytes  # little-endian uint64, one per row
    files: int
    counts: Dict[str, int]
    failures: List[Tuple[str, str]] = field(default_factory=list)
    seconds: float = 0.0  # processor time the chunk took where it ran


def _jkf_as_csa(data: bytes) -> bytes:
    # The core reads JKF from a JSON value tree the extension builds; the
    # record's CSA text carries all the rows need (main line, evaluations,
    # result), so JKF goes through it.
    return GameRecord.from_jkf_str(_fast.decode_text(data)).to_csa().encode()


def encode_chunk(items, options: Options) -> ChunkResult:
    start = time.process_time()
    encoder = _fast.Encoder(options.layout, options.min_moves, options.results, options.side)
    failures = []
    for item in items:
        if item.error is not None:
            failures.append((item.name, item.error))
            continue
        try:
            data = item.read()
        except OSError as e:
            failures.append((item.name, f"cannot read: {e.strerror or e}"))
            continue
        try:
            if item.format == "jkf":
                encoder.add(_jkf_as_csa(data), "csa")
            else:
                encoder.add(data, item.format)
        except ValueError as e:  # reader errors, and undecodable bytes (UnicodeDecodeError)
            failures.append((item.name, str(e)))
    rows, keys, counts = encoder.take()
    return ChunkResult(rows, keys, len(items), counts, failures, time.process_time() - start)
