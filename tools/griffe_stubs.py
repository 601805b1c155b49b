"""A griffe extension for the stub files, so the reference reads as the
classes are used.

An overloaded method of a stub has no implementation, so griffe keeps its
overloads aside and lists no member of that name: the first overload (the
one carrying the docstring) becomes the member, with all of them attached.

The extension's classes are built by __new__ (they have no __init__): its
signature and docstring become the class's own, as Board(sfen=None)."""

from typing import Any

import griffe


class StubSignatures(griffe.Extension):
    def on_class_members(self, *, cls: griffe.Class, **kwargs: Any) -> None:
        for name, overloads in cls.overloads.items():
            if overloads and name not in cls.members:
                method = overloads[0]
                method.overloads = list(overloads)
                cls.set_member(name, method)
        new = cls.members.get("__new__")
        if isinstance(new, griffe.Function) and "__init__" not in cls.members:
            init = griffe.Function(
                "__init__",
                lineno=new.lineno,
                endlineno=new.endlineno,
                parameters=griffe.Parameters(griffe.Parameter("self"), *list(new.parameters)[1:]),
                docstring=new.docstring,
            )
            cls.del_member("__new__")
            cls.set_member("__init__", init)
