# SPDX-License-Identifier: MIT
"""params.load(schema=), params.Schema and params.validate: values typed by
the schema, its defaults, the errors, and the findings of a file with
slips."""
import os
import pathlib

import pytest

import params

pytestmark = pytest.mark.skipif(
    not params.has_schema, reason="built without the schema layer")

ROOT = pathlib.Path(__file__).parents[2]
EXAMPLES = pathlib.Path(os.environ.get("PARAMS_EXAMPLES", ROOT / "examples"))
SERVER_SCHEMA = EXAMPLES / "server.schema.json"
TYPOS = ROOT / "tests" / "schema" / "data" / "server-typos.conf"

SCHEMA_TEXT = """{
  "properties": {
    "global": {
      "properties": {
        "port": {"type": "integer", "default": 445},
        "ratio": {"type": "number", "default": 0.5},
        "sendfile": {"type": "boolean", "default": false},
        "hosts": {"type": "array", "default": ["a", "b"]},
        "name": {"type": "string"},
        "bad default": {"type": "integer", "default": "many"}
      }
    }
  }
}"""

CONF = ("[global]\nport = 8080\nratio = 2.5\nsendfile = yes\n"
        "hosts = x, y z\nname = 12\nextra = 1\n")


@pytest.fixture
def schema():
    return params.Schema(text=SCHEMA_TEXT, name="t.schema.json")


@pytest.mark.parametrize("name, file_value, default_value", [
    ("port", 8080, 445),
    ("ratio", 2.5, 0.5),
    ("sendfile", True, False),
    ("hosts", ["x", "y", "z"], ["a", "b"]),
    ("name", "12", None),
    ("extra", "1", None),  # unknown to the schema: the text
    ("nowhere", None, None),
])
def test_typed_value_and_default(schema, name, file_value, default_value):
    given = params.load(text=CONF, schema=schema)
    empty = params.load(text="[global]\n", schema=schema)
    got, fallback = given.get("global", name), empty.get("global", name)
    assert (got, type(got)) == (file_value, type(file_value))
    assert (fallback, type(fallback)) == (default_value, type(default_value))


def test_type_and_default_given_win(schema):
    given = params.load(text=CONF, schema=schema)
    empty = params.load(text="[global]\n", schema=schema)
    assert given.get("global", "port", type=str) == "8080"
    assert empty.get("global", "port", type=str) == "445"
    assert empty.get("global", "port", type=float) == 445.0
    assert empty.get("global", "port", default=1) == 1
    assert given.get("global", "port", default=1) == 8080


def test_schema_from_a_path():
    doc = params.load(TYPOS, schema=SERVER_SCHEMA)
    assert doc.get("global", "domain master") is False
    assert doc.get("global", "max connections") == 0  # the default
    assert doc.get("public", "guest ok") is True
    # Without a schema, the text as before.
    assert params.load(TYPOS).get("public", "guest ok") == "yes"


def test_conversion_error_is_located():
    doc = params.load(TYPOS, schema=str(SERVER_SCHEMA))
    with pytest.raises(params.ConversionError) as caught:
        doc.get("global", "smb port")
    e = caught.value
    assert isinstance(e, ValueError)
    assert (e.file, e.line, e.name, e.text) == (str(TYPOS), 5, "smb port",
                                                "543x")
    assert str(e) == f'{TYPOS}:5: "smb port" is not an integer: "543x"'


def test_a_default_the_type_refuses_is_the_schemas(schema):
    empty = params.load(text="[global]\n", schema=schema)
    for kind in (None, int):
        with pytest.raises(params.SchemaError) as caught:
            empty.get("global", "bad default", type=kind)
        assert caught.value.file == "t.schema.json"
        assert str(caught.value) == (
            't.schema.json: section "global": the default "bad default" '
            'is not an integer: "many"')


def test_validate_findings():
    expected = [
        (4, 5, "schema-unknown-name", "error",
         'unknown name "max conections" in section "global"; did you mean '
         '"max connections"?', ["max connections"]),
        (5, 16, "schema-type", "error",
         '"smb port" is not an integer: "543x"', []),
        (6, 20, "schema-type", "error",
         '"use sendfile" is not a boolean: "yse"', []),
        (7, 5, "schema-deprecated", "warning",
         '"domain master" is deprecated', []),
    ]
    findings = params.validate(TYPOS, schema=SERVER_SCHEMA)
    assert [(f.line, f.column, f.rule, f.level, f.text, f.suggestions)
            for f in findings] == expected
    assert {f.file for f in findings} == {str(TYPOS)}
    assert findings[0].related is None
    # The same through a Schema, and of text.
    s = params.Schema(SERVER_SCHEMA)
    again = s.validate(text=TYPOS.read_text(), name="t.conf")
    assert [(f.line, f.column, f.rule) for f in again] == [
        (line, column, rule) for line, column, rule, *_ in expected]
    assert {f.file for f in again} == {"t.conf"}
    assert params.validate(EXAMPLES / "server.conf", schema=s) == []


def test_validate_input_errors():
    with pytest.raises(FileNotFoundError):
        params.validate(EXAMPLES / "no-such.conf", schema=SERVER_SCHEMA)
    with pytest.raises(TypeError):
        params.validate(TYPOS, text="[a]\n", schema=SERVER_SCHEMA)


@pytest.mark.parametrize("text, place", [
    ('{"type": "object",\n "properties": }', "2:16"),
    ('{"properties": {"a": {"type": "nothing"}}}', "/properties/a/type"),
])
def test_bad_schema(text, place):
    with pytest.raises(params.SchemaError) as caught:
        params.Schema(text=text, name="bad.json")
    e = caught.value
    assert isinstance(e, params.Error)
    assert (e.file, e.place) == ("bad.json", place)
    assert str(e).startswith(f"bad.json:{place}:" if place[0].isdigit()
                             else f"bad.json: {place}: ")


def test_bad_schema_file(tmp_path):
    bad = tmp_path / "bad.schema.json"
    bad.write_text('{"type": 5}')
    with pytest.raises(params.SchemaError) as caught:
        params.load(text="[a]\n", schema=bad)
    assert caught.value.file == str(bad)
    with pytest.raises(params.SchemaError, match="cannot be read") as caught:
        params.Schema(tmp_path / "missing.json")
    assert caught.value.file == str(tmp_path / "missing.json")


def test_what_the_schema_says(schema):
    assert schema.file == "t.schema.json"
    assert schema.type_of("global", "port") == "integer"
    assert schema.default_of("global", "hosts") == "a, b"
    assert schema.type_of("global", "nowhere") is None
    assert params.Schema(SERVER_SCHEMA).description_of(
        "global", "max connections") == "0: no limit."
