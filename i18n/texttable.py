#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the English catalogue's entries of some contexts as a C++ table,
for the programs that load no Qt (i18n/Texts.h reads it).

    texttable.py CATALOGUE.ts OUTPUT.cpp CONTEXT...

Finished entries only, in the catalogue's order; every byte that is not
printable ASCII is written as an octal escape, so the table's bytes are the
catalogue's whatever the compiler's source encoding.
"""
import sys
import xml.etree.ElementTree as ET


def literal(text):
    out = []
    for byte in text.encode("utf-8"):
        c = chr(byte)
        if c in '"\\?':
            out.append("\\" + c)
        elif 0x20 <= byte < 0x7F:
            out.append(c)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def main():
    catalogue, output, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
    contexts = {}
    for context in ET.parse(catalogue).getroot().iter("context"):
        name = context.findtext("name")
        if name not in wanted:
            continue
        entries = contexts.setdefault(name, [])
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") or not translation.text:
                continue
            entries.append((message.findtext("source"), translation.text))
    missing = [name for name in wanted if name not in contexts]
    if missing:
        sys.exit("texttable.py: no context %s in %s" % (", ".join(missing), catalogue))
    lines = ["// Written by i18n/texttable.py from %s: do not edit." % catalogue.split("/")[-1],
             '#include "i18n/TextTable.h"', "", "namespace {", ""]
    for n, name in enumerate(wanted):
        lines.append("constexpr TTextEntry kEntries%d[] = {" % n)
        for source, english in contexts[name]:
            lines.append("    {%s, %s}," % (literal(source), literal(english)))
        lines.append("};")
    lines += ["", "}  // namespace", "", "const TTextContext kTextContexts[] = {"]
    for n, name in enumerate(wanted):
        lines.append("    {%s, kEntries%d, sizeof kEntries%d / sizeof kEntries%d[0]}," %
                     (literal(name), n, n, n))
    lines += ["};", "const std::size_t kTextContextCount = %d;" % len(wanted), ""]
    with open(output + ".tmp", "w", encoding="ascii") as f:
        f.write("\n".join(lines))
    import os
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
