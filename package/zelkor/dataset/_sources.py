"""Record files from sources: files, directories, glob patterns and archives.

Sources expand lazily and always in the same order: the sources as given, a
directory's entries sorted by name (recursively), glob matches sorted, an
archive's members in archive order. Nothing in a source is dropped without a
trace: a named file whose format is unknown, a missing path or a pattern that
matches nothing becomes an item that fails with its reason.
"""

import glob
import os
import tarfile
import zipfile
from dataclasses import dataclass
from typing import Iterator, Optional

# Record formats by file extension (lower case).
FORMATS = {
    ".kif": "kif", ".kifu": "kif",
    ".ki2": "ki2", ".ki2u": "ki2",
    ".csa": "csa",
    ".jkf": "jkf",
    ".pack": "pack",
    ".sbinpack": "sbinpack",
}
TAR_SUFFIXES = (".tar.gz", ".tgz", ".tar")


@dataclass(frozen=True)
class Item:
    """One record file: on disk (`path`) or read from an archive (`data`)."""

    name: str
    format: Optional[str] = None
    path: Optional[str] = None
    data: Optional[bytes] = None
    error: Optional[str] = None  # the reason it cannot be read at all

    def read(self) -> bytes:
        if self.data is not None:
            return self.data
        with open(self.path, "rb") as f:
            return f.read()


def record_format(name: str) -> Optional[str]:
    return FORMATS.get(os.path.splitext(name)[1].lower())


def is_archive(name: str) -> bool:
    lower = name.lower()
    return lower.endswith(".zip") or lower.endswith(TAR_SUFFIXES)


def _zip_items(path: str) -> Iterator[Item]:
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            fmt = record_format(info.filename)
            if info.is_dir() or fmt is None:
                continue
            yield Item(f"{path}!{info.filename}", fmt, data=archive.read(info))


def _tar_items(path: str) -> Iterator[Item]:
    # Streamed: a compressed tar is read once, front to back.
    with tarfile.open(path, "r|*") as archive:
        for member in archive:
            fmt = record_format(member.name)
            if not member.isfile() or fmt is None:
                continue
            f = archive.extractfile(member)
            yield Item(f"{path}!{member.name}", fmt, data=f.read())


def _archive_items(path: str) -> Iterator[Item]:
    try:
        if path.lower().endswith(".zip"):
            yield from _zip_items(path)
        else:
            yield from _tar_items(path)
    except (OSError, zipfile.BadZipFile, tarfile.TarError, EOFError) as e:
        yield Item(path, error=f"cannot read archive: {e}")


def _walk(directory: str, visited: set) -> Iterator[Item]:
    # Linked directories are followed, each once: a link back up ends there.
    real = os.path.realpath(directory)
    if real in visited:
        return
    visited.add(real)
    try:
        entries = sorted(os.scandir(directory), key=lambda e: e.name)
    except OSError as e:
        yield Item(directory, error=f"cannot list directory: {e.strerror or e}")
        return
    for entry in entries:
        if entry.is_dir():
            yield from _walk(entry.path, visited)
        elif is_archive(entry.name):
            yield from _archive_items(entry.path)
        elif record_format(entry.name):
            yield Item(entry.path, record_format(entry.name), path=entry.path)


def _named(path: str) -> Iterator[Item]:
    if os.path.isdir(path):
        yield from _walk(path, set())
    elif not os.path.exists(path):
        yield Item(path, error="no such file or directory")
    elif is_archive(path):
        yield from _archive_items(path)
    elif record_format(path) is None:
        yield Item(path, error="unknown record format (by file extension)")
    else:
        yield Item(path, record_format(path), path=path)


def iter_items(sources) -> Iterator[Item]:
    """The record files of the sources, in their fixed order."""
    if isinstance(sources, (str, os.PathLike)):
        sources = [sources]
    for source in sources:
        source = os.fspath(source)
        if not os.path.exists(source) and glob.has_magic(source):
            matches = sorted(glob.glob(source, recursive=True))
            if not matches:
                yield Item(source, error="no file matches the pattern")
            for match in matches:
                yield from _named(match)
        else:
            yield from _named(source)
