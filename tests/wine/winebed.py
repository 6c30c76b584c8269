"""The Wine test bed: run the real Windows programs in the run's own prefix and read what they left.

Environment (set by ctest): ORVO_WINEPREFIX, ORVO_BIN_DIR, ORVO_BUILD_DIR, ORVO_SOURCE_DIR.
"""
import glob
import os
import pathlib
import shutil
import subprocess
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
SOURCE_DIR = pathlib.Path(os.environ.get("ORVO_SOURCE_DIR", HERE.parent.parent))
BUILD_DIR = pathlib.Path(os.environ.get("ORVO_BUILD_DIR", SOURCE_DIR / "build" / "win32"))
BIN_DIR = pathlib.Path(os.environ.get("ORVO_BIN_DIR", BUILD_DIR / "bin"))
PREFIX = pathlib.Path(os.environ.get("ORVO_WINEPREFIX", BUILD_DIR / "wineprefix"))

PRODUCT_KEY = r"Software\Corvane\Kelvara"


def wine_env(extra=None):
    env = dict(os.environ)
    env.update(WINEPREFIX=str(PREFIX), WINEDEBUG=env.get("WINEDEBUG", "-all"),
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    if extra:
        env.update(extra)
    return env


_warm = False


def ensure_prefix():
    """Makes the prefix when missing and starts Wine's services detached from this test's pipes."""
    global _warm
    if not (PREFIX / "system.reg").exists():
        subprocess.run([str(HERE / "make-prefix"), str(PREFIX)], check=True)
    if not _warm:
        subprocess.run(["wine", "cmd", "/c", "exit"], env=wine_env(), cwd=str(drive_c()),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _warm = True


def drive_c():
    return PREFIX / "drive_c"


def user_dir():
    return drive_c() / "users" / os.environ.get("USER", "root")


def temp_dir():
    return user_dir() / "Temp"


def local_appdata():
    return user_dir() / "AppData" / "Local"


def desktop_dir():
    return user_dir() / "Desktop"


def to_windows_path(path):
    """C:\\... for a path inside drive_c (the prefix has no Z: drive)."""
    rel = pathlib.Path(path).resolve().relative_to(drive_c().resolve())
    return "C:\\" + str(rel).replace("/", "\\")


def stage_program(name, folder="orvo-test", new_name=None):
    """Copies a built program into C:\\<folder>\\ so it runs from a Windows path; returns its unix path."""
    target_dir = drive_c() / folder
    target_dir.mkdir(parents=True, exist_ok=True)
    target = target_dir / (new_name or name)
    shutil.copyfile(BIN_DIR / name, target)
    return target


def _headless_desktops():
    """Wine desktop processes of this prefix that run without an X display. Any Wine command started
    without a display (the warm-up, `wine reg`) may leave one behind for a few seconds, and a window
    program started meanwhile joins its desktop and cannot create windows ("no driver could be loaded")."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if b"explorer.exe" not in (entry / "cmdline").read_bytes():
                continue
            environ = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if f"WINEPREFIX={PREFIX}".encode() in environ and not any(v.startswith(b"DISPLAY=") for v in environ):
            found.append(entry.name)
    return found


def start(program, args=(), env=None, display=None, cwd=None):
    """Starts a Windows program (unix path of an .exe); returns the Popen."""
    ensure_prefix()
    extra = dict(env or {})
    if display is not None:
        extra["DISPLAY"] = display
        wait_until(lambda: not _headless_desktops(), timeout=30, step=0.2)
    return subprocess.Popen(["wine", str(program), *args], env=wine_env(extra),
                            cwd=str(cwd or drive_c()), stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def run(program, args=(), timeout=120, env=None, display=None, cwd=None):
    """Runs a Windows program to its end; returns (exit code, stdout, stderr) as text."""
    proc = start(program, args, env=env, display=display, cwd=cwd)
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        raise AssertionError(f"{program} did not end within {timeout} s; stderr: {err.decode(errors='replace')}")
    return proc.returncode, out.decode("utf-8", errors="replace"), err.decode("utf-8", errors="replace")


def wait_until(predicate, timeout=30, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def wine_cmd(args, timeout=60):
    ensure_prefix()
    result = subprocess.run(["wine", *args], env=wine_env(), cwd=str(drive_c()), capture_output=True,
                            timeout=timeout)
    return result.returncode, result.stdout.decode("utf-8", errors="replace")


# --- run log -------------------------------------------------------------------------------------------

def run_log_dir():
    return temp_dir() / "GameDownloadLog"


def run_logs(stem="OrvoDownloader"):
    """Run-log files of a program (by file stem), oldest first."""
    files = glob.glob(str(run_log_dir() / f"{stem}_*.log"))
    return sorted((pathlib.Path(f) for f in files), key=lambda p: (p.stat().st_mtime, p.name))


def read_log(path):
    return pathlib.Path(path).read_bytes().decode("utf-8", errors="replace")


def clear_run_logs():
    shutil.rmtree(run_log_dir(), ignore_errors=True)


# --- registry ------------------------------------------------------------------------------------------

def _hive(root):
    return {"HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER"}.get(root, root)


def reg_query(root, key, view32=True):
    """All values of a key as {name: (type, data)}; None when the key does not exist."""
    args = ["reg", "query", f"{_hive(root)}\\{key}"]
    if view32:
        args.append("/reg:32")
    code, out = wine_cmd(args)
    if code != 0:
        return None
    values = {}
    for line in out.splitlines():
        if not line.startswith("    "):
            continue
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            name = "" if parts[0] == "(Default)" else parts[0]
            values[name] = (parts[1], parts[2] if len(parts) > 2 else "")
    return values


def reg_value(root, key, name, view32=True):
    values = reg_query(root, key, view32)
    if values is None or name not in values:
        return None
    return values[name][1]


def reg_set(root, key, name, data, kind="REG_SZ", view32=True):
    args = ["reg", "add", f"{_hive(root)}\\{key}", "/v", name, "/t", kind, "/d", data, "/f"]
    if view32:
        args.append("/reg:32")
    code, out = wine_cmd(args)
    assert code == 0, out


def reg_delete(root, key, view32=True):
    args = ["reg", "delete", f"{_hive(root)}\\{key}", "/f"]
    if view32:
        args.append("/reg:32")
    wine_cmd(args)


def reset_product_state():
    """Forgets what earlier cases left: the product's registry keys, its folders and run logs."""
    for root in ("HKLM", "HKCU"):
        reg_delete(root, r"Software\Corvane")
        reg_delete(root, r"Software\AndroidVmbox")
    clear_run_logs()
    for folder in (local_appdata() / "downloader_dumps", local_appdata() / "Corvane"):
        shutil.rmtree(folder, ignore_errors=True)


# --- a private X display -------------------------------------------------------------------------------

class XDisplay:
    """An Xvfb display of the test's own, for windows, clicks and screenshots."""

    def __init__(self, width=1024, height=768):
        self.number = self._free_number()
        self.name = f":{self.number}"
        self.proc = subprocess.Popen(["Xvfb", self.name, "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{self.number}"), timeout=10):
            self.close()
            raise RuntimeError("Xvfb did not start")

    @staticmethod
    def _free_number():
        for n in range(90, 200):
            if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
                return n
        raise RuntimeError("no free X display number")

    def env(self):
        return dict(os.environ, DISPLAY=self.name)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.name, "-window", "root", str(path)], check=True,
                       capture_output=True)
        return path

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env(), capture_output=True, text=True)

    def find_window(self, title, timeout=30):
        def search():
            out = self.xdotool("search", "--name", title).stdout.split()
            return out[0] if out else None
        return wait_until(search, timeout=timeout)

    def click(self, x, y):
        self.xdotool("mousemove", x, y)
        self.xdotool("click", 1)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
