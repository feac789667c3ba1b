#!/usr/bin/python3
# Ansible module: puts a controller's colour settings at the values given, through cs2-host
# import (all or none, recorded in the store's history), and says which ones changed.

DOCUMENTATION = r"""
---
module: cs2_settings
short_description: Set the colour settings of a print controller
description:
  - Puts the settings named at the values given, in one store transaction of the controller's
    settings store, through C(cs2-host import - --json); the other settings stay as they are.
  - Every value is checked first. Where one is not allowed, or a setting is not known, the
    module fails naming each of them, and writes nothing.
  - Reports C(changed) exactly when a value changed. The store's history records each change,
    with the command C(import -).
  - Reaches the store only through C(cs2-host), never through its files.
version_added: "0.2.1"
options:
  settings:
    description:
      - The settings to put, by name (C(renderingIntent449)) or attribute id (C(449)), in any
        case, each with its value as C(cs2-host set) takes it - an enumeration value's name or
        number, a switch as a boolean or C(on)/C(off), a text.
    type: dict
    required: true
  store:
    description:
      - The store file. Without it, the one C(cs2-host) opens by default - C($CS2_STORE), else
        the system's store C(/var/lib/cs2-remaccess/settings.db) of the package.
    type: path
  backup:
    description:
      - Before changing anything, export every setting to a file beside the store, named after
        it with the time (C(settings.db.20270104T093000.json)), which C(cs2-host import)
        takes back. Nothing is exported where nothing changes.
    type: bool
    default: false
  executable:
    description:
      - The C(cs2-host) program, by name on the path or by its path.
    type: path
    default: cs2-host
attributes:
  check_mode:
    support: full
    description: Says what would change (C(cs2-host import - --dry-run --json)) and writes nothing.
  diff_mode:
    support: full
    description: Each setting named, before and after.
requirements:
  - the cs2-remaccess package on the controller, run by a member of the group C(cs2)
author:
  - cs2-remaccess authors
"""

EXAMPLES = r"""
- name: The fleet's colour settings
  cs2_settings:
    settings:
      renderingIntent449: saturation
      flag485: on
      text446: GRACoL
    backup: true

- name: A controller whose store lies elsewhere
  cs2_settings:
    store: /srv/press/settings.db
    settings: {449: perceptual}
"""

RETURN = r"""
changed:
  description: Whether any setting changed (in check mode, would change).
  returned: always
  type: bool
settings:
  description: For each setting named, in the order given, by its name, whether it changed and its value before and after, as C(cs2-host export) writes values.
  returned: success
  type: list
  elements: dict
  sample: [{"name": "renderingIntent449", "changed": true, "before": "perceptual", "after": "saturation"}]
store:
  description: The store file, as cs2-host named it.
  returned: success
  type: str
  sample: /var/lib/cs2-remaccess/settings.db
backup_file:
  description: The export made before the change.
  returned: when backup is true and something changed (not in check mode)
  type: str
  sample: /var/lib/cs2-remaccess/settings.db.20270104T093000.json
refused:
  description: What is wrong with each value refused, as cs2-host says it, by the setting's name as given.
  returned: failure, where a value was refused
  type: dict
  sample: {"renderingIntent449": "cs2-host: renderingIntent449: \"vivid\" is not allowed; allowed: ..."}
"""

import json
import os
import time

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.cs2_host import HOST_ARGUMENTS, Cs2Host, settings_document

# import's exit code for a document it refuses: a setting it does not know, a value not allowed.
REFUSED = 2
DRY_RUN = ("import", "-", "--dry-run", "--json")


def refusals(host, settings):
    """Each setting whose value cs2-host refuses on its own, with what it says."""
    found = {}
    for name, value in settings.items():
        code, _, err = host.run(*DRY_RUN, document=settings_document({name: value}))
        if code == REFUSED:
            found[name] = err.strip()
    return found


def difference(report):
    def values(side):
        return "".join("%s: %s\n" % (entry["name"], json.dumps(entry.get(side))) for entry in report["settings"])

    return {"before_header": report["store"], "after_header": report["store"],
            "before": values("before"), "after": values("after")}


def backup(host, store):
    target = "%s.%s.json" % (store, time.strftime("%Y%m%dT%H%M%S"))
    code, _, err = host.run("export", target)
    if code != 0:
        host.fail(("export", target), code, err)
    return os.path.abspath(target)


def main():
    module = AnsibleModule(
        argument_spec=dict(settings=dict(type="dict", required=True), backup=dict(type="bool", default=False),
                           **HOST_ARGUMENTS),
        supports_check_mode=True)
    host = Cs2Host(module)
    settings = module.params["settings"]
    document = settings_document(settings)

    code, out, err = host.run(*DRY_RUN, document=document)
    if code == REFUSED:
        found = refusals(host, settings)
        module.fail_json(msg="nothing written; refused: " + ("; ".join(found.values()) if found else err.strip()),
                         refused=found, rc=code, stderr=err)
    _, planned = host.parsed(DRY_RUN, code, out, err)
    result = dict(changed=planned["changed"], store=planned["store"], settings=planned["settings"])
    if module.check_mode or not planned["changed"]:
        module.exit_json(diff=difference(planned), **result)

    if module.params["backup"]:
        result["backup_file"] = backup(host, planned["store"])
    _, applied = host.run_json("import", "-", "--json", document=document)
    result.update(changed=applied["changed"], store=applied["store"], settings=applied["settings"])
    module.exit_json(diff=difference(applied), **result)


if __name__ == "__main__":
    main()
