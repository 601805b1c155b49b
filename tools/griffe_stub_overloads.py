"""A griffe extension for stub files: an overloaded method of a stub has no
implementation, so griffe keeps its overloads aside and lists no member of
that name. This makes the first overload the member (its docstring is the
one written for the method) and attaches all of them, so the reference
shows the method with each of its signatures."""

from typing import Any

import griffe


class StubOverloads(griffe.Extension):
    def on_class_members(self, *, cls: griffe.Class, **kwargs: Any) -> None:
        for name, overloads in cls.overloads.items():
            if overloads and name not in cls.members:
                method = overloads[0]
                method.overloads = list(overloads)
                cls.set_member(name, method)
