"""pip, wheels and stubs on Python 3, from a clean copy of the checkout: installed, the module
works from any folder and mypy --strict checks callers with its stubs."""
# ctest timeout: 1500
# ctest label: packaging
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import unittest
import zipfile

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
MODULE = '_PyUploader' + sysconfig.get_config_var('EXT_SUFFIX')
WHEEL_FILES = ['PyUploader.py', MODULE, 'PyUploader-stubs/__init__.pyi'] + [
    'PyUploader-1.0.0.dist-info/' + name for name in ('METADATA', 'WHEEL', 'top_level.txt', 'RECORD')]
WHEEL_TAG = 'cp%d%d-cp%d%d-%s' % (sys.version_info[:2] * 2 + (sysconfig.get_platform().replace('-', '_'),))
SITE = 'lib/python%d.%d/site-packages/' % sys.version_info[:2]
IMPORT_AND_TOUR = ('import runpy, PyUploader, _PyUploader; print(PyUploader.__file__); print(_PyUploader.__file__);'
                   ' runpy.run_path("typed_tour.py", run_name="__main__")')
WRONG_CALLS = [  # (a call below CALLER, what mypy's error on its line names)
    ('uploader.StartUpload(path, (path,) * 12, "key", b"Title", None, None, None)', 'Argument 4 to "StartUpload"'),
    ('uploader.StartUpload(path, (path,) * 11, "key", "Title", None, None, None)', 'Argument 2 to "StartUpload"'),
    ('uploader.SetCallback(lambda kind, event, percent: None)', 'Argument 1 to "SetCallback"'),
    ('len(session.GetPresetCategory("ENU"))', 'Argument 1 to "len"'),
]
CALLER = ('from PyUploader import OBLoginData, PyPresetUploader\n'
          'def calls(session: OBLoginData, uploader: PyPresetUploader, path: str) -> None:\n')


def run(args, cwd, status=0):
    env = dict((k, v) for k, v in os.environ.items() if k != 'PYTHONPATH')  # the build's modules out of sight
    done = subprocess.run(args, cwd=cwd, env=dict(env, PYTHONDONTWRITEBYTECODE='1'), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, encoding='utf-8', errors='replace')
    assert done.returncode == status, '%s exited with %d:\n%s' % (args, done.returncode, done.stdout)
    return done.stdout


def tree(folder):
    return set(os.path.relpath(os.path.join(where, name), folder)
               for where, folders, files in os.walk(folder) for name in folders + files)


class Packaging(unittest.TestCase):

    def setUp(self):
        """A copy of what a clone would hold if the checkout were committed now."""
        self.root = tempfile.mkdtemp(prefix='packaging-')
        self.addCleanup(shutil.rmtree, self.root, True)
        self.checkout, self.venv, self.elsewhere = [os.path.join(self.root, name) for name in ('checkout', 'venv', 'elsewhere')]
        names = subprocess.check_output(['git', 'ls-files', '-z', '-co', '--exclude-standard'], cwd=TOP).decode()
        for name in filter(os.path.isfile, [os.path.join(TOP, name) for name in names.split('\0') if name]):
            os.makedirs(os.path.dirname(name.replace(TOP, self.checkout, 1)), exist_ok=True)
            shutil.copy2(name, name.replace(TOP, self.checkout, 1))
        os.mkdir(self.elsewhere)

    def test_pip_installs_a_module_that_works_from_anywhere_with_its_stubs_and_uninstalls_it_whole(self):
        # Debian's build tools come from the system's site-packages; no index is reachable.
        run([sys.executable, '-m', 'venv', '--system-site-packages', self.venv], self.root)
        python, before = os.path.join(self.venv, 'bin', 'python'), tree(self.venv)
        pip = [python, '-m', 'pip', '--disable-pip-version-check', '--no-cache-dir']
        run(pip + ['install', '--no-build-isolation', '--no-index', '.'], self.checkout)
        for name in ('typed_tour.py', 'publish_preset.py'):
            shutil.copy(os.path.join(TOP, 'examples', name), self.elsewhere)
        with open(os.path.join(self.elsewhere, 'caller.py'), 'w') as caller:
            caller.write(CALLER + ''.join('    %s\n' % call for call, _ in WRONG_CALLS))
        lines = run([python, '-c', IMPORT_AND_TOUR], self.elsewhere).splitlines()
        self.assertEqual([os.path.relpath(path, self.venv) for path in lines[:2]] + lines[2:3],
                         [SITE + 'PyUploader.py', SITE + MODULE, 'Signed in as demo@example.org on api.orbishare.com'])
        self.assertEqual(lines[-1], "Success 1, URL http://api.orbishare.com/template/view.jsp?id=5001, error ''")
        mypy = [python, '-m', 'mypy', '--strict', '--cache-dir', os.path.join(self.root, 'mypy')]
        self.assertEqual(run(mypy + ['typed_tour.py', 'publish_preset.py'], self.elsewhere),
                         'Success: no issues found in 2 source files\n')
        errors = re.findall(r'caller\.py:(\d+): error: (.*)', run(mypy + ['caller.py'], self.elsewhere, status=1))
        self.assertEqual([(call, named in dict(errors).get(str(number + 3), '')) for number, (call, named)
                          in enumerate(WRONG_CALLS)] + [len(errors)], [(call, True) for call, _ in WRONG_CALLS] + [4])
        run(pip + ['uninstall', '-y', 'PyUploader'], self.elsewhere)
        self.assertEqual(tree(self.venv) ^ before, set())

    def test_a_wheel_for_this_interpreter_holds_the_modules_the_stubs_and_the_metadata_only(self):
        run([sys.executable, '-m', 'build', '--wheel', '--no-isolation', '--outdir', self.elsewhere], self.checkout)
        self.assertEqual(os.listdir(self.elsewhere), ['PyUploader-1.0.0-%s.whl' % WHEEL_TAG])
        wheel = zipfile.ZipFile(os.path.join(self.elsewhere, os.listdir(self.elsewhere)[0]))
        self.assertEqual(sorted(wheel.namelist()), sorted(WHEEL_FILES))


if __name__ == '__main__':
    unittest.main()
