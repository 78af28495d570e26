"""tools/scaling as a user runs it, on the real benchmark at a tiny setting:
one and two workers (one where the process has one processor), a few
sweeps each, or a calibration to a fraction of a second.

RELAX19_SCALING names the tool, RELAX19_BINARY the benchmark. Run with the
tests' names as arguments: scaling_test.py TinyRunTest BadCommandLineTest ...
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

TOOL = os.environ.get("RELAX19_SCALING",
                      os.path.join(os.path.dirname(__file__), "..", "..", "tools", "scaling"))
BINARY = os.environ.get("RELAX19_BINARY", "relax19")
WORKERS = [1, 2] if len(os.sched_getaffinity(0)) >= 2 else [1]


MPI = os.environ.get("RELAX19_MPI")
MPIEXEC = os.environ.get("MPIEXEC", "mpirun")


def scaling(*arguments, program=BINARY, mpi=None):
    """The tool's status, standard output and standard error."""
    ranks = ["--mpi", mpi, "--mpirun", MPIEXEC] if mpi else ["--no-mpi"]
    done = subprocess.run([sys.executable, TOOL, "--program", program, *ranks, *arguments],
                          capture_output=True, timeout=240, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def table_rows(markdown):
    """The Markdown table's rows below its heading, as lists of cells."""
    lines = [line for line in markdown.splitlines() if line.startswith("| ")]
    return [[cell.strip() for cell in line.strip("|").split("|")] for line in lines[1:]]


def record_of(folder, name):
    with open(os.path.join(folder, "records", name + ".jsonl")) as file:
        return json.loads(file.read().splitlines()[-1])


class TinyRunTest(unittest.TestCase):
    def test_each_count_shared_and_as_copies_in_a_table_and_a_chart(self):
        with tempfile.TemporaryDirectory() as folder:
            out_folder = os.path.join(folder, "out")
            status, out, err = scaling("--workers", ",".join(map(str, WORKERS)), "--sweeps", "2",
                                       "--out", out_folder)
            self.assertEqual(status, 0, err)
            with open(os.path.join(out_folder, "scaling.md")) as file:
                markdown = file.read()
            rows = table_rows(markdown)
            expected = [(str(n), kind) for n in WORKERS for kind in ("threads", "copies")]
            self.assertEqual([(row[0], row[1]) for row in rows], expected, markdown)
            for row in rows:
                self.assertEqual(row[-1], "valid", row)
                self.assertRegex(row[3], r"^[0-9,]+\.[0-9]{2}$")
            # The one-worker run is the reference of every speed-up.
            self.assertEqual(rows[0][4:6], ["1.00", "1.00"])
            # The printed table is the written one's.
            self.assertIn("against copies", out)
            self.assertEqual(len([line for line in out.splitlines() if re.match(r" *[0-9]+  (threads|copies) ", line)]),
                             len(expected), out)
            self.assertIn("chart: " + os.path.join(out_folder, "scaling.png"), out)
            texts = [element.text for element in ElementTree.parse(os.path.join(out_folder, "scaling.svg")).iter()
                     if element.text]
            for label in ["workers", "threads (one grid)", "copies (sum)", "N × one worker"]:
                self.assertIn(label, texts)
            self.assertGreater(os.path.getsize(os.path.join(out_folder, "scaling.png")), 0)
            # Each shared run is the workers' shares; each copy its one share,
            # held to its own processor; none calibrated.
            for n in WORKERS:
                shared = record_of(out_folder, f"threads-{n}")
                self.assertEqual(shared["measured"]["sweeps"], 2 * n)
                self.assertIs(shared["measured"]["calibrated"], False)
                for copy in range(1, n + 1):
                    self.assertEqual(record_of(out_folder, f"copies-{n}-{copy}")["measured"]["sweeps"], 2)

    def test_a_count_calibrated_from_one_worker(self):
        with tempfile.TemporaryDirectory() as folder:
            status, out, err = scaling("--workers", "1", "--no-copies", "--seconds", "0.3", "--out", folder)
            self.assertEqual(status, 0, err)
            with open(os.path.join(folder, "scaling.md")) as file:
                rows = table_rows(file.read())
            self.assertEqual([(row[0], row[1]) for row in rows], [("1", "threads")])
            # Two short runs of one worker judged the count; the run is of it.
            probes = sorted(name for name in os.listdir(os.path.join(folder, "records")) if name.startswith("probe-"))
            self.assertEqual(len(probes), 2, probes)
            self.assertIn("probe-1.jsonl", probes)
            sweeps = record_of(folder, "threads-1")["measured"]["sweeps"]
            self.assertEqual(rows[0][2], f"{sweeps:,}")
            self.assertGreaterEqual(sweeps, 1)


class RanksTest(unittest.TestCase):
    @unittest.skipUnless(MPI, "relax19-mpi is not built here")
    def test_ranks_beside_the_threads_each_bound_to_its_processor(self):
        with tempfile.TemporaryDirectory() as folder:
            status, out, err = scaling("--workers", ",".join(map(str, WORKERS)), "--sweeps", "2", "--no-copies",
                                       "--out", folder, mpi=MPI)
            self.assertEqual(status, 0, err)
            with open(os.path.join(folder, "scaling.md")) as file:
                rows = table_rows(file.read())
            self.assertEqual([(row[0], row[1]) for row in rows],
                             [(str(n), kind) for n in WORKERS for kind in ("threads", "ranks")])
            for row in rows:
                self.assertEqual(row[-1], "valid", row)
            for n in WORKERS:
                team = record_of(folder, f"ranks-{n}")["team"]
                self.assertEqual((team["ranks"], team["threads_per_rank"]), (n, 1))
                self.assertEqual(record_of(folder, f"ranks-{n}")["measured"]["sweeps"], 2 * n)


class BadCommandLineTest(unittest.TestCase):
    def test_what_cannot_run_is_said_before_any_run(self):
        processors = len(os.sched_getaffinity(0))
        cases = [
            (["--workers", "0"], "worker counts are whole numbers from 1"),
            (["--workers", "two"], "not a list of worker counts"),
            (["--workers", f"1,{processors + 1}"],
             f"{processors + 1} workers, but this process may run on {processors} processor"),
            (["--sweeps", "0"], "must be above 0"),
            (["--seconds", "-1"], "must be above 0"),
            (["--sweeps", "2147483647", "--workers", "1,2"], "are more than 2,147,483,647 sweeps"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments), tempfile.TemporaryDirectory() as folder:
                status, out, err = scaling(*arguments, "--out", folder)
                self.assertEqual(status, 2, err)
                self.assertIn(message, err)
                self.assertEqual(out, "")
                self.assertFalse(os.listdir(os.path.join(folder, "records")) if os.path.isdir(
                    os.path.join(folder, "records")) else [])

    def test_a_program_that_is_not_there(self):
        with tempfile.TemporaryDirectory() as folder:
            status, out, err = scaling("--out", folder, program=os.path.join(folder, "missing"))
            self.assertEqual((status, out), (2, ""))
            self.assertIn("no program to run: " + os.path.join(folder, "missing"), err)


class FailedRunTest(unittest.TestCase):
    def test_a_run_that_fails_is_said_and_the_status_is_1(self):
        cases = [
            ("a status", "echo 'no such benchmark here' >&2; exit 3",
             "threads-1: ended with status 3: no such benchmark here"),
            ("a signal", "kill -9 $$", "threads-1: ended by signal 9"),
            # A launcher's message, on standard output: its last lines.
            ("said on its output", "echo 'first'; echo 'not enough slots'; exit 1",
             "threads-1: ended with status 1: first / not enough slots"),
            ("no report", "printf 'a\\r\\n'", "threads-1: no thirteen report lines"),
        ]
        for label, script, message in cases:
            with self.subTest(label), tempfile.TemporaryDirectory() as folder:
                program = os.path.join(folder, "not-relax19")
                with open(program, "w") as file:
                    file.write(f"#!/bin/sh\n{script}\n")
                os.chmod(program, 0o755)
                status, out, err = scaling("--workers", "1", "--sweeps", "1", "--out", os.path.join(folder, "out"),
                                           program=program)
                self.assertEqual(status, 1)
                self.assertIn(message, err)
                self.assertIn(message.replace("threads-1", "copies-1-1"), err)
                self.assertNotIn("Traceback", err)
                self.assertIn("no chart drawn", err)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
