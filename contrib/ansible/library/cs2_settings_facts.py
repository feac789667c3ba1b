#!/usr/bin/python3
# Ansible module: gathers a controller's twenty colour settings as facts, through
# cs2-host show --json. Reads only; the store is left byte for byte as it was.

DOCUMENTATION = r"""
---
module: cs2_settings_facts
short_description: Gather the colour settings of a print controller as facts
description:
  - Reads every colour setting of the controller's settings store through
    C(cs2-host show --json), in one read transaction, and sets them as the facts
    C(cs2_settings) (name to value) and C(cs2_store).
  - A setting whose stored value cannot be shown is left out of C(cs2_settings) and named in
    C(cs2_unreadable) with what cs2-host says of it; the module still succeeds, with a warning.
  - Makes no store where there is none; the factory settings are the facts then.
version_added: "0.2.1"
options:
  store:
    description:
      - The store file. Without it, the one C(cs2-host) opens by default.
    type: path
  executable:
    description:
      - The C(cs2-host) program, by name on the path or by its path.
    type: path
    default: cs2-host
attributes:
  check_mode:
    support: full
    description: Reads as it does without check mode.
  facts:
    support: full
requirements:
  - the cs2-remaccess package on the controller, run by a member of the group C(cs2)
author:
  - cs2-remaccess authors
"""

EXAMPLES = r"""
- name: The controller's colour settings
  cs2_settings_facts:

- name: Every controller in saturation
  assert:
    that: cs2_settings.renderingIntent449 == 'saturation'
"""

RETURN = r"""
ansible_facts:
  description: The facts set.
  returned: always
  type: complex
  contains:
    cs2_settings:
      description: Each readable setting by its name, with its value as C(cs2-host export) writes it (a name for an enumeration, a boolean for a switch, a text).
      type: dict
      sample: {"renderingIntent449": "saturation", "flag485": true, "text446": "GRACoL"}
    cs2_store:
      description: The store file, as cs2-host named it.
      type: str
      sample: /var/lib/cs2-remaccess/settings.db
    cs2_unreadable:
      description: Each setting whose stored value could not be shown, with the report cs2-host gives in place of its value.
      type: dict
      sample: {}
"""

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.cs2_host import HOST_ARGUMENTS, Cs2Host

# show's exit code where a stored value cannot be shown: the others are still shown.
UNREADABLE = 3


def main():
    module = AnsibleModule(argument_spec=dict(HOST_ARGUMENTS), supports_check_mode=True)
    host = Cs2Host(module)
    _, shown = host.run_json("show", "--json", allowed=(0, UNREADABLE))
    values, unreadable = {}, {}
    for reading in shown["settings"]:
        if "value" in reading:
            values[reading["name"]] = reading["value"]
        else:
            unreadable[reading["name"]] = reading.get("error", reading.get("damaged"))
    for name in unreadable:
        module.warn("cs2-host cannot show the stored value of %s" % name)
    module.exit_json(changed=False, ansible_facts=dict(cs2_settings=values, cs2_store=shown["store"],
                                                       cs2_unreadable=unreadable))


if __name__ == "__main__":
    main()
