"""Reports in real desktop hosts (Python 3 build): Qt, GLib, asyncio and Tk, each
with its loop idle in C code, where no pending call of the interpreter runs."""
# ctest timeout: 180
import json
import os
import shutil
import subprocess
import unittest

from fixtures import PY2, SERVER_HOST, UPLOAD_PATH, UploadTest, reply, run_python

# Each host: what it imports, how a timer is set, how the loop quits and runs.
HOSTS = {
    'qt': ('from PyQt5.QtCore import QCoreApplication, QTimer\napp = QCoreApplication([])',
           'QTimer.singleShot(ms, fn)', 'app.quit()', 'app.exec_()'),
    'glib': ('from gi.repository import GLib\nloop = GLib.MainLoop()',
             'GLib.timeout_add(ms, lambda: fn() and False)', 'loop.quit()', 'loop.run()'),
    'asyncio': ('import asyncio\nloop = asyncio.new_event_loop()',
                'loop.call_later(ms / 1000.0, fn)', 'loop.stop()', 'loop.run_forever()'),
    'tk': ('import tkinter\nroot = tkinter.Tk()\nroot.withdraw()',
           'root.after(ms, fn)', 'root.quit()', 'root.mainloop()'),
}

# Three uploads, each started from a host timer and left to the idle loop: one run
# to its end, one cancelled from a host timer at its first progress, one whose
# uploader its own first progress report deletes. Only the completion (or a
# watchdog of the host's after 8 s, whose Python code runs pending calls) quits
# the loop: a report counts as inside the idle loop when it comes before that.
HOST_RUN = r'''
import json, sys, threading, time
from fixtures import SESSION, TEXTS
from PyUploader import PyPresetUploader
try:
    exec(%r)
except ImportError:  # the host is not installed for this interpreter
    print('null')
    sys.exit(0)

def later(ms, fn):
    %s

def quit_loop():
    %s

def upload(files, on_progress=lambda state: None):
    state = dict(reports=[], thread=threading.current_thread().ident, watchdog=time.time() + 8)
    def callable(*report):
        state['reports'].append(list(report[1:3]) + [time.time() < state['watchdog'], threading.current_thread().ident == state['thread'], time.time()])
        if report[1] == 'UploadComplete':
            quit_loop()
        elif report[2] > 0 and len(state['reports']) > 1 and 'moved' not in state:
            state['moved'] = True
            on_progress(state)
    def start():
        state['uploader'] = PyPresetUploader(*SESSION)
        state['uploader'].SetCallback(callable)
        state['uploader'].StartUpload(files[0], files[1:], *TEXTS)
    later(0, start)
    later(8000, quit_loop)
    %s
    return dict(reports=state['reports'], cancelled=state.get('cancelled'))

def cancel(state):
    later(0, lambda: (state.update(cancelled=time.time()), state['uploader'].CancelUpload()))

def delete(state):
    state['uploader'] = None
    later(300, quit_loop)

files = sys.argv[1:]
print(json.dumps([upload(files), upload(files, cancel), upload(files, delete)]))
'''


class Hosts(UploadTest):
    """An 8 MiB preset read at 4 MiB/s: about two seconds of progress."""

    def setUp(self):
        if PY2:
            self.skipTest('the toolkits are Python 3 packages')
        UploadTest.setUp(self)
        self.replace_files(preset_size=8 * 1024 * 1024)
        self.svc.script(SERVER_HOST, UPLOAD_PATH, [reply(read_rate=4 * 1024 * 1024)], repeat=True)
        os.environ.update(QT_QPA_PLATFORM='offscreen', PYUPLOADER_CHUNK_PAUSE_MS='0')

    def run_host(self, host):
        code = HOST_RUN % HOSTS[host]
        command = ['xvfb-run', '-a'] if host == 'tk' else []
        if command and not shutil.which('xvfb-run'):
            self.skipTest('no xvfb-run')
        status, out, err = run_python(code, *([self.preset] + self.images), timeout=120, wrapper=command)
        self.assertEqual((status, err), (0, ''))
        if out == 'null\n':
            self.skipTest('%s is not installed for this interpreter' % host)
        whole, cancelled, deleted = json.loads(out)
        # Every report in order, inside the loop, on its thread, long before the watchdog.
        kinds, percents = [tuple(r[:1] + r[2:4]) for r in whole['reports']], [r[1] for r in whole['reports']]
        self.assertEqual((set(kinds[:-1]), kinds[-1]), (set([('ProgressChanged', True, True)]), ('UploadComplete', True, True)))
        self.assertEqual((percents[0], percents[-1], percents == sorted(percents), len(percents) > 10), (0, 100, True, True))
        ending = cancelled['reports'][-1]
        self.assertEqual(ending[:4], ['UploadComplete', 100, True, True])
        self.assertLess(ending[4] - cancelled['cancelled'], 1.0)
        moved = [r[1] > 0 for r in deleted['reports']]
        self.assertEqual((set(r[0] for r in deleted['reports']), moved.index(True)), (set(['ProgressChanged']), len(moved) - 1))

for _host in HOSTS:
    setattr(Hosts, 'test_' + _host, lambda self, host=_host: self.run_host(host))


if __name__ == '__main__':
    unittest.main()
