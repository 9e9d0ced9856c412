#!/usr/bin/env python3
"""Checks that every writable variable of the translated game names where its values come from.

usage: game_tables.py LISTING README OBJECT... [--write-readme]

Reads the symbol tables of the game library's object files (64-bit ELF relocatable objects, as
the release and the sanitizer builds compile them) and config/game_tables.txt, which gives each
writable variable one line: `NAME import ITEM` (an import item of the disc fills it), `NAME
compiled` (its values are compiled in; `compiled zeros` where they are all zero), `NAME state`
(the game writes it before it reads it) or `NAME port` (the program's own records, outside the
console's memory). A variable with internal linkage is named FILE:NAME. Fails, naming the line to
add or remove, when a variable has no line, a line names no variable, a `port` line names a
variable of the game's sections (or a variable outside them has another kind), or a `compiled`
variable starts all zero (a `compiled zeros` one not). Const tables are compiled in by
construction and not listed. The section "The game's tables" of port/README.md is written from
the listing (--write-readme) and must say the same. Which item fills a variable is the game
tests' check (TableSources.*), which see the import's items.
"""
import os
import re
import struct
import subprocess
import sys
import textwrap
from collections import namedtuple

Variable = namedtuple("Variable", "key source section size zero")
KINDS = ("import", "compiled", "state", "port")
GAME_SECTION = re.compile(r"^quilmo_(data|bss)_(\w+)$")
README_BEGIN = "<!-- game tables: written by scripts/game_tables.py from config/game_tables.txt -->"
README_END = "<!-- end of the game tables -->"

SHF_WRITE, SHF_ALLOC = 1, 2
SHT_RELA, SHT_NOBITS, SHT_SYMTAB = 4, 8, 2
STT_OBJECT, STB_LOCAL, STB_GLOBAL = 1, 0, 1


def read_variables(path):
    """The writable, defined, local or global data objects of one object file: (mangled name,
    local, section name, size, initial value all zero without any relocation)."""
    with open(path, "rb") as f:
        elf = f.read()
    if elf[:4] != b"\x7fELF" or elf[4] != 2 or elf[5] != 1:
        sys.exit(f"game_tables: {path} is no 64-bit little-endian ELF object")
    shoff, = struct.unpack_from("<Q", elf, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", elf, 0x3A)
    sections = [struct.unpack_from("<IIQQQQIIQQ", elf, shoff + i * shentsize) for i in range(shnum)]
    names = sections[shstrndx]

    def string(table, offset):
        start = table[4] + offset
        return elf[start:elf.index(b"\0", start)].decode()

    relocated = {}  # section index: offsets its relocations write
    for s in sections:
        if s[1] == SHT_RELA and sections[s[7]][2] & SHF_WRITE:
            relocated.setdefault(s[7], []).extend(
                struct.unpack_from("<Q", elf, s[4] + k * 24)[0] for k in range(s[5] // 24))
    out = []
    for symtab in (s for s in sections if s[1] == SHT_SYMTAB):
        strings = sections[symtab[6]]
        for k in range(symtab[5] // 24):
            name_at, info, _, shndx, value, size = struct.unpack_from("<IBBHQQ", elf, symtab[4] + k * 24)
            bind, kind = info >> 4, info & 15
            if kind != STT_OBJECT or bind not in (STB_LOCAL, STB_GLOBAL) or not 0 < shndx < shnum:
                continue
            section = sections[shndx]
            if section[2] & (SHF_WRITE | SHF_ALLOC) != SHF_WRITE | SHF_ALLOC:
                continue
            name = string(strings, name_at)
            # The compilers' and sanitizers' own objects (reserved names), not the game's.
            if name.startswith(("__", ".")):
                continue
            zero = section[1] == SHT_NOBITS or not any(elf[section[4] + value:section[4] + value + size])
            zero = zero and not any(value <= r < value + size for r in relocated.get(shndx, ()))
            out.append((name, bind == STB_LOCAL, string(names, section[0]), size, zero))
    return out


def demangled(names):
    mangled = sorted({n for n in names if n.startswith("_Z")})
    if not mangled:
        return {}
    text = subprocess.run(["c++filt"], input="\n".join(mangled), capture_output=True, text=True, check=True).stdout
    return dict(zip(mangled, text.splitlines()))


def source_of(path):
    m = re.search(r"\.dir/(.+)\.o(bj)?$", path)
    return os.path.normpath(m.group(1)) if m else path


def game_variables(objects):
    found = [(source_of(path), v) for path in objects for v in read_variables(path)]
    plain = demangled([v[0] for _, v in found])
    variables = {}
    for source, (name, local, section, size, zero) in found:
        name = plain.get(name, name).replace("(anonymous namespace)::", "")
        key = f"{source}:{name}" if local else name
        variables[key] = Variable(key, source, section, size, zero)
    return variables


def read_listing(path):
    lines, problems = {}, []
    with open(path) as f:
        for number, text in enumerate(f, 1):
            words = text.split("#", 1)[0].split()
            if not words:
                continue
            where = f"{path}:{number}"
            shape = len(words) >= 2 and words[1] in KINDS and (
                len(words) == 3 if words[1] == "import" else
                len(words) == 2 or (words[1] == "compiled" and words[2:] == ["zeros"]))
            if not shape:
                problems.append(f"{where}: `{' '.join(words)}` is not `NAME import ITEM`, `NAME compiled`, "
                                "`NAME compiled zeros`, `NAME state` or `NAME port`")
            elif words[0] in lines:
                problems.append(f"{where}: {words[0]} is listed twice")
            else:
                lines[words[0]] = (words[1], words[2] if len(words) == 3 else None)
    return lines, problems


def overlay_of(v):
    m = GAME_SECTION.match(v.section)
    return m.group(2) if m else None


def listing_problems(listing, lines, variables):
    problems = []
    for key in sorted(variables.keys() - lines.keys()):
        v = variables[key]
        if overlay_of(v) is None:
            hint = f"`{key}  port` (it lies outside the game's sections)"
        elif v.zero:
            hint = f"`{key}  import ITEM` (the import item ITEM fills it) or `{key}  state` (the game writes it " \
                   "before it reads it); its initial value is all zero, so it cannot be `compiled`"
        else:
            hint = f"`{key}  compiled` (its initial values are the game's), `{key}  import ITEM` or `{key}  state`"
        problems.append(f"{listing}: no line for {key} ({v.source}, section {v.section}, {v.size} bytes): add {hint}")
    for key in sorted(lines.keys() - variables.keys()):
        problems.append(f"{listing}: {key} is no writable variable of the game: remove its line")
    for key in sorted(lines.keys() & variables.keys()):
        kind, v = lines[key][0], variables[key]
        if (kind == "port") != (overlay_of(v) is None):
            want = "port" if overlay_of(v) is None else "import ITEM, compiled or state"
            problems.append(f"{listing}: {key} lies in section {v.section}: its kind is {want}, not {kind}")
        zeros = lines[key][1] == "zeros"
        if kind == "compiled" and v.zero != zeros:
            problems.append(f"{listing}: {key} is listed as compiled{' zeros' if zeros else ''}, but its initial value is "
                            + ("not all zero: list it as `compiled`" if zeros else
                               "all zero: no values are compiled in (an import item or the game's values must give "
                               "them; `compiled zeros` where the game's values are zero)"))
    return problems


def readme_section(lines, variables):
    stages = re.compile(r"^(?:.+:)?wstag(\d+)_tables$")

    def of_its_stage(key, item):
        m = stages.match(key)
        return m is not None and item == "WSTAG" + m.group(1)

    tables = [(overlay_of(variables[k]) or "", k, kind, item) for k, (kind, item) in lines.items()
              if k in variables and kind in ("import", "compiled")]
    stage_count = sum(1 for _, k, _, item in tables if of_its_stage(k, item))
    rows = sorted(row for row in tables if not of_its_stage(row[1], row[3]))
    counts = {kind: sum(1 for k, _ in lines.values() if k == kind) for kind in KINDS}
    text = ("Every writable variable of the translated game has a line in `config/game_tables.txt` that says "
            "where its values come from, and a test fails on a variable without one (`ctest -R TableSources`). "
            f"Of them, {counts['import']} are filled by the disc import, {counts['compiled']} hold values compiled "
            f"in, {counts['state']} are state the game writes before it reads it, and {counts['port']} are the "
            "program's own records outside the console's memory (the import's declarations and bookkeeping, the "
            f"function tables). The stage overlays' tables (`wstagNNN_tables`, {stage_count} of them) are each "
            "filled by the item of its overlay's file (`WSTAGnnn`); the other tables:")
    out = [README_BEGIN, "", textwrap.fill(text, 100), "", "| overlay | table | source |", "|---|---|---|"]
    for overlay, key, kind, item in rows:
        source = f"import item `{item}`" if kind == "import" else "compiled in" + (" (zeros)" if item else "")
        out.append(f"| {overlay} | `{key}` | {source} |")
    out += ["", README_END]
    return "\n".join(out)


def main(argv):
    write = "--write-readme" in argv
    args = [a for a in argv if a != "--write-readme"]
    if len(args) < 3:
        sys.exit(__doc__)
    listing, readme, objects = args[0], args[1], args[2:]
    variables = game_variables(objects)
    lines, problems = read_listing(listing)
    problems += listing_problems(listing, lines, variables)
    with open(readme) as f:
        text = f.read()
    begin, end = text.find(README_BEGIN), text.find(README_END)
    if begin < 0 or end < begin:
        problems.append(f"{readme}: the section between `{README_BEGIN}` and `{README_END}` is missing")
    else:
        section = readme_section(lines, variables)
        current = text[begin:end + len(README_END)]
        if write and current != section:
            with open(readme, "w") as f:
                f.write(text[:begin] + section + text[end + len(README_END):])
        elif current != section:
            problems.append(f"{readme}: the game tables' section says other than {listing}: run "
                            f"scripts/game_tables.py {listing} {readme} OBJECTS... --write-readme "
                            "(the build's target game-tables-readme)")
    for p in problems:
        print(f"game_tables: {p}", file=sys.stderr)
    print(f"game_tables: {len(variables)} writable variable(s), {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
