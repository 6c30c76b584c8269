"""The demo run behind scripts/demo: local services, a stamped installer under Wine clicked through its
pages, a silent copy, and a summary. Expects the environment scripts/demo sets (the demo build tree, its
Wine prefix, the stamping tool, the output folder)."""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

ROOT = pathlib.Path(os.environ["ORVO_SOURCE_DIR"])
sys.path.insert(0, str(ROOT / "tests" / "wine"))
sys.path.insert(0, str(ROOT / "tests" / "servers"))
import catalogue_server  # noqa: E402
import report_server  # noqa: E402
import sample_catalogue  # noqa: E402
import winebed  # noqa: E402

OUT = pathlib.Path(os.environ["ORVO_DEMO_OUT"])
STAMP = os.environ["ORVO_STAMP"]
WORK = winebed.BUILD_DIR.parent / "demo"
CA_DIR = winebed.BUILD_DIR.parent / "test-ca"
# The ports of cmake/loopback-settings.cmake, which the demo build is configured with.
PRIMARY_PORT, FALLBACK_PORT, REPORT_PORT, COMPONENT_REPORT_PORT = 47443, 47444, 43818, 43817
REPORT_KEY = "Kelvara#Rpt2026!"  # the build's default TEA key
STAGE = "demo"
TITLE = "OrvoDownloader"
CHANNEL = {"supplyid": 10086, "buildid": 20260101, "sourceid": "riverlet-demo", "international": 1,
           "title": "Riverlet Setup", "gameName": "Riverlet", "pkgName": "com.riverlet.game",
           "marketExternParams": "-channel demo", "bkgPngNumber": 3,
           "installMarket": True, "installUI": True, "installVmbox": True}
WANTED = (7, 1, 2)
SECONDS_PER_PACKAGE = 4.0   # downloads are slowed down so that their progress can be watched
INSTALL_MS = 2500           # how long each stand-in installer works

# Where things are in the 462 x 312 window.
INSTALL_BTN = (231, 270)
COMPLETE_BTN = (231, 270)
BLUE, GREEN, TRACK = (0x0E, 0x6E, 0xFF), (0x00, 0xC2, 0x49), (0x35, 0x3A, 0x59)


def say(text):
    print(text, flush=True)


# --- services ------------------------------------------------------------------------------------------

class _SlowPackages(catalogue_server._Handler):
    """Sends packages in small pieces over a few seconds; everything else at once."""

    def _serve(self, content):
        if isinstance(content, bytes) or "Range" in self.headers:
            super()._serve(content)
            return
        data = content.read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        piece = 64 * 1024
        pause = SECONDS_PER_PACKAGE / max(1, len(data) // piece)
        for start in range(0, len(data), piece):
            self.wfile.write(data[start:start + piece])
            time.sleep(pause)


def catalogue_service(port, packages):
    tls = (str(CA_DIR / "server.pem"), str(CA_DIR / "server.key"))
    server = catalogue_server.CatalogueServer(tls, port=port)
    server.RequestHandlerClass = _SlowPackages
    base = f"https://127.0.0.1:{PRIMARY_PORT}"
    xml = sample_catalogue.catalogue_xml([sample_catalogue.item_xml(p, f"{base}/packages/{p['name']}")
                                          for p in packages])
    for path in sample_catalogue.CATALOGUE_PATHS:
        server.publish(path, xml)
    for package in packages:
        server.publish("/packages/" + package["name"], package["path"])
    return server.start()


def report_service(events):
    server = report_server.ReportServer(str(CA_DIR / "server.pem"), str(CA_DIR / "server.key"), str(events))
    # Rebind to the fixed port the demo build reports to.
    server.server_close()
    report_server.http.server.ThreadingHTTPServer.__init__(server, (report_server.HOST, REPORT_PORT),
                                                           report_server._Handler)
    return server.start()


# --- the display ---------------------------------------------------------------------------------------

class UserDisplay(winebed.XDisplay):
    """The display the demo was started on."""

    def __init__(self, name):
        self.name = name
        self.proc = None

    def close(self):
        pass


def open_display():
    name = os.environ.get("DISPLAY")
    if name and subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                               env=dict(os.environ, DISPLAY=name)).returncode == 0:
        say(f"   on your display {name}")
        return UserDisplay(name)
    display = winebed.XDisplay()
    say(f"   on a virtual display ({display.name}, Xvfb)")
    return display


class Window:
    def __init__(self, display, timeout=60):
        self.display = display
        self.id = display.find_window(TITLE, timeout=timeout)
        if self.id is None:
            raise SystemExit("the installer's window did not appear")

    def rect(self):
        out = self.display.xdotool("getwindowgeometry", self.id).stdout
        x, y = [l for l in out.splitlines() if "Position:" in l][0].split(":")[1].split("(")[0].strip().split(",")
        w, h = [l for l in out.splitlines() if "Geometry:" in l][0].split(":")[1].strip().split("x")
        return int(x), int(y), int(w), int(h)

    def shot(self, path):
        self.display.xdotool("mousemove", 1, 1)
        time.sleep(0.3)
        x, y, w, h = self.rect()
        full = path.with_suffix(".screen.png")
        self.display.screenshot(full)
        subprocess.run(["convert", str(full), "-crop", f"{w}x{h}+{x}+{y}", "+repage", str(path)], check=True)
        full.unlink()
        return path

    def pixel(self, picture, x, y):
        raw = subprocess.run(["convert", str(picture), "-crop", f"1x1+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                             check=True, capture_output=True).stdout
        return tuple(raw[:3])

    def click(self, x, y):
        left, top, _, _ = self.rect()
        self.display.click(left + x, top + y)


def near(colour, expected, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def page_of(window, picture):
    """Which page a picture of the window shows, told by a few pixels."""
    button = window.pixel(picture, 180, 262)
    if near(button, BLUE):
        return "start"
    if near(button, GREEN):
        return "complete"
    # The installing page: the bar's track shows where the download is; a full bar for a while means
    # the packages are being installed (between two downloads it is full only for a moment).
    track_end = window.pixel(picture, 455, 231)
    track_third = window.pixel(picture, 150, 231)
    if near(track_end, TRACK, 10):
        # A third of a package or more, so the picture shows some progress.
        return "other" if near(track_third, TRACK, 10) else "downloading"
    return "installing" if track_end[2] > 150 else "other"


def wait_page(window, wanted, path, timeout=120, steady=0.0):
    """Waits until the window shows the page (for `steady` seconds on end); keeps its picture."""
    deadline = time.monotonic() + timeout
    since = None
    while time.monotonic() < deadline:
        picture = window.shot(path)
        if page_of(window, picture) == wanted:
            since = since or time.monotonic()
            if time.monotonic() - since >= steady:
                return picture
        else:
            since = None
        time.sleep(0.3)
    raise SystemExit(f"the {wanted} page did not appear; last picture: {path}")


# --- the machine ---------------------------------------------------------------------------------------

def fake_dir():
    return winebed.drive_c() / STAGE / "fake"


def forget_installation(keep_downloads):
    """Removes what an earlier run installed, so the next one starts from scratch."""
    winebed.reset_product_state()
    for folder in ("Program Files/SollumAssistant",) + (() if keep_downloads else ("Temp/SollumDownload",)):
        shutil.rmtree(winebed.drive_c() / folder, ignore_errors=True)
    shutil.rmtree(fake_dir(), ignore_errors=True)
    fake_dir().mkdir(parents=True)
    (fake_dir() / "control.ini").write_text(
        "[stager.sleep]\r\n" + "".join(f"{cid}={INSTALL_MS}\r\n" for cid in WANTED))
    for link in winebed.desktop_dir().glob("*.lnk"):
        link.unlink()


def stamp(name, **extra):
    block = dict(CHANNEL, **extra)
    target = winebed.drive_c() / STAGE / name
    target.parent.mkdir(parents=True, exist_ok=True)
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump(block, f)
    try:
        subprocess.run([STAMP, "stamp", str(winebed.BIN_DIR / "OrvoDownloader.exe"), str(target), "--json", f.name],
                       check=True, stdout=subprocess.DEVNULL)
    finally:
        os.unlink(f.name)
    return target


def run_env():
    return {"ORVO_FAKE_DIR": winebed.to_windows_path(fake_dir())}


def components():
    found = []
    for cid, _, _, key, _ in sample_catalogue.KINDS:
        path = winebed.reg_value("HKLM", key, "InstallPath")
        if path:
            found.append((cid, key, path, winebed.reg_value("HKLM", key, "Version")))
    return found


def market_line(log_text):
    marker = "start mercato in command line: "
    lines = [l.split(marker, 1)[1] for l in log_text.splitlines() if marker in l]
    return lines[-1] if lines else None


def keep_log(stem, name):
    """Copies the run's log into demo-out/ (the next run starts from a clean state, logs included)."""
    logs = winebed.run_logs(stem)
    if not logs:
        return None
    kept = OUT / name
    shutil.copyfile(logs[-1], kept)
    return kept


# --- the demo ------------------------------------------------------------------------------------------

def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for old in [*OUT.glob("*.png"), *OUT.glob("*.log")]:
        old.unlink()
    say("== Starting the local services")
    subprocess.run([str(ROOT / "tests" / "servers" / "make-test-ca"), str(CA_DIR)], check=True,
                   stdout=subprocess.DEVNULL)
    packages = sample_catalogue.build_all(winebed.BIN_DIR, WORK / "packages")
    events = WORK / "reports.jsonl"
    events.unlink(missing_ok=True)
    services = [catalogue_service(PRIMARY_PORT, packages), catalogue_service(FALLBACK_PORT, packages),
                report_service(events)]
    packets = WORK / "report-packets.jsonl"
    packets.unlink(missing_ok=True)
    port_file = WORK / "report-port.txt"
    port_file.unlink(missing_ok=True)
    component_service = subprocess.Popen(
        [sys.executable, str(ROOT / "tests" / "servers" / "report_tcp_server.py"), "--key", REPORT_KEY,
         "--log", str(packets), "--port-file", str(port_file), "--port", str(COMPONENT_REPORT_PORT)],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    winebed.wait_until(port_file.exists, timeout=10)
    say(f"   catalogue https://127.0.0.1:{PRIMARY_PORT}/downloads/xml/compoment.xml (fallback :{FALLBACK_PORT}), "
        f"{len(packages)} packages; usage reports to 127.0.0.1:{COMPONENT_REPORT_PORT} (report component) "
        f"and https://127.0.0.1:{REPORT_PORT}/report/clientreport")

    winebed.ensure_prefix()
    forget_installation(keep_downloads=False)
    display = open_display()
    try:
        say("== Installing with the window: start -> installing -> complete -> start the market")
        exe = stamp("RiverletSetup.exe")
        proc = winebed.start(exe, env=run_env(), display=display.name, cwd=exe.parent)
        window = Window(display)
        wait_page(window, "start", OUT / "1-start.png")
        say("   start page          -> demo-out/1-start.png")
        window.click(*INSTALL_BTN)
        wait_page(window, "downloading", OUT / "2-downloading.png")
        say("   downloading         -> demo-out/2-downloading.png")
        wait_page(window, "installing", OUT / "3-installing.png", steady=1.5)
        say("   installing          -> demo-out/3-installing.png")
        wait_page(window, "complete", OUT / "4-complete.png")
        say("   complete            -> demo-out/4-complete.png")
        window.click(*COMPLETE_BTN)
        proc.wait(timeout=60)
        normal_log = keep_log(exe.stem, "window-run.log")
        normal_components = components()
        normal_market = market_line(winebed.read_log(normal_log))
        registry = {
            r"HKLM\Software\Corvane\Kelvara": winebed.reg_query("HKLM", winebed.PRODUCT_KEY) or {},
            r"HKCU\Software\Corvane\Kelvara": winebed.reg_query("HKCU", winebed.PRODUCT_KEY) or {},
            r"HKCU\Software\Corvane\Kelvara\GameDownload":
                winebed.reg_query("HKCU", winebed.PRODUCT_KEY + r"\GameDownload") or {},
        }
        shortcuts = sorted(p.name for p in winebed.desktop_dir().glob("*.lnk"))

        say("== Installing silently with a copy stamped silentMode 1 (packages from the download cache)")
        forget_installation(keep_downloads=True)
        silent = stamp("RiverletSetupSilent.exe", silentMode=1)
        code, _, _ = winebed.run(silent, env=run_env(), timeout=180, cwd=silent.parent, display=display.name)
        silent_log = keep_log(silent.stem, "silent-run.log")
        silent_components = components()
        silent_market = market_line(winebed.read_log(silent_log))
    finally:
        display.close()
    for service in services:
        service.stop()
    component_service.terminate()
    component_service.wait()
    reports = report_server.read_events(events)
    component_packets = [json.loads(l) for l in packets.read_text().splitlines() if l.strip()] \
        if packets.exists() else []
    component_records = sum(len(p.get("report_records", [])) for p in component_packets)

    lines = ["", "== Summary", "", "Window run:"]
    lines += [f"  component {cid:>2} installed in {path} (version {version})" for cid, _, path, version in
              normal_components] or ["  no component installed"]
    lines += ["  registry values written:"]
    for key, values in registry.items():
        for name, (kind, data) in sorted(values.items()):
            shown = str(int(data, 16)) if kind == "REG_DWORD" else data
            lines.append(f"    {key}  {name} = {shown} ({kind})")
    lines += [f"  desktop shortcuts: {', '.join(shortcuts) or 'none'}",
              f"  market started: Mercato.exe {(normal_market or '').strip()}",
              f"  run log: {normal_log}",
              "", f"Silent run (exit code {code}):"]
    lines += [f"  component {cid:>2} installed in {path}" for cid, _, path, _ in silent_components] or \
        ["  no component installed"]
    lines += [f"  market started: Mercato.exe {(silent_market or '').strip()}", f"  run log: {silent_log}",
              "", f"Usage reports received: {component_records} in {len(component_packets)} packets from the report "
                  f"component, {len(reports)} over HTTPS"
                  + (f" ({sum(1 for r in reports if r.get('verified'))} with a valid signature)" if reports else ""),
              f"Screenshots: {', '.join(sorted(p.name for p in OUT.glob('*.png')))} in {OUT}"]
    text = "\n".join(lines)
    say(text)
    (OUT / "summary.txt").write_text(text.lstrip() + "\n", encoding="utf-8")
    ok = len(normal_components) == len(WANTED) and normal_market and len(silent_components) == len(WANTED) \
        and silent_market and code == 0
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
