#!/usr/bin/env python3
"""Peers we did not write, run on the Linux side for the tests under Wine.

Wine starts this script as a Unix process, but neither waits for its end nor hands its exit
code back, so every command writes its verdict into RESULT (renamed into place when whole): the first line "ok" or "fail", then one line per
finding.

  zip FOLDER ZIP RESULT
      Python's zipfile and Info-ZIP's unzip -t accept ZIP; its entries are the files of FOLDER,
      byte for byte, with UTF-8 names (flag bit 11) and no zip64 record; when FOLDER holds a
      manifest.json, every file it lists has the size and SHA-256 it gives, and every file of
      FOLDER but the manifest is listed.
  chromium HTML DOM SCREENSHOT RESULT
      Headless Chromium loads HTML; its rendered DOM goes to DOM (UTF-8) and, unless
      SCREENSHOT is "-", a 1280x2000 screenshot to SCREENSHOT.
"""
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import zipfile


def check_zip(folder, zip_path):
    findings = []
    on_disk = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            on_disk[name] = f.read()
    with zipfile.ZipFile(zip_path) as archive:
        bad = archive.testzip()
        if bad is not None:
            findings.append("zipfile: bad CRC or data in " + bad)
        names = [info.filename for info in archive.infolist()]
        if sorted(names) != sorted(on_disk):
            findings.append("zip entries %r are not the folder's files %r" % (sorted(names), sorted(on_disk)))
        for info in archive.infolist():
            if not info.flag_bits & 0x800:
                findings.append(info.filename + ": UTF-8 flag (bit 11) not set")
            if info.file_size >= 0xFFFFFFFF or info.compress_size >= 0xFFFFFFFF or info.extra:
                findings.append(info.filename + ": zip64 or extra field")
            data = archive.read(info.filename)
            if on_disk.get(info.filename) != data:
                findings.append(info.filename + ": differs from the folder's file")
    with open(zip_path, "rb") as f:
        if b"PK\x06\x06" in f.read():
            findings.append("the zip holds a zip64 end record")
    unzip = subprocess.run(["unzip", "-t", zip_path], capture_output=True, text=True, errors="replace")
    if unzip.returncode != 0 or "No errors detected" not in unzip.stdout:
        findings.append("unzip -t: exit %d: %s %s" % (unzip.returncode, unzip.stdout, unzip.stderr))
    if "manifest.json" in on_disk:
        manifest = json.loads(on_disk["manifest.json"].decode("utf-8"))
        listed = set()
        for collector in manifest["collectors"]:
            for entry in collector["files"]:
                listed.add(entry["name"])
                data = on_disk.get(entry["name"])
                if data is None:
                    findings.append("manifest lists %s, which is not in the folder" % entry["name"])
                    continue
                if len(data) != entry["bytes"]:
                    findings.append("%s: %d bytes, manifest says %d" % (entry["name"], len(data), entry["bytes"]))
                if hashlib.sha256(data).hexdigest() != entry["sha256"]:
                    findings.append(entry["name"] + ": SHA-256 differs from the manifest's")
        for name in on_disk:
            if name != "manifest.json" and name not in listed:
                findings.append(name + " is not listed in the manifest")
    return findings


def run_chromium(html, dom, screenshot):
    profile = tempfile.mkdtemp(prefix="vx-chromium-")
    base = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + profile]
    url = "file://" + os.path.abspath(html)
    findings = []
    done = subprocess.run(base + ["--dump-dom", url], capture_output=True, timeout=120)
    if done.returncode != 0 or not done.stdout:
        findings.append("chromium --dump-dom: exit %d: %s" % (done.returncode, done.stderr[-2000:]))
    with open(dom, "wb") as f:
        f.write(done.stdout)
    if screenshot != "-":
        os.makedirs(os.path.dirname(os.path.abspath(screenshot)), exist_ok=True)
        shot = subprocess.run(base + ["--screenshot=" + screenshot, "--window-size=1280,2000", url],
                              capture_output=True, timeout=120)
        if shot.returncode != 0 or not os.path.exists(screenshot):
            findings.append("chromium --screenshot: exit %d: %s" % (shot.returncode, shot.stderr[-2000:]))
    subprocess.run(["rm", "-rf", profile])
    return findings


def main(argv):
    command, result = argv[1], argv[-1]
    try:
        if command == "zip":
            findings = check_zip(argv[2], argv[3])
        elif command == "chromium":
            findings = run_chromium(argv[2], argv[3], argv[4])
        else:
            findings = ["unknown command " + command]
    except Exception as error:  # the verdict must reach the test whatever went wrong
        findings = ["%s: %s" % (type(error).__name__, error)]
    # Written whole, then renamed into place: the test polls for the file.
    with open(result + ".partial", "w", encoding="utf-8") as f:
        f.write("fail\n" if findings else "ok\n")
        for finding in findings:
            f.write(finding + "\n")
    os.replace(result + ".partial", result)


if __name__ == "__main__":
    main(sys.argv)
