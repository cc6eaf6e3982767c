# SPDX-License-Identifier: MIT
"""The params module: parse, load, get with each type, errors with their
file and line, a missing file, and the edits."""
import errno
import os
import pathlib

import pytest

import params

EXAMPLES = pathlib.Path(os.environ.get(
    "PARAMS_EXAMPLES", pathlib.Path(__file__).parents[2] / "examples"))
SERVER = EXAMPLES / "server.conf"
FIXTURES = pathlib.Path(__file__).parents[2] / "tests" / "command" / "fixtures"

TEXT = """top = 0
[global]
  max   connections = 200
ratio = 0.75
guest ok = Yes
hosts = a, b  c
log level = 1
log level = 3
bad = ten
[ global ]
after = x
"""


@pytest.fixture
def doc():
    return params.load(text=TEXT, name="server.conf")


def test_parse_yields_events_in_order_with_locations():
    events = params.parse(text="a = 1\n[s]\nb = 2\n", name="t.conf")
    assert [type(e).__name__ for e in events] == [
        "Parameter", "Section", "Parameter"]
    assert [(e.name, e.file, e.line) for e in events] == [
        ("a", "t.conf", 1), ("s", "t.conf", 2), ("b", "t.conf", 3)]
    assert events[2].value == "2"


def test_parse_of_a_path_follows_includes_by_default():
    plain = params.parse(SERVER, follow_includes=False)
    included = params.parse(str(SERVER))
    assert any(e.name == "include" for e in plain)
    files = {pathlib.Path(e.file).name for e in included}
    assert files == {"server.conf", "server-extra.conf"}
    assert len(included) > len(plain)


def test_path_or_text_exactly_one():
    with pytest.raises(TypeError):
        params.parse()
    with pytest.raises(TypeError):
        params.load(SERVER, text="a = 1\n")


@pytest.mark.parametrize("kind, name, expected", [
    (str, "max connections", "200"),
    (int, "max connections", 200),
    (float, "ratio", 0.75),
    (bool, "guest ok", True),
    (list, "hosts", ["a", "b", "c"]),
    (int, "log level", 3),
])
def test_get_with_each_type(doc, kind, name, expected):
    value = doc.get("global", name, type=kind)
    assert value == expected
    assert type(value) is kind


def test_get_absent_gives_the_default(doc):
    assert doc.get("global", "absent") is None
    assert doc.get("global", "absent", type=int, default=5) == 5
    assert doc.get("no section", "ratio", default="d") == "d"


def test_names_are_folded_and_case_ignored_when_asked(doc):
    assert doc.get(" global ", "max connections", type=int) == 200
    assert doc.get("GLOBAL", "Max Connections") is None
    folded = params.load(text=TEXT, ignore_case=True)
    assert folded.get("GLOBAL", "Max Connections", type=int) == 200


def test_sections_items_all_and_blocks(doc):
    assert doc.sections() == ["", "global"]
    assert doc.names("global")[:2] == ["max connections", "ratio"]
    assert dict(doc.items("global"))["log level"] == "3"
    assert doc.items("")[0] == ("top", "0")
    every = doc.all("global", "log level")
    assert [(p.value, p.line) for p in every] == [("1", 7), ("3", 8)]
    assert [b.name for b in doc.blocks] == ["", "global", "global"]
    assert [p.name for p in doc.blocks[2].parameters] == ["after"]


SPREAD = "[Global]\na = 1\nB = 2\n[other]\na = 9\n[GLOBAL]\nb = 3\n" \
    "[ global ]\nA = 4\nc = 5\n"


@pytest.mark.parametrize("ignore_case, section, items", [
    (True, "global", [("a", "4"), ("B", "3"), ("c", "5")]),
    (False, "Global", [("a", "1"), ("B", "2")]),
    (False, "global", [("A", "4"), ("c", "5")]),
    (False, "OTHER", []),
])
def test_items_of_a_section_spread_over_blocks(ignore_case, section, items):
    doc = params.load(text=SPREAD, ignore_case=ignore_case)
    assert doc.items(section) == items
    assert [doc.get(section, n) for n, _ in items] == [v for _, v in items]


@pytest.mark.parametrize("kind, name, problem", [
    (int, "bad", 'is not an integer: "ten"'),
    (float, "bad", 'is not a number: "ten"'),
    (bool, "ratio", 'is not a boolean: "0.75"'),
])
def test_conversion_error_names_file_line_and_text(doc, kind, name, problem):
    with pytest.raises(params.ConversionError) as caught:
        doc.get("global", name, type=kind)
    e = caught.value
    assert isinstance(e, ValueError) and isinstance(e, params.Error)
    assert e.file == "server.conf" and e.name == name
    assert str(e) == f'server.conf:{e.line}: "{name}" {problem}'
    assert e.line == (9 if name == "bad" else 4)


def test_integer_out_of_range():
    d = params.load(text="n = 99999999999999999999\n")
    with pytest.raises(params.ConversionError, match="is out of range"):
        d.get("", "n", type=int)


def test_unknown_type_is_refused(doc):
    with pytest.raises(TypeError):
        doc.get("global", "ratio", type=dict)


def test_malformed_file_raises_parse_error_with_its_line(tmp_path):
    bad = tmp_path / "bad.conf"
    bad.write_text("[s]\nx = 1\n= value\n")
    with pytest.raises(params.ParseError) as caught:
        params.load(bad)
    e = caught.value
    assert (e.file, e.line, e.result) == (str(bad), 3, "malformed")
    assert str(e) == f"{bad}:3: Invalid parameter name in config. file."
    with pytest.raises(params.ParseError):
        params.parse(bad)


def test_missing_file_raises_file_not_found(tmp_path):
    missing = tmp_path / "missing.conf"
    with pytest.raises(FileNotFoundError) as caught:
        params.load(missing)
    assert caught.value.filename == str(missing)


def test_messages_with_levels_and_locations():
    d = params.load(text="[s]\nno equals sign\nx = 1\n", name="m.conf")
    [m] = d.messages
    assert (m.code, m.level, m.file, m.line) == (
        "line-without-equals", 1, "m.conf", 2)
    assert "no equals sign" in m.text


def test_bytes_that_are_not_utf8_survive():
    d = params.load(text=b"[s]\nv = caf\xe9\n")
    value = d.get("s", "v")
    assert value.encode("utf-8", "surrogateescape") == b"caf\xe9"


def test_the_bundled_example():
    d = params.load(SERVER, follow_includes=True)
    assert d.get("global", "max connections", type=int) == 200
    assert d.get("public", "write list", type=list) == ["@staff", "admin"]


def test_edits_return_the_new_text():
    text = "[s]\n  x = 1 # kept\ny = 2\n"
    assert params.set(text, "s", "y", "3") == "[s]\n  x = 1 # kept\ny = 3\n"
    assert params.set(text, "s", "y", "2") == text
    assert params.add(text, "s", "y", "4").endswith("y = 2\ny = 4\n")
    assert params.unset(text, "s", "x") == "[s]\ny = 2\n"
    assert params.remove_section(text, "s") == ""
    assert params.set(b"[s]\ny = 2\n", "s", "y", "5") == b"[s]\ny = 5\n"


def test_edits_match_as_get_does_and_ignore_case_on_request():
    text = "[global]\nlog  level = 1\n"
    # Blank runs fold as get folds them; case counts unless told otherwise.
    assert params.set(text, "global", "log level", "2") == \
        "[global]\nlog  level = 2\n"
    assert params.set(text, "Global", "Log Level", "3").endswith(
        "[Global]\nLog Level = 3\n")
    assert params.set(text, "Global", "Log Level", "3",
                      ignore_case=True) == "[global]\nlog  level = 3\n"
    assert params.unset(text, "GLOBAL", "LOG LEVEL",
                        ignore_case=True) == "[global]\n"
    assert params.remove_section(text, "GLOBAL", ignore_case=True) == ""


def test_refused_edit_raises_edit_error():
    with pytest.raises(params.EditError) as caught:
        params.set("[s]\n= broken\n", "s", "x", "1", path="e.conf")
    e = caught.value
    assert e.refusal == "unparsed"
    assert e.line == 2


def test_an_edit_of_an_item_an_include_overrides_is_refused_by_default():
    # The fixture that `params set` is refused on, and params_edit too.
    top = FIXTURES / "edit-top.conf"
    text = top.read_text()
    with pytest.raises(params.EditError) as caught:
        params.set(text, "top", "inc", "2", path=top)
    assert caught.value.refusal == "in include"
    assert caught.value.file == str(FIXTURES / "edit-inc.conf")
    assert params.set(text, "top", "inc", "2", path=top,
                      follow_includes=False).endswith("inc = 2\n")


@pytest.fixture
def large_files(tmp_path):
    large = tmp_path / "large.conf"
    large.write_text("name = value\n" * 10)  # 130 bytes
    including = tmp_path / "main.conf"
    including.write_text("[a]\ninclude = large.conf\n")
    return large, including


@pytest.mark.parametrize("call", [
    lambda path, **kw: params.parse(path, **kw),
    lambda path, **kw: params.load(path, **kw),
], ids=["parse", "load"])
def test_each_file_a_read_opens_keeps_to_its_max_file_size(large_files, call):
    large, including = large_files
    with pytest.raises(OSError) as named:
        call(large, max_file_size=129)
    assert named.value.errno == errno.EFBIG
    with pytest.raises(params.ParseError) as include:
        call(including, max_file_size=129)
    assert include.value.result == "cannot open"
    assert os.strerror(errno.EFBIG) in str(include.value)
    for fits in (130, 0, None):
        call(including, max_file_size=fits)


def test_an_edit_keeps_its_includes_to_its_max_file_size(large_files):
    _, including = large_files
    text = including.read_text()
    with pytest.raises(params.EditError) as caught:
        params.set(text, "a", "x", "1", path=including, max_file_size=129)
    assert caught.value.refusal == "unparsed"
    assert os.strerror(errno.EFBIG) in str(caught.value)
    assert params.set(text, "a", "x", "1", path=including,
                      max_file_size=130).endswith("x = 1\n")


@pytest.mark.skipif(params.has_schema, reason="built with the schema layer")
def test_schema_keywords_without_the_schema_layer():
    with pytest.raises(params.Error, match="without JSON Schema support"):
        params.load(text="[a]\n", schema="any.schema.json")
    with pytest.raises(params.Error, match="without JSON Schema support"):
        params.validate(text="[a]\n", schema="any.schema.json")
