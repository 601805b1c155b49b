"""A progress line on stderr: files, positions, rate. Uses tqdm when it is
installed, else plain text rewritten in place at most twice a second."""

import sys
import time


class Progress:
    def __init__(self, enabled: bool):
        self.enabled = enabled
        self.files = 0
        self.positions = 0
        self._start = time.perf_counter()
        self._shown = 0.0
        self._bar = None
        if enabled:
            try:
                from tqdm import tqdm
            except ImportError:
                pass
            else:
                self._bar = tqdm(unit=" files", file=sys.stderr)

    def update(self, files: int, positions: int) -> None:
        self.files += files
        self.positions += positions
        if not self.enabled:
            return
        if self._bar is not None:
            self._bar.update(files)
            self._bar.set_postfix_str(f"{self.positions:,} positions, {self.rate():,.0f}/s", refresh=False)
            return
        now = time.perf_counter()
        if now - self._shown >= 0.5:
            self._shown = now
            self._line("\r")

    def close(self) -> None:
        if not self.enabled:
            return
        if self._bar is not None:
            self._bar.close()
        else:
            self._line("\r")
            sys.stderr.write("\n")

    def rate(self) -> float:
        elapsed = time.perf_counter() - self._start
        return self.positions / elapsed if elapsed > 0 else 0.0

    def _line(self, start: str) -> None:
        sys.stderr.write(f"{start}{self.files:,} files, {self.positions:,} positions, {self.rate():,.0f} positions/s")
        sys.stderr.flush()
