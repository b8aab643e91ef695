#!/usr/bin/env python3
# web/node-run.cjs at a real terminal (a pseudo-terminal): what the screen shows, line editing,
# Ctrl-C at a question (KO-05) and Ctrl-D at the start of a line (end of the input), as a native
# program shows them at a terminal in line mode.
# Usage: terminal_test.py BUILD_DIR
import os
import pty
import select
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
BUILD = os.path.abspath(sys.argv[1])
FIXTURE = os.path.join(ROOT, 'tests', 'e2e', 'fixtures', 'ethane-spin')
PROMPT = b'? '


def golden(name):
    with open(os.path.join(FIXTURE, name), 'rb') as f:
        return f.read()


def run(keys):
    """Types each of `keys` once the next question has shown; returns screen, status, files."""
    work = tempfile.mkdtemp()
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execvp('node', ['node', os.path.join(ROOT, 'web', 'node-run.cjs'),
                           os.path.join(BUILD, 'morvas.wasm')])
    screen = b''

    def take():
        nonlocal screen
        ready, _, _ = select.select([fd], [], [], 60)
        if not ready:
            raise SystemExit('no answer from the program; the screen so far: %r' % screen)
        try:
            data = os.read(fd, 4096)
        except OSError:  # the program has ended and the terminal is gone
            data = b''
        screen += data
        return data

    for key in keys:
        while not screen.endswith(PROMPT):
            if not take():
                raise SystemExit('the run ended before its questions: %r' % screen)
        os.write(fd, key)
        take()
    while take():
        pass
    _, status = os.waitpid(pid, 0)
    files = {}
    for name in sorted(os.listdir(work)):
        with open(os.path.join(work, name), 'rb') as f:
            files[name] = f.read()
    return screen, os.waitstatus_to_exitcode(status), files


def on_screen(output, echoes):
    """The program's output as a terminal shows it (each LF as CR LF), with each answer's echo,
    as given, after its question."""
    parts = [part.replace(b'\n', b'\r\n') for part in output.split(PROMPT)]
    shown = parts[0]
    for echo, part in zip(echoes + [b''] * len(parts), parts[1:]):
        shown += PROMPT + echo + part
    return shown


def through(question_count):
    session = golden('stdout')
    at = 0
    for _ in range(question_count):
        at = session.index(PROMPT, at) + len(PROMPT)
    return session[:at]


failures = []


def check(name, got, expected):
    if got != expected:
        failures.append('%s:\n  got      %r\n  expected %r' % (name, got, expected))


# Ethane, typed, with a mistake taken back by Backspace: the native run's bytes and files.
screen, status, files = run([b'7\x7f6\r', b'1\r', b'1.54\r', b'1.09\r', b'109.47\r'])
check('ethane: screen', screen,
      on_screen(golden('stdout'), [b'7\b \b6\r\n', b'1\r\n', b'1.54\r\n', b'1.09\r\n',
                                   b'109.47\r\n']))
check('ethane: status', status, 0)
check('ethane: files', files, {'f01': golden('after/f01'),
                               'morvas.out': golden('after/morvas.out')})

# Ctrl-C at the third question: KO-05 after the echoed ^C, the two new files left empty.
screen, status, files = run([b'6\r', b'1\r', b'\x03'])
check('Ctrl-C: screen', screen,
      on_screen(through(3) + b'*ERR* KO-05 keyboard interrupt\r\n', [b'6\r\n', b'1\r\n', b'^C']))
check('Ctrl-C: status', status, 1)
check('Ctrl-C: files', files, {'f01': b'', 'morvas.out': b''})

# Ctrl-D at the start of the second answer's line: the end of the input.
screen, status, files = run([b'6\r', b'\x04'])
check('Ctrl-D: screen', screen,
      on_screen(through(2) + b'*ERR* IO-09 I/O failure: end of file\r\n', [b'6\r\n']))
check('Ctrl-D: status', status, 1)

for failure in failures:
    print('FAIL', failure)
sys.exit(1 if failures else 0)
