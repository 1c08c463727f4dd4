"""The type stubs name what the module has, no more and no less."""
import ast
import os

import tcspace


def stub_names():
    """The stub's top-level names, and each class's public members (its
    stub bases' included)."""
    path = os.path.join(os.path.dirname(tcspace.__file__), "__init__.pyi")
    tree = ast.parse(open(path).read())
    top, members = set(), {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names = set()
            for base in node.bases:
                if isinstance(base, ast.Name):
                    names |= members.get(base.id, set())
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    names.add(item.name)
                elif isinstance(item, ast.AnnAssign):
                    names.add(item.target.id)
            members[node.name] = {n for n in names if not n.startswith("_")}
            top.add(node.name)
        elif isinstance(node, ast.FunctionDef):
            top.add(node.name)
    return top, members


def test_stubs_match_the_module():
    top, members = stub_names()
    assert set(tcspace.__all__) == top
    for cls, names in members.items():
        obj = getattr(tcspace, cls)
        if issubclass(obj, BaseException):
            continue  # their attributes are set on each raised instance
        inherited = set(dir(int)) if issubclass(obj, int) else set()
        public = {n for n in dir(obj) if not n.startswith("_")} - inherited
        assert public == names - inherited, cls
