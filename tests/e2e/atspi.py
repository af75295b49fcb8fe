# What the end-to-end scripts need of a screen reader's view of the player
# over AT-SPI (pyatspi): finding it and its controls, their states and
# values, and their actions. A failed check exits the script with its text.
import sys
import time

import pyatspi

BOUND = 30  # seconds: only so that a check cannot hang


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, condition):
    """Polls condition() until it gives a true value, which it returns."""
    deadline = time.monotonic() + BOUND
    while time.monotonic() < deadline:
        try:
            value = condition()
        except Exception:  # the tree may be changing under us
            value = None
        if value:
            return value
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "sonvel" and app.childCount > 0:
            return app
    return None


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def find_all(node, role, name=None):
    found = []
    for child in children(node):
        if child.getRoleName() == role and (name is None or child.name == name):
            found.append(child)
        found.extend(find_all(child, role, name))
    return found


def find(node, role, name):
    found = find_all(node, role, name)
    if not found:
        fail("no %s named %r; the tree:\n%s" % (role, name, outline(node)))
    return found[0]


def outline(node, depth=0):
    lines = ["  " * depth + "%s %r" % (node.getRoleName(), node.name)]
    for child in children(node)[:20]:
        lines.append(outline(child, depth + 1))
    return "\n".join(lines)


def enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail("%s %r has no Press action (%s)" % (node.getRoleName(), node.name, names))
    action.doAction(names.index("Press"))


def value(node):
    return node.queryValue().currentValue
