#!/usr/bin/python3
"""Reads the running app through the accessibility bus, as a screen reader does.

a11y_probe.py audit                 every shown control has a name; every focusable node is a control
                                    (or a heading, or a named group, that the focus reads)
a11y_probe.py focused               prints the focused node: "<role>: <name>"
a11y_probe.py tab-to REGEX [MAX]    presses Tab (xdotool) until the focused node's name matches
a11y_probe.py has REGEX [ROLE]      waits until a shown node's name matches (optionally of a role)
a11y_probe.py state REGEX           prints the first shown node whose name matches: "<role>: <name> [states]",
                                    the states among checked, selected, checkable, focused, enabled
a11y_probe.py click REGEX [ROLE]    clicks (xdotool) the middle of the first shown node whose name matches
                                    (optionally of a role)
a11y_probe.py text                  prints the text in the focused node (a text field's content)
a11y_probe.py walk MAX              presses Tab (xdotool) until the focus comes back where it started, at
                                    most MAX times, and prints each node it reached: "<role>: <name>"
a11y_probe.py absent REGEX           prints every shown node whose name matches; succeeds when there is none
a11y_probe.py announces REGEX KEY.. presses the keys (xdotool) and waits for a notification or a
                                    live node whose name matches to be shown or renamed
a11y_probe.py listen FILE           writes a line to FILE for each notification shown (what a screen
                                    reader speaks) and "checked: <name>" for each node that becomes
                                    checked, until it is ended (SIGTERM)

Exit status 0 when the check holds, 1 when it does not, 2 when the app is not on the bus.
"""
import re
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP = "Quillmere"

CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT, pyatspi.ROLE_LINK,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_MENU_ITEM,
}

# Nodes that may take the focus without being pressed: the window, the
# heading of a page that has nothing to press (a waiting view's headline),
# and a named group that is read as a whole (a card whose text scrolls, a
# revealed answer). A nameless one is the filler a screen reader has nothing
# to say of.
READING_STOPS = {pyatspi.ROLE_FRAME, pyatspi.ROLE_HEADING}


def reading_stop(node):
    role = node.getRole()
    return role in READING_STOPS or (role == pyatspi.ROLE_PANEL and bool((node.name or "").strip()))


def app():
    for _ in range(50):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name == APP:
                return child
        time.sleep(0.2)
    print("a11y: %s is not on the accessibility bus" % APP, file=sys.stderr)
    sys.exit(2)


def shown(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, depth=0):
    if node is None or (depth > 0 and not shown(node)):
        return
    yield node
    for i in range(node.childCount):
        try:
            yield from walk(node.getChildAtIndex(i), depth + 1)
        except Exception:
            continue


def describe(node):
    return "%s: %s" % (node.getRoleName(), node.name or "(no name)")


def focused():
    for node in walk(app()):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
    return None


def audit():
    problems = []
    for node in walk(app()):
        state = node.getState()
        role = node.getRole()
        if role in CONTROLS and not (node.name or "").strip():
            problems.append("a control without a name: " + describe(node))
        if state.contains(pyatspi.STATE_FOCUSABLE) and role not in CONTROLS and not reading_stop(node):
            problems.append("a focusable node that is no control: " + describe(node))
        if role in (pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN):
            problems.append("a node without a role: " + describe(node))
    for problem in problems:
        print("a11y: " + problem)
    return not problems


def tab_to(pattern, most):
    rx = re.compile(pattern)
    for _ in range(most):
        node = focused()
        if node is not None and rx.search(node.name or ""):
            print(describe(node))
            return True
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        time.sleep(0.35)
    node = focused()
    print("a11y: Tab never reached /%s/; focus on %s" % (pattern, describe(node) if node else "nothing"))
    return False


def has(pattern, role):
    rx = re.compile(pattern)
    for _ in range(50):
        for node in walk(app()):
            if rx.search(node.name or "") and (role is None or node.getRoleName() == role):
                print(describe(node))
                return True
        time.sleep(0.2)
    print("a11y: nothing shown reads /%s/" % pattern)
    return False


STATES = (("checked", pyatspi.STATE_CHECKED), ("selected", pyatspi.STATE_SELECTED),
          ("checkable", pyatspi.STATE_CHECKABLE), ("focused", pyatspi.STATE_FOCUSED),
          ("enabled", pyatspi.STATE_ENABLED))


def state(pattern):
    rx = re.compile(pattern)
    for node in walk(app()):
        if rx.search(node.name or ""):
            states = node.getState()
            print("%s [%s]" % (describe(node), " ".join(n for n, s in STATES if states.contains(s))))
            return True
    print("a11y: nothing shown reads /%s/" % pattern)
    return False


def click(pattern, role):
    rx = re.compile(pattern)
    for node in walk(app()):
        if rx.search(node.name or "") and (role is None or node.getRoleName() == role):
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            x, y = box.x + box.width // 2, box.y + box.height // 2
            # Described first: the click may take the node away.
            print("clicking %s at %d,%d" % (describe(node), x, y))
            subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
            return True
    print("a11y: nothing shown reads /%s/" % pattern)
    return False


def text():
    node = focused()
    if node is None:
        print("a11y: nothing has the focus")
        return False
    try:
        content = node.queryText()
    except NotImplementedError:
        print("a11y: %s holds no text" % describe(node))
        return False
    print(content.getText(0, -1))
    return True


def walk_tabs(most):
    start = focused()
    if start is None:
        print("a11y: nothing has the focus")
        return False
    first = describe(start)
    print(first)
    for _ in range(most):
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        time.sleep(0.35)
        node = focused()
        seen = describe(node) if node else "nothing"
        if seen == first:
            return True
        print(seen)
    return True


def absent(pattern):
    rx = re.compile(pattern)
    seen = [describe(node) for node in walk(app()) if rx.search(node.name or "")]
    for line in seen:
        print("a11y: still shown: " + line)
    return not seen


def announces(pattern, keys):
    rx = re.compile(pattern)
    heard = []
    loop = GLib.MainLoop()

    def on_event(event):
        node = event.source
        try:
            name = node.name or ""
            role = node.getRole()
        except Exception:
            return
        if role in (pyatspi.ROLE_NOTIFICATION, pyatspi.ROLE_ALERT) and rx.search(name):
            heard.append("%s (%s)" % (describe(node), event.type))
            loop.quit()

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing",
                                           "object:property-change:accessible-name")
    app()
    GLib.timeout_add(300, lambda: subprocess.run(["xdotool", "key"] + keys, check=True) and False)
    GLib.timeout_add(8000, loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(on_event, "object:state-changed:showing",
                                             "object:property-change:accessible-name")
    if heard:
        print("heard " + heard[0])
        return True
    print("a11y: no announcement reads /%s/" % pattern)
    return False


def listen(path):
    out = open(path, "a", buffering=1)
    last = {"name": ""}

    def on_event(event):
        try:
            if event.type.startswith("object:state-changed:checked"):
                if event.detail1:
                    out.write("checked: %s\n" % (event.source.name or ""))
                return
            if event.source.getRole() in (pyatspi.ROLE_NOTIFICATION, pyatspi.ROLE_ALERT) and event.detail1:
                name = event.source.name or ""
                # Messages said at once are read together: a name that grows
                # by a message writes only the new one.
                said = name[len(last["name"]) + 1:] if name.startswith(last["name"] + " ") and last["name"] else name
                last["name"] = name
                out.write("%s: %s\n" % (event.source.getRoleName(), said))
        except Exception:
            return

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing", "object:state-changed:checked")
    app()
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit() or False)
    loop.run()
    return True


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "audit":
        return 0 if audit() else 1
    if command == "focused":
        node = focused()
        print(describe(node) if node else "nothing")
        return 0 if node else 1
    if command == "tab-to":
        return 0 if tab_to(argv[2], int(argv[3]) if len(argv) > 3 else 60) else 1
    if command == "has":
        return 0 if has(argv[2], argv[3] if len(argv) > 3 else None) else 1
    if command == "state":
        return 0 if state(argv[2]) else 1
    if command == "click":
        return 0 if click(argv[2], argv[3] if len(argv) > 3 else None) else 1
    if command == "text":
        return 0 if text() else 1
    if command == "walk":
        return 0 if walk_tabs(int(argv[2])) else 1
    if command == "absent":
        return 0 if absent(argv[2]) else 1
    if command == "listen":
        return 0 if listen(argv[2]) else 1
    if command == "announces":
        return 0 if announces(argv[2], argv[3:]) else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
