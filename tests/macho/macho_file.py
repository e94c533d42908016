"""The built macOS launcher as llvm-objdump reads it back: Mach header, load
commands, dylibs, binds and strings. Nothing here runs the program."""
import os
import re
import subprocess

PROGRAM = os.environ["MACHO_PROGRAM"]
OBJDUMP = os.environ.get("LLVM_OBJDUMP", "llvm-objdump-14")
SOURCE = os.environ["LAUNCHER_SOURCE"]
BUILD = os.environ["LAUNCHER_BUILD"]

# The short names that objdump's bind tables give the three libraries.
LIBRARIES = {
    "libSystem": "/usr/lib/libSystem.B.dylib",
    "CoreFoundation": "/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation",
    "CFNetwork": "/System/Library/Frameworks/CFNetwork.framework/Versions/A/CFNetwork",
}


def objdump(*options, path=PROGRAM):
    return subprocess.run([OBJDUMP, "--macho", *options, path], check=True,
                          capture_output=True, text=True).stdout


def mach_header(path=PROGRAM):
    """The header's fields by name, as objdump names them."""
    lines = objdump("--private-headers", path=path).splitlines()
    at = lines.index("Mach header")
    names, values = lines[at + 1].split(), lines[at + 2].split()
    fields = dict(zip(names[:-1], values[:len(names) - 1]))
    fields["flags"] = set(values[len(names) - 1:])
    return fields


def load_commands(path=PROGRAM):
    """Each load command as a dict of its "key value" lines, in file order."""
    commands = []
    for line in objdump("--private-headers", path=path).splitlines():
        if line.startswith("Load command "):
            commands.append({})
        elif commands and line.strip():
            key, _, value = line.strip().partition(" ")
            commands[-1].setdefault(key, value.strip())
    return commands


def commands_of(kind, path=PROGRAM):
    return [c for c in load_commands(path) if c.get("cmd") == kind]


def binds(path=PROGRAM):
    """(library, symbol) of every bind, lazy bind and weak bind entry."""
    entries = []
    for table in ("--bind", "--lazy-bind", "--weak-bind"):
        rows = objdump(table, path=path).splitlines()
        header = next(i for i, row in enumerate(rows) if row.startswith("segment"))
        columns = rows[header].split()
        for row in rows[header + 1:]:
            if not row.strip():
                continue
            cells = row.split()
            # The weak table has no dylib column: weak symbols are looked up by name alone.
            library = cells[columns.index("dylib")] if "dylib" in columns else "(weak)"
            entries.append((library, cells[-1]))
    return entries


def read_bytes(path=PROGRAM):
    with open(path, "rb") as f:
        return f.read()


def strings(data, minimum=4):
    """The runs of printable ASCII in the bytes, as the strings tool finds them."""
    return {m.group().decode("ascii")
            for m in re.finditer(rb"[\x20-\x7e\t]{%d,}" % minimum, data)}
