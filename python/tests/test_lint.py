# SPDX-License-Identifier: MIT
"""params.lint: each rule of the table firing on a small input and quiet on
a near one, the finding's fields, includes, and the rule lists."""
import pytest

import params

# rule: (a text where it fires, (line, column, text) of its finding there,
# a text where it does not). The texts are "t.conf".
CASES = {
    "empty-section-name": (
        "[a]\n[ ]\n", (2, 1, "empty section name; the parse stops here"),
        "[ b ]\n"),
    "header-cut-by-newline": (
        "[cut\nx = 1\n",
        (1, 1, 'header "[cut" has no "]" before the line ends; the parse '
         "stops here"),
        "[a \\\n b]\n"),
    "header-cut-by-eof": (
        "[cut",
        (1, 1, 'header "[cut" has no "]" before the end of the file or a NUL '
         "byte; the parse stops here"),
        "[a]"),
    "empty-parameter-name": (
        " = v\n",
        (1, 2, 'line starts with "=": the parameter has no name; the parse '
         "stops here"),
        "x == v\n"),
    "line-without-equals": (
        "oops\n", (1, 1, 'line without "=" is ignored: "oops"'), "# oops\n"),
    "blank-cr-line": (
        "[a]\r\n\r\n",
        (2, 1, 'line holding only a carriage return is ignored as a line '
         'without "="'),
        "[a]\r\nx = 1\r\n"),
    "eof-in-name": (
        "name",
        (1, 1, '"name" is cut off by the end of the file or a NUL byte '
         'before any "=", and ignored'),
        "x = 1"),
    "duplicate-section": (
        "[a]\n[a]\n",
        (2, 1, 'section "a" already has a header in this file, at line 1; '
         "both are read as one section"),
        "[a]\n[A]\n"),
    "duplicate-name": (
        "[a]\nx = 1\nx = 2\n",
        (2, 1, '"x" is set again in section "a" at line 3; that value '
         "overrides this one"),
        "[a]\nx = 1\n[b]\nx = 2\n"),
    "parameter-before-header": (
        "x = 1\n[a]\n",
        (1, 1, 'parameter "x" comes before any section header'),
        "[a]\nx = 1\n"),
    "name-blanks-changed": (
        "[a  b]\n", (1, 3, 'section name "a  b" is read as "a b"'),
        "[ a b ]\n"),
    "text-after-header": (
        "[a] x\n", (1, 5, 'text after "]" is ignored: "x"'), "[a]  \r\n"),
    "continuation-swallows-line": (
        "x = a \\\n# c\n",
        (1, 7, 'the backslash continues parameter "x" into a comment line '
         "(line 2)"),
        "x = a \\\n  b\n"),
    "nul-byte": (
        "[a]\n\0x = 1\n",
        (2, 1, "NUL byte: the parse ends here, and the remaining 6 bytes of "
         "the file are not read"),
        "[a]\n"),
    "bom-mid-file": (
        "[a]\nx = \ufeff1\n",
        (2, 5, "byte-order mark (EF BB BF) not at the start of the file: it "
         "is read as ordinary text"),
        "\ufeff[a]\n"),
    "mixed-line-endings": (
        "[a]\r\nx = 1\n",
        (2, 6, "this line ends in LF, while 1 of the file's 2 line ends is "
         "CR LF"),
        "[a]\r\nx = 1\r\n"),
    "cr-line-endings": (
        "[a]\rx = 1\r",
        (1, 4, "carriage return without a line feed, which ends no line for "
         "the parser (2 in this file)"),
        "[a]\r\n"),
}

# Rules that need a file of their own (below) or that no input from here
# can raise (memory running out, a message of no rule's), which the C
# tests drive.
ELSEWHERE = {"cannot-open", "include-not-followed", "out-of-memory",
             "parser-message"}
ALL = [name for name, _, _, _ in params.lint_rules()]


def findings(text, rule):
    return [f for f in params.lint(text=text, name="t.conf", enable=ALL)
            if f.rule == rule]


@pytest.mark.parametrize("rule", sorted(CASES))
def test_rule_fires_where_expected_and_not_elsewhere(rule):
    fires, (line, column, text), quiet = CASES[rule]
    found = findings(fires, rule)
    assert [(f.file, f.line, f.column, f.text) for f in found] == [
        ("t.conf", line, column, text)]
    level = {name: lvl for name, lvl, _, _ in params.lint_rules()}[rule]
    assert found[0].level == level
    assert findings(quiet, rule) == []


def test_every_rule_of_the_table_has_a_case():
    assert set(CASES) | ELSEWHERE == set(ALL)
    assert not set(CASES) & ELSEWHERE


def test_defaults_and_rule_lists():
    text = "x = 1\n[a]\n[a]\n"
    assert [f.rule for f in params.lint(text=text)] == ["duplicate-section"]
    assert [f.rule for f in params.lint(
        text=text, enable=["parameter-before-header"],
        disable=["duplicate-section"])] == ["parameter-before-header"]
    with pytest.raises(ValueError, match="no-such-rule"):
        params.lint(text=text, enable=["no-such-rule"])


def test_finding_carries_its_code_and_related_place():
    header, = params.lint(text="[a]\n[a]\n", name="t.conf")
    assert header.code == "unknown"  # a check of the lint's own
    assert (header.related.file, header.related.line, header.related.column,
            header.related.text) == ("t.conf", 1, 1, "the first header")
    stop, = params.lint(text="= v\n", name="t.conf")
    assert (stop.code, stop.level, stop.related) == (
        "empty-parameter-name", "error", None)


def test_cannot_open_and_includes(tmp_path):
    missing = tmp_path / "none.conf"
    f, = params.lint(missing)
    assert (f.rule, f.code, f.file, f.line) == (
        "cannot-open", "cannot-open", str(missing), 0)
    main = tmp_path / "main.conf"
    main.write_text("[a]\ninclude = gone.conf\ninclude = sub.conf\n")
    (tmp_path / "sub.conf").write_text("oops\n")
    found = params.lint(main)
    assert [(f.rule, f.file, f.line) for f in found] == [
        ("include-not-followed", str(main), 2),
        ("line-without-equals", str(tmp_path / "sub.conf"), 1)]
    assert found[0].text.endswith(
        "not followed: cannot open it: No such file or directory")
    assert params.lint(main, follow_includes=False) == []


def test_input_is_a_path_or_text():
    with pytest.raises(TypeError):
        params.lint()
    with pytest.raises(TypeError):
        params.lint("x.conf", text="[a]\n")
