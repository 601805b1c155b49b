"""Executes notebooks top to bottom in their own folder and fails on the
first cell that raises. Usage: python .ci/run_notebooks.py NOTEBOOK..."""

import pathlib
import sys

import nbclient
import nbformat


def run(path: pathlib.Path) -> None:
    notebook = nbformat.read(path, as_version=4)
    client = nbclient.NotebookClient(notebook, timeout=120, kernel_name="python3",
                                     resources={"metadata": {"path": str(path.parent)}})
    client.execute()
    outputs = sum(len(cell.get("outputs", [])) for cell in notebook.cells)
    print(f"{path}: {len(notebook.cells)} cells run, {outputs} outputs")


if __name__ == "__main__":
    for name in sys.argv[1:]:
        run(pathlib.Path(name))
