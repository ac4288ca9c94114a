"""Reports in real desktop hosts (Python 3 build): Qt, GLib, asyncio and Tk, each
with its loop idle in C code, where no pending call of the interpreter runs."""
# ctest timeout: 180
import json
import os
import shutil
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

# Three uploads started from a host timer: one to its end, one cancelled from a host
# timer at its first progress, one whose first progress report deletes its uploader.
# Only the completion or a watchdog after 8 s (whose Python code runs pending calls)
# quits the loop: a report counts as coming inside the idle loop before that.
HOST_RUN = r'''
import json, sys, threading, time
from fixtures import SESSION, TEXTS
from PyUploader import PyPresetUploader
try:
    exec(%r)
except ImportError:  # the host is not installed for this interpreter
    sys.exit(print('null'))
later = lambda ms, fn: %s
quit_loop = lambda: %s

def upload(files, on_progress):
    state = dict(reports=[], thread=threading.current_thread().ident, watchdog=time.time() + 8)
    def callable(*report):
        state['reports'].append(list(report[1:3]) + [time.time() < state['watchdog'], threading.current_thread().ident == state['thread'], time.time()])
        if report[1] == 'UploadComplete':
            quit_loop()
        elif report[2] > 0 and 'moved' not in state:
            state['moved'] = on_progress(state)
    def start():
        state['uploader'] = PyPresetUploader(*SESSION)
        state['uploader'].SetCallback(callable)
        state['uploader'].StartUpload(files[0], files[1:], *TEXTS)
    later(0, start)
    later(8000, quit_loop)
    %s
    return dict(reports=state['reports'], cancelled=state.get('cancelled'))

cancel = lambda state: later(0, lambda: (state.update(cancelled=time.time()), state['uploader'].CancelUpload()))
delete = lambda state: (state.update(uploader=None), later(300, quit_loop))
print(json.dumps([upload(sys.argv[1:], then) for then in (lambda state: None, cancel, delete)]))
'''


@unittest.skipIf(PY2, 'the toolkits are Python 3 packages')
class Hosts(UploadTest):
    """An 8 MiB preset read at 4 MiB/s: about two seconds of progress."""

    def setUp(self):
        UploadTest.setUp(self)
        self.replace_files(preset_size=8 * 1024 * 1024)
        self.svc.script(SERVER_HOST, UPLOAD_PATH, [reply(read_rate=4 * 1024 * 1024)], repeat=True)
        os.environ.update(QT_QPA_PLATFORM='offscreen', PYUPLOADER_CHUNK_PAUSE_MS='0')

    def run_host(self, host):
        wrapper = ['xvfb-run', '-a'] if host == 'tk' and shutil.which('xvfb-run') else []
        status, out, err = run_python(HOST_RUN % HOSTS[host], *[self.preset] + self.images, timeout=120, wrapper=wrapper)
        self.assertEqual((status, err), (0, ''))
        if out == 'null\n':
            self.skipTest('%s is not installed for this interpreter' % host)
        whole, cancelled, deleted = json.loads(out)
        kinds, percents = [tuple(r[:1] + r[2:4]) for r in whole['reports']], [r[1] for r in whole['reports']]
        self.assertEqual((set(kinds[:-1]), kinds[-1]), (set([('ProgressChanged', True, True)]), ('UploadComplete', True, True)))
        self.assertEqual((percents[0], percents[-1], percents == sorted(percents), len(percents) > 10), (0, 100, True, True))
        ending = cancelled['reports'][-1] + [cancelled['cancelled'] + 1.0]  # within 1 s of the cancel
        self.assertEqual(ending[:4] + [ending[4] < ending[5]], ['UploadComplete', 100, True, True, True])
        self.assertEqual([r[1] > 0 for r in deleted['reports']][-2:], [False, True])  # none after the delete

for _host in HOSTS:
    setattr(Hosts, 'test_' + _host, lambda self, host=_host: self.run_host(host))


if __name__ == '__main__':
    unittest.main()
