"""The shipped files against DLL planting and swapped files: what the import tables name, where libraries
bound at run time come from when copies are planted beside the program, the report component held
against replacement while it is checked and loaded, and the size budget."""
import hashlib
import importlib.machinery
import importlib.util
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

import winebed

OBJDUMP = os.environ.get("ORVO_OBJDUMP", "i686-w64-mingw32-objdump")
CROSS_CC = os.environ.get("ORVO_CROSS_CC", "i686-w64-mingw32-gcc")

# Libraries the system maps from its own folder whatever the search path says (the known DLLs, and the
# common controls, which the manifest binds to the side-by-side store). Only these may be imported at start.
KNOWN_DLLS = {"kernel32.dll", "ntdll.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll",
              "ole32.dll", "oleaut32.dll", "shlwapi.dll", "comctl32.dll", "comdlg32.dll", "gdiplus.dll",
              "imm32.dll", "ws2_32.dll", "msvcrt.dll"}
# Libraries the program binds at run time (cmake/runtime_imports.cmake). Shcore, which it binds too, is not
# planted: Wine has no known-DLL section, and its own shell libraries import shcore while the program is
# mapped, through the search path (on Windows shcore is a known DLL).
RUNTIME_DLLS = ("winhttp.dll", "version.dll", "dbghelp.dll", "iphlpapi.dll", "netapi32.dll", "uxtheme.dll",
                "dwmapi.dll")
ERROR_SHARING_VIOLATION = 32


def load_release_script():
    loader = importlib.machinery.SourceFileLoader("release_script", str(winebed.SOURCE_DIR / "scripts" / "release"))
    module_spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(module_spec)
    loader.exec_module(module)
    return module


def objdump(path):
    return subprocess.run([OBJDUMP, "-p", str(path)], capture_output=True, text=True, check=True).stdout


def imported_dlls(dump):
    return {name.lower() for name in re.findall(r"^\s*DLL Name: (\S+)$", dump, re.M)}


def probe_lines(output):
    """{step: value} and the list of module paths from dll_load_probe's output."""
    steps, modules = {}, []
    for line in output.splitlines():
        key, _, value = line.strip().partition(" ")
        if key == "module":
            modules.append(value)
        else:
            steps[key] = value
    return steps, modules


class ImportTableTest(unittest.TestCase):
    """Static checks of both modules: no test bed needed."""

    def test_modules_import_only_known_dlls_and_take_aslr_and_dep(self):
        for name in ("OrvoDownloader.exe", "dr.dll"):
            with self.subTest(module=name):
                dump = objdump(winebed.BIN_DIR / name)
                imports = imported_dlls(dump)
                self.assertIn("kernel32.dll", imports)
                self.assertEqual(imports - KNOWN_DLLS, set(),
                                 f"{name} imports libraries that would be looked up in its own folder")
                self.assertIn("DYNAMIC_BASE", dump)
                self.assertIn("NX_COMPAT", dump)
                # Without relocations the system cannot move the module, whatever the flag says.
                relocations = re.search(r"^Entry 5 [0-9a-f]+ ([0-9a-f]+) Base Relocation Directory", dump, re.M)
                self.assertTrue(relocations and int(relocations.group(1), 16) > 0, name)

    def test_shipped_size_is_within_budget(self):
        cache = (winebed.BUILD_DIR / "CMakeCache.txt").read_text(encoding="utf-8", errors="replace")
        build_type = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", cache, re.M)
        if not build_type or build_type.group(1) not in ("Release", "MinSizeRel"):
            self.skipTest("the budget applies to release builds")
        release = load_release_script()
        size = release.shipped_size(winebed.BIN_DIR / "OrvoDownloader.exe", winebed.BIN_DIR / "dr.dll")
        print(f"shipped size: {size} bytes of {release.SIZE_BUDGET}")
        self.assertLessEqual(size, release.SIZE_BUDGET)


class PlantedLibraryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = pathlib.Path(tempfile.mkdtemp())
        cls.planted = cls.scratch / "planted.dll"
        subprocess.run([CROSS_CC, "-shared", "-O2", "-s", "-o", str(cls.planted),
                        str(winebed.HERE / "planted" / "planted_library.c")], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def stage(self, folder, program):
        """The program in a folder of its own, with a planted copy under every run-time name."""
        target = winebed.drive_c() / folder
        shutil.rmtree(target, ignore_errors=True)
        target.mkdir(parents=True)
        for name in RUNTIME_DLLS:
            shutil.copyfile(self.planted, target / name)
        shutil.copyfile(winebed.BIN_DIR / program, target / program)
        self.addCleanup(shutil.rmtree, target, True)
        return target / program

    @staticmethod
    def planted_loads(folder):
        return sorted(p.name for p in folder.glob("*.loaded"))

    def test_runtime_libraries_come_from_the_system_folder(self):
        probe = self.stage("orvo-plant-probe", "dll_load_probe.exe")
        code, out, err = winebed.run(probe, ["bound"])
        self.assertEqual(code, 0, err)
        steps, modules = probe_lines(out)
        self.assertEqual(steps.get("restricted"), "1 fallback 0 heap 1", out)
        for name in ("winhttp", "version", "dbghelp", "iphlpapi", "netapi32", "uxtheme", "dwmapi"):
            self.assertIn(name, steps, f"{name} was not called: {out}")
        # The planted code never ran. (Module paths prove nothing under Wine: a library it maps as its own
        # builtin while the program starts is listed under the planted file's path.)
        self.assertEqual(self.planted_loads(probe.parent), [])

        # The control: loaded by bare name without the hardening, a planted copy runs. Wine maps its own
        # builtin for most of these names whatever lies in the folder (here only dwmapi's copy runs), so
        # for the others the import-table check is what guards the program.
        for marker in probe.parent.glob("*.loaded"):
            marker.unlink()
        code, out, err = winebed.run(probe, ["plain"])
        self.assertEqual(code, 0, err)
        print(f"loaded by bare name without the hardening: {self.planted_loads(probe.parent)}")
        if not self.planted_loads(probe.parent):
            self.skipTest("this Wine never maps a library from the program's folder, so planting cannot be "
                          "shown here; the import-table check covers the static imports")

    def test_program_maps_no_planted_library(self):
        program = self.stage("orvo-plant-program", "OrvoDownloader.exe")
        winebed.reset_product_state()
        proc = winebed.start(program)
        try:
            proc.communicate(timeout=30)
        except subprocess.TimeoutExpired:  # a window waiting for the user: the libraries are bound by now
            proc.kill()
            proc.communicate()
        self.assertEqual(self.planted_loads(program.parent), [])
        logs = winebed.run_logs(program.stem)
        self.assertTrue(logs, "the program wrote no run log")
        log = winebed.read_log(logs[-1])
        self.assertIn("OrvoDownload Start.", log)
        self.assertNotIn("Restrict the library search", log)
        self.assertNotIn("heap corruption failed", log)


class HeldComponentTest(unittest.TestCase):
    def test_component_cannot_be_replaced_between_check_and_load(self):
        folder = winebed.drive_c() / "orvo-held"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        self.addCleanup(shutil.rmtree, folder, True)
        probe = folder / "dll_load_probe.exe"
        shutil.copyfile(winebed.BIN_DIR / "dll_load_probe.exe", probe)
        component = folder / "dr.dll"
        shutil.copyfile(winebed.BIN_DIR / "dr.dll", component)
        digest = hashlib.md5(component.read_bytes()).hexdigest()

        code, out, err = winebed.run(probe, ["held", winebed.to_windows_path(component)])
        self.assertEqual(code, 0, err)
        steps, modules = probe_lines(out)
        self.assertEqual(steps.get("held-write"), str(ERROR_SHARING_VIOLATION), out)
        for step in ("held-replace", "held-rename", "held-delete"):
            self.assertNotEqual(steps.get(step, "0"), "0", f"{step} succeeded while the file was held: {out}")
        self.assertEqual(steps.get("held-md5"), digest, out)
        self.assertEqual(steps.get("load"), "0", out)
        self.assertIn(winebed.to_windows_path(component).lower(), [m.lower() for m in modules])
        self.assertEqual(component.read_bytes(), (winebed.BIN_DIR / "dr.dll").read_bytes())
        self.assertEqual(steps.get("rejected"), "577", out)  # a failed check loads nothing


if __name__ == "__main__":
    unittest.main()
