"""Shogi for Python: positions, rules, move generation, records and training data."""

import sys as _sys

__version__ = "0.1.0"

from . import _zelkor
from ._zelkor import *  # noqa: F401,F403

# numpy stays optional: the dtype submodule builds its dtypes on demand.
numpy = _zelkor.dtype
_sys.modules[__name__ + ".numpy"] = numpy

__all__ = list(_zelkor.__all__)

from . import _pickling  # noqa: E402

_pickling.register()
