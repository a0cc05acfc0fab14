#!/usr/bin/python3
"""What a screen reader finds in the program, over the AT-SPI bus.

Starts build/bin/Brennow as a user would (on the X server and the private
session bus that the ctest wrapper gives it, with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) and drives it through AT-SPI actions
alone: the start guide's "DVD Video Disc", the Source page's "Add Title" and
the file dialog, each tab of the main window, the Burn page's "Burn". In the
guide, the main window (each tab), the import sheet and the burn job window,
every push button, radio button, check box, pull-down (combo box), page tab
and list row shown must have a name, a known role and, when enabled, an
action that presses it; every window must have a title. The title list must
be a list whose rows are named by title, kind and length and can be
selected; the pull-downs must be named by their labels and show their
choice as their text; the job window's progress bar must carry a value.

Usage: AccessibilityTest.py BUILD_DIR (run by ctest, label x11);
BRENNOW_A11Y_VERBOSE=1 lists every control checked.
Needs python3-pyatspi (scripts/install-deps.sh) and Debian's own python3.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

STEP_TIMEOUT = 15.0  # generous: predicate waits, not time checks

# Roles of the controls a user presses, chooses or selects.
PRESSED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_LIST_ITEM,
}
PRESS_ACTIONS = {"press", "toggle", "showmenu", "click", "activate"}
WINDOW_ROLES = {
    pyatspi.ROLE_FRAME,
    pyatspi.ROLE_DIALOG,
    pyatspi.ROLE_ALERT,
    pyatspi.ROLE_WINDOW,
    pyatspi.ROLE_FILLER,
}

VERBOSE = bool(os.environ.get("BRENNOW_A11Y_VERBOSE"))  # lists every control checked

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def wait_for(what, predicate, timeout=STEP_TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            found = predicate()
        except Exception:  # an object that went away while looked at
            found = None
        if found:
            return found
        time.sleep(0.05)
    raise TimeoutError("timed out waiting for " + what)


def children(acc):
    try:
        return [c for c in acc if c is not None]
    except Exception:
        return []


def walk(acc):
    yield acc
    for child in children(acc):
        yield from walk(child)


def states(acc):
    return acc.getState()


def showing(acc):
    s = states(acc)
    return s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_VISIBLE)


def enabled(acc):
    s = states(acc)
    return s.contains(pyatspi.STATE_ENABLED) or s.contains(pyatspi.STATE_SENSITIVE)


def action_names(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def do_action(acc, *names):
    action = acc.queryAction()
    wanted = [n.lower() for n in names]
    for i in range(action.nActions):
        if action.getName(i).lower() in wanted:
            action.doAction(i)
            return
    raise AssertionError("%s offers none of %s (it has %s)" % (describe(acc), names, action_names(acc)))


def text_of(acc):
    try:
        text = acc.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def describe(acc):
    try:
        return "%s %r" % (acc.getRoleName(), acc.name)
    except Exception:
        return "<gone>"


def path_of(acc):
    parts = []
    node = acc
    while node is not None and node.getRole() != pyatspi.ROLE_APPLICATION:
        parts.append(describe(node))
        node = node.parent
    return " < ".join(parts)


def find(root, predicate, only_showing=True):
    for acc in walk(root):
        try:
            if (not only_showing or showing(acc)) and predicate(acc):
                return acc
        except Exception:
            continue
    return None


def named(role, name):
    return lambda acc: acc.getRole() == role and acc.name == name


def check_controls(window, where, only_showing=True):
    """Every control shown has a name, a role and, enabled, a press action."""
    checked = 0
    for acc in walk(window):
        try:
            if only_showing and not showing(acc):
                continue
            role = acc.getRole()
            if role == pyatspi.ROLE_UNKNOWN or role == pyatspi.ROLE_INVALID:
                if action_names(acc):
                    fail("%s: a pressable control has no role: %s" % (where, path_of(acc)))
                continue
            if role not in PRESSED_ROLES:
                continue
            checked += 1
            if not acc.name.strip():
                fail("%s: %s has no name" % (where, path_of(acc)))
            if enabled(acc):
                actions = {a.lower() for a in action_names(acc)}
                if not actions & PRESS_ACTIONS:
                    fail("%s: %s cannot be pressed (actions %s)" % (where, path_of(acc), sorted(actions)))
            if role == pyatspi.ROLE_COMBO_BOX and text_of(acc) is None:
                fail("%s: %s shows no choice" % (where, path_of(acc)))
            if VERBOSE:
                print("  %s %r actions=%s text=%r" % (acc.getRoleName(), acc.name, action_names(acc),
                                                      text_of(acc)), flush=True)
        except Exception as error:  # noqa: BLE001 - an object that went away
            fail("%s: could not read %s: %s" % (where, describe(acc), error))
    print("%s: %d controls checked" % (where, checked), flush=True)
    return checked


def check_window_titles(app):
    for window in children(app):
        try:
            if showing(window) and window.getRole() in WINDOW_ROLES and not window.name.strip():
                fail("a window has no title: %s" % describe(window))
        except Exception:
            continue


def showing_window(app, role, name):
    return lambda: next((w for w in children(app) if w.getRole() == role and w.name == name and showing(w)), None)


def expect(condition, message):
    if not condition:
        fail(message)


def make_clip(folder, name, seconds):
    path = os.path.join(folder, name)
    subprocess.run(
        ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=%d" % seconds,
         "-f", "lavfi", "-i", "sine=f=440:d=%d" % seconds, "-c:v", "libx264", "-preset", "ultrafast",
         "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-threads", "1", path],
        check=True)
    return path


def find_app(process):
    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == process.pid:
                    return app
            except Exception:
                continue
        return None
    return wait_for("the program on the accessibility bus", look, 30)


def main():
    build = os.path.abspath(sys.argv[1])
    home = tempfile.mkdtemp(prefix="brennow-a11y-")
    runtime = tempfile.mkdtemp(prefix="rt-", dir="/tmp")  # a short path for sockets
    media = os.path.join(home, "media")
    os.makedirs(media)
    first = make_clip(media, "first.mp4", 1)
    second = make_clip(media, "second.mp4", 2)

    env = dict(os.environ)
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_STATE_HOME": os.path.join(home, "state"),
        "XDG_RUNTIME_DIR": runtime,
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_QPA_PLATFORM": "xcb",
        "BRENNOW_NULL_AUDIO": "1",
    })
    log_path = os.path.join(home, "brennow-output.txt")
    with open(log_path, "wb") as log:
        process = subprocess.Popen([os.path.join(build, "bin", "Brennow")], env=env,
                                   stdout=log, stderr=subprocess.STDOUT)
    try:
        run(find_app(process), first, second)
    except Exception as error:
        fail("the walk stopped: %s: %s" % (type(error).__name__, error))
    finally:
        process.send_signal(signal.SIGKILL)
        process.wait()
        if failures:
            with open(log_path, "rb") as log:
                print("--- the program's output (last lines)")
                print(b"".join(log.readlines()[-40:]).decode(errors="replace"))
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)
    if failures:
        print("%d accessibility failures" % len(failures))
        return 1
    print("accessibility: every control named, with a role and an action")
    return 0


def run(app, first, second):
    # The start guide.
    guide = wait_for("the start guide", lambda: find(app, named(pyatspi.ROLE_PUSH_BUTTON, "DVD Video Disc")))
    guide_window = guide
    while guide_window.parent.getRole() != pyatspi.ROLE_APPLICATION:
        guide_window = guide_window.parent
    check_window_titles(app)
    check_controls(guide_window, "guide")
    do_action(guide, "Press")

    # The main window, Source page, empty.
    main = wait_for("the main window", showing_window(app, pyatspi.ROLE_FRAME, "Orvantic Brennow"))
    titles = wait_for("the title list", lambda: find(main, named(pyatspi.ROLE_LIST, "Titles")))
    check_window_titles(app)
    check_controls(main, "main window, Source (empty)")

    # Two titles through the file dialog; the import sheet shows while they load.
    add = wait_for("Add Title", lambda: find(main, named(pyatspi.ROLE_PUSH_BUTTON, "Add Title")))
    do_action(add, "Press")
    dialog = wait_for("the file dialog", showing_window(app, pyatspi.ROLE_DIALOG, "Open"))
    field = wait_for("the file name field", lambda: find(dialog, named(pyatspi.ROLE_TEXT, "File name:")))
    field.queryEditableText().setTextContents('"%s" "%s"' % (first, second))
    load = wait_for("Load", lambda: find(dialog, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                         and a.name == "Load" and enabled(a)))
    do_action(load, "Press")
    wait_for("two rows", lambda: titles.childCount == 2 and all(c.name for c in children(titles)))

    # The import sheet has closed by now (the clips load in a moment); it
    # stays a window of the program, and is read as it was shown.
    sheet = next((w for w in children(app) if w.getRole() == pyatspi.ROLE_DIALOG
                  and find(w, named(pyatspi.ROLE_PROGRESS_BAR, "Progress"), only_showing=False)), None)
    if sheet is None:
        fail("import sheet: not found")
    else:
        expect(sheet.name == "Loading file...", "import sheet: titled %r, not 'Loading file...'" % sheet.name)
        expect(check_controls(sheet, "import sheet", only_showing=False) >= 1, "import sheet: no Cancel")

    # The title list: a list of named rows that can be selected.
    check_window_titles(app)
    check_controls(main, "main window, Source")
    rows = children(titles)
    expect([r.name for r in rows] == ["first, video, 00:00:01", "second, video, 00:00:02"],
           "title list: rows named %s" % [r.name for r in rows])
    table = titles.queryTable()
    expect(table.nRows == 2, "title list: %d rows in its table" % table.nRows)
    do_action(rows[1], "SetFocus")
    wait_for("the second row alone selected", lambda: list(table.getSelectedRows()) == [1])
    # The row's own state follows the table's selection by a later event.
    try:
        wait_for("the chosen row's state", lambda: rows[1].getState().contains(pyatspi.STATE_SELECTED))
    except TimeoutError:
        fail("title list: the chosen row is not selected")
    expect(table.addRowSelection(0), "title list: the first row cannot be added to the selection")
    wait_for("both rows selected", lambda: sorted(table.getSelectedRows()) == [0, 1])
    expect(table.removeRowSelection(1), "title list: the second row cannot leave the selection")
    wait_for("the first row alone selected", lambda: list(table.getSelectedRows()) == [0])
    expect(rows[0].getState().contains(pyatspi.STATE_SELECTABLE), "title list: a row is not selectable")
    expect("Press" in action_names(rows[0]), "title list: a row cannot be pressed")

    # Each other tab of the main window.
    for tab_name in ["Menu", "Preview", "Burn", "ToolBox"]:
        tab = find(main, named(pyatspi.ROLE_PAGE_TAB, tab_name))
        do_action(tab, "Press")
        wait_for(tab_name + " chosen", lambda: tab.getState().contains(pyatspi.STATE_SELECTED))
        time.sleep(0.3)  # the page settles
        check_window_titles(app)
        check_controls(main, "main window, " + tab_name)
        if tab_name == "Burn":
            check_burn_page(main)

    # The burn job window, from the Burn page.
    do_action(find(main, named(pyatspi.ROLE_PAGE_TAB, "Burn")), "Press")
    burn = wait_for("Burn", lambda: find(main, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                         and a.name == "Burn" and enabled(a)))
    do_action(burn, "Press")
    job = wait_for("the burn job window", showing_window(app, pyatspi.ROLE_DIALOG, "Burning"))
    check_window_titles(app)
    check_controls(job, "burn job window")
    bar = find(job, named(pyatspi.ROLE_PROGRESS_BAR, "Progress"))
    if bar is None:
        fail("burn job window: no progress bar named Progress")
    else:
        try:
            value = bar.queryValue()
            expect(value.maximumValue > value.minimumValue, "burn job window: the progress bar has no range")
        except NotImplementedError:
            fail("burn job window: the progress bar has no value")
    finish = find(job, named(pyatspi.ROLE_COMBO_BOX, "Finish action"))
    if finish is None:
        fail("burn job window: no combo box named 'Finish action'")
    else:
        expect(text_of(finish) == "Sound Remind", "burn job window: Finish action shows %r" % text_of(finish))

    # Stopping the job asks first, in a message box.
    do_action(wait_for("Stop", lambda: find(job, named(pyatspi.ROLE_PUSH_BUTTON, "Stop"))), "Press")
    question = wait_for("the question", lambda: next(
        (w for w in children(app) if w.getRole() == pyatspi.ROLE_ALERT and showing(w)), None))
    check_window_titles(app)
    check_controls(question, "the question to stop")
    do_action(wait_for("YES", lambda: find(question, named(pyatspi.ROLE_PUSH_BUTTON, "YES"))), "Press")
    wait_for("the job to end", lambda: not showing(question) and (
        not showing(job) or find(job, named(pyatspi.ROLE_PUSH_BUTTON, "Finish"))))


def check_burn_page(main):
    iso = find(main, named(pyatspi.ROLE_RADIO_BUTTON, "Save as ISO"))
    if iso is None:
        fail("Burn page: no radio button 'Save as ISO'")
    else:
        actions = action_names(iso)
        expect("Press" in actions and "Toggle" in actions, "Burn page: Save as ISO offers %s" % actions)
    for name, value in [("TV Standard", "NTSC"), ("Playback Mode", None)]:
        box = find(main, named(pyatspi.ROLE_COMBO_BOX, name))
        if box is None:
            fail("Burn page: no combo box named %r" % name)
        elif value is not None:
            expect(text_of(box) == value, "Burn page: %s shows %r, not %r" % (name, text_of(box), value))


if __name__ == "__main__":
    sys.exit(main())
