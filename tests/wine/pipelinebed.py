"""The pipeline test bed: the sample packages on a local HTTPS catalogue server, and the pipeline probe
(tests/fakes/pipeline_probe.cpp) run with the stand-ins steered through C:\\orvo-pipeline\\fake."""
import json
import os
import pathlib
import shutil
import socket
import subprocess
import sys
import threading
import unittest
import time

import winebed

sys.path.insert(0, str(winebed.SOURCE_DIR / "tests" / "servers"))
import catalogue_server  # noqa: E402
import sample_catalogue  # noqa: E402

CA_DIR = pathlib.Path(os.environ.get("ORVO_TEST_CA_DIR", winebed.BUILD_DIR.parent / "test-ca"))
ROOT = "orvo-pipeline"
PRIMARY = "/downloads/xml/compoment.xml"
FALLBACK = "/open/qrx/xml/compoment.xml"


def root_dir():
    return winebed.drive_c() / ROOT


def temp_path():
    return root_dir() / "temp"


def install_path():
    return root_dir() / "install"


def fake_dir():
    return root_dir() / "fake"


def win(path, trailing=False):
    text = winebed.to_windows_path(path)
    return text + "\\" if trailing else text


def closed_port():
    """A loopback port nobody listens on."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SilentPort:
    """A loopback port that takes connections, says nothing and closes each after `hold` seconds: a
    primary address that fails, but only after a while. Use as a context manager."""

    def __init__(self, hold=1.0):
        self.hold = hold
        self._listener = socket.create_server(("127.0.0.1", 0))
        self._listener.settimeout(0.2)
        self.port = self._listener.getsockname()[1]
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        self._listener.close()

    def _serve(self):
        held = []
        while not self._stop.is_set():
            try:
                conn, _ = self._listener.accept()
                held.append((conn, time.monotonic() + self.hold))
            except socket.timeout:
                pass
            for conn, until in [h for h in held if h[1] <= time.monotonic()]:
                conn.close()
                held.remove((conn, until))
        for conn, _ in held:
            conn.close()


class Bed:
    """One server and one set of sample packages for a test class."""

    def __init__(self, padding=0):
        subprocess.run([str(winebed.SOURCE_DIR / "tests" / "servers" / "make-test-ca"), str(CA_DIR)], check=True,
                       stdout=subprocess.DEVNULL)
        winebed.ensure_prefix()
        self.probe = winebed.stage_program("pipeline_probe.exe", folder=ROOT)
        # The probe's window is the program's skinned window: it takes the skin from the program's file
        # beside it and needs a display.
        winebed.stage_program("OrvoDownloader.exe", folder=ROOT)
        self.display = winebed.XDisplay()
        self.package_dir = winebed.BUILD_DIR / "pipeline-packages"
        shutil.rmtree(self.package_dir, ignore_errors=True)
        self.packages = {p["id"]: p for p in sample_catalogue.build_all(winebed.BIN_DIR, self.package_dir, padding)}
        self.server = catalogue_server.CatalogueServer((str(CA_DIR / "server.pem"), str(CA_DIR / "server.key"))).start()
        for package in self.packages.values():
            self.server.publish("/packages/" + package["name"], package["path"])

    def close(self):
        self.server.stop()
        self.display.close()

    def package_url(self, name):
        return self.server.url("/packages/" + name)

    def item(self, component_id, **overrides):
        package = self.packages[component_id]
        url = overrides.pop("url", self.package_url(package["name"]))
        return sample_catalogue.item_xml(package, url, **overrides)

    def publish_catalogue(self, xml, paths=(PRIMARY, FALLBACK)):
        for path in (PRIMARY, FALLBACK):
            self.server.unpublish(path)
        for path in paths:
            self.server.publish(path, xml)

    def publish_sample(self, ids=None, paths=(PRIMARY, FALLBACK)):
        ids = ids or [k[0] for k in sample_catalogue.KINDS]
        self.publish_catalogue(sample_catalogue.catalogue_xml([self.item(i) for i in ids]), paths)


class BedCase(unittest.TestCase):
    """A test class with one bed; before each test the server forgets its requests and serves the sample
    catalogue of `sample_ids` (every kind when None)."""
    sample_ids = None

    @classmethod
    def setUpClass(cls):
        cls.bed = Bed()

    @classmethod
    def tearDownClass(cls):
        cls.bed.close()

    def setUp(self):
        self.bed.server.reset()
        self.bed.publish_sample(ids=self.sample_ids)


def reset(keep_packages=False):
    """A machine on which nothing is installed; with keep_packages the download cache stays."""
    winebed.reset_product_state()
    if not keep_packages:
        shutil.rmtree(temp_path(), ignore_errors=True)
    shutil.rmtree(install_path(), ignore_errors=True)
    shutil.rmtree(fake_dir(), ignore_errors=True)
    fake_dir().mkdir(parents=True)
    for link in winebed.desktop_dir().glob("*.lnk"):
        link.unlink()


def set_control(sections):
    """control.ini for the stand-ins: {section: {key: value}}."""
    text = "".join(f"[{name}]\r\n" + "".join(f"{k}={v}\r\n" for k, v in values.items())
                   for name, values in sections.items())
    (fake_dir() / "control.ini").write_text(text)


def records(kind=None):
    path = fake_dir() / "records.jsonl"
    if not path.exists():
        return []
    found = [json.loads(line) for line in path.read_text(encoding="utf-8").splitlines() if line.strip()]
    return [r for r in found if kind is None or r["kind"] == kind]


def settings(bed, **values):
    base = {"supplyId": 1000, "tempPath": win(temp_path(), True), "installPath": win(install_path(), True),
            "catalogueUrl": bed.server.url(PRIMARY), "catalogueFallbackUrl": bed.server.url(FALLBACK),
            "switches": {"installMarket": True}}
    base.update(values)
    return base


def run_probe(bed, timeout=240, **values):
    """Runs the probe with the given settings; its result (see pipeline_probe.cpp)."""
    root_dir().mkdir(parents=True, exist_ok=True)
    settings_file = root_dir() / "settings.json"
    result_file = root_dir() / "result.json"
    result_file.unlink(missing_ok=True)
    settings_file.write_text(json.dumps(settings(bed, **values)), encoding="utf-8")
    code, out, err = winebed.run(bed.probe, [win(settings_file), win(result_file)], timeout=timeout,
                                 env={"ORVO_FAKE_DIR": win(fake_dir())}, display=bed.display.name)
    assert code == 0 and result_file.exists(), f"probe exit {code}: {err}"
    return json.loads(result_file.read_text(encoding="utf-8"))


def event_codes(result):
    return [e[0] for e in result["events"]]


def last_probe_log():
    logs = winebed.run_logs("pipeline_probe")
    return winebed.read_log(logs[-1]) if logs else ""
