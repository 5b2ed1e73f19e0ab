"""Prints the accessibility tree of Korvane as a screen reader sees it (run by
scripts/accessibility-tree inside its own X server and D-Bus session): the login window, then,
after a login and a site added by keys alone, the main window. Every showing control is one
line: role, name in quotes, and its states of interest; controls that are not showing are left
out, with their number."""

import os
import subprocess
import sys
import time

import pyatspi

PASSWORD = os.environ["KORVANE_PASSWORD"]
SITE_PASSWORD = "Wq8$zN3&hY6u"
printed = []


def say(line):
    printed.append(line)
    print(line)
STATES = {
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_SENSITIVE: None,
    pyatspi.STATE_EDITABLE: "editable",
}


def application(name, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    sys.exit(f"{name} did not appear on the accessibility bus")


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def describe(node):
    states = node.getState()
    marks = [mark for state, mark in STATES.items() if mark and states.contains(state)]
    if not states.contains(pyatspi.STATE_SENSITIVE):
        marks.append("disabled")
    actions = []
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    text = ""
    if node.getRoleName() != "password text":
        try:
            text_interface = node.queryText()
            text = text_interface.getText(0, text_interface.characterCount)
        except NotImplementedError:
            pass
    line = f'{node.getRoleName()} "{node.name}"'
    if node.description:
        line += f' description "{node.description}"'
    if text and text != node.name:
        line += f' text "{text}"'
    if marks:
        line += " [" + ", ".join(marks) + "]"
    if actions:
        line += " actions: " + ", ".join(actions)
    return line


def walk(node, depth=0, hidden=None):
    if hidden is None:
        hidden = [0]
    for child in node:
        if child is None:
            continue
        if not showing(child):
            hidden[0] += 1
            continue
        say("  " * depth + describe(child))
        walk(child, depth + 1, hidden)
    return hidden[0]


def print_windows(app, title):
    say(f"=== {title}")
    for window in app:
        if window is not None and showing(window):
            say(describe(window))
            left_out = walk(window, 1)
            say(f"  ({left_out} controls not showing, left out)")
    sys.stdout.flush()


def find(app, predicate, timeout=20, what="the window"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for window in app:
            if window is None or not showing(window):
                continue
            found = pyatspi.findDescendant(window, lambda n: n is not None and predicate(n))
            if found is not None:
                return found
        time.sleep(0.2)
    sys.exit(f"timed out waiting for {what}")


def type_keys(text):
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
    time.sleep(0.1)


CONTROL_KEYCODE = 37  # Control_L in the X server's standard key map


def press(keysym, with_control=False):
    if with_control:
        pyatspi.Registry.generateKeyboardEvent(CONTROL_KEYCODE, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    if with_control:
        pyatspi.Registry.generateKeyboardEvent(CONTROL_KEYCODE, None, pyatspi.KEY_RELEASE)
    time.sleep(0.3)


RETURN, TAB = 0xFF0D, 0xFF09


def main():
    korvane = subprocess.Popen([sys.argv[1]])
    try:
        app = application("Korvane")
        login = find(app, lambda n: n.getRoleName() == "password text" and showing(n))
        print_windows(app, "Login")
        # No window manager gives the window the keyboard: a click into the box does.
        box = login.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2,
                                            "b1c")
        time.sleep(0.3)
        type_keys(PASSWORD)
        press(RETURN)
        find(app, lambda n: n.getRoleName() == "link" and n.name.startswith("Add a new site")
             and n.getState().contains(pyatspi.STATE_SENSITIVE), what="the site list")
        press(ord("a"), with_control=True)
        find(app, lambda n: n.name == "Site (short description), required" and showing(n),
             what="the site editor")
        print_windows(app, "Site editor")
        for field in ["Example Mail", "alex", SITE_PASSWORD, "", "https://mail.example.org"]:
            if field:
                type_keys(field)
            press(TAB)
        press(RETURN)
        find(app, lambda n: n.getRoleName() == "table cell" and n.name == "Example Mail",
             what="the new site in the list")
        print_windows(app, "Main window")
        told = [secret for secret in (PASSWORD, SITE_PASSWORD) if secret in "\n".join(printed)]
        if told:
            sys.exit(f"the tree tells the password(s) {told}")
    finally:
        korvane.terminate()
        korvane.wait(timeout=10)


main()
