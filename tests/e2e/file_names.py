#!/usr/bin/env python3
# Runs the file-name contract (tests/e2e/file_names.txt) against one system's morvas: each case in
# a fresh folder, with its settings in the environment and the answers of a whole run on
# standard input, its outcome (ok, or the reason text of the failure reported) compared with the
# table's column for that system. The page runs the same table in tests/web/page_browser_test.cjs.
# Usage: file_names.py posix|windows|node PROGRAM [EMULATOR...]
#   posix    build/default/morvas
#   windows  build/mingw/morvas.exe env WINEPREFIX=... wine
#   node     build/wasm/morvas.wasm node web/node-run.cjs
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
TABLE = os.path.join(ROOT, 'tests', 'e2e', 'file_names.txt')
SYSTEMS = ['posix', 'windows', 'node', 'page']
ANSWERS = b'14\n17\n2.32\n2.02\n109.5\n'
NOBODY = 65534
# The folders of {path-5000}: more than 4096 bytes in all, each name within 255.
DEEP = ['d' * 200] * 25


def table():
    rows = []
    with open(TABLE, encoding='utf-8') as f:
        for line in f:
            if not line.strip() or line.startswith('#'):
                continue
            fields = [field.strip() for field in line.split('|')]
            if len(fields) != 3 + len(SYSTEMS):
                raise SystemExit('file_names.txt: not %d fields: %s' % (3 + len(SYSTEMS), line))
            case, settings, seeds = fields[:3]
            rows.append((case, settings, seeds, dict(zip(SYSTEMS, fields[3:]))))
    return rows


def expand(value):
    return (value.replace('{name-300}', 'n' * 300)
            .replace('{path-5000}', '/'.join(DEEP + ['f01'])))


def make_deep(work):
    fd = os.open(work, os.O_RDONLY)
    try:
        for name in DEEP:
            os.mkdir(name, dir_fd=fd)
            inner = os.open(name, os.O_RDONLY, dir_fd=fd)
            os.close(fd)
            fd = inner
    finally:
        os.close(fd)


def chown_tree(top):
    for folder, names, files in os.walk(top):
        os.chown(folder, NOBODY, NOBODY)
        for name in files:
            os.chown(os.path.join(folder, name), NOBODY, NOBODY)


def outcome(status, output):
    if status == 0:
        return 'ok'
    found = re.search(rb'\*ERR\* (\S+) ([^\r\n]*)', output)
    if status == 1 and found:
        code, text = (group.decode('utf-8', 'replace') for group in found.groups())
        return text[len('I/O failure: '):] if code == 'IO-09' else code + ' ' + text
    return 'status %d: %r' % (status, output[-200:])


def main(argv):
    if len(argv) < 2 or argv[0] not in SYSTEMS[:3]:
        raise SystemExit('usage: file_names.py posix|windows|node PROGRAM [EMULATOR...]')
    system, program, emulator = argv[0], os.path.abspath(argv[1]), argv[2:]
    root = os.geteuid() == 0
    failures = 0
    scratch = tempfile.mkdtemp(prefix='file-names-')
    os.chmod(scratch, 0o755)
    for case, settings, seeds, outcomes in table():
        expected = outcomes[system]
        if expected == '-':
            print('skip %s: means nothing here' % case)
            continue
        if system == 'windows' and root and '!' in seeds:
            # Root writes read-only files, and Wine cannot be run as another user on a prefix it
            # does not own.
            print('skip %s: needs an unprivileged user, which Wine run by root cannot be' % case)
            continue
        # The case's folder holds the run's folder, so that a name with .. lands in a folder the
        # run may write to.
        top = os.path.join(scratch, case)
        work = os.path.join(top, 'work')
        os.makedirs(work)
        for seed in seeds.split(';') if seeds else []:
            if seed.endswith('/'):
                os.mkdir(os.path.join(work, seed[:-1]))
            else:
                name = seed.rstrip('!')
                with open(os.path.join(work, name), 'wb') as f:
                    f.write(b'old\n')
        if '{path-5000}' in settings:
            make_deep(work)
        environment = {name: value for name, value in os.environ.items()
                       if name.upper() not in ('F01', 'MORVAS.OUT')}
        for setting in settings.split(';'):
            name, _, value = setting.partition('=')
            environment[name] = expand(value)
        as_user = []
        if root and system != 'windows':
            chown_tree(top)
            as_user = ['setpriv', '--reuid=%d' % NOBODY, '--regid=%d' % NOBODY, '--clear-groups']
        for seed in seeds.split(';') if seeds else []:
            if seed.endswith('!'):
                os.chmod(os.path.join(work, seed[:-1]), 0o444)
        command = as_user + emulator + [program]
        if system == 'windows':
            # Wine hands over only variables whose names are shell names; cmd sets the others.
            through_cmd = ''.join('set %s&& ' % setting for setting in settings.split(';')
                                  if not re.match(r'[A-Za-z_][A-Za-z0-9_]*=', setting))
            if through_cmd:
                command = emulator + ['cmd', '/c', through_cmd + 'Z:' + program.replace('/', '\\')]
        run = subprocess.run(command, cwd=work, env=environment, input=ANSWERS,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        got = outcome(run.returncode, run.stdout)
        if got == expected:
            print('ok   %-16s %s' % (case, got))
        else:
            print('FAIL %-16s %s (expected %s)' % (case, got, expected))
            failures += 1
    shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print('%d case(s) failed on %s' % (failures, system))
        return 1
    print('all cases as the table says on %s' % system)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
