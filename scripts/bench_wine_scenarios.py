#!/usr/bin/env python3
"""Writes the scenarios of the Wine benchmark (scripts/bench-wine.sh), one
JSON file per case and list length, for velmora-host --repeat:

  update-command-N   one update in scope mode 2 of N command rows
  update-file-N      the same with N file rows: N files that exist, in a
                     folder with a long name, each located and its long
                     path read
  launch-N           an iteration start over N rows marked for launching,
                     each a program that stays running: the first round
                     launches them, every later round finds them all running
  bpt-N              a business-process run: a component of N files
                     gathered, the update that hooks them, the run's end

usage: bench_wine_scenarios.py OUT_DIR FILES_DIR_LINUX FILES_DIR_WINDOWS N...
FILES_DIR_* is the same folder by its two names; the N program files and the
N launch folders are made there.
"""
import json
import os
import sys

MODE2 = {"RUN_OPT": 2, "OV_DSC_OPT": 0, "EXPL_DSC_OPT": 0, "SPECAPP_DSC_OPT": 1}
LONG_FOLDER = "Applications Under Test With A Long Folder Name"


def program_files(linux_dir, windows_dir, n):
    folder = os.path.join(linux_dir, LONG_FOLDER)
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(n):
        name = f"prog{i}.exe"
        open(os.path.join(folder, name), "ab").close()
        paths.append(f"{windows_dir}\\{LONG_FOLDER}\\{name}")
    return paths


def launch_folders(linux_dir, windows_dir, n):
    # The launched-process table tells rows apart by program, folder,
    # arguments and child flag: the same program in N folders is N rows.
    folders = []
    for i in range(n):
        os.makedirs(os.path.join(linux_dir, "run", f"f{i}"), exist_ok=True)
        folders.append(f"{windows_dir}\\run\\f{i}")
    return folders


def scenarios(linux_dir, windows_dir, n):
    files = program_files(linux_dir, windows_dir, n)
    yield f"update-command-{n}", {
        "description": f"an update in scope mode 2 of {n} command rows",
        "settings": dict(MODE2, applications=[{"application": f"tool{i}.exe -x", "children": True} for i in range(n)]),
        "events": ["UpdateDataObject"],
    }
    yield f"update-file-{n}", {
        "description": f"an update in scope mode 2 of {n} file rows",
        "settings": dict(MODE2, applications=[{"file": path, "children": True} for path in files]),
        "events": ["UpdateDataObject"],
    }
    program = "\"${HOST_DIR}\\velmora_target_program.exe\" --linger 60"
    yield f"launch-{n}", {
        "description": f"the launch pass over {n} rows whose processes run",
        "settings": dict(MODE2, applications=[{"application": program, "folder": folder, "launch": True}
                                              for folder in launch_folders(linux_dir, windows_dir, n)]),
        "events": ["StartIteration"],
    }
    yield f"bpt-{n}", {
        "description": f"a business-process run with a component of {n} files",
        "settings": dict(MODE2, applications=[]),
        "events": ["StartBPTRun",
                   {"event": "StartBCReplay", "components": [{"file": path, "children": i % 2 == 1}
                                                              for i, path in enumerate(files)]},
                   "UpdateDataObject", "StopBCReplay", "EndBPTRun"],
    }


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    out, linux_dir, windows_dir = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    for n in (int(arg) for arg in sys.argv[4:]):
        for name, scenario in scenarios(linux_dir, windows_dir, n):
            with open(os.path.join(out, name + ".json"), "w", encoding="utf-8") as f:
                json.dump(scenario, f, indent=1)


if __name__ == "__main__":
    main()
