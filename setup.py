"""The pip and wheel door to the module; pyproject.toml holds the metadata.

The project's own CMake build makes _PyUploader for the interpreter running this,
and setuptools packs it with the companion module and its type stubs. The build
folders and `cmake --install` are not touched: setuptools works in build-pip/.
"""
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

TOP = os.path.dirname(os.path.abspath(__file__))
STUB = os.path.join('examples', 'PyUploader.pyi')
# PEP 561 reads stubs of packages only: a lone PyUploader.pyi beside the module in
# site-packages is not seen by mypy, a stub-only package is seen by every checker.
STUB_PACKAGE = 'PyUploader-stubs'
BUILD_BASE = 'build-pip'  # beside build/, which is CMake's


def cmake_first_configure_options():
    """The generator and compiler launcher scripts/build uses, where the machine has them."""
    options = ['-G', 'Ninja'] if shutil.which('ninja') else []
    if shutil.which('ccache'):
        options += ['-DCMAKE_C_COMPILER_LAUNCHER=ccache', '-DCMAKE_CXX_COMPILER_LAUNCHER=ccache']
    return options


def compile_environment():
    """Paths below the checkout are hashed as relative ones, so that ccache serves every
    clone and its build-pip/ folder from one cache (unless the caller set ccache up)."""
    env = dict(os.environ)
    env.setdefault('CCACHE_BASEDIR', TOP)
    env.setdefault('CCACHE_NOHASHDIR', '1')
    return env


class CMakeBuildExt(build_ext):
    """Builds only the module's target in a CMake folder below setuptools' temporary one."""

    def build_extension(self, ext):
        folder = os.path.join(os.path.abspath(self.build_temp), 'cmake')
        configure = ['cmake', '-S', TOP, '-B', folder, '-DPYUPLOADER_PYTHON=' + sys.executable]
        if not os.path.exists(os.path.join(folder, 'CMakeCache.txt')):
            configure += cmake_first_configure_options()
        env = compile_environment()
        subprocess.check_call(configure, env=env)
        subprocess.check_call(['cmake', '--build', folder, '--target', ext.name,
                               '--parallel', str(os.cpu_count() or 1)], env=env)
        target = self.get_ext_fullpath(ext.name)
        self.mkpath(os.path.dirname(target))
        self.copy_file(os.path.join(folder, 'python', os.path.basename(target)), target)


class BuildPyWithStubPackage(build_py):
    """Adds the stub as the stub-only package."""

    def run(self):
        super().run()
        target = os.path.join(self.build_lib, STUB_PACKAGE, '__init__.pyi')
        self.mkpath(os.path.dirname(target))
        self.copy_file(os.path.join(TOP, STUB), target)


# egg_info takes only a folder that exists.
os.makedirs(BUILD_BASE, exist_ok=True)
setup(
    package_dir={'': 'examples'},
    py_modules=['PyUploader'],
    ext_modules=[Extension('_PyUploader', sources=[])],
    cmdclass={'build_ext': CMakeBuildExt, 'build_py': BuildPyWithStubPackage},
    options={'build': {'build_base': BUILD_BASE}, 'egg_info': {'egg_base': BUILD_BASE}},
)
