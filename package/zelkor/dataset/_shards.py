"""Shards of fixed-size training rows, written as they fill.

At most one shard of rows is held in memory. Each shard is written to a
temporary name and renamed when complete, so a shard file that exists is
whole.
"""

import os

LAYOUTS = {"hcpe": ("HuffmanCodedPosAndEval", 38), "psv": ("PackedSfenValue", 40)}
SHARD_FORMATS = ("npy", "bin")


class ShardWriter:
    def __init__(self, directory: str, layout: str, shard_rows: int, shard_format: str = "npy", prefix: str = ""):
        if shard_rows < 1:
            raise ValueError("shard_size must be at least 1")
        if shard_format not in SHARD_FORMATS:
            raise ValueError("shard_format must be 'npy' or 'bin'")
        self.dtype_name, self.row_size = LAYOUTS[layout]
        if shard_format == "npy":
            from .. import numpy as dtypes  # needs numpy; raises its ImportError otherwise

            self._dtype = getattr(dtypes, self.dtype_name)
        self.directory = directory
        self.shard_rows = shard_rows
        self.shard_format = shard_format
        self.prefix = prefix or layout
        self.paths = []
        self.rows = 0
        self._buffer = bytearray()

    def add(self, rows: bytes) -> None:
        self._buffer += rows
        self.rows += len(rows) // self.row_size
        shard_bytes = self.shard_rows * self.row_size
        if len(self._buffer) < shard_bytes:
            return
        full = len(self._buffer) // shard_bytes * shard_bytes
        view = memoryview(self._buffer)
        for at in range(0, full, shard_bytes):
            self._write(view[at:at + shard_bytes])
        view.release()
        del self._buffer[:full]

    def close(self) -> None:
        if self._buffer:
            self._write(memoryview(self._buffer))
            self._buffer = bytearray()

    def _write(self, data) -> None:
        path = os.path.join(self.directory, f"{self.prefix}-{len(self.paths):05d}.{self.shard_format}")
        temporary = path + ".part"
        with open(temporary, "wb") as f:
            if self.shard_format == "npy":
                import numpy

                numpy.save(f, numpy.frombuffer(data, dtype=self._dtype))
            else:
                f.write(data)
        os.replace(temporary, path)
        self.paths.append(path)
