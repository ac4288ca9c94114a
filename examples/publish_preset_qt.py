#!/usr/bin/env python3
"""Publishes an adjustment preset from a Qt window: a progress bar, the time left
and a Cancel button.

Signs in, makes the preset and its images as publish_preset.py does, and starts
the upload from inside Qt's running loop, which the uploader's reports then wake
on their own. The window stays open with the outcome until it is closed (with
--close-when-done it closes itself); the outcome is also printed, and the exit
status is 0 when the preset was published.

    publish_preset_qt.py [--account NAME] [--password PW] [--preset-mb N] [--close-when-done]

Without a display: xvfb-run -a publish_preset_qt.py --close-when-done
"""
import argparse
import shutil
import sys
import tempfile

from PyQt5.QtCore import QTimer
from PyQt5.QtWidgets import QApplication, QLabel, QProgressBar, QPushButton, QVBoxLayout, QWidget

from PyUploader import PyPresetUploader
from publish_preset import (MACHINE_ID, VERSION, VERSION_TYPE, ProgressReport, choose_category,
                            make_preset, outcome_line, sign_in)


class PublishWindow(QWidget):
    """The upload of one preset; the widgets are `bar`, `status` and `button`."""

    def __init__(self, session, category, preset, images, close_when_done=False):
        QWidget.__init__(self)
        self.setWindowTitle(u"Publish preset")
        self.bar = QProgressBar()
        self.status = QLabel(u"Starting...")
        self.button = QPushButton(u"Cancel")
        self.button.clicked.connect(self.cancel)
        layout = QVBoxLayout(self)
        for widget in (self.bar, self.status, self.button):
            layout.addWidget(widget)
        self.upload = (preset, images, u"golden-hour", u"Golden hour", category, u"warm,sunset",
                       u"Soft warm light for evenings")
        self.uploader = PyPresetUploader(session.GetServerUrl(), session.GetLoginTokenID(),
                                         VERSION, VERSION_TYPE, MACHINE_ID)
        self.report = ProgressReport(self)
        self.cancelled = False
        self.close_when_done = close_when_done

    def start(self):
        """Called from inside the running loop: the uploader wakes the loop it is started in."""
        self.uploader.SetCallback(self.on_report)
        if not self.uploader.StartUpload(*self.upload):
            self.finish(u"The upload could not be started.")

    def progress(self, percent, time_left):
        """ProgressReport's display: each progress report, on this (the UI) thread."""
        self.bar.setValue(max(0, min(percent, 100)))
        if not self.cancelled:
            self.status.setText(time_left)

    def on_report(self, *report):
        self.report(*report)
        if self.report.done:
            self.finish(outcome_line(self.report, self.cancelled))

    def cancel(self):
        self.cancelled = True
        self.status.setText(u"Cancelling...")
        self.button.setEnabled(False)
        self.uploader.CancelUpload()

    def finish(self, outcome):
        self.status.setText(outcome)
        self.button.setText(u"Close")
        self.button.setEnabled(True)
        self.button.clicked.disconnect()
        self.button.clicked.connect(self.close)
        if self.close_when_done:
            QTimer.singleShot(0, self.close)


def publish(app, arguments, on_window=lambda window: None):
    """Runs the window in app's loop until it is closed, and returns it (it lives as
    long as app); on_window sees it before the loop runs."""
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--account", default="demo@example.org")
    parser.add_argument("--password", default="s3cret & more")
    parser.add_argument("--preset-mb", type=int, default=64)
    parser.add_argument("--close-when-done", action="store_true",
                        help="close the window once it shows the outcome (where no one can, as under xvfb-run)")
    args = parser.parse_args(arguments)
    session = sign_in(args)
    category = choose_category(session)
    folder = tempfile.mkdtemp(prefix="preset-")
    try:
        preset, images = make_preset(folder, args.preset_mb)
        window = PublishWindow(session, category, preset, images, args.close_when_done)
        window.show()
        on_window(window)
        QTimer.singleShot(0, window.start)
        app.exec_()
        if not window.report.done:  # closed while the upload ran: it goes with the window
            window.uploader.CancelUpload()
            window.status.setText(u"Cancelled")
            del window.uploader
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return window


def main():
    app = QApplication(sys.argv[:1])
    window = publish(app, sys.argv[1:])
    print(window.status.text())
    return 0 if window.report.success else 1


if __name__ == "__main__":
    sys.exit(main())
