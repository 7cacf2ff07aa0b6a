#!/usr/bin/env python3
"""Prints, as JSON, the accessibility tree that the process with the given id exposes on the
session's accessibility bus: role, name, description, states and children of every object, and
the text of every field, the range and value of every slider."""
import json
import sys
import time

import pyatspi

STATES = {
    "selected": pyatspi.STATE_SELECTED,
    "selectable": pyatspi.STATE_SELECTABLE,
    "focusable": pyatspi.STATE_FOCUSABLE,
    "focused": pyatspi.STATE_FOCUSED,
    "editable": pyatspi.STATE_EDITABLE,
    "showing": pyatspi.STATE_SHOWING,
}


def node(accessible, depth):
    states = accessible.getState()
    entry = {
        "role": accessible.getRoleName(),
        "name": accessible.name or "",
        "description": accessible.description or "",
        "states": [key for key, state in STATES.items() if states.contains(state)],
        "children": [],
    }
    # What a screen reader reads out of a field.
    if entry["role"] in ("text", "entry", "password text"):
        try:
            entry["text"] = accessible.queryText().getText(0, -1)
        except NotImplementedError:
            entry["text"] = None
    # The range and value of a slider or spin button.
    if entry["role"] in ("slider", "spin button", "scroll bar", "progress bar"):
        try:
            value = accessible.queryValue()
            entry["value"] = [value.minimumValue, value.currentValue, value.maximumValue]
        except NotImplementedError:
            entry["value"] = None
    if depth < 60:
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                entry["children"].append(node(child, depth + 1))
    return entry


def main():
    pid = int(sys.argv[1])
    # Every call is answered by the application's main thread, which a sanitized build on a
    # busy machine can keep busy for longer than the library's 0.8 s: wait as long as the test
    # waits for the whole dump.
    pyatspi.setTimeout(60000, -1)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == pid:
                json.dump(node(app, 0), sys.stdout)
                return 0
        time.sleep(0.3)
    print("no application with process id %d on the accessibility bus" % pid, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
