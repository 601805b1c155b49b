"""Fails when a class, function, method, property or attribute of a stub file
has no docstring: the stubs are where editors and the API reference find the
documentation. Class-level constants (ClassVar) name themselves; a second
overload and a property setter share the docstring of the first form.
Usage: python .ci/stub_docstrings.py STUB..."""

import ast
import sys


def is_docstring(node: ast.stmt | None) -> bool:
    return isinstance(node, ast.Expr) and isinstance(node.value, ast.Constant) and isinstance(node.value.value, str)


def shares_docstring(node: ast.FunctionDef, seen: set[str]) -> bool:
    decorators = [ast.unparse(d) for d in node.decorator_list]
    if any(d.endswith(".setter") for d in decorators):
        return True
    if "overload" in decorators:
        first = node.name not in seen
        seen.add(node.name)
        return not first
    return False


def undocumented(body: list[ast.stmt], where: str) -> list[str]:
    missing, seen = [], set()
    for i, node in enumerate(body):
        following = body[i + 1] if i + 1 < len(body) else None
        if isinstance(node, ast.ClassDef):
            if not is_docstring(node.body[0]):
                missing.append(f"{where}{node.name}")
            missing += undocumented(node.body, f"{where}{node.name}.")
        elif isinstance(node, ast.FunctionDef) and not shares_docstring(node, seen):
            if not is_docstring(node.body[0]):
                missing.append(f"{where}{node.name}")
        elif isinstance(node, ast.AnnAssign) and not ast.unparse(node.annotation).startswith("ClassVar"):
            if not is_docstring(following):
                missing.append(f"{where}{ast.unparse(node.target)}")
    return missing


failed = False
for path in sys.argv[1:]:
    for name in undocumented(ast.parse(open(path, encoding="utf-8").read()).body, ""):
        print(f"{path}: {name} has no docstring")
        failed = True
sys.exit(1 if failed else 0)
