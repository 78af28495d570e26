"""The documents as a reader meets them: links that lead somewhere, a manual
page that renders, and an installation that holds them all.

RELAX19_SOURCE names the sources, RELAX19_BUILD a build of them and CMAKE
the cmake that made it. Run with the tests' names as arguments.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("RELAX19_SOURCE", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DOCUMENTS = ["README.md"] + sorted(os.path.relpath(path, SOURCE) for path in glob.glob(os.path.join(SOURCE, "docs", "*.md")))
MANUAL = os.path.join(SOURCE, "docs", "relax19.1")


def read(name):
    with open(os.path.join(SOURCE, name), encoding="utf-8") as file:
        return file.read()


def anchor(heading):
    """A heading's anchor as the usual Markdown renderers make it."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


class LinksTest(unittest.TestCase):
    def test_every_link_of_the_documents_leads_to_a_file_and_heading_there(self):
        self.assertGreater(len(DOCUMENTS), 10)
        for document in DOCUMENTS:
            for target in re.findall(r"\]\(([^)\s]+)\)", read(document)):
                if re.match(r"[a-z]+:", target):
                    continue
                with self.subTest(document=document, link=target):
                    path, _, fragment = target.partition("#")
                    linked = os.path.normpath(os.path.join(os.path.dirname(document), path)) if path else document
                    self.assertTrue(os.path.exists(os.path.join(SOURCE, linked)), f"{document}: no {linked}")
                    if fragment:
                        headings = [anchor(h) for h in re.findall(r"^#+ (.+)$", read(linked), re.M)]
                        self.assertIn(fragment, headings, f"{document}: {linked} has no heading #{fragment}")

    def test_every_document_is_reached_from_the_readme(self):
        readme = read("README.md")
        for document in DOCUMENTS[1:]:
            with self.subTest(document=document):
                self.assertIn(f"]({document})", readme)


class ManualTest(unittest.TestCase):
    def test_the_manual_page_renders_without_a_warning(self):
        groff = shutil.which("groff")
        if not groff:
            self.skipTest("no groff here")
        done = subprocess.run([groff, "-man", "-Tutf8", "-ww", "-z", MANUAL], capture_output=True, timeout=60,
                              env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))

    def test_the_manual_page_names_every_variable_the_environment_document_does(self):
        with open(MANUAL, encoding="utf-8") as file:
            manual = file.read().replace("\\-", "-")
        names = set(re.findall(r"`((?:TES|TESS|RELAX19)[A-Z0-9_]*)`", read("docs/environment.md")))
        self.assertIn("RELAX19_RECORD", names)
        for name in sorted(names):
            with self.subTest(variable=name):
                self.assertIn(name, manual, f"docs/relax19.1 does not name {name}, which docs/environment.md does: "
                              "add it to the manual page's ENVIRONMENT")


class InstallTest(unittest.TestCase):
    def test_install_puts_the_program_its_documents_and_its_manual_page_where_a_distribution_expects_them(self):
        build = os.environ.get("RELAX19_BUILD")
        if not build:
            self.skipTest("RELAX19_BUILD names no build")
        with tempfile.TemporaryDirectory() as prefix:
            done = subprocess.run([os.environ.get("CMAKE", "cmake"), "--install", build, "--prefix", prefix],
                                  capture_output=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr.decode())
            wanted = ["bin/relax19", "share/man/man1/relax19.1"] + [
                os.path.join("share/doc/relax19", document) for document in DOCUMENTS]
            for name in wanted:
                with self.subTest(file=name):
                    self.assertTrue(os.path.isfile(os.path.join(prefix, name)))
            self.assertFalse(os.path.exists(os.path.join(prefix, "share/doc/relax19/docs/relax19.1")))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
