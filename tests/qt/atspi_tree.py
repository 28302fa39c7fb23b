# The accessible tree of one process as the AT-SPI registry gives it to a
# screen reader, read from outside that process. One line for each object:
# its depth, its role and its name, tab-separated.
# Usage: atspi_tree.py PID
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def role_of(accessible):
    # Newer AT-SPI (Debian 13's) calls a push button a button: one name for both.
    role = accessible.get_role_name()
    return "button" if role == "push button" else role


def show(accessible, depth):
    name = (accessible.get_name() or "").replace("\\", "\\\\").replace("\n", "\\n")
    print(f"{depth}\t{role_of(accessible)}\t{name}")
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            show(child, depth + 1)


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(i)
        if application is not None and application.get_process_id() == pid:
            show(application, 0)
            return 0
    # Not registered yet: the caller asks again.
    return 3


sys.exit(main())
