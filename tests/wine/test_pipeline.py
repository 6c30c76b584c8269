"""The install pipeline under Wine, against the local catalogue server and the stand-ins for the maker's
programs: a full run, the cached re-run, every failure with its error code and stop reason, channel
lists, the installer switch and shortcut rules, and stopping a run while it waits."""
import os
import unittest

import pipelinebed as bed_
import sample_catalogue
import winebed
from pipelinebed import records, reset, run_probe, set_control

ALL_SWITCHES = {name: True for name in ("installMarket", "installUI", "installVDI", "installVDI71", "installRootfs",
                                        "installVmbox")}
MARKET_AND_UI = {"installMarket": True, "installUI": True}
ORDER = [k[0] for k in sample_catalogue.KINDS]
EXIT_REQUEST = "stop install by exit request."
UINT64_MINUS_ONE = 2**64 - 1


def codes(result):
    return bed_.event_codes(result)


def events_of(result, code):
    return [e for e in result["events"] if e[0] == code]


class PipelineTest(bed_.BedCase):

    def probe(self, **values):
        return run_probe(self.bed, **values)

    def publish_market_item(self, **overrides):
        self.bed.publish_catalogue(sample_catalogue.catalogue_xml([self.bed.item(7, **overrides)]))

    def test_full_run_cached_rerun_and_nothing_left_to_do(self):
        reset()
        game = dict(switches=ALL_SWITCHES, pkgName="com.orvo.game", gameName="Orvo Game",
                    marketExternParams="-from test")
        result = self.probe(**game)

        self.assertEqual((result["installState"], result["errorCode"], result["stopReason"]), (10, 0, ""))
        downloads = [c for i in ORDER for c in ((201, i), (203, i))]
        installs = [c for i in ORDER for c in ((301, i), (303, i))]
        self.assertEqual([(e[0], e[2]) for e in result["events"]],
                         [(100, 0), (102, 0), (200, 0)] + downloads + [(204, 0), (300, 0)] + installs +
                         [(304, 0), (1003, 0)])
        self.assertEqual(result["events"][-1][1], 10, "event 1003 carries the finished state")
        self.assertEqual(result["progress"][-1], 100)
        self.assertRegex(result["progressTexts"][0], r"[^0-9.]0%$")
        self.assertEqual((result["timerStarts"], result["timerStops"], result["errorCalls"]), (1, 1, 0))

        for cid, name, localaddpath, key, files in sample_catalogue.KINDS:
            folder = bed_.install_path() / localaddpath.replace("\\", "/")
            self.assertEqual(winebed.reg_value("HKLM", key, "InstallPath"), bed_.win(folder), key)
            for file in files:
                self.assertTrue((folder / file).is_file(), f"{folder / file}")
        packages = records("package")
        self.assertEqual([r["name"] for r in packages], [k[1] for k in sample_catalogue.KINDS])
        for record in packages:
            self.assertEqual(record["show"], 0)  # SW_HIDE
            # Each package runs in a run folder of its own next to the cache, which is its current folder.
            self.assertEqual(record["cwd"], record["program"].rsplit("\\", 1)[0])
            self.assertRegex(record["cwd"], r"\\orvo-pipeline\\Run[0-9A-F]{8}$")
        self.assertEqual(len({r["cwd"] for r in packages}), len(packages))
        self.assertTrue(all(r["show"] == 0 and r["args"] == "" for r in records("stager")))

        market = records("mercato")
        self.assertEqual(len(market), 1)
        self.assertEqual(market[0]["program"], bed_.win(bed_.install_path() / "Mercato" / "Mercato.exe"))
        self.assertEqual(market[0]["args"], " -pkg com.orvo.game -apksupplyid 1000 -displayname Orvo Game -from test")
        self.assertEqual(market[0]["show"], 5)
        self.assertTrue((winebed.desktop_dir() / "Orvo Game.lnk").is_file())
        icon = bed_.install_path() / "Mercato" / "Icons" / "com.orvo.game" / "Game.Ico"
        self.assertEqual(icon.read_bytes(), (winebed.SOURCE_DIR / "src" / "resources" / "game.ico").read_bytes())
        self.assertEqual(len(icon.read_bytes()), 16958)
        speed = winebed.reg_query("HKCU", r"Software\Corvane\Kelvara\GameDownload")["DownloadSpeed"]
        self.assertEqual(speed[0], "REG_DWORD")
        self.assertGreater(int(speed[1], 16), 0, "the mean of measured samples")

        # Uninstalled again, the packages still cached: nothing is fetched and the speed stays as it was.
        reset(keep_packages=True)
        winebed.reg_set("HKCU", r"Software\Corvane\Kelvara\GameDownload", "DownloadSpeed", "4242", "REG_DWORD")
        self.bed.server.reset()
        rerun = self.probe(**game)
        self.assertEqual((rerun["installState"], rerun["errorCode"]), (10, 0))
        self.assertEqual(codes(rerun), [100, 102, 200, 204, 300] + [c for _ in ORDER for c in (301, 303)] + [304, 1003])
        self.assertEqual(self.bed.server.package_hits(), [])
        self.assertEqual(winebed.reg_value("HKCU", r"Software\Corvane\Kelvara\GameDownload", "DownloadSpeed"),
                         hex(4242))
        self.assertEqual(len(records("mercato")), 1)

        # Everything installed: completion at once, asked for twice, the market started once.
        bed_.fake_dir().joinpath("records.jsonl").unlink()
        self.bed.server.reset()
        done = self.probe(**game)
        self.assertTrue(done["installedAtStart"])
        self.assertEqual(codes(done), [2, 1003])
        self.assertEqual(done["completeCalls"], 2)
        self.assertEqual(len(records("mercato")), 1)
        self.assertEqual(self.bed.server.requests, [])

    def test_failures_carry_their_error_code_and_stop_reason(self):
        download_stop, install_stop = "stop install by download error.", "stop install by install error."
        port = bed_.closed_port()
        unreachable = {"catalogueUrl": f"https://127.0.0.1:{port}/downloads/xml/compoment.xml",
                       "catalogueFallbackUrl": f"https://127.0.0.1:{port}/open/qrx/xml/compoment.xml"}
        cases = [
            # name, catalogue item overrides (None: sample), control.ini, probe settings, error, stop reason, events
            ("catalogue unreachable", None, {}, unreachable, 2, "stop install by download component xml error.",
             [(100, 0, 0), (101, 2, 0)]),
            ("broken XML", "<Components><Item id=", {}, {}, 3, "stop install by parse component xml error.",
             [(100, 0, 0), (102, 0, 0), (101, 3, 0)]),
            ("missing filesize", {"filesize": None}, {}, {}, 3, "invalid stoull argument", [(100, 0, 0), (102, 0, 0)]),
            ("name leaving its folder", {"name": "..\\..\\evil.exe"}, {}, {}, 3,
             "unsafe component item name or localaddpath", [(100, 0, 0), (102, 0, 0)]),
            ("MD5 mismatch", {"hash": "0" * 32}, {}, {}, 20, download_stop,
             [(201, 0, 7), (203, 0, 7), (202, 20, 7, 200, 0)]),
            ("package not found", {"url": "PACKAGE_404"}, {}, {}, 20, download_stop,
             [(201, 0, 7), (203, 0, 7), (202, 20, 7, 404, 0)]),
            ("empty url", {"url": ""}, {}, {}, 21, download_stop, [(201, 0, 7), (202, 21, 7, 0, 3)]),
            ("package exit 5", None, {"package": {"MercatoSetup.exe": 5}}, {}, 14, install_stop,
             [(300, 0, 0), (301, 0, 7), (302, 14, 7)]),
            ("installer not unpacked", None, {"package.unpack": {"MercatoSetup.exe": 0}}, {}, 15, install_stop,
             [(301, 0, 7), (302, 15, 7)]),
            ("installer exit 1000", None, {"stager": {"7": 1000}}, {}, 16, install_stop, [(301, 0, 7), (302, 16, 7)]),
            ("setup folder undeletable", None, {}, {}, 19, install_stop, [(301, 0, 7), (302, 19, 7)]),
        ]
        for name, item, control, values, error, reason, tail in cases:
            with self.subTest(name):
                # Download failures need a download: only the installation cases use the cached package.
                reset(keep_packages=error not in (2, 3, 20, 21))
                set_control(control)
                if isinstance(item, str):
                    self.bed.publish_catalogue(item.encode())
                elif item is None:
                    self.bed.publish_sample(ids=[7])
                else:
                    if item.get("url") == "PACKAGE_404":
                        item["url"] = self.bed.package_url("missing.exe")
                    self.publish_market_item(**item)
                locked = bed_.temp_path() / "Mercato" / "Setup" / "locked.dat"
                if name == "setup folder undeletable":
                    locked.parent.mkdir(parents=True, exist_ok=True)
                    locked.write_text("in use")
                    os.chmod(locked, 0o444)  # Wine refuses to delete a read-only file
                try:
                    result = self.probe(**values)
                finally:
                    if locked.exists():
                        os.chmod(locked, 0o644)

                self.assertEqual(result["errorCode"], error)
                self.assertEqual(result["stopReason"], reason)
                self.assertEqual(result["installState"], 11)
                self.assertEqual(result["errorCalls"], 1)
                events = [tuple(e[:len(t)]) for e, t in zip(result["events"][-2 - len(tail):-2], tail)]
                self.assertEqual(events, tail)
                self.assertEqual(result["events"][-2][:2], [1001, error])
                self.assertEqual(result["events"][-1][:2], [1003, 11])
                # An unfinished install leaves no product keys behind.
                self.assertIsNone(winebed.reg_query("HKLM", winebed.PRODUCT_KEY))
                if name == "name leaving its folder":
                    self.assertIn("would leave its folder", bed_.last_probe_log())
                    self.assertEqual(self.bed.server.package_hits(), [])
                    self.assertFalse((bed_.root_dir() / "evil.exe").exists())

        # A package exit code of 1000 is success.
        reset(keep_packages=True)
        set_control({"package": {"MercatoSetup.exe": 1000}})
        result = self.probe()
        self.assertEqual((result["installState"], result["errorCode"]), (10, 0))

    def test_odd_entries_for_kinds_not_installed_are_left_alone(self):
        odd = sample_catalogue.item_xml(self.bed.packages[3], self.bed.package_url("odd.exe"), name="con.exe",
                                        localaddpath="..\\Odd")
        unknown = sample_catalogue.item_xml(self.bed.packages[1], "", id="4", name="", localaddpath="..\\..\\Odd")
        channel_odd = sample_catalogue.item_xml(self.bed.packages[2], "", name="..")
        self.bed.publish_catalogue(sample_catalogue.catalogue_xml([self.bed.item(7), odd, unknown],
                                                                  [("1000", [channel_odd])]))
        reset()
        result = self.probe()
        self.assertEqual((result["installState"], result["errorCode"], result["stopReason"]), (10, 0, ""))
        self.assertEqual([i["name"] for i in result["items"]], ["MercatoSetup.exe"])
        self.assertEqual(self.bed.server.package_hits(), ["/packages/MercatoSetup.exe"])
        for folder in (bed_.root_dir() / "Odd", winebed.drive_c() / "Odd", bed_.temp_path() / "con.exe"):
            self.assertFalse(folder.exists(), folder)
        self.assertNotIn("would leave its folder", bed_.last_probe_log())

    def test_channel_list_replaces_the_general_item_for_its_supply_ids(self):
        channel = sample_catalogue.build_package(winebed.BIN_DIR, 7, self.bed.package_dir / "MercatoChannel.exe",
                                                 tag="channel")
        self.bed.server.publish("/packages/MercatoChannel.exe", channel["path"])
        channel_item = sample_catalogue.item_xml(channel, self.bed.package_url("MercatoChannel.exe"))
        xml = sample_catalogue.catalogue_xml([self.bed.item(7)], [("1000-1999,2500", [channel_item])])
        # Only the fallback address has the catalogue: the primary answers 404.
        self.bed.publish_catalogue(xml, paths=[bed_.FALLBACK])
        reset()
        for supply_id, expected in ((1999, "MercatoChannel.exe"), (2000, "MercatoSetup.exe"),
                                    (2500, "MercatoChannel.exe")):
            with self.subTest(supply_id):
                reset(keep_packages=True)
                self.bed.server.reset()
                result = self.probe(supplyId=supply_id)
                self.assertEqual(result["errorCode"], 0)
                self.assertEqual([i["name"] for i in result["items"]], [expected])
                self.assertEqual([p for _, p, _ in self.bed.server.requests][:2], [bed_.PRIMARY, bed_.FALLBACK])
                self.assertEqual(records("package")[-1]["name"], expected)

    def test_installer_switch_and_shortcut_rules(self):
        cases = [
            # settings, stager args for 7 and 1, shortcut on the desktop (None: none), market started
            ({}, "-nodesktopIcon", "Sollum助手.lnk", True),
            ({"international": 1}, "-nodesktopIcon", "Riverlet.lnk", True),
            ({"createMarketIcon": True}, "", "Sollum助手.lnk", True),
            ({"silentMode": 1}, "", "Sollum助手.lnk", True),
            ({"pkgName": "com.orvo.game", "gameName": "Orvo Game", "createIconChecked": False}, "", None, True),
            ({"switches": {"installMarket": False, "installUI": True}}, None, None, False),
        ]
        reset()
        for values, market_args, link, market_started in cases:
            with self.subTest(values):
                reset(keep_packages=True)
                result = self.probe(**{"switches": MARKET_AND_UI, **values})
                self.assertEqual(result["errorCode"], 0)
                args = {r["id"]: r["args"] for r in records("stager")}
                self.assertEqual(args.get("7"), market_args)
                self.assertEqual(args["1"], "")
                links = sorted(p.name for p in winebed.desktop_dir().glob("*.lnk"))
                self.assertEqual(links, [link] if link else [])
                self.assertFalse((bed_.install_path() / "Mercato" / "Icons").exists())
                self.assertEqual(len(records("mercato")), 1 if market_started else 0)
                if not market_started:
                    self.assertIn("mercato install folder is unknown", bed_.last_probe_log())

    def test_stop_request_ends_the_worker_within_a_second(self):
        # During a download that the server holds up after a few megabytes.
        reset()
        self.publish_market_item(url=self.bed.server.url(
            "/blob/MercatoSetup.exe?size=400000000&stall_at=20000000&stall_times=1000"))
        result = self.probe(stopWhen="progress", stopAfterMs=300)
        self.assertLess(result["stopJoinMs"], 1000)
        # The state keeps the phase the run was left in.
        self.assertEqual((result["installState"], result["stopReason"], result["errorCode"]), (1, EXIT_REQUEST, 0))
        self.assertEqual(events_of(result, 1003)[0][1], 1)
        self.assertEqual(result["closeResult"], 2)
        self.assertNotIn(1001, codes(result))
        self.assertNotIn(202, codes(result))
        self.assertIsNone(winebed.reg_query("HKLM", winebed.PRODUCT_KEY))

        # While the installer runs: the run ends, the installer is left to finish on its own.
        reset()
        self.bed.publish_sample(ids=[7])
        set_control({"stager.sleep": {"7": 4000}})
        result = self.probe(stopWhen="installing", stopAfterMs=300)
        self.assertLess(result["stopJoinMs"], 1000)
        self.assertEqual((result["installState"], result["stopReason"]), (2, EXIT_REQUEST))
        self.assertEqual(events_of(result, 1003)[0][1], 2)
        self.assertEqual(len(records("stager")), 1)


if __name__ == "__main__":
    unittest.main()
