"""Shogi for Python: positions, rules, move generation, records and training data."""

from . import numpy as numpy
from ._zelkor import *

__version__: str
