"""tools/compare as a user runs it: a child process on record files.

RELAX19_COMPARE names the tool, SHORT_RUN_PROGRAM the benchmark with its
clock scripted (its records are the real program's). Run with the tests'
names as arguments: compare_test.py TableTest ChartTest ...
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

TOOL = os.environ.get("RELAX19_COMPARE",
                      os.path.join(os.path.dirname(__file__), "..", "..", "tools", "compare"))
RECORDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "records")
FIXTURE = os.path.join(RECORDS, "zen5.jsonl")


def compare(*arguments, stdin=b"", environment=None, folder=None):
    """The tool's status, standard output and standard error."""
    done = subprocess.run([sys.executable, TOOL, *arguments], input=stdin, capture_output=True, timeout=60,
                          cwd=folder or RECORDS, env=dict(os.environ, **(environment or {})))
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def fixture_record(line=0, **changes):
    with open(FIXTURE) as file:
        record = json.loads(file.read().splitlines()[line])
    for path, value in changes.items():
        *parents, key = path.split("__")
        place = record
        for parent in parents:
            place = place[parent]
        if value is None:
            del place[key]
        else:
            place[key] = value
    return json.dumps(record)


def rows(table):
    """The table's lines of runs, as lists of cells, with the heading's."""
    lines = [line for line in table.splitlines() if line and not line.startswith(" ") and
             not line.startswith("chart:")]
    return lines[0].split(), [line for line in lines[1:]]


class TableTest(unittest.TestCase):
    def test_runs_are_grouped_by_machine_and_sorted_by_build_and_start(self):
        status, out, err = compare("--no-chart", "zen5.jsonl", "laptop.jsonl")
        self.assertEqual((status, err), (0, ""))
        blocks = "\n".join(out.splitlines()[1:]).split("\n\n")
        runs = [[line for line in block.splitlines() if not line.startswith(" ")] for block in blocks]
        # A machine without a node name is known by its processor; the machines in order of name.
        self.assertEqual([{line.split()[0] for line in block} for block in runs], [{"-"}, {"laptop"}, {"zen5"}])
        self.assertIn("AMD Ryzen 7 5800X", runs[0][0])
        self.assertEqual([line.split()[-1] for line in runs[2]],
                         ["zen5.jsonl:2", "zen5.jsonl:3", "zen5.jsonl:5", "zen5.jsonl:1", "zen5.jsonl:4"])

    def test_each_build_has_its_median_and_spread_from_valid_runs_only(self):
        status, out, _ = compare("--no-chart", "zen5.jsonl", "laptop.jsonl")
        self.assertEqual(status, 0)
        self.assertIn("  zen5, 1.0: 3 runs, median 20712.00 MFLOPS, 20306.50 to 20980.25 (3.3 %)", out)
        self.assertIn("  zen5, 1.1: 2 runs, median 21454.71 MFLOPS, 21402.40 to 21507.01 (0.5 %)", out)
        # Three runs on the laptop, one of them invalid.
        self.assertIn("  laptop, 1.0: 2 runs, median 6557.65 MFLOPS,", out)
        self.assertRegex(out, r"laptop .* 7010\.00 .*invalid +laptop\.jsonl:3")

    def test_columns_of_what_the_records_hold_and_only_those(self):
        cases = [
            (["zen5.jsonl"], []),
            (["zen5.jsonl", "laptop.jsonl"], ["wall", "quiet"]),
            (["zen5.jsonl", "workers.jsonl"], ["workers"]),
        ]
        always = ["host", "processor", "build", "path", "wave", "sweeps", "MFLOPS", "seconds", "verdict", "record"]
        for files, extra in cases:
            with self.subTest(files=files):
                status, out, _ = compare("--no-chart", *files)
                self.assertEqual(status, 0)
                heading, _ = rows(out)
                self.assertEqual([cell for cell in heading if cell not in always], extra)
                self.assertEqual([cell for cell in heading if cell in always], always)

    def test_a_disturbed_run_reads_as_not_quiet_beside_its_wall_time(self):
        _, out, _ = compare("--no-chart", "laptop.jsonl")
        self.assertRegex(out, r"6012\.90 +57\.00 +88\.90 +no +valid")
        self.assertRegex(out, r"7102\.40 +56\.30 +56\.90 +yes +valid")

    def test_runs_of_other_worker_counts_are_other_builds(self):
        _, out, _ = compare("--no-chart", "workers.jsonl")
        self.assertIn("1.2 1 worker ", out)
        self.assertIn("1.2 4 workers ", out)
        self.assertNotIn("runs, median", out)
        with open(os.path.join(RECORDS, "workers.jsonl")) as file:
            team = json.loads(file.read().splitlines()[1])
        team["team"].update(ranks=2, threads_per_rank=2)
        with open(os.path.join(RECORDS, "workers.jsonl"), "rb") as file:
            records = file.read() + json.dumps(team).encode() + b"\n"
        _, out, _ = compare("--no-chart", "-", stdin=records)
        self.assertIn("1.2 4 workers on 2 ranks ", out)
        self.assertIn("1.2 4 workers ", out)

    def test_a_build_told_apart_by_whatever_differs_between_the_records(self):
        cases = [
            ({}, {}, ["1.1", "1.1"]),
            ({"program__revision": "1.1-3-gab12"}, {"program__revision": "1.1-4-gcd34"},
             ["1.1 1.1-3-gab12", "1.1 1.1-4-gcd34"]),
            ({"program__linkage": "static"}, {"program__linkage": "dynamic"}, ["1.1 dynamic", "1.1 static"]),
            ({"program__target": "i686 Windows"}, {}, ["1.1 i686 Windows", "1.1 x86-64 Linux"]),
            # A program of before the team had one worker.
            ({"team": {"workers": 1, "ranks": 1}}, {}, ["1.1", "1.1"]),
            ({"team": {"workers": 2, "ranks": 1}}, {}, ["1.1", "1.1 2 workers"]),
        ]
        for first, second, builds in cases:
            with self.subTest(first=first, second=second):
                records = fixture_record(0, **first) + "\n" + fixture_record(3, **second) + "\n"
                status, out, _ = compare("--no-chart", "-", stdin=records.encode())
                self.assertEqual(status, 0)
                found = sorted(re.search(r"Processor +(.*?) +avx512", line).group(1)
                               for line in out.splitlines() if line.startswith("zen5"))
                self.assertEqual(found, builds)

    def test_records_from_standard_input_and_a_record_s_control_bytes_shown_plain(self):
        record = fixture_record(processor__brand="Evil\u001b[2J\nCPU", system__node="a\tb")
        status, out, _ = compare("--no-chart", "-", stdin=(record + "\n").encode())
        self.assertEqual(status, 0)
        self.assertNotIn("\x1b", out)
        self.assertRegex(out, r"\na\?b +Evil\?\[2J\?CPU ")
        self.assertIn("standard input:1", out)


class ChartTest(unittest.TestCase):
    def test_chart_written_as_png_and_svg_with_each_machine_and_build(self):
        with tempfile.TemporaryDirectory() as folder:
            stem = os.path.join(folder, "chart")
            status, out, err = compare("--chart", stem, os.path.join(RECORDS, "zen5.jsonl"),
                                       os.path.join(RECORDS, "laptop.jsonl"))
            self.assertEqual(status, 0, err)
            self.assertIn(f"chart: {stem}.png, {stem}.svg", out)
            self.assertIn("1 run not valid left out of the chart", err)
            with open(stem + ".png", "rb") as file:
                self.assertEqual(file.read(8), b"\x89PNG\r\n\x1a\n")
            texts = " ".join(element.text or "" for element in ElementTree.parse(stem + ".svg").iter())
            for label in ["zen5", "laptop", "AMD Ryzen 7", "1.0", "1.1", "0.9", "MFLOPS (line 12)"]:
                self.assertIn(label, texts)
            with open(stem + ".svg", "rb") as file:
                first = file.read()
            # The same records, the same chart: it can be kept beside them.
            self.assertEqual(compare("--chart", stem, "zen5.jsonl", "laptop.jsonl")[0], 0)
            with open(stem + ".svg", "rb") as file:
                self.assertEqual(file.read(), first)

    def test_no_chart_without_matplotlib_or_a_folder_to_write_it_the_table_all_the_same(self):
        with tempfile.TemporaryDirectory() as folder:
            missing = os.path.join(folder, "no_matplotlib", "matplotlib")
            os.makedirs(missing)
            with open(os.path.join(missing, "__init__.py"), "w") as file:
                file.write("raise ImportError('No module named matplotlib')\n")
            with open(os.path.join(folder, "file"), "w"):
                pass
            cases = [
                ({"PYTHONPATH": os.path.dirname(missing)}, os.path.join(folder, "c"),
                 "no chart drawn: matplotlib is not installed for this Python"),
                ({}, os.path.join(folder, "file", "c"), "no chart drawn: "),
            ]
            for environment, stem, message in cases:
                with self.subTest(message=message, stem=stem):
                    status, out, err = compare("--chart", stem, "zen5.jsonl", environment=environment)
                    self.assertEqual(status, 1)
                    self.assertIn("zen5.jsonl:1", out)
                    self.assertIn(message, err)
                    self.assertNotIn("Traceback", err)
                    self.assertFalse(os.path.exists(stem + ".png"))


    def test_the_chart_of_a_figure_against_workers(self):
        sys.path.insert(0, os.path.dirname(os.path.abspath(TOOL)))
        import relax19_charts
        with tempfile.TemporaryDirectory() as folder:
            stem = os.path.join(folder, "scaling", "chart")
            paths = relax19_charts.lines_by_workers(
                [("MFLOPS (line 12)", {"threads": [(1, 21000.0), (2, 40500.0), (4, 78000.0)],
                                       "copies": [(4, 60000.0), (1, 21000.0), (2, 39000.0)]}),
                 ("efficiency", {"threads": [(1, 1.0), (2, 0.96), (4, 0.93)]})], "scaling", stem)
            self.assertEqual(paths, [stem + ".png", stem + ".svg"])
            texts = [element.text for element in ElementTree.parse(stem + ".svg").iter() if element.text]
            for label in ["scaling", "workers", "efficiency", "threads", "copies", "1", "2", "4"]:
                self.assertIn(label, texts)


class BadInputTest(unittest.TestCase):
    def test_what_is_not_a_record_is_said_plainly_and_nothing_is_printed(self):
        good = fixture_record()
        cases = [
            ("a line not JSON", b'{"record": "relax19",\n', "bad.jsonl:1: not a relax19 results record (not JSON"),
            ("a bad line after good ones", (good + "\n" + good + "\nMFLOPS: 1\n").encode(),
             "bad.jsonl:3: not a relax19 results record (not JSON"),
            ("the report instead", b"  Loop executed for         7642  times\r\n",
             "bad.jsonl:1: not a relax19 results record (not JSON"),
            ("bytes", bytes(range(256)), "bad.jsonl:1: not a relax19 results record"),
            ("a number JSON has not", fixture_record().replace('"mflops": 21507.01', '"mflops": NaN').encode(),
             "bad.jsonl:1: not a relax19 results record (not JSON: NaN is no JSON value"),
            ("JSON of something else", b'{"name": "x"}\n',
             "bad.jsonl:1: not a relax19 results record (it has no \"record\": \"relax19\")"),
            ("a JSON array", b"[1, 2]\n", "bad.jsonl:1: not a relax19 results record (it has no"),
            ("a later version", fixture_record(record_version=2).encode(),
             "bad.jsonl:1: a record of version 2, later than this tool reads (1)"),
            ("a version that is none", fixture_record(record_version="1").encode(),
             "bad.jsonl:1: not a relax19 results record (its record_version is not a version)"),
            ("a record cut short", fixture_record(measured__mflops=None).encode(),
             "bad.jsonl:1: not a whole results record: measured.mflops is missing or not a number"),
            ("a field of another kind", fixture_record(sweeps__path=5).encode(),
             "bad.jsonl:1: not a whole results record: sweeps.path is missing or not a text"),
            ("an empty file", b"", "bad.jsonl: no records in it (the file is empty)"),
            ("blank lines", b"\n \n", "bad.jsonl: no records in it"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for name, content, message in cases:
                with self.subTest(name):
                    with open(os.path.join(folder, "bad.jsonl"), "wb") as file:
                        file.write(content)
                    status, out, err = compare(FIXTURE, "bad.jsonl", folder=folder)
                    self.assertEqual((status, out), (1, ""))
                    self.assertEqual(err.splitlines(), [err.splitlines()[0]])
                    self.assertTrue(err.startswith("compare: " + message), err)
                    self.assertNotIn("Traceback", err)

    def test_a_file_that_cannot_be_read_and_a_wrong_command_line(self):
        with tempfile.TemporaryDirectory() as folder:
            cases = [
                (["absent.jsonl"], 1, "compare: absent.jsonl: cannot be read: No such file or directory"),
                ([folder], 1, f"compare: {folder}: cannot be read: Is a directory"),
                ([], 2, "usage: compare"),
                (["--chart", "c", "--no-chart", "zen5.jsonl"], 2, "usage: compare"),
            ]
            for arguments, expected, message in cases:
                with self.subTest(arguments=arguments):
                    status, out, err = compare(*arguments)
                    self.assertEqual((status, out), (expected, ""))
                    self.assertTrue(err.startswith(message), err)
                    self.assertNotIn("Traceback", err)


class ProducedRecordsTest(unittest.TestCase):
    """Records the benchmark itself writes: a run, and one whose final field was made one ulp off."""

    def test_records_of_the_program_compared(self):
        program = os.environ.get("SHORT_RUN_PROGRAM")
        if not program:
            self.skipTest("SHORT_RUN_PROGRAM names no program")
        with tempfile.TemporaryDirectory() as folder:
            record = os.path.join(folder, "runs.jsonl")
            for arguments in ([], [], ["plant"]):
                done = subprocess.run([program, *arguments], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, timeout=120,
                                      env=dict(os.environ, RELAX19_RECORD=record, RELAX19_WORKERS=""))
                self.assertEqual(done.returncode, 0)
            status, out, err = compare("--chart", os.path.join(folder, "chart"), record)
            self.assertEqual(status, 0, err)
            heading, lines = rows(out)
            self.assertEqual(len(lines), 3)
            # What the program says the run ran beside: the machine by its node name.
            self.assertTrue({"wall", "quiet"} <= set(heading), heading)
            for line in lines:
                self.assertEqual(line.split()[0], os.uname().nodename)
                # The short run's 20 sweeps in the 3 s its clock reads.
                self.assertRegex(line, r" avx512| avx2\+fma| generic")
                self.assertRegex(line, r" 20 +914\.03 +3\.00 ")
            self.assertEqual([line.split()[-2] for line in lines], ["valid", "valid", "invalid"])
            self.assertIn("2 runs, median", out)
            self.assertIn("1 run not valid left out of the chart", err)
            self.assertTrue(os.path.getsize(os.path.join(folder, "chart.png")) > 0)

            # A run of two workers is another build's figure beside them.
            if hasattr(os, "sched_getaffinity") and len(os.sched_getaffinity(0)) < 2:
                return
            done = subprocess.run([program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=120,
                                  env=dict(os.environ, RELAX19_RECORD=record, RELAX19_WORKERS="2"))
            self.assertEqual(done.returncode, 0)
            status, out, err = compare("--no-chart", record)
            self.assertEqual(status, 0, err)
            self.assertRegex(out, r" 2 workers +\S+ +\d +2 .* valid ")
            self.assertIn(" 1 worker ", out)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
