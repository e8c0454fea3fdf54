#!/usr/bin/env python3
"""Lists closures with captures written inside a co_await expression.

GCC 12 destroys such a closure twice (a double free when it captures a
string, a card, any value with a destructor), while clang, which builds the
tests, does not: so the rule is checked on the sources. A coroutine names the
closure first, e.g. `const UserAction save = [this] { ... };`, then awaits.

    co_await_closures.py PATH...   (folders are searched for .cpp and .h)

Prints FILE:LINE for each, then how many, and exits 1 when there is one.
"""
import pathlib
import re
import sys

# Comments and literals go (keeping their line breaks), so that neither
# hides nor invents a closure.
NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
# A lambda introducer with captures: `[` not right after a name, `)` or `]`
# (that would be a subscript), then what follows a capture list.
CLOSURE = re.compile(r'(?<![\w)\]])\[\s*[^\[\]\s][^\[\]]*\]\s*(?:\(|\{|mutable\b|->)')


def blank(match):
    return '\n' * match.group(0).count('\n') + ('""' if match.group(0)[:1] in 'R"' else '')


def awaited_expressions(code):
    """Yields (offset, text) of each co_await's operand, up to the end of its statement."""
    for match in re.finditer(r'\bco_await\b', code):
        end, depth = match.end(), 0
        while end < len(code):
            char = code[end]
            if char in '([{':
                depth += 1
            elif char in ')]}':
                if depth == 0:
                    break
                depth -= 1
            elif char == ';' and depth == 0:
                break
            end += 1
        yield match.start(), code[match.end():end]


def findings(path):
    code = NOISE.sub(blank, path.read_text(encoding='utf-8', errors='replace'))
    for offset, expression in awaited_expressions(code):
        if CLOSURE.search(expression):
            yield code.count('\n', 0, offset) + 1


def main(paths):
    found = 0
    for root in map(pathlib.Path, paths):
        files = [root] if root.is_file() else sorted(p for p in root.rglob('*') if p.suffix in ('.cpp', '.h'))
        for path in files:
            for line in findings(path):
                print(f'{path}:{line}: a closure with captures inside a co_await expression; name it first')
                found += 1
    if found:
        print(f'{found} found')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
