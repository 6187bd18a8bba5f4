"""The sections of validation/REPORT.md: each is a '## ' heading with the text up to the next one.
run-report writes its own and keeps the others, which the other validation scripts write in place
with replace_section, so that any of them can be regenerated alone."""
import os
import re

REPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "REPORT.md")


def split_sections(text):
    """The text before the first section, and the (title, body) pairs in their order."""
    parts = re.split(r"^## (.*)$", text, flags=re.M)
    return parts[0], [(parts[i].strip(), parts[i + 1]) for i in range(1, len(parts), 2)]


def join_sections(head, sections):
    """The report from its parts, each section set off by one blank line."""
    return head.rstrip() + "\n\n" + "".join("## %s\n\n%s\n\n" % (title, body.strip()) for title, body in sections)


def read_sections(path=REPORT):
    try:
        return split_sections(open(path).read())
    except FileNotFoundError:
        return "", []


def replace_section(title, text, path=REPORT):
    """Writes section title with text, in its place when the report has it, else at the end."""
    head, sections = read_sections(path)
    body = text.strip()
    names = [t for t, _ in sections]
    if title in names:
        sections[names.index(title)] = (title, body)
    else:
        sections.append((title, body))
    with open(path, "w") as f:
        f.write(join_sections(head, sections).rstrip() + "\n")


def table(header, rows):
    """A Markdown table of the column titles header and the rows (cells of any kind, as str gives them)."""
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(lines)
