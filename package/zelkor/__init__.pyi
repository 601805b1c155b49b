"""Shogi for Python: positions, rules, move generation, records and training data."""

from . import numpy as numpy
from ._zelkor import *
from ._zelkor import __all__ as __all__

__version__: str
"""The package version."""
