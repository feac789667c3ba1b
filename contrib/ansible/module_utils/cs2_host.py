# Runs cs2-host for the cs2_settings modules: the command line (program, --store), a settings
# document on stdin, the JSON it prints. The modules reach the store through cs2-host only,
# never through its files, so that its checks, its transactions and its history hold.
import json

FORMAT = "cs2-settings"
VERSION = 1

# The options every module takes for reaching cs2-host and its store.
HOST_ARGUMENTS = dict(
    store=dict(type="path"),
    executable=dict(type="path", default="cs2-host"),
)


class Cs2Host:
    def __init__(self, module):
        self.module = module
        self.program = module.get_bin_path(module.params["executable"], required=True)
        self.store = module.params["store"]

    def command(self, *words):
        line = [self.program]
        if self.store is not None:
            line += ["--store", self.store]
        return line + list(words)

    def run(self, *words, document=None):
        """(exit code, stdout, stderr) of cs2-host WORDS, with DOCUMENT as JSON on stdin."""
        data = None if document is None else json.dumps(document)
        return self.module.run_command(self.command(*words), data=data, binary_data=True)

    def run_json(self, *words, document=None, allowed=(0,)):
        """(exit code, the JSON cs2-host WORDS printed); fails the module on an exit code
        not allowed."""
        return self.parsed(words, *self.run(*words, document=document), allowed=allowed)

    def parsed(self, words, code, out, err, allowed=(0,)):
        """(exit code, the JSON printed) of a run of cs2-host WORDS that ended so."""
        if code not in allowed:
            self.fail(words, code, err)
        try:
            return code, json.loads(out)
        except ValueError:
            self.fail(words, code, err or "its output is not JSON")

    def fail(self, words, code, err, **results):
        self.module.fail_json(msg="cs2-host %s exited %d: %s" % (" ".join(words), code, err.strip()),
                              rc=code, stderr=err, **results)


def settings_document(settings):
    """The document cs2-host import takes, naming SETTINGS (name: value) only."""
    return {"format": FORMAT, "version": VERSION, "settings": settings}
