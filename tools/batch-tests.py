#!/usr/bin/env python3
"""Groups each unit's test files into batches compiled in one compiler run.

  batch-tests.py <source root> <batch folder> <batch size> <file>...

Files are given by their path under the source root (tests/<unit>/...). Prints
a line per unit, "<unit>=<sources>": what the unit's test program compiles,
"|"-separated: batch files (written to <batch folder>/test_<unit>, each
including its files by their path under the source root) and the files that
stay alone. A batch file is rewritten only when its content changes.

Test files define many helpers of their own (anonymous namespaces, static
functions, fixtures, macros), often under the same short names. In one
compiler run a helper of one file is visible to the files after it: the same
name twice fails to compile, and a name another file uses could silently
change which function its call takes. So two files share a batch only when
neither names anything the other defines at namespace scope, and only files
with the same file-scope using-directives share one (a directive would reach
the files after it). The scan is by tokens: it errs towards keeping files
apart (a member or a local variable of the same name counts as a use).
"""
import os
import re
import sys

TOKEN = re.compile(r"""
    (?P<raw>(?:u8|[uUL])?R"(?P<delim>[^()\s\\]{0,16})\()
  | (?P<str>(?:u8|[uUL])?"(?:[^"\\\n]|\\.)*")
  | (?P<chr>(?:u8|[uUL])?'(?:[^'\\\n]|\\.)*')
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<pp>^[ \t]*\#(?:[^\n\\]|\\.|\\\n)*)
  | (?P<num>\.?[0-9](?:[0-9A-Za-z_.']|[eEpP][+-])*)
  | (?P<id>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<op>::|->|\S)
""", re.X | re.S | re.M)

# GoogleTest's printer hook: each file's overload takes its own case type
# (itself file-local, so a shared one keeps the files apart anyway).
CUSTOMISATION_POINTS = {"PrintTo"}
DEFINE = re.compile(r"^\s*#\s*define\s+([A-Za-z_][A-Za-z_0-9]*)")
KEYWORDS = {
    "alignas", "alignof", "auto", "bool", "break", "case", "catch", "char", "char8_t",
    "char16_t", "char32_t", "class", "const", "consteval", "constexpr", "constinit",
    "const_cast", "continue", "decltype", "default", "delete", "do", "double",
    "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "final",
    "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable",
    "namespace", "new", "noexcept", "nullptr", "operator", "override", "private",
    "protected", "public", "register", "reinterpret_cast", "requires", "return", "short",
    "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch",
    "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t",
    "while",
}


def tokens(text):
    """The file's tokens without comments and literals, its macros and the
    names their bodies use."""
    out = []
    macros = set()
    expanded = set()
    pos = 0
    while True:
        m = TOKEN.search(text, pos)
        if not m:
            break
        pos = m.end()
        kind = m.lastgroup
        if kind == "raw" or m.group("raw"):
            end = text.find(")" + (m.group("delim") or "") + '"', pos)
            pos = len(text) if end < 0 else end + len(m.group("delim") or "") + 2
            out.append('""')
        elif kind in ("str", "chr"):
            out.append('""')
        elif kind == "pp":
            d = DEFINE.match(m.group())
            if d:
                macros.add(d.group(1))
                # What a macro's body names is looked up where it expands.
                expanded.update(re.findall(r"[A-Za-z_][A-Za-z_0-9]*", m.group()[d.end():]))
        elif kind in ("comment", "num"):
            continue
        else:
            out.append(m.group())
    return out, macros, expanded


def is_id(t):
    return t[0].isalpha() or t[0] == "_"


def scan(path):
    """(names the file defines at namespace scope, names it uses, its
    file-scope using-directives, its using-declarations by name)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        toks, defined, used = tokens(f.read())
    directives = []
    usings = {}  # name -> its using-declaration
    # The kind of each open brace: "ns" for a namespace (or extern block),
    # "enum" for an enumeration at namespace scope, "other" for the rest.
    stack = []
    stmt = []
    pending = None  # the kind the next "{" opens

    def at_namespace_scope():
        return all(k == "ns" for k in stack)

    def declared(st):
        """The name a namespace-scope statement declares, if any."""
        if not st:
            return None
        if st[0] == "using":
            if len(st) > 1 and st[1] == "namespace":
                return None
            if "=" in st:
                return st[st.index("=") - 1]
            return None  # a using-declaration: see below
        if st[0] == "namespace":  # an alias: namespace fs = ...;
            return st[1] if len(st) > 2 and st[2] == "=" else None
        if st[0] == "typedef":
            ids = [t for t in st if is_id(t) and t not in KEYWORDS]
            return ids[-1] if ids else None
        # Skip a template head.
        i = 0
        if st[0] == "template":
            depth = 0
            for i, t in enumerate(st):
                if t == "<":
                    depth += 1
                elif t == ">":
                    depth -= 1
                    if depth == 0:
                        break
            i += 1
        body = st[i:]
        for kw in ("class", "struct", "union", "enum"):
            if kw in body[:3]:
                j = body.index(kw) + 1
                while j < len(body) and body[j] in ("class", "struct"):
                    j += 1
                # Attributes and alignas come before the name.
                while j < len(body) and body[j] in ("[", "alignas"):
                    depth = 0
                    while j < len(body):
                        if body[j] in ("[", "("):
                            depth += 1
                        elif body[j] in ("]", ")"):
                            depth -= 1
                        j += 1
                        if depth == 0:
                            break
                if j < len(body) and is_id(body[j]):
                    return body[j]
                return None
        # A function or variable: the last unqualified name before the first
        # "(", "=", "[", "{" or the end.
        depth_angle = 0
        name = None
        for k, t in enumerate(body):
            if t == "<":
                depth_angle += 1
            elif t == ">":
                depth_angle = max(0, depth_angle - 1)
            elif depth_angle == 0 and t in ("(", "=", "[", "{", ",", ":"):
                break
            elif is_id(t) and t not in KEYWORDS and depth_angle == 0:
                name = None if k > 0 and body[k - 1] == "::" else t
        if name and name.isupper() and body[:2] == [name, "("]:
            return None  # a macro invocation (TEST, INSTANTIATE_...): names made unique
        return name

    for k, t in enumerate(toks):
        if is_id(t) and t not in KEYWORDS:
            prev = toks[k - 1] if k else ""
            # Member access and qualified names do not look up file-local
            # names; a leading "::" does.
            if prev in (".", "->") or (prev == "::" and k > 1 and is_id(toks[k - 2])):
                pass
            else:
                used.add(t)
        if t == "{":
            if at_namespace_scope():
                if stmt and stmt[0] in ("namespace", "extern") and "(" not in stmt:
                    pending = "ns"
                elif stmt and "enum" in stmt[:3] and "(" not in stmt:
                    name = declared(stmt)
                    if name:
                        defined.add(name)
                    pending = "enum"
                else:
                    name = declared(stmt)
                    if name:
                        defined.add(name)
                    pending = "other"
            else:
                pending = "other"
            stack.append(pending)
            stmt = []
        elif t == "}":
            if stack:
                stack.pop()
            stmt = []
        elif t == ";":
            if at_namespace_scope():
                if stmt[:2] == ["using", "namespace"]:
                    directives.append(" ".join(stmt))
                elif stmt[:1] == ["using"] and "=" not in stmt and is_id(stmt[-1]):
                    usings[stmt[-1]] = " ".join(stmt)
                else:
                    name = declared(stmt)
                    if name:
                        defined.add(name)
            stmt = []
        else:
            if stack and stack[-1] == "enum":
                # Enumerators of a namespace-scope enumeration.
                if is_id(t) and (k == 0 or toks[k - 1] in ("{", ",")):
                    defined.add(t)
            stmt.append(t)
            # A statement ending without ";" before "}" (a function body's
            # close) is reset above; "template <...>" heads stay in stmt.
    defined -= KEYWORDS | CUSTOMISATION_POINTS
    return defined, used, tuple(sorted(directives)), usings


def batch_unit(root, folder, unit, size, files):
    info = {f: scan(os.path.join(root, f)) for f in files}
    groups = {}
    for f in files:
        groups.setdefault(info[f][2], []).append(f)

    def clash(a, b):
        da, ua, _, sa = info[a]
        db, ub, _, sb = info[b]
        if da & ub or db & ua:
            return True
        # A using-declaration reaches the files after it: harmless only
        # where the other file declares the same.
        return any(sa[n] != sb.get(n) for n in sa.keys() & ub) or \
            any(sb[n] != sa.get(n) for n in sb.keys() & ua)

    batches = []
    for key in sorted(groups):
        open_batches = []
        for f in groups[key]:
            for b in open_batches:
                if len(b) < size and not any(clash(f, g) for g in b):
                    b.append(f)
                    break
            else:
                open_batches.append([f])
        batches.extend(open_batches)
    out = []
    n = 0
    for b in batches:
        if len(b) == 1:
            out.append(b[0])
            continue
        n += 1
        content = ("// Generated: one compiler run over these test files of %s.\n" % unit +
                   "".join('#include "%s"\n' % f for f in b))
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "batch%d.cpp" % n)
        try:
            with open(path, encoding="utf-8") as f:
                same = f.read() == content
        except OSError:
            same = False
        if not same:
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
        out.append(path)
    return out


def main():
    root, folder, size = sys.argv[1:4]
    units = {}
    for f in sorted(sys.argv[4:]):
        units.setdefault(f.split("/")[1], []).append(f)
    for unit, files in sorted(units.items()):
        srcs = batch_unit(root, os.path.join(folder, "test_" + unit), unit, int(size), files)
        print("%s=%s" % (unit, "|".join(srcs)))


if __name__ == "__main__":
    main()
