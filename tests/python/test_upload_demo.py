"""The demo programs end to end: through a pipe a line per tenth of the upload, on a
terminal one bar redrawn in place, and a last line that says what became of the upload;
the Qt window's bar and outcome, and its Cancel button."""
# ctest timeout: 120
import errno
import json
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from fixtures import PY2, SERVER_HOST, UPLOAD_PATH, RefService, reply, run_python
from publish_preset import TimeLeft

DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'examples', 'publish_preset.py')
NO_HANG = 30.0  # seconds, well within the ctest bound
CLEAR_TO_END = u'\x1b[K'
BAR = re.compile(u'\\[[#.]{40}\\] +(\\d+)%  ')


# The Qt demo in-process under Xvfb, left to close itself at the outcome; with an
# argument, its Cancel button is clicked at the first progress. Then its widgets are read.
QT_DRIVER = r'''
import json, sys
from PyQt5.QtWidgets import QApplication
from publish_preset_qt import publish
cancel = lambda window: window.bar.valueChanged.connect(lambda value: value > 0 and window.button.click())
app = QApplication([])
window = publish(app, ['--preset-mb', '4', '--close-when-done'], cancel if sys.argv[1:] else lambda window: None)
print(json.dumps([window.bar.value() == 100, window.status.text(), window.button.text()]))
'''


class Demo(object):
    """The demo in a child process, its output read as it comes (as Latin-1, byte for character)."""

    def __init__(self, preset_mb, terminal=False):
        args = [sys.executable, '-u', DEMO, '--preset-mb', str(preset_mb)]
        if terminal:  # a terminal of its own that does not echo what is typed
            self.pid, self.fd = pty.fork()
            if self.pid == 0:
                try:
                    os.execv('/bin/sh', ['sh', '-c', 'stty -echo && exec "$@"', 'sh'] + args)
                finally:
                    os._exit(127)
        else:
            self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            self.pid, self.fd = self.process.pid, self.process.stdout.fileno()
        self.output, self.deadline = u'', time.time() + NO_HANG

    def read_until(self, done):
        while not done(self.output):
            remaining = self.deadline - time.time()
            if remaining <= 0 or not select.select([self.fd], [], [], remaining)[0]:
                raise AssertionError('stuck at %r' % self.output)
            try:
                piece = os.read(self.fd, 65536)
            except OSError as error:  # a terminal whose other side has gone
                if error.errno != errno.EIO:
                    raise
                piece = b''
            if not piece:
                return
            self.output += piece.decode('latin-1')

    def finish(self):
        """The exit status, once the output has ended; a terminal's line ends as written."""
        self.read_until(lambda output: False)
        self.output = self.output.replace(u'\r\n', u'\n')
        return os.waitpid(self.pid, 0)[1] >> 8


class PublishPresetDemo(unittest.TestCase):

    def setUp(self):
        self.svc = RefService()
        self.svc.reset()

    def test_through_a_pipe_a_line_per_tenth_and_the_published_url_or_the_reason_of_a_refusal(self):
        self.svc.script(SERVER_HOST, UPLOAD_PATH, [reply(read_rate=2 * 1024 * 1024), reply(
            u'<uploadTemplate><errMsg>Title already t\xe4ken</errMsg></uploadTemplate>', status=500)])
        demo = Demo(preset_mb=2)
        self.assertEqual((demo.finish(), u'Signed in as demo@example.org on api.orbishare.com\n  category 3: Portrait\n'
                          u'  category 7: Landscape\n' in demo.output), (0, True), demo.output)
        tenths = [int(BAR.match(line).group(1)) // 10 for line in demo.output.splitlines() if BAR.match(line)]
        self.assertEqual((tenths, tenths[-1], len(tenths) >= 3, u'\r' in demo.output, u'\x1b' in demo.output),
                         (sorted(set(tenths)), 10, True, False, False), demo.output)
        self.assertTrue(demo.output.endswith(u'] 100%  done\nPublished: '
                                             u'http://api.orbishare.com/template/view.jsp?id=5001\n'), demo.output)
        demo = Demo(preset_mb=1)
        self.assertEqual((demo.finish(), demo.output[-30:]), (1, u'\nFailed: Title already t\xc3\xa4ken\n'), demo.output)

    def test_the_time_left_is_shown_from_the_first_percent_steady_at_a_steady_rate_and_done_at_the_end(self):
        now = [0.0]
        time_left = TimeLeft(lambda: now[0])
        for now[0], percent, shown in [(0.5, 0, ''), (1, 1, 'about 99s left'), (1.5, 1, 'about 99s left'),
                                       (2, 2, 'about 98s left'), (99, 99, 'about 1s left'), (100, 100, 'done')]:
            self.assertEqual(time_left.status(percent), shown, now[0])  # at 1 % a second

    def test_on_a_terminal_ctrl_c_stops_the_bar_where_the_upload_stopped(self):
        self.svc.script(SERVER_HOST, UPLOAD_PATH, [reply(read_rate=1024 * 1024)])
        demo = Demo(preset_mb=32, terminal=True)
        demo.read_until(lambda output: output.count(u'\r[') >= 3)
        os.write(demo.fd, b'\x03')
        self.assertEqual(demo.finish(), 1, demo.output)
        before, last_line = demo.output.rsplit(u'\n', 2)[:2]
        redraws = before.split(u'\r')[1:]
        self.assertEqual((last_line, len(redraws) >= 3), (u'Cancelled', True), demo.output)
        self.assertEqual([r for r in redraws if not (BAR.match(r) and r.endswith(CLEAR_TO_END))], [])
        self.assertTrue(redraws[-1].endswith(u'%  Cancelling...' + CLEAR_TO_END), demo.output)
        self.assertLess(int(BAR.match(redraws[-1]).group(1)), 100, demo.output)
        [upload] = self.svc.requests(host=SERVER_HOST, path=UPLOAD_PATH, bodies=False)
        self.assertFalse(upload.complete)

    def test_the_qt_window_s_bar_and_outcome_of_a_published_and_of_a_cancelled_upload(self):
        if PY2 or not shutil.which('xvfb-run') or not __import__('importlib.util').util.find_spec('PyQt5'):
            self.skipTest('the window needs PyQt5 for Python 3 and xvfb-run')
        self.svc.script(SERVER_HOST, UPLOAD_PATH, [reply(read_rate=2 * 1024 * 1024)], repeat=True)
        os.environ.update(XDG_RUNTIME_DIR=tempfile.mkdtemp(), QT_QPA_PLATFORM='xcb')  # else Qt writes notes
        self.addCleanup(shutil.rmtree, os.environ['XDG_RUNTIME_DIR'])
        url = u'Published: http://api.orbishare.com/template/view.jsp?id=5001'
        for args, outcome in (((), [True, url, u'Close']), (('cancel',), [False, u'Cancelled', u'Close'])):
            status, out, err = run_python(QT_DRIVER, *args, timeout=NO_HANG, wrapper=['xvfb-run', '-a', 'timeout', '30'])
            self.assertEqual((status, err, out.splitlines()[-1:]), (0, '', [json.dumps(outcome)]), out)


if __name__ == '__main__':
    unittest.main()
