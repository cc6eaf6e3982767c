# SPDX-License-Identifier: MIT
"""The Document as a mapping (doc["section"]["name"], `in`, iteration in file
order, KeyError naming the file) and get()'s default= read as a value of
type=."""
import pytest

import params

TEXT = """top = 0
[global]
log  level = 1
ratio = 0.75
log level = 3
[empty]
[other]
z = 9
[ global ]
after = x
"""


@pytest.fixture
def doc():
    return params.load(text=TEXT, name="server.conf")


def test_iteration_and_len_follow_file_order(doc):
    assert list(doc) == doc.sections() == ["", "global", "empty", "other"]
    assert len(doc) == 4
    assert list(doc["global"]) == ["log level", "ratio", "after"]
    assert len(doc["global"]) == 3 and len(doc["empty"]) == 0
    assert doc["global"].items() == [
        ("log level", "3"), ("ratio", "0.75"), ("after", "x")]


@pytest.mark.parametrize("section, name, value", [
    ("global", "log level", "3"),       # the last of two
    ("global", "log   level", "3"),     # folded as get folds
    (" global ", "after", "x"),          # the section's later block
    ("", "top", "0"),
    (b"other", b"z", "9"),
])
def test_getitem_gives_the_last_value(doc, section, name, value):
    assert doc[section][name] == value == doc.get(section, name)
    assert name in doc[section]
    assert section in doc


@pytest.mark.parametrize("section, name, message", [
    ("global", "absent", 'server.conf: section "global" has no "absent"'),
    ("empty", "x", 'server.conf: section "empty" has no "x"'),
    ("GLOBAL", None, 'server.conf: no section "GLOBAL"'),
    ("nowhere", None, 'server.conf: no section "nowhere"'),
])
def test_absent_raises_key_error_naming_the_file(doc, section, name, message):
    with pytest.raises(KeyError) as caught:
        doc[section] if name is None else doc[section][name]
    assert caught.value.args == (message,)
    if name is None:
        assert section not in doc
    else:
        assert name not in doc[section]


def test_ignore_case_holds_for_the_mapping_too():
    doc = params.load(text=TEXT, ignore_case=True)
    assert "GLOBAL" in doc and "Log Level" in doc["GLOBAL"]
    assert doc["Global"]["LOG LEVEL"] == "3"


def test_a_file_name_in_key_error_and_the_view(tmp_path):
    path = tmp_path / "f.conf"
    path.write_text("[a]\n")
    doc = params.load(path)
    assert doc.file == str(path)
    with pytest.raises(KeyError, match="f.conf"):
        doc["a"]["x"]
    assert repr(doc["a"]) == f"<SectionView [a] of {path}>"
    assert params.load(text="").file == "<text>"


@pytest.mark.parametrize("kind, default, expected", [
    (int, "10", 10),
    (int, b"-7", -7),
    (float, "0.5", 0.5),
    (bool, "yes", True),
    (bool, "off", False),
    (list, "a, b  c", ["a", "b", "c"]),
    (str, "text", "text"),
    (int, 5, 5),
    (float, 1, 1.0),
    (bool, 0, False),
    (list, ("a", "b"), ["a", "b"]),
    (None, "10", "10"),                 # no type=: the default as given
])
def test_default_is_read_as_a_value_of_type(doc, kind, default, expected):
    value = doc.get("global", "absent", type=kind, default=default)
    assert value == expected and type(value) is type(expected)
    assert doc["global"].get("absent", type=kind, default=default) == expected


def test_a_value_that_is_there_wins_over_the_default(doc):
    assert doc.get("global", "ratio", type=float, default="9") == 0.75
    assert doc["global"].get("ratio", default="9") == "0.75"


def test_a_default_that_is_not_of_its_type_is_a_conversion_error(doc):
    with pytest.raises(params.ConversionError) as caught:
        doc.get("global", "absent", type=int, default="ten")
    assert (caught.value.file, caught.value.name) == ("<default>", "absent")
    assert str(caught.value) == '<default>:0: "absent" is not an integer: "ten"'


@pytest.mark.parametrize("call, error", [
    (lambda d: d.get("global"), "missing argument 'name'"),
    (lambda d: d.get("global", "x", int, None, 1), "at most 4 arguments"),
    (lambda d: d.get("global", "x", tipe=int), "unexpected keyword argument 'tipe'"),
    (lambda d: d.get("global", "x", int, type=int), "multiple values for 'type'"),
    (lambda d: d.get("global", "x", type=dict), "type= must be"),
    (lambda d: d.get("global", 5), "expected str or bytes"),
])
def test_get_refuses_wrong_arguments(doc, call, error):
    with pytest.raises(TypeError, match=error):
        call(doc)


def test_get_takes_every_argument_by_keyword(doc):
    assert doc.get(section="global", name="ratio", type=float,
                   default=None) == 0.75
    assert doc.get("global", name="nope", default="d") == "d"
