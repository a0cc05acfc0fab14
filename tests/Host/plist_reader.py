#!/usr/bin/python3
"""Reads a property list with the standard library only and prints it as JSON.

usage: plist_reader.py plist FILE    the value itself
       plist_reader.py archive FILE  a keyed archive with its references resolved

Canonical forms: strings, booleans, lists and dictionaries as JSON; integers
{"int": "<decimal>"}; reals {"real": "<repr>"}; data {"data": "<hex>"}; dates
{"date": "<ISO 8601, UTC>"}; keyed-archive references {"uid": n}.

An archive prints {"archiver", "version", "null", "classRecords" (how many
class records each class name has), "root"}; a record becomes a dictionary of
its keys plus "$uid" (its index), "$classname" and "$classes", with references
replaced by what they point to; a reference to a plain entry becomes
{"$uid": index, "$value": canonical value}, and values stored inline in a
record stay plain canonical values, so the two can be told apart.
"""

import json
import plistlib
import sys


def as_uid(value):
    """The index of a reference, or None. XML carries references as {"CF$UID": n}."""
    if isinstance(value, plistlib.UID):
        return value.data
    if isinstance(value, dict) and list(value.keys()) == ["CF$UID"] and isinstance(value["CF$UID"], int):
        return value["CF$UID"]
    return None


def canonical(value):
    uid = as_uid(value)
    if uid is not None:
        return {"uid": uid}
    if isinstance(value, bool) or isinstance(value, str):
        return value
    if isinstance(value, int):
        return {"int": str(value)}
    if isinstance(value, float):
        return {"real": repr(value)}
    if isinstance(value, bytes):
        return {"data": value.hex()}
    if hasattr(value, "isoformat"):
        return {"date": value.isoformat()}
    if isinstance(value, dict):
        return {key: canonical(item) for key, item in value.items()}
    if isinstance(value, list):
        return [canonical(item) for item in value]
    raise ValueError("unexpected value of type %s" % type(value).__name__)


class Archive:
    def __init__(self, top):
        self.top = top
        self.objects = top["$objects"]
        self.open = set()

    def resolve(self, value):
        uid = as_uid(value)
        if uid is not None:
            return self.record(uid)
        if isinstance(value, list):
            return [self.resolve(item) for item in value]
        return canonical(value)

    def record(self, index):
        if index == 0:
            return None
        entry = self.objects[index]
        if not isinstance(entry, dict):
            return {"$uid": index, "$value": canonical(entry)}
        if index in self.open:
            raise ValueError("object %d refers to itself" % index)
        self.open.add(index)
        cls = self.objects[as_uid(entry["$class"])]
        out = {"$uid": index, "$classname": cls["$classname"], "$classes": cls["$classes"]}
        for key, item in entry.items():
            if key != "$class":
                out[key] = self.resolve(item)
        self.open.remove(index)
        return out

    def summary(self):
        class_records = {}
        for entry in self.objects:
            if isinstance(entry, dict) and "$classname" in entry:
                name = entry["$classname"]
                class_records[name] = class_records.get(name, 0) + 1
        return {
            "archiver": self.top["$archiver"],
            "version": canonical(self.top["$version"]),
            "null": self.objects[0],
            "classRecords": class_records,
            "root": self.resolve(self.top["$top"]["root"]),
        }


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("plist", "archive"):
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[2], "rb") as f:
        value = plistlib.load(f)
    out = Archive(value).summary() if sys.argv[1] == "archive" else canonical(value)
    json.dump(out, sys.stdout, sort_keys=True)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
