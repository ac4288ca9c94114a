"""Publishes one preset through the module and prints, as one JSON line, what it
cost from StartUpload to the completion report: wall and CPU seconds (all
threads), and the resident memory before the upload and at its peak.

The main thread turns every UI_TURN to take the module's reports, as a script
host must; what those turns cost with nothing to do belongs to the host, not
the module, and is measured apart (`idle_turns_cpu`): a UI loop that is woken
by its events, as the module's reports wake one, costs nothing while it waits.

    publish_once.py PRESET IMAGE1 ... IMAGE12
"""
import json
import resource
import sys
import time

from PyUploader import PyPresetUploader
import bench_support


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime, usage.ru_stime


IDLE_SAMPLE = 2.0  # seconds of idle turns measured, scaled to the upload's wall time


def idle_turns_cpu(wall):
    """CPU seconds that `wall` seconds of the main thread's turns cost with no reports."""
    sample = min(wall, IDLE_SAMPLE)
    user, system = cpu_seconds()
    bench_support.turn_for(sample)
    end_user, end_system = cpu_seconds()
    return (end_user - user + end_system - system) * wall / sample if sample > 0 else 0.0


def publish(paths):
    uploader = PyPresetUploader(*bench_support.SESSION)
    completion = bench_support.Completion()
    uploader.SetCallback(completion)
    idle_kib = bench_support.memory_kib('VmRSS')
    bench_support.reset_peak_memory()
    user, system = cpu_seconds()
    start = time.time()
    if not uploader.StartUpload(paths[0], paths[1:], *bench_support.TEXTS):
        raise SystemExit('the upload could not be started')
    bench_support.wait_for(completion)
    end_user, end_system = cpu_seconds()
    peak_kib = bench_support.memory_kib('VmHWM')
    wall = completion.at - start
    return {'wall': wall, 'user': end_user - user, 'system': end_system - system,
            'idle_turns_cpu': idle_turns_cpu(wall), 'idle_kib': idle_kib, 'peak_kib': peak_kib,
            'success': completion.success}


if __name__ == '__main__':
    print(json.dumps(publish([bench_support.argument_text(path) for path in sys.argv[1:]])))
