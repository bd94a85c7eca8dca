"""The program as a user's desktop gets it: the files `cmake --install` puts
in place, validated as the desktop validates them, and the Debian package,
checked by lintian and started from where it installs."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from xsession import XSession

BUILD = os.environ["KALVERO_BUILD_DIR"]
APP_ID = "org.example.Kalvero"

INSTALLED = sorted([
    "bin/Kalvero",
    f"share/applications/{APP_ID}.desktop",
    "share/doc/kalvero/changelog.gz",
    "share/doc/kalvero/copyright",
    f"share/icons/hicolor/32x32/apps/{APP_ID}.png",
    f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "share/man/man1/Kalvero.1.gz",
    f"share/metainfo/{APP_ID}.metainfo.xml",
])


def run(*command, cwd=None):
    return subprocess.run(command, cwd=cwd, check=True, text=True, capture_output=True).stdout


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, _, names in os.walk(folder) for name in names)


class Installation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="kalvero-install-")
        cls.prefix = os.path.join(cls.scratch, "prefix")
        run("cmake", "--install", BUILD, "--prefix", cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_installs_exactly_the_intended_files(self):
        self.assertEqual(files_below(self.prefix), INSTALLED)

    def test_desktop_entry_is_valid(self):
        entry = os.path.join(self.prefix, "share/applications", f"{APP_ID}.desktop")
        self.assertEqual(run("desktop-file-validate", entry), "")
        with open(entry, encoding="utf-8") as text:
            fields = dict(line.rstrip("\n").split("=", 1) for line in text if "=" in line)
        self.assertEqual(fields["Exec"], "Kalvero")
        self.assertEqual(fields["Icon"], APP_ID)
        self.assertEqual(fields["StartupWMClass"], APP_ID)

    def test_metainfo_is_valid(self):
        metainfo = os.path.join(self.prefix, "share/metainfo", f"{APP_ID}.metainfo.xml")
        run("appstreamcli", "validate", "--no-net", metainfo)
        with open(metainfo, encoding="utf-8") as text:
            self.assertIn('<release version="1.0"', text.read())


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="kalvero-package-")
        run("cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-G", "DEB",
            "-B", cls.scratch)
        cls.package = os.path.join(cls.scratch, "kalvero_1.0_amd64.deb")
        if not os.path.exists(cls.package):
            found = [name for name in os.listdir(cls.scratch) if name.endswith(".deb")]
            cls.package = os.path.join(cls.scratch, found[0])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def field(self, name):
        return run("dpkg-deb", "--field", self.package, name).strip()

    def test_names_and_version(self):
        self.assertEqual(self.field("Package"), "kalvero")
        self.assertEqual(self.field("Version"), "1.0")

    def test_dependencies_come_from_the_linked_libraries(self):
        depends = [re.sub(r"\s*\(.*\)", "", item).strip()
                   for item in self.field("Depends").split(",")]
        for package in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "libc6",
                        "fonts-liberation2", "libqt6svg6"):
            self.assertIn(package, depends)
        self.assertEqual(self.field("Recommends"), "qt6-wayland")

    def test_holds_the_installed_files(self):
        listing = run("dpkg-deb", "--contents", self.package)
        paths = sorted(line.split()[-1].lstrip(".").lstrip("/") for line in listing.splitlines()
                       if not line.startswith("d"))
        self.assertEqual(paths, ["usr/" + path for path in INSTALLED])

    def test_lintian_finds_no_error_and_no_warning(self):
        command = ["lintian", "--fail-on", "error,warning"]
        if os.geteuid() == 0:
            command.append("--allow-root")
        result = subprocess.run(command + [self.package], text=True, capture_output=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_installed_program_starts_and_ends(self):
        root = os.path.join(self.scratch, "root")
        run("dpkg-deb", "--extract", self.package, root)
        with XSession() as session:
            process, window = session.start(os.path.join(root, "usr/bin/Kalvero"))
            self.assertIn(APP_ID, session.strings(window, "WM_CLASS"))
            session.wait_for_focus(window)
            session.key("alt+F4")
            self.assertEqual(session.wait_for_exit(process), 0)


if __name__ == "__main__":
    unittest.main()
