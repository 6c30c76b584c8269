"""What another account, or a program of the same user without elevation, can do to an elevated install:
change a verified package between its check and its start, hand the program its own catalogue through
the temporary copy, or plant links where the program deletes. Wine keeps no DACLs, so what is shown
here rests on share modes and on the program's own checks; the DACLs themselves are checked as data by
the native tests."""
import json
import os
import time
import unittest

import pipelinebed as bed_
import sample_catalogue
import winebed
from pipelinebed import records, reset, run_probe, set_control


class HeldPackageTest(bed_.BedCase):
    sample_ids = [7]

    def test_package_cannot_be_changed_between_its_check_and_its_start(self):
        reset()
        first = run_probe(self.bed)  # fills the cache
        self.assertEqual(first["errorCode"], 0)
        self.bed.server.reset()

        reset(keep_packages=True)
        # The package stays a while in its run folder, so the watcher surely finds it there.
        set_control({"package.sleep": {"MercatoSetup.exe": 1500}})
        package = bed_.temp_path() / "Mercato" / "MercatoSetup.exe"
        genuine = package.read_bytes()
        stop, out = bed_.root_dir() / "watch.stop", bed_.root_dir() / "watch.json"
        stop.unlink(missing_ok=True)
        out.unlink(missing_ok=True)
        watcher = winebed.start(winebed.stage_program("tamper_watch.exe", folder=bed_.ROOT),
                                [bed_.win(package), bed_.win(bed_.root_dir()), bed_.win(stop), bed_.win(out)])
        # Run folders left by runs that other tests stopped mid-install are not this run's.
        earlier = set(bed_.root_dir().glob("Run*"))
        try:
            result = run_probe(self.bed)
        finally:
            stop.write_text("stop")
            watcher.communicate(timeout=60)
        seen = json.loads(out.read_text())

        self.assertEqual((result["installState"], result["errorCode"]), (10, 0))
        self.assertEqual(self.bed.server.package_hits(), [], "the cached package was used")
        self.assertEqual((seen["tamperedInCache"], seen["tamperedInRunFolder"]), (0, 0), seen)
        self.assertGreater(seen["heldInRunFolder"], 0, seen)
        # It ran from a fresh folder next to the cache, as its current folder, and unpacked there.
        run = records("package")[-1]
        folder = run["program"].rsplit("\\", 1)[0]
        self.assertRegex(folder, r"\\orvo-pipeline\\Run[0-9A-F]{8}$")
        self.assertEqual(run["cwd"], folder)
        self.assertTrue(run["unpacked"])
        self.assertEqual(records("stager")[-1]["program"], folder + "\\Setup\\Stager.exe")
        # Afterwards the package is back in the cache, unchanged, and the run folder is gone.
        self.assertEqual(package.read_bytes(), genuine)
        # The watcher itself pokes into run folders until told to stop, so on a busy machine it may still
        # hold the emptied folder when the program's removal gives up; the package must be out of it.
        left = set(bed_.root_dir().glob("Run*")) - earlier
        self.assertEqual([f for f in left if any(f.iterdir())], [])

    def test_catalogue_is_parsed_from_the_answer_not_from_its_file(self):
        reset()
        hostile = sample_catalogue.catalogue_xml([self.bed.item(7, name="Evil.exe")])
        (bed_.root_dir() / "hostile.xml").write_bytes(hostile if isinstance(hostile, bytes) else hostile.encode())
        folder = winebed.temp_dir() / "OrvoDownload"
        folder.mkdir(parents=True, exist_ok=True)
        before = set(folder.glob("*.tmp"))
        stop = bed_.root_dir() / "swap.stop"
        stop.unlink(missing_ok=True)
        swapper = winebed.start(winebed.stage_program("catalogue_swap.exe", folder=bed_.ROOT),
                                [bed_.win(folder), bed_.win(stop), bed_.win(bed_.root_dir() / "hostile.xml")])
        self.assertEqual(swapper.stdout.readline().strip(), b"watching")
        try:
            # The primary address takes the connection and never answers: the fetch takes a while, and the
            # swapper its chance however busy the machine is.
            with bed_.SilentPort() as silent:
                result = run_probe(self.bed, catalogueUrl=f"https://127.0.0.1:{silent.port}/x.xml",
                                   catalogueFallbackUrl=self.bed.server.url(bed_.FALLBACK))
        finally:
            stop.write_text("stop")
            out, _ = swapper.communicate(timeout=60)

        self.assertIn(b"swapped", out, "the swapper took the temporary file")
        self.assertEqual((result["installState"], result["errorCode"]), (10, 0))
        self.assertEqual([i["name"] for i in result["items"]], ["MercatoSetup.exe"])
        log = bed_.last_probe_log()
        self.assertRegex(log, r"\[Error\].*write component xml file .* failed\. error code: 32")
        # The record is removed at the end of the run (here once the swapper lets it go).
        self.assertTrue(winebed.wait_until(lambda: set(folder.glob("*.tmp")) <= before, timeout=10),
                        set(folder.glob("*.tmp")) - before)


class LinkTest(unittest.TestCase):
    def test_links_are_removed_as_links_and_never_written_through(self):
        # Wine makes no links itself; links made on the Unix side are reparse points to it.
        winebed.ensure_prefix()
        root = winebed.drive_c() / "orvo-links"
        if root.exists():
            for link in (root / "Setup", root / "tree" / "Setup"):
                if link.is_symlink():
                    link.unlink()
        (root / "target").mkdir(parents=True, exist_ok=True)
        (root / "tree").mkdir(exist_ok=True)
        (root / "target" / "system.dll").write_text("precious")
        os.symlink(root / "target", root / "Setup")
        os.symlink("../target", root / "tree" / "Setup")
        code, out, err = winebed.run(winebed.BIN_DIR / "orvo_unittests.exe",
                                     ["--gtest_filter=SecureFilesTest.LinksAreNeverFollowedNorWrittenThrough"],
                                     env={"ORVO_LINK_FIXTURE": bed_.win(root)})
        self.assertEqual(code, 0, out + err)
        self.assertIn("[  PASSED  ] 1 test", out)
        self.assertNotIn("SKIPPED", out)
        # What the links point at is untouched. (Wine cannot remove the links themselves, see the test.)
        self.assertEqual((root / "target" / "system.dll").read_text(), "precious")


if __name__ == "__main__":
    unittest.main()
