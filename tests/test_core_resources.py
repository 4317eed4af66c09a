"""Where the engine reads its resources: OMRA_SOURCE_PATH when set, else the folders installed
beside the module (see test_package_install.py), else nowhere, which the engine says."""
import os
import re
import subprocess
import sys

import pytest

pytestmark = pytest.mark.no_display

NO_ROOT = ("OMRA_SOURCE_PATH is not set and no shaders and res folders are installed beside the module: "
           "the engine has no resources")


def resource_root(env):
    script = "import omraengine as oe\ntry:\n    print(oe.resourceRoot())\nexcept RuntimeError as e:\n    print('RuntimeError:', e)"
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env, timeout=60,
                          check=True).stdout.rstrip("\n")


def test_omra_source_path_names_the_root(tmp_path):
    assert resource_root(dict(os.environ, OMRA_SOURCE_PATH=str(tmp_path))) == str(tmp_path)


def test_without_the_variable_or_installed_resources_there_is_no_root():
    # The in-tree build has no shaders and res folders beside it.
    env = {k: v for k, v in os.environ.items() if k != "OMRA_SOURCE_PATH"}
    assert re.fullmatch(re.escape(f"RuntimeError: {NO_ROOT}"), resource_root(env))
