"""Training data from collections of game records.

    from zelkor.dataset import convert
    report = convert(["games/", "more.zip"], "shards/", format="hcpe", processes=4)

reads every record file of the sources (KIF, KI2, CSA, JKF, pack, sbinpack;
directories, glob patterns, .zip and .tar.gz archives), replays each game's
main line in the library's core and writes HCPE or PackedSfenValue rows into
.npy (zelkor.numpy dtypes) or raw .bin shards of a fixed number of rows. The
same shards come out whether the work runs in this process, in local
processes, or on a Dask cluster (client=...). From a shell:

    python -m zelkor.dataset games/ --out shards/ --format hcpe --processes 4
"""

from ._convert import Report, convert

__all__ = ["Report", "convert"]
