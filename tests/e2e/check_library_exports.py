#!/usr/bin/env python3
"""Checks the host library's dynamic symbol table against its headers.

    check_library_exports.py NM LIBRARY XML_DIR

Every symbol that LIBRARY defines for the dynamic loader (`NM -D
--defined-only -C`) must be a public name of the headers in include/vexa/,
as Doxygen's XML of docs/Doxyfile lists them: a public function or variable
of a header or of a namespace, a public member of a public class, or the
vtable or type information of a public class; and a member function must
have as many parameters as one of the public declarations of its name, so a
private overload of a public name is caught too. Anything else (a standard
library instantiation, a private helper) is named as leaking.

PRIVATE_BUT_CALLED lists the private members that inline code of the headers
calls, which programs therefore link against.
"""
import pathlib
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

PRIVATE_BUT_CALLED = {
    # Called by the public template constructor VT_Option_Value(T*), inline
    # in vexa/option.h.
    "VT_Option_Value::VT_Option_Value(void*, VT_Counted const*)",
}

CLASS_PREFIXES = ("vtable for ", "typeinfo for ", "typeinfo name for ")


def split_top(text, separator):
    """Splits `text` at `separator` outside <>, () and []."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(text):
        if depth == 0 and text.startswith(separator, i):
            parts.append(text[start:i])
            i += len(separator)
            start = i
            continue
        if text[i] in "<([":
            depth += 1
        elif text[i] in ">)]":
            depth -= 1
        i += 1
    parts.append(text[start:])
    return parts


def name_and_parameters(symbol):
    """The qualified name of a demangled function or variable and its
    parameter list (None for a variable), without a template's return type,
    template arguments or ABI tags."""
    head = split_top(symbol, "(")
    name = head[0]
    parameters = None
    if len(head) > 1:
        depth = 0
        for end in range(len(name), len(symbol)):
            depth += {"(": 1, ")": -1}.get(symbol[end], 0)
            if depth == 0:
                break
        parameters = symbol[len(name) + 1:end]
    name = re.sub(r"\[abi:[^\]]*\]", "", name)
    if "operator" not in name:
        name = split_top(name, " ")[-1]  # a template function's return type goes first
        name = re.sub(r"<.*>$", "", name)
    return name, parameters


def public_names(xml_dir):
    """(free names, {class: {member: {parameter counts}}}) of the headers."""
    free, classes = set(), {}
    for path in pathlib.Path(xml_dir).glob("*.xml"):
        if path.name in ("index.xml", "Doxyfile.xml"):
            continue
        for compound in ET.parse(path).getroot().iter("compounddef"):
            kind = compound.get("kind")
            name = compound.findtext("compoundname")
            if kind in ("class", "struct", "union") and compound.get("prot", "public") == "public":
                members = classes.setdefault(name, {})
                for member in compound.iter("memberdef"):
                    if member.get("prot") == "public":
                        counts = members.setdefault(member.findtext("name"), set())
                        counts.add(len(member.findall("param")))
            elif kind in ("file", "namespace"):
                for member in compound.iter("memberdef"):
                    if member.get("kind") in ("function", "variable"):
                        qualified = member.findtext("qualifiedname") or member.findtext("name")
                        free.add(qualified)
    return free, classes


def parameter_count(parameters):
    inside = parameters.strip()
    if inside in ("", "void"):
        return 0
    return len(split_top(inside, ","))


def leak(symbol, free, classes):
    """Why `symbol` is not a public name of the headers, or None."""
    if symbol in PRIVATE_BUT_CALLED:
        return None
    for prefix in CLASS_PREFIXES:
        if symbol.startswith(prefix):
            owner = symbol[len(prefix):]
            return None if owner in classes else "the type information of a class the headers do not declare"
    name, parameters = name_and_parameters(symbol)
    scopes = split_top(name, "::")
    if len(scopes) == 1:
        return None if name in free else "not a function or variable of the headers"
    owner, member = "::".join(scopes[:-1]), scopes[-1]
    if owner not in classes:
        return None if name in free else "not a member of a public class of the headers"
    declared = classes[owner].get(member)
    if declared is None:
        return "not a public member of %s" % owner
    if parameters is not None and parameter_count(parameters) not in declared:
        return "no public declaration of %s::%s takes %d parameters" % (owner, member, parameter_count(parameters))
    return None


def exported(nm, library):
    output = subprocess.run([nm, "-D", "--defined-only", "-C", library], check=True, capture_output=True,
                            text=True).stdout
    symbols = set()
    for line in output.splitlines():
        fields = line.split(" ", 2)
        if len(fields) == 3:
            symbols.add(fields[2].strip())
    return symbols


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: check_library_exports.py NM LIBRARY XML_DIR")
    nm, library, xml_dir = sys.argv[1:]
    if not pathlib.Path(xml_dir, "index.xml").is_file():
        sys.exit("no Doxygen XML in %s: build the reference first (target vexa10_reference)" % xml_dir)
    free, classes = public_names(xml_dir)
    symbols = exported(nm, library)
    if not symbols:
        sys.exit("%s exports nothing" % library)
    leaks = sorted((symbol, why) for symbol in symbols if (why := leak(symbol, free, classes)))
    for symbol, why in leaks:
        print("%s exports %s: %s" % (library, symbol, why), file=sys.stderr)
    if leaks:
        sys.exit("%d exported symbols are not public names of the headers" % len(leaks))
    print("%s: %d exported symbols, each a public name of the headers" % (library, len(symbols)))


if __name__ == "__main__":
    main()
