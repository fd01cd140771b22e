#!/usr/bin/env python3
"""The Debian package of a build: made with cpack from the build folder, then read back.

Checks that the package holds both programs, their compressed manual pages, the bash
completion, the README and the licence, the menu entry, the icons, the worksheet types and the
AppStream file; that its control fields (name, version, architecture, section, priority,
maintainer) are set and its dependencies were found from the linked libraries; that the shipped
desktop entry and AppStream file pass desktop-file-validate and appstreamcli validate; and that
--version of both programs names the version, the build date and the revision.

Usage: package_test.py --build BUILD_DIR --version VERSION
Exits 77 (skipped) when dpkg-deb or cpack is missing, with the reason.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    for tool in ("dpkg-deb", "cpack", "desktop-file-validate", "appstreamcli"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed (scripts/install-deps.sh installs it)")
            return SKIP
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="velmora-package-") as out:
        run("cpack", "-G", "DEB", "-B", out, "--config",
            os.path.join(args.build, "CPackConfig.cmake"))
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        check(debs == [f"velmora_{args.version}_amd64.deb"], f"package file name: {debs}")
        if not debs:
            print("\n".join(failures))
            return 1
        deb = os.path.join(out, debs[0])
        listing = run("dpkg-deb", "-c", deb)
        paths = {line.split()[-1].lstrip(".") for line in listing.splitlines()}
        for path in ["/usr/bin/velmora", "/usr/bin/velmora-batch",
                     "/usr/share/man/man1/velmora.1.gz", "/usr/share/man/man1/velmora-batch.1.gz",
                     "/usr/share/bash-completion/completions/velmora-batch",
                     "/usr/share/doc/velmora/README.md", "/usr/share/doc/velmora/copyright",
                     "/usr/share/doc/velmora/LICENSE",
                     "/usr/share/applications/velmora.desktop",
                     "/usr/share/icons/hicolor/scalable/apps/velmora.svg",
                     "/usr/share/icons/hicolor/256x256/apps/velmora.png",
                     "/usr/share/mime/packages/velmora.xml",
                     "/usr/share/metainfo/org.velmora.Velmora.metainfo.xml"]:
            check(path in paths, f"the package lacks {path}")
        for path in paths:
            check(not re.search(r"\.(a|h|cpp)$|/include/|_tests?$", path),
                  f"the package holds a build file: {path}")

        info = run("dpkg-deb", "-I", deb)
        fields = dict(re.findall(r"^ ([A-Za-z-]+): (.*)$", info, re.M))
        expected = {"Package": "velmora", "Version": args.version, "Architecture": "amd64",
                    "Section": "science", "Priority": "optional"}
        for name, value in expected.items():
            check(fields.get(name) == value, f"control field {name}: {fields.get(name)!r}")
        check("@" in fields.get("Maintainer", ""), f"Maintainer: {fields.get('Maintainer')!r}")
        depends = fields.get("Depends", "")
        # dpkg-shlibdeps names the packages of the libraries the programs link, with versions.
        for library in ("libc6", "libstdc++6", "libqt6widgets6", "libzip4", "libexpat1",
                        "libssl3", "libfreexl1"):
            check(re.search(rf"\b{re.escape(library)}(:\w+)? \(>= ", depends),
                  f"Depends lacks {library} with a version: {depends!r}")

        unpacked = os.path.join(out, "root")
        run("dpkg-deb", "-x", deb, unpacked)
        share = os.path.join(unpacked, "usr", "share")
        desktop = subprocess.run(["desktop-file-validate",
                                  os.path.join(share, "applications", "velmora.desktop")],
                                 capture_output=True, text=True)
        check(desktop.returncode == 0 and "error" not in desktop.stdout,
              f"desktop-file-validate: {desktop.stdout}{desktop.stderr}")
        metainfo = os.path.join(share, "metainfo", "org.velmora.Velmora.metainfo.xml")
        appstream = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo],
                                   capture_output=True, text=True)
        check(appstream.returncode == 0, f"appstreamcli validate: {appstream.stdout}")
        with open(metainfo, encoding="utf-8") as text:
            newest = re.search(r'<release version="([^"]+)"', text.read())
        check(newest and newest.group(1) == args.version,
              f"the newest release of the AppStream file is not {args.version}")
        with open(os.path.join(unpacked, "usr", "share", "applications", "velmora.desktop"),
                  encoding="utf-8") as text:
            entry = text.read()
        check("Exec=velmora %f" in entry and "GenericName=Method comparison" in entry,
              "the desktop entry's fields")
        for kind in ("application/vnd.lotus-1-2-3", "text/csv",
                     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                     "application/vnd.oasis.opendocument.spreadsheet", "application/vnd.ms-excel"):
            check(kind in entry, "the desktop entry opens %s" % kind)

        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        identity = re.compile(rf"{re.escape(args.version)}\b.*\d{{4}}-\d\d-\d\d.*revision "
                              r"([0-9a-f]{12}(-modified)?|unknown)", re.S)
        for program in ("velmora", "velmora-batch"):
            shown = run(os.path.join(unpacked, "usr", "bin", program), "--version",
                        env=environment)
            check(shown.startswith(program + " ") and identity.search(shown),
                  f"{program} --version: {shown!r}")

    for failure in failures:
        print("package:", failure)
    if not failures:
        print("package: every file, field and check as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
