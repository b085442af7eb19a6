#!/usr/bin/env python3
"""Holds the JSON Schema of a database document against what the exporter
writes, with a validator that implements the schema's dialect in full
(Debian's python3-jsonschema): every document that schema_test_exports
writes must validate, and documents with one known fault each must not, so
that a schema or a validator that accepts anything fails the test.

usage: schema_test.py SCHEMA EXPORTS_PROGRAM SOURCE_DIR WORK_DIR
"""

import copy
import json
import os
import subprocess
import sys

import jsonschema

EXPORTS = ("sample", "full", "every_field", "no_profile")


def faulty_documents(document):
    """(what is wrong, document) pairs, each breaking one rule of the schema."""

    def edited(edit):
        changed = copy.deepcopy(document)
        edit(changed)
        return changed

    def set_first_subscriber(key, value):
        return lambda d: d["subscribers"][0].__setitem__(key, value)

    return [
        ("a six-digit subscriber number", edited(set_first_subscriber("number", "123456"))),
        ("raw flags with the transient mark", edited(set_first_subscriber("flagsRaw", 3))),
        ("an id above a byte", edited(set_first_subscriber("id", 256))),
        ("an unknown member", edited(lambda d: d["configuration"].__setitem__("colour", 1))),
        ("a missing member", edited(lambda d: d["subscribers"][0].pop("page"))),
        ("another format", edited(lambda d: d.__setitem__("format", "QV-410 database"))),
        ("a string where a number goes",
         edited(lambda d: d["profiles"][0].__setitem__("priority", "0"))),
    ]


def main():
    schema_path, exports_program, source_dir, work_dir = sys.argv[1:5]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)

    os.makedirs(work_dir, exist_ok=True)
    subprocess.run([exports_program, source_dir, work_dir], check=True)

    failures = []
    for name in EXPORTS:
        with open(os.path.join(work_dir, name + ".json"), encoding="utf-8") as f:
            document = json.load(f)
        for error in validator.iter_errors(document):
            failures.append(f"{name}.json: {error.json_path}: {error.message}")
        if name != "every_field":
            continue
        # The document whose subscribers carry every raw member.
        for what, faulty in faulty_documents(document):
            if validator.is_valid(faulty):
                failures.append(f"{name}.json with {what}: accepted by the schema")

    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        return 1
    print(f"{len(EXPORTS)} exports valid against {os.path.basename(schema_path)}"
          f" ({validator_class.__name__}), faulty documents refused")
    return 0


if __name__ == "__main__":
    sys.exit(main())
