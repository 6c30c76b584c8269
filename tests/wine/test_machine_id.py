"""The machine identifier under Wine: one identifier for every process and every run, kept in the
shared profile file by its rules."""
import glob
import hashlib
import pathlib
import unittest

import winebed

FALLBACK_ADDRESS = "1a2b3c4d5e6f"


def md5_hex(text):
    return hashlib.md5(text.encode("ascii")).hexdigest()


def profile_path():
    return winebed.user_dir() / "AppData" / "Roaming" / "Corvane" / "Tidewell" / "GlobalMgr.db"


def read_profile():
    """The profile's lines, after checking it is six CR LF lines."""
    raw = profile_path().read_bytes()
    lines = raw.split(b"\r\n")
    assert lines[-1] == b"" and len(lines) == 7, raw
    return [l.decode("ascii") for l in lines[:-1]]


def profile_values():
    lines = read_profile()
    assert lines[0] == "[Profile]", lines
    return dict(l.split("=", 1) for l in lines[1:])


def write_profile(values):
    text = "[Profile]\r\n" + "".join(f"{k}={v}\r\n" for k, v in values.items())
    profile_path().write_bytes(text.encode("ascii"))


def host_adapter_addresses():
    """What Wine can list as adapters: the host's interface addresses."""
    addresses = set()
    for path in glob.glob("/sys/class/net/*/address"):
        addresses.add(pathlib.Path(path).read_text().strip().replace(":", "").lower())
    return addresses


class MachineIdTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.probe = winebed.stage_program("machine_id_probe.exe", folder="orvo-machineid")
        cls.release = winebed.drive_c() / "orvo-machineid" / "release.flag"

    def setUp(self):
        profile_path().unlink(missing_ok=True)
        self.release.unlink(missing_ok=True)

    def probe_id(self):
        code, out, err = winebed.run(self.probe)
        self.assertEqual(code, 0, err)
        self.assertRegex(out.strip(), r"^[0-9a-f]{32}$")
        return out.strip()

    def start_holding(self):
        proc = winebed.start(self.probe, [winebed.to_windows_path(self.release)])
        line = proc.stdout.readline().decode("ascii").strip()
        self.assertRegex(line, r"^[0-9a-f]{32}$")
        return proc, line

    def finish(self, proc):
        self.release.touch()
        proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 0)

    def test_one_identifier_across_processes_and_runs(self):
        # Copies started together all get one identifier.
        procs = [winebed.start(self.probe) for _ in range(3)]
        ids = set()
        for proc in procs:
            out, _ = proc.communicate(timeout=120)
            self.assertEqual(proc.returncode, 0)
            ids.add(out.decode("ascii").strip())
        self.assertEqual(len(ids), 1, ids)
        first = ids.pop()

        values = profile_values()
        self.assertEqual(list(values), ["config1", "config2", "config3", "config4", "config5"])
        self.assertEqual(values["config1"], first)
        self.assertEqual(values["config5"], "1")
        # The adapter fingerprint is of a host interface address, else of the fallback address.
        adapters = {md5_hex(a): a for a in host_adapter_addresses() | {FALLBACK_ADDRESS}}
        self.assertIn(values["config2"], adapters)
        if values["config3"] == "":
            self.assertEqual(first, md5_hex(adapters[values["config2"]]))
        for key in ("config3", "config4"):
            self.assertRegex(values[key], r"^([0-9a-f]{32})?$")

        # While one copy keeps the shared cell alive, another takes the identifier from it: it does not
        # derive it again, so the profile removed meanwhile is not recreated.
        holder, held = self.start_holding()
        try:
            self.assertEqual(held, first)
            profile_path().unlink()
            self.assertEqual(self.probe_id(), first)
            self.assertFalse(profile_path().exists())
        finally:
            self.finish(holder)

        # With no copy running, the next run derives it anew from the same hardware.
        self.assertEqual(self.probe_id(), first)
        self.assertEqual(profile_values()["config1"], first)

    def test_profile_rules_decide_the_identifier(self):
        derived = self.probe_id()
        current = profile_values()
        stored = "00112233445566778899aabbccddeeff"
        cases = [
            # (what, profile changes, expected identifier, profile rewritten)
            ("same hardware keeps the stored identifier", {"config1": stored}, stored, False),
            ("stored identifier in upper case", {"config1": stored.upper()}, stored, False),
            # The disk fingerprint still matches (where no disk answers, it is empty on both sides).
            ("new network card", {"config1": stored, "config2": md5_hex("x")}, stored, False),
            ("other processor", {"config1": stored, "config4": md5_hex("other")}, derived, True),
            ("short config1", {"config1": stored[:31]}, derived, True),
            ("config1 that is not hexadecimal", {"config1": "z" * 32}, derived, True),
        ]
        for what, changes, expected, rewritten in cases:
            with self.subTest(what):
                write_profile(dict(current, **changes))
                before = profile_path().read_bytes()
                self.assertEqual(self.probe_id(), expected)
                after = profile_path().read_bytes()
                if rewritten:
                    self.assertEqual(profile_values(), dict(current, config1=expected))
                else:
                    self.assertEqual(after, before)


if __name__ == "__main__":
    unittest.main()
