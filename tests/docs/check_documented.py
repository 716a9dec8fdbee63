"""Every option of the command line and every TUNELET_ environment variable the program reads
is named in the README and in the man page."""

import pathlib
import re
import sys

TOP = pathlib.Path(__file__).resolve().parents[2]
SOURCE_FOLDERS = ["app", "texts", "program", "desktop", "engine", "files", "playback", "player", "playlist",
                  "settings", "skin", "widgets", "windows", "tools"]
# The calls that read the environment, and the engine's own reader of it.
ENVIRONMENT_READ = re.compile(
    r'(?:getenv|qgetenv|qEnvironmentVariable\w*|environment)\(\s*"(TUNELET_[A-Z0-9_]+)"'
)
# The command line's options, as its parser compares them.
OPTION = re.compile(r'(?:QLatin1String|QStringLiteral)\("(-[-a-z]*)"\)')


def sources():
    for folder in SOURCE_FOLDERS:
        for path in sorted((TOP / folder).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                yield path


def environment_variables():
    return sorted({name for path in sources() for name in ENVIRONMENT_READ.findall(path.read_text())})


def options():
    return sorted(set(OPTION.findall((TOP / "desktop" / "CommandLine.cpp").read_text())))


def man_page_text():
    # roff writes a dash as \- and may set a name in bold or italics.
    text = (TOP / "app" / "tunelet.1").read_text()
    return re.sub(r"\\f[BIRP]", "", text.replace("\\-", "-"))


def missing(names, text, form):
    return [name for name in names if not re.search(form(re.escape(name)), text)]


def main():
    variables, flags = environment_variables(), options()
    if not variables or not flags:
        sys.exit(f"nothing found to check: variables {variables}, options {flags}")
    readme = (TOP / "README.md").read_text()
    manual = man_page_text()
    problems = []
    for where, text, form in (
        ("README.md", readme, lambda name: rf"`{name}[`, ]"),
        ("app/tunelet.1", manual, lambda name: rf"(?<![-\w]){name}(?![-\w])"),
    ):
        for name in missing(variables + flags, text, form):
            problems.append(f"{where} does not name {name}")
    if problems:
        sys.exit("\n".join(problems))
    print(f"documented: {', '.join(flags + variables)}")


if __name__ == "__main__":
    main()
