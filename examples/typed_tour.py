"""Every method of the companion module, with the types its stubs give (Python 3).

Signs in, asks for the service's links, categories, an effect and a related video,
then publishes a small preset and prints the outcome:

    typed_tour.py [ACCOUNT PASSWORD]
"""
from __future__ import annotations

import os
import sys
import tempfile
import time
from typing import TYPE_CHECKING, Literal

from PyUploader import OBLoginData, PyPresetUploader, infoEffectURL

if TYPE_CHECKING:
    from PyUploader import Images

VERSION, VERSION_TYPE, MACHINE_ID = "5.0", "Retail", "7f3c2a10-tour-0000-0000-000000000001"


class Outcome:
    """The uploader's callable: both report shapes in one signature."""

    def __init__(self) -> None:
        self.completion: tuple[int, str, str] | None = None

    def __call__(self, kind: Literal["PROGRESS"], event: str, percent: int, *rest: int | str) -> None:
        if event == "UploadComplete":
            success, url, error = rest
            self.completion = (int(success), str(url), str(error))


def sign_in(account: str, password: str) -> OBLoginData:
    session = OBLoginData(VERSION, VERSION_TYPE, MACHINE_ID)
    session.InitOBServerURL()
    if not session.LoginOrbishare(account, password):
        sys.exit("Sign-in failed")
    print("Signed in as %s on %s" % (session.GetUserName(), session.GetServerUrl()))
    for link in (session.GetSignUpURL(), session.GetForgetPasswordURL(),
                 session.GetLensCorrectionURL(), session.GetPresetDownloadURL()):
        print("Link: " + link)
    return session


def ask_the_service(session: OBLoginData) -> str:
    """Categories, an effect and a related video; returns the first category's id."""
    categories = session.GetPresetCategory("ENU") or {}
    print("Categories: %d" % session.GetCategoryCount())
    print("Effect: %s" % session.GetEffectByGUID("6f1c0de0-0000-4000-8000-00000000e001"))
    print("Video: %s" % session.SetRelateVideo("https://video.example/v/1", "video.example", "name=Tour"))
    return min(categories, default="")


def record_with_category_tag(session: OBLoginData, record: infoEffectURL, categoryId: int) -> infoEffectURL:
    """A copy of an effect record tagged with a kept category name. Records and their
    "CString *" texts come from native code only, so the tour never calls this."""
    tag = record.strTag
    session.GetCategroyName(categoryId, tag)
    copy = infoEffectURL(record.strEffect, record.strTag, record.strURL)
    copy.strTag = tag
    return copy


def publish(session: OBLoginData, category: str, folder: str) -> tuple[int, str, str]:
    def file_of(name: str) -> str:
        path = os.path.join(folder, name)
        with open(path, "wb") as data:
            data.write(name.encode("ascii"))
        return path

    images: Images = (file_of("1.png"), file_of("2.png"), file_of("3.png"), file_of("4.png"),
                      file_of("5.png"), file_of("6.png"), file_of("7.png"), file_of("8.png"),
                      file_of("9.png"), file_of("10.png"), file_of("11.png"), file_of("12.png"))
    uploader = PyPresetUploader(session.GetServerUrl(), session.GetLoginTokenID(), VERSION, VERSION_TYPE,
                                MACHINE_ID)
    outcome = Outcome()
    uploader.SetCallback(outcome)
    if not uploader.StartUpload(file_of("tour.preset"), images, "tour", "Tour", category, None, "Typed"):
        sys.exit("The upload could not be started")
    while outcome.completion is None:
        time.sleep(0.05)  # reports arrive while this thread runs Python
    uploader.SetCallback(None)
    uploader.CancelUpload()  # after the end: changes nothing
    print("Uploaded: %s" % uploader.GetUploadedFileUrl())
    return outcome.completion


def main(account: str = "demo@example.org", password: str = "s3cret") -> int:
    session = sign_in(account, password)
    category = ask_the_service(session)
    with tempfile.TemporaryDirectory() as folder:
        success, url, error = publish(session, category, folder)
    print("Success %d, URL %s, error %r" % (success, url, error))
    session.SetOBURLAsReg(session.GetServerUrl())
    session.LogoutOrbishare()
    return 0 if success else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
