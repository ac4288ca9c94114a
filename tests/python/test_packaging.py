"""pip and wheels on Python 3: `pip install .` of a clean copy of the checkout into a
virtual environment works from any folder, with its stubs seen by mypy, and `pip
uninstall` leaves the environment as it was; a wheel holds the two modules, the
stub package and the metadata, and nothing else."""
# ctest timeout: 1500
# ctest label: packaging
import os
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import unittest
import zipfile

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
TOUR = os.path.join(TOP, 'examples', 'typed_tour.py')
DIST_INFO = 'PyUploader-1.0.0.dist-info/'
WHEEL_FILES = ['PyUploader.py', '_PyUploader' + sysconfig.get_config_var('EXT_SUFFIX'),
               'PyUploader-stubs/__init__.pyi', DIST_INFO + 'METADATA', DIST_INFO + 'WHEEL',
               DIST_INFO + 'top_level.txt', DIST_INFO + 'RECORD']
WHEEL_TAG = 'cp%d%d-cp%d%d-%s' % (sys.version_info[:2] * 2 + (sysconfig.get_platform().replace('-', '_'),))
SITE = 'lib/python%d.%d/site-packages/' % sys.version_info[:2]
IMPORT_AND_TOUR = ("import runpy, PyUploader, _PyUploader; print(PyUploader.__file__); print(_PyUploader.__file__);"
                   " runpy.run_path('typed_tour.py', run_name='__main__')")


def run(args, cwd):
    """The command's output; its output in the failure when it fails."""
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE='1')
    env.pop('PYTHONPATH', None)  # the build folder's module stays out of sight
    process = subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = process.stdout.decode('utf-8', 'replace')
    if process.returncode:
        raise AssertionError('%s exited with %d:\n%s' % (args, process.returncode, output))
    return output


def copy_of_checkout(folder):
    """What a clone would hold if the checkout were committed now: tracked and new files
    that git does not ignore, so no build folders."""
    names = subprocess.check_output(['git', 'ls-files', '-z', '-co', '--exclude-standard'], cwd=TOP)
    for name in filter(None, names.decode('utf-8').split('\0')):
        source, target = os.path.join(TOP, name), os.path.join(folder, name)
        if os.path.isfile(source):  # not a deletion yet to be committed
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(source, target)


def tree(folder):
    return set(os.path.relpath(os.path.join(where, name), folder)
               for where, folders, files in os.walk(folder) for name in folders + files)


class Packaging(unittest.TestCase):

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='packaging-')
        self.addCleanup(shutil.rmtree, self.root, True)
        self.checkout, self.venv, self.elsewhere = [os.path.join(self.root, name) for name in ('checkout', 'venv', 'elsewhere')]
        copy_of_checkout(self.checkout)
        os.mkdir(self.elsewhere)

    def test_pip_installs_a_module_that_works_from_anywhere_with_its_stubs_and_uninstalls_it_whole(self):
        # Debian's build tools come from the system's site-packages; no index is reachable.
        run([sys.executable, '-m', 'venv', '--system-site-packages', self.venv], self.root)
        python = os.path.join(self.venv, 'bin', 'python')
        before = tree(self.venv)
        pip = [python, '-m', 'pip', '--disable-pip-version-check', '--no-cache-dir']
        run(pip + ['install', '--no-build-isolation', '--no-index', '.'], self.checkout)
        shutil.copy(TOUR, self.elsewhere)
        lines = run([python, '-c', IMPORT_AND_TOUR], self.elsewhere).splitlines()
        self.assertEqual([os.path.relpath(path, self.venv) for path in lines[:2]] + lines[2:3],
                         [SITE + 'PyUploader.py', SITE + WHEEL_FILES[1], 'Signed in as demo@example.org on api.orbishare.com'])
        self.assertEqual(lines[-1], "Success 1, URL http://api.orbishare.com/template/view.jsp?id=5001, error ''")
        self.assertEqual(run([python, '-m', 'mypy', '--strict', '--cache-dir', os.path.join(self.root, 'mypy'),
                              'typed_tour.py'], self.elsewhere), 'Success: no issues found in 1 source file\n')
        run(pip + ['uninstall', '-y', 'PyUploader'], self.elsewhere)
        self.assertEqual(tree(self.venv) ^ before, set())

    def test_a_wheel_for_this_interpreter_holds_the_modules_the_stubs_and_the_metadata_only(self):
        dist = os.path.join(self.root, 'dist')
        run([sys.executable, '-m', 'build', '--wheel', '--no-isolation', '--outdir', dist], self.checkout)
        [wheel] = os.listdir(dist)
        self.assertEqual(wheel, 'PyUploader-1.0.0-%s.whl' % WHEEL_TAG)
        self.assertEqual(sorted(zipfile.ZipFile(os.path.join(dist, wheel)).namelist()), sorted(WHEEL_FILES))


if __name__ == '__main__':
    unittest.main()
