# The player's accessible tree read over AT-SPI as a screen reader reads it,
# and a file played and paused through accessible actions alone. Run by
# accessibility.sh with the player already started; exits non-zero on the
# first check that fails.
from atspi import children, enabled, fail, find, find_all, press, value, wait_for, application

app = wait_for("the player on the accessibility bus", application)
frame = wait_for("the main window", lambda: find_all(app, "frame", 'Sonvel 7.07 "KZ"'))[0]

# The controls, each with its role and name.
for role, name in [
    ("push button", "Автор"),
    ("list", "Для вибору файла чолкніть на ньому два рази"),
    ("list", "Папки"),
    ("combo box", "Диски"),
    ("combo box", "Виберіть тип файла"),
    ("text", "Файл"),
    ("animation", "Анімація"),
    ("image", "Зображення"),
]:
    find(frame, role, name)
bars = find_all(frame, "progress bar", "Хід")
if len(bars) != 4:
    fail("%d progress bars named 'Хід', not 4 (both gauges, both bars)" % len(bars))
player = find(frame, "tool bar", "Плеєр")
buttons = children(player)
if [(b.getRoleName(), b.name) for b in buttons] != [
    ("push button", "Відтворити"), ("push button", "Пауза"), ("push button", "Стоп")
]:
    fail("the player's buttons: %s" % [(b.getRoleName(), b.name) for b in buttons])
play, pause, stop = buttons
if any(enabled(b) for b in buttons):
    fail("a player button is enabled before any file is open")
if any(value(bar) != 0 for bar in bars):
    fail("an indicator moved before anything played")

# The file's row pressed: it plays, and the indicators advance.
files = find(frame, "list", "Для вибору файла чолкніть на ньому два рази")
press(find(files, "list item", "long.wav"))
first = wait_for("the progress bar to move", lambda: value(bars[0]) > 0 and value(bars[0]))
wait_for("the progress bar to move on", lambda: value(bars[0]) > first)
if not enabled(play):
    fail("Play is not enabled while a file is open")

# Play pressed enables Pause, as a click on it does; Pause pressed pauses:
# Play is enabled again and the indicators hold.
if not enabled(pause):
    press(play)
wait_for("Pause to be enabled", lambda: enabled(pause))
press(pause)
wait_for("Play to be enabled after the pause", lambda: enabled(play))
held = value(bars[0])
if held >= 100:
    fail("the file ended before the pause")
# Pause pressed again resumes from the held place.
press(pause)
wait_for("the progress bar to move on after the pause", lambda: value(bars[0]) > held)

# Another row selected through the list's table, as a reader's selection
# does: the click event follows, so the edit box names the file and it plays.
rows = [item.name for item in children(files)]
before = value(bars[0])
files.queryTable().addRowSelection(rows.index("other.wav"))
edit = find(frame, "text", "Файл")
wait_for("the edit box to name the selected file",
         lambda: edit.queryText().getText(0, -1) == "other.wav")
wait_for("the progress bar to start again", lambda: value(bars[0]) < before)
restarted = value(bars[0])
wait_for("the other file to play", lambda: value(bars[0]) > restarted)

# The about window: a dialog, its calendar a 7 x 7 table.
press(find(frame, "push button", "Автор"))
dialog = wait_for("the about window", lambda: find_all(app, "dialog"))[0]
calendar = find(dialog, "table", "Календар")
table = calendar.queryTable()
if (table.nRows, table.nColumns) != (7, 7):
    fail("the calendar is %d x %d" % (table.nRows, table.nColumns))
header = table.getAccessibleAt(0, 0)
if header.getRoleName() != "table column header" or not header.name:
    fail("the calendar's first cell: %s %r" % (header.getRoleName(), header.name))
print("ok")
