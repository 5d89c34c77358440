#!/usr/bin/env python3
"""Every class that a style sheet of the built interface styles is one that the interface's markup
writes: no rule is there for a word that the utility generator found in a test, a comment or a
script that is not the interface's.

   sheet_classes_test.py UI_BUILD UI_SRC

The classes of the sheets are read from the selectors of every .css file under UI_BUILD (the
compiler's own scoping classes, svelte-<hash>, aside). What the markup writes is read from the
.svelte and .html files under UI_SRC: the static text of every class attribute, every class:
directive, and every word of a string in their scripts and template expressions (where a class
can be chosen); their text, comments and style blocks write no class. The interface's script
modules choose classes for the markup too: every word of their strings counts. The unit tests
(*.test.ts) and their fakes (lib/testing/) are no part of the interface.
"""
import pathlib
import re
import sys


# ---- style sheets

def unescape_css(name):
    def one(m):
        text = m.group(1)
        if re.fullmatch(r"[0-9a-fA-F]{1,6}\s?", text):
            return chr(int(text.strip(), 16))
        return text
    return re.sub(r"\\([0-9a-fA-F]{1,6}\s?|.)", one, name)


CLASS_IN_SELECTOR = re.compile(r"\.((?:\\[0-9a-fA-F]{1,6}\s?|\\.|[A-Za-z0-9_-]|[^\x00-\x7f])+)")


def sheet_classes(css):
    """The classes named in the selectors of a sheet, nested rules and at-rules included."""
    classes = set()
    prelude = []
    i, n = 0, len(css)
    while i < n:
        c = css[i]
        if css.startswith("/*", i):
            end = css.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        if c in "\"'":
            end = i + 1
            while end < n and css[end] != c:
                end += 2 if css[end] == "\\" else 1
            prelude.append(css[i:end + 1])
            i = end + 1
            continue
        if c == "\\" and i + 1 < n:
            prelude.append(css[i:i + 2])
            i += 2
            continue
        if c == "{":
            text = "".join(prelude).strip()
            if text and not text.startswith("@"):
                # attribute selectors and strings name no class (an escaped "[" is a name's)
                bare = re.sub(r"(?<!\\)\[(?:\\.|[^\]\\])*\]|\"[^\"]*\"|'[^']*'", "", text)
                classes.update(unescape_css(m.group(1)) for m in CLASS_IN_SELECTOR.finditer(bare))
            prelude = []
        elif c in ";}":
            prelude = []
        else:
            prelude.append(c)
        i += 1
    return {c for c in classes if not re.fullmatch(r"svelte-[a-z0-9]+", c)}


# ---- markup

def js_strings(code):
    """The texts of the string and template literals of a script, comments left out."""
    out = []
    i, n = 0, len(code)
    last = ""  # the last significant character, to tell a regular expression from a division
    while i < n:
        c = code[i]
        if code.startswith("//", i):
            end = code.find("\n", i)
            i = n if end < 0 else end
            continue
        if code.startswith("/*", i):
            end = code.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        if c == "/" and (last == "" or last in "(,=:[!&|?{};+-*%<>~^"):
            j, in_class = i + 1, False
            while j < n and code[j] != "\n":
                if code[j] == "\\":
                    j += 2
                    continue
                if code[j] == "[":
                    in_class = True
                elif code[j] == "]":
                    in_class = False
                elif code[j] == "/" and not in_class:
                    break
                j += 1
            i, last = j + 1, "/"
            continue
        if c in "\"'":
            j, text = i + 1, []
            while j < n and code[j] != c and code[j] != "\n":
                if code[j] == "\\" and j + 1 < n:
                    text.append(code[j + 1])
                    j += 2
                    continue
                text.append(code[j])
                j += 1
            out.append("".join(text))
            i, last = j + 1, c
            continue
        if c == "`":
            i = template_literal(code, i + 1, out)
            last = "`"
            continue
        if not c.isspace():
            last = c
        i += 1
    return out


def template_literal(code, i, out):
    """Reads a template literal from just after its backquote; returns the index after its end."""
    text, n = [], len(code)
    while i < n and code[i] != "`":
        if code[i] == "\\" and i + 1 < n:
            text.append(code[i + 1])
            i += 2
        elif code.startswith("${", i):
            end = balanced(code, i + 1)
            out.extend(js_strings(code[i + 2:end]))
            text.append(" ")
            i = end + 1
        else:
            text.append(code[i])
            i += 1
    out.append("".join(text))
    return i + 1


def balanced(code, i):
    """The index of the "}" that closes the "{" at i, strings and nested braces skipped."""
    depth, n = 0, len(code)
    while i < n:
        c = code[i]
        if c in "\"'`":
            j = i + 1
            while j < n and code[j] != c:
                j += 2 if code[j] == "\\" else 1
            i = j + 1
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return n


def words(texts):
    return {w for t in texts for w in t.split()}


def markup_classes(source):
    """The classes that one .svelte or .html file can write."""
    source = re.sub(r"<!--.*?-->", "", source, flags=re.S)
    source = re.sub(r"<style\b[^>]*>.*?</style>", "", source, flags=re.S)
    found = set()
    for script in re.findall(r"<script\b[^>]*>(.*?)</script>", source, flags=re.S):
        found |= words(js_strings(script))
    template = re.sub(r"<script\b[^>]*>.*?</script>", "", source, flags=re.S)

    i, n = 0, len(template)
    while i < n:
        c = template[i]
        if c == "{":  # an expression, in text or in an attribute
            end = balanced(template, i)
            found |= words(js_strings(template[i + 1:end]))
            i = end + 1
            continue
        if c == "<" and i + 1 < n and template[i + 1].isalpha():
            i = read_tag(template, i + 1, found)
            continue
        i += 1
    return found


def read_tag(t, i, found):
    """Reads the attributes of a tag from just after "<"; returns the index after its ">"."""
    n = len(t)
    while i < n and t[i] != ">":
        if t[i] == "{":
            end = balanced(t, i)
            found |= words(js_strings(t[i + 1:end]))
            i = end + 1
            continue
        m = re.match(r"([^\s=>/{]+)", t[i:])
        if not m:
            i += 1
            continue
        name = m.group(1)
        i += len(name)
        if name.startswith("class:"):
            found.add(name[len("class:"):])
        if i < n and t[i] == "=":
            i += 1
            static = []
            if i < n and t[i] in "\"'":
                quote, i = t[i], i + 1
                while i < n and t[i] != quote:
                    if t[i] == "{":
                        end = balanced(t, i)
                        found |= words(js_strings(t[i + 1:end]))
                        static.append(" ")
                        i = end + 1
                    else:
                        static.append(t[i])
                        i += 1
                i += 1
            elif i < n and t[i] == "{":
                end = balanced(t, i)
                found |= words(js_strings(t[i + 1:end]))
                i = end + 1
            else:
                m = re.match(r"[^\s>]*", t[i:])
                static.append(m.group(0))
                i += len(m.group(0))
            if name == "class":
                found |= words(["".join(static)])
    return i + 1


def is_test(path):
    return ".test." in path.name or path.parts[:2] == ("lib", "testing")


def main():
    build, src = map(pathlib.Path, sys.argv[1:3])
    sheets = sorted(build.rglob("*.css"))
    if not sheets:
        print(f"no style sheet under {build}")
        return 1
    written = set()
    for f in sorted(src.rglob("*")):
        if f.suffix in (".svelte", ".html"):
            written |= markup_classes(f.read_text())
        elif f.suffix in (".ts", ".js") and not is_test(f.relative_to(src)):
            written |= words(js_strings(f.read_text()))
    failed = False
    for sheet in sheets:
        styled = sheet_classes(sheet.read_text())
        unwritten = sorted(styled - written)
        print(f"{sheet.relative_to(build)}: {len(styled)} classes")
        if unwritten:
            failed = True
            print(f"  styled but written by no markup: {' '.join(unwritten)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
