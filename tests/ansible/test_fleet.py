# The Ansible modules of contrib/ansible/ as a fleet's operator runs them: Debian's
# ansible-playbook runs the example playbook against three controllers on this machine, each
# a store of its own in a scratch folder (ansible_connection: local), with the built cs2-host.
# Each run's result is read from Ansible's JSON output; the stores are read with cs2-host.
import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
MODULES = HERE.parent.parent / "contrib" / "ansible"
PLAYBOOK = MODULES / "playbook.yml"
HOST = os.environ["CS2_HOST"]
CONTROLLERS = ("press1", "press2", "press3")
APPLY = "Put the fleet's colour settings"
READ = "Read each controller's settings"


class Fleet(unittest.TestCase):
    def setUp(self):
        self.scratch = pathlib.Path(tempfile.mkdtemp(prefix="cs2-fleet-"))
        self.addCleanup(shutil.rmtree, self.scratch)
        self.stores = self.scratch / "stores"
        self.stores.mkdir()
        hosts = {name: {"cs2_store": str(self.store(name))} for name in CONTROLLERS}
        inventory = {"controllers": {"hosts": hosts, "vars": {
            "ansible_connection": "local", "ansible_python_interpreter": "/usr/bin/python3", "cs2_host": HOST}}}
        (self.scratch / "inventory.json").write_text(json.dumps(inventory))
        self.environment = dict(os.environ, ANSIBLE_LIBRARY=str(MODULES / "library"),
                                ANSIBLE_MODULE_UTILS=str(MODULES / "module_utils"), ANSIBLE_STDOUT_CALLBACK="json",
                                ANSIBLE_LOCAL_TEMP=str(self.scratch / "tmp"), ANSIBLE_REMOTE_TEMP=str(self.scratch / "tmp"),
                                ANSIBLE_HOME=str(self.scratch / "home"), ANSIBLE_NOCOLOR="1")
        # press2 holds one of the values already, press3 another value of a setting the play sets.
        self.cs2(self.store("press2"), "set", "449=saturation")
        self.cs2(self.store("press3"), "set", "flag485=off", "text446=GRACoL")

    def store(self, name):
        return self.stores / (name + ".db")

    def cs2(self, store, *words):
        return subprocess.run([HOST, "--store", str(store), *words], check=True, capture_output=True, text=True).stdout

    def value(self, name, setting):
        return self.cs2(self.store(name), "get", setting, "--value").strip()

    def files(self):
        """Every file of the stores' folder, by name, with its bytes."""
        return {path.name: path.read_bytes() for path in sorted(self.stores.iterdir())}

    def play(self, *options, settings=None):
        """Ansible's JSON report of the playbook, after it ended with any exit code."""
        words = ["ansible-playbook", "-i", str(self.scratch / "inventory.json"), str(PLAYBOOK), *options]
        if settings is not None:
            words += ["-e", json.dumps({"colour_settings": settings})]
        run = subprocess.run(words, env=self.environment, capture_output=True, text=True, timeout=300)
        try:
            return json.loads(run.stdout)
        except ValueError:
            self.fail("ansible-playbook exited %d without its report:\n%s%s" % (run.returncode, run.stdout, run.stderr))

    @staticmethod
    def task(report, name):
        for task in report["plays"][0]["tasks"]:
            if task["task"]["name"] == name:
                return task["hosts"]
        return {}

    def assertStats(self, report, **wanted):
        for name in CONTROLLERS:
            stats = report["stats"][name]
            self.assertEqual({key: stats[key] for key in wanted}, wanted, name)

    def test_the_first_run_changes_what_differs_and_the_second_nothing(self):
        first = self.play()
        self.assertStats(first, changed=1, failures=0)
        applied = self.task(first, APPLY)
        changed = {name: [entry["name"] for entry in applied[name]["settings"] if entry["changed"]]
                   for name in CONTROLLERS}
        self.assertEqual(changed, {"press1": ["renderingIntent449", "flag485"], "press2": ["flag485"],
                                   "press3": ["renderingIntent449", "flag485"]})
        for name in CONTROLLERS:
            self.assertEqual((self.value(name, "449"), self.value(name, "485")), ("saturation", "on"), name)
            backup = pathlib.Path(applied[name]["backup_file"])
            self.assertEqual(backup.parent, self.stores)
            self.assertEqual(json.loads(backup.read_text())["settings"]["flag485"], False, name)
        self.assertEqual(self.value("press3", "text446"), "GRACoL")
        facts = self.task(first, READ)
        for name in CONTROLLERS:
            held = facts[name]["ansible_facts"]
            self.assertEqual(held["cs2_store"], str(self.store(name)))
            self.assertEqual((held["cs2_settings"]["renderingIntent449"], held["cs2_settings"]["flag485"]),
                             ("saturation", True), name)
            self.assertEqual(len(held["cs2_settings"]), 20)

        before = self.files()
        second = self.play()
        self.assertStats(second, changed=0, failures=0)
        self.assertEqual(self.files(), before, "a run that changes nothing wrote or exported")

    def test_check_mode_reports_each_change_with_its_diff_and_writes_nothing(self):
        before = self.files()
        report = self.play("--check", "--diff", settings={"449": "perceptual", "flag485": True})
        self.assertStats(report, changed=1, failures=0)
        applied = self.task(report, APPLY)
        self.assertEqual(applied["press1"]["diff"]["before"], 'renderingIntent449: "perceptual"\nflag485: false\n')
        self.assertEqual(applied["press1"]["diff"]["after"], 'renderingIntent449: "perceptual"\nflag485: true\n')
        self.assertEqual(applied["press2"]["diff"]["before"], 'renderingIntent449: "saturation"\nflag485: false\n')
        self.assertNotIn("backup_file", applied["press2"])
        self.assertEqual(self.files(), before)

    def test_a_value_not_allowed_fails_every_controller_naming_each_and_writing_nothing(self):
        before = self.files()
        report = self.play(settings={"renderingIntent449": "vivid", "text446": "Fogra39", "flag485": "maybe"})
        self.assertStats(report, failures=1, changed=0)
        for name, result in self.task(report, APPLY).items():
            self.assertEqual(sorted(result["refused"]), ["flag485", "renderingIntent449"], name)
            for words in ('"vivid" is not allowed', '"maybe" is not allowed'):
                self.assertIn(words, result["msg"], name)
        self.assertEqual(self.files(), before)

    def test_the_readme_shows_the_playbook_as_it_is(self):
        readme = (HERE.parent.parent / "README.md").read_text()
        block = readme.split("<!-- playbook:", 1)[1].split("```yaml\n", 1)[1].split("```", 1)[0]
        lines = [line for line in PLAYBOOK.read_text().splitlines(keepends=True) if not line.startswith("#")]
        self.assertEqual(block, "".join(lines))

    def test_the_documentation_is_read_by_ansible_doc(self):
        for module, options in (("cs2_settings", {"settings", "store", "backup", "executable"}),
                                ("cs2_settings_facts", {"store", "executable"})):
            run = subprocess.run(["ansible-doc", "-M", str(MODULES / "library"), "-t", "module", "--json", module],
                                 env=self.environment, capture_output=True, text=True, check=True)
            page = json.loads(run.stdout)[module]
            self.assertEqual(set(page["doc"]["options"]), options, module)
            self.assertTrue(page["examples"] and page["return"], module)


if __name__ == "__main__":
    unittest.main()
