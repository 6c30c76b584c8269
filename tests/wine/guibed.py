"""Helpers for driving the program's windows under the test's own X display: where a window is,
screenshots kept as test artefacts, pixels, and reference renderings of a page made with the toolkit's
demo program from the same skin, fonts and renderer.

Screenshots go to <build>/gui-screens/<test>/.
"""
import os
import pathlib
import queue
import shutil
import subprocess
import threading
import time

import winebed

SCREENS = winebed.BUILD_DIR / "gui-screens"
REFERENCE_STAGE = "gui-reference"


def pixels(png, x, y, w, h):
    """RGB triples of a rectangle of a PNG, row by row."""
    raw = subprocess.run(["convert", str(png), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def near(colour, expected, tolerance=16):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def bright(colour):
    return sum(colour) > 3 * 170


def differing(a, b, tolerance=24):
    """How many pixels of two equally sized pixel lists differ by more than the tolerance."""
    assert len(a) == len(b), (len(a), len(b))
    return sum(1 for p, q in zip(a, b) if not near(p, q, tolerance))


class Window:
    """A top-level window found by its title: its X id and rectangle."""

    def __init__(self, display, title, timeout=30):
        self.display = display
        self.title = title
        self.id = display.find_window(title, timeout=timeout)
        if self.id is None:
            raise AssertionError(f"no window titled {title!r} appeared")
        # The X window exists before the layout gives it its size.
        winebed.wait_until(lambda: self.refresh().width > 1, timeout=timeout)

    def refresh(self):
        out = self.display.xdotool("getwindowgeometry", self.id).stdout
        position = [line for line in out.splitlines() if "Position:" in line][0]
        geometry = [line for line in out.splitlines() if "Geometry:" in line][0]
        self.left, self.top = map(int, position.split("Position:")[1].split("(")[0].strip().split(","))
        self.width, self.height = map(int, geometry.split("Geometry:")[1].strip().split("x"))
        return self

    def at(self, x, y):
        return self.left + x, self.top + y

    def click(self, x, y):
        self.refresh()  # a window may still move (it is centred after it is created)
        self.display.click(*self.at(x, y))

    def gone(self):
        return not self.display.xdotool("search", "--name", self.title).stdout.split()

    def visible(self):
        return bool(self.display.xdotool("search", "--onlyvisible", "--name", self.title).stdout.split())


def shoot(display, window, path, settle=0.6):
    """A screenshot of the window alone (pointer parked in the corner, so nothing is hot). Returns the
    path of the window's picture."""
    display.xdotool("mousemove", 1, 1)
    time.sleep(settle)
    window.refresh()
    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    full = path.with_name(path.stem + "-screen.png")

    def painted():
        # A window just mapped is black until its first paint.
        display.screenshot(full)
        return any(sum(p) > 0 for p in pixels(full, window.left, window.top + window.height // 2, window.width, 1))
    winebed.wait_until(painted, timeout=10, step=0.3)
    subprocess.run(["convert", str(full), "-crop", f"{window.width}x{window.height}+{window.left}+{window.top}",
                    "+repage", str(path)], check=True)
    full.unlink()
    return path


def window_pixels(png, x, y, w, h):
    return pixels(png, x, y, w, h)


class LineReader:
    """Collects a process's stdout lines on a thread; expect() waits for one."""

    def __init__(self, proc):
        self.proc = proc
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(raw.decode("utf-8", errors="replace").rstrip("\r\n"))

    def expect(self, prefix, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no line starting with {prefix!r}; seen: {self.seen}")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            self.seen.append(line)
            if line.startswith(prefix):
                return line


def stop(proc, timeout=30):
    """Waits for a started program; kills it when a failed test left it running. Returns its exit code."""
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    for stream in (proc.stdout, proc.stderr):
        if stream is not None:
            stream.close()
    return proc.returncode


class Reference:
    """Renders pages of the program's own skin with the toolkit's demo program (tests/fakes/toolkit_demo),
    with the texts a test expects set literally. The same renderer and fonts draw both, so a region of the
    program's window that matches the reference shows exactly the expected text."""

    def __init__(self, display):
        self.display = display
        stage = winebed.drive_c() / REFERENCE_STAGE
        stage.mkdir(parents=True, exist_ok=True)
        winebed.stage_program("toolkit_demo.exe", folder=REFERENCE_STAGE)
        winebed.stage_program("OrvoDownloader.exe", folder=REFERENCE_STAGE)

    def write_texts(self, name, table):
        """A text table for render(): {id: text} as the demo program reads it; returns its Windows path."""
        path = winebed.drive_c() / REFERENCE_STAGE / f"{name}.txt"
        path.write_text("".join(f"{k}={v}\n" for k, v in table.items()), encoding="utf-8")
        return winebed.to_windows_path(path)

    def render(self, path, layout="orvodownloader.xml", title="Reference", show=None, texts=(), values=(),
               bkimages=(), hide=(), table=None, env=None):
        """Shows the layout with the given settings (`table`: a text table from write_texts for the
        controls that show locale texts; `env`: the program's environment, such as its system locale,
        which decides the fonts), keeps its picture at `path` and closes it."""
        args = [f"C:\\{REFERENCE_STAGE}\\OrvoDownloader.exe", layout, "--resource", "133", "--title", title,
                "--close-on", "close_btn=1"]
        if table:
            args += ["--texts", table]
        if show:
            args += ["--show", show]
        for name in hide:
            args += ["--hide", name]
        for name, text in texts:
            args += ["--set", f"{name}={text}"]
        for name, value in values:
            args += ["--value", f"{name}={value}"]
        for name, image in bkimages:
            args += ["--bkimage", f"{name}={image}"]
        proc = winebed.start(winebed.drive_c() / REFERENCE_STAGE / "toolkit_demo.exe", args, env=env,
                             display=self.display.name)
        lines = LineReader(proc)
        try:
            lines.expect("notify windowinit")
            window = Window(self.display, title, timeout=10)
            picture = shoot(self.display, window, path)
            window.click(window.width - 16, 15)
            lines.expect("result ")
        finally:
            stop(proc)
        return picture
