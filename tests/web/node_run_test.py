#!/usr/bin/env python3
# web/node-run.cjs and the files of the folder it runs in: a large file beside the run is never
# read (the run's peak memory stays far below its size), a file the run does not write is not
# written back, and a file that cannot be written back is said in one line, with status 2 and
# no stack trace, while the others are written back.
# Usage: node_run_test.py BUILD_DIR
import os
import resource
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
BUILD = os.path.abspath(sys.argv[1])
FIXTURE = os.path.join(ROOT, 'tests', 'e2e', 'fixtures', 'ethane-spin')
GIB = 1 << 30
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAIL ' + what)


def golden(name):
    with open(os.path.join(FIXTURE, 'after', name), 'rb') as f:
        return f.read()


def run(work):
    with open(os.path.join(FIXTURE, 'input'), 'rb') as answers:
        return subprocess.run(['node', os.path.join(ROOT, 'web', 'node-run.cjs'),
                               os.path.join(BUILD, 'morvas.wasm')],
                              cwd=work, stdin=answers, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


# A 1 GiB file beside the run (sparse: it costs no disk) and one the run does not touch.
work = tempfile.mkdtemp()
with open(os.path.join(work, 'large'), 'wb') as f:
    f.truncate(GIB)
with open(os.path.join(work, 'other'), 'wb') as f:
    f.write(b'other\n')
os.utime(os.path.join(work, 'other'), (1000000000, 1000000000))
before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
result = run(work)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
check(result.returncode == 0, 'beside a large file: status %d, %r' % (result.returncode, result.stderr))
check(peak < GIB // 4, 'beside a 1 GiB file the run peaked at %d bytes' % peak)
check(read(os.path.join(work, 'f01')) == golden('f01'), 'f01 as the fixture has it')
check(read(os.path.join(work, 'morvas.out')) == golden('morvas.out'), 'morvas.out as the fixture has it')
check(os.stat(os.path.join(work, 'other')).st_mtime == 1000000000, 'a file not written is not written back')

# morvas.out a link to a folder that is not there: the run makes the file, which cannot go back.
work = tempfile.mkdtemp()
os.symlink('nowhere/morvas.out', os.path.join(work, 'morvas.out'))
result = run(work)
lines = result.stderr.decode('utf-8', 'replace').splitlines()
check(result.returncode == 2, 'a file not written back: status %d' % result.returncode)
check(len(lines) == 1 and lines[0].startswith('node-run: cannot write "morvas.out" back: '),
      'a file not written back is said in one line: %r' % lines)
check(read(os.path.join(work, 'f01')) == golden('f01'), 'the other files are written back')

if failures:
    sys.exit('%d check(s) failed' % len(failures))
print('node-run: all checks passed')
