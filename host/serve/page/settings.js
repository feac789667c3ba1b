// The settings page: shows the twenty settings in their groups, keeps a person's edits until
// Save sends them all at once, and follows the changes others make as the server streams
// them. The server checks everything again; what it refuses is shown next to its field.
"use strict";

const state = {
  csrf: "",
  newest: 0, // the newest change the history shows
  saving: false, // while a save or an undo is under way, the stream's data waits for its answer
  waiting: null, // the stream's newest data while it waits
  pageNewest: 0, // the newest change the settings shown know of
  settings: new Map(), // name -> the setting as the server last gave it
  edits: new Map(), // name -> {value, version}: a value not saved yet, and the version it was made on
  messages: new Map(), // name -> {text, wrong}: the server's refusal or a note on a change meanwhile
  rows: new Map(), // name -> the row's elements
};

const byId = (id) => document.getElementById(id);

function element(tag, properties = {}, children = []) {
  const made = document.createElement(tag);
  for (const [key, value] of Object.entries(properties)) {
    if (key === "class") made.className = value;
    else if (key in made) made[key] = value;
    else made.setAttribute(key, value);
  }
  made.append(...children);
  return made;
}

// ---- values --------------------------------------------------------------------------------

function known(setting) {
  return "value" in setting;
}

function shownValue(setting, value) {
  if (setting.kind === "switch") return value ? "on" : "off";
  if (setting.kind === "text") return value === "" ? "an empty text" : JSON.stringify(value);
  const entry = setting.allowed.find((allowed) => allowed.name === value);
  return entry ? `${entry.name} (${entry.number})` : String(value);
}

function storedText(setting) {
  if (setting.error) return "a value the plug-in cannot translate";
  if ("damaged" in setting) return "a damaged attribute";
  return shownValue(setting, setting.value);
}

// What Save would write for name: the edit, else the stored value (null where it is unknown).
function valueOf(name) {
  const edit = state.edits.get(name);
  if (edit) return edit.value;
  const setting = state.settings.get(name);
  return known(setting) ? setting.value : null;
}

// ---- the server ----------------------------------------------------------------------------

function sessionEnded() {
  window.location.replace("/login?why=ended");
  return new Promise(() => {});
}

async function call(method, url, body) {
  const options = { method, headers: {} };
  if (method === "POST") {
    options.headers["Content-Type"] = "application/json";
    options.headers["X-CSRF-Token"] = state.csrf;
    options.body = JSON.stringify(body || {});
  }
  const response = await fetch(url, options);
  if (response.status === 401) return sessionEnded();
  const answer = await response.json().catch(() => ({ message: `The server answered ${response.status}.` }));
  return { status: response.status, body: answer };
}

// ---- messages ------------------------------------------------------------------------------

function say(text) {
  byId("status").textContent = text;
}

function problem(text) {
  const box = byId("problem");
  box.textContent = text;
  box.hidden = text === "";
}

// action, with any failure to reach the server shown instead of thrown.
function guarded(action) {
  return async (...given) => {
    try {
      await action(...given);
    } catch (failure) {
      problem(`The server cannot be reached (${failure.message}).`);
    }
  };
}

function updatePending() {
  const count = state.edits.size;
  byId("pending").textContent = count === 0 ? "No unsaved edits." : `${count} unsaved ${count === 1 ? "edit" : "edits"}.`;
}

// ---- rows ----------------------------------------------------------------------------------

function control(setting) {
  const id = `value-${setting.name}`;
  const describedBy = ["about", "report", "message"].map((part) => `${part}-${setting.name}`).join(" ");
  if (setting.kind === "switch") {
    const box = element("input", { type: "checkbox", id, role: "switch", "aria-describedby": describedBy });
    box.addEventListener("change", () => edit(setting.name, box.checked));
    return box;
  }
  if (setting.kind === "text") {
    const field = element("input", {
      type: "text", id, spellcheck: false, autocomplete: "off", "aria-describedby": describedBy,
    });
    field.addEventListener("input", () => edit(setting.name, field.value));
    return field;
  }
  const list = element("select", { id, "aria-describedby": describedBy });
  list.append(element("option", { value: "", class: "unknown" }, ["— choose a value —"]));
  for (const allowed of setting.allowed)
    list.append(element("option", { value: allowed.name }, [`${allowed.name} (${allowed.number})`]));
  list.addEventListener("change", () => edit(setting.name, list.value === "" ? null : list.value));
  return list;
}

function buildRow(setting) {
  const name = setting.name;
  const parts = {
    control: control(setting),
    about: element("span", { class: "about", id: `about-${name}` }),
    report: element("div", { class: "report", id: `report-${name}`, hidden: true }),
    message: element("p", { class: "message", id: `message-${name}`, hidden: true }),
    reset: element("button", {
      type: "button", class: "reset", "aria-label": `Reset ${name} to its factory value`,
    }, ["Reset"]),
  };
  parts.control.classList.add("control");
  parts.reset.addEventListener("click", () => {
    edit(name, state.settings.get(name).factory);
    parts.control.focus();
  });
  parts.row = element("div", { class: "setting", id: `row-${name}` }, [
    element("label", { class: "name", htmlFor: parts.control.id }, [name]),
    element("span", { class: "attribute" }, [`attribute ${setting.attribute}`]),
    parts.control, parts.about, parts.reset, parts.report, parts.message,
  ]);
  state.rows.set(name, parts);
  return parts.row;
}

function build(page) {
  const groups = byId("groups");
  for (const group of page.groups) {
    const fieldset = element("fieldset", { class: "group" }, [element("legend", {}, [group.title])]);
    for (const setting of group.settings) fieldset.append(buildRow(setting));
    groups.append(fieldset);
  }
}

function showControl(parts, setting, value) {
  const field = parts.control;
  if (setting.kind === "switch") {
    field.indeterminate = value === null;
    field.checked = value === true;
  } else if (setting.kind === "text") {
    if (field.value !== (value || "")) field.value = value || "";
  } else {
    field.value = value === null ? "" : value;
  }
  const unknown = field.querySelector("option.unknown");
  if (unknown) unknown.hidden = value !== null;
}

function showReport(parts, setting) {
  const report = parts.report;
  report.replaceChildren();
  report.hidden = known(setting);
  if (setting.error) {
    const lines = ["component", "file", "line", "operation", "message"].flatMap((key) => [
      element("dt", {}, [key]), element("dd", {}, [String(setting.error[key])]),
    ]);
    report.append(element("p", {}, ["The plug-in cannot translate the stored value. Choose a value, or Reset, " +
      "and save to replace it. Its report:"]), element("dl", {}, lines));
  } else if ("damaged" in setting) {
    report.append(element("p", {}, [`The stored attribute is damaged: ${setting.damaged}. ` +
      "Choose a value, or Reset, and save to replace it."]));
  }
}

function refreshRow(name) {
  const setting = state.settings.get(name);
  const parts = state.rows.get(name);
  const edit = state.edits.get(name);
  showControl(parts, setting, valueOf(name));
  parts.row.classList.toggle("edited", Boolean(edit));
  const about = [`factory value: ${shownValue(setting, setting.factory)}`];
  parts.about.replaceChildren(about[0]);
  if (setting.changed) parts.about.append(" ", element("span", { class: "mark" }, ["• differs from factory"]));
  if (edit) parts.about.append(" ", element("span", { class: "mark" }, [`• edited (stored: ${storedText(setting)})`]));
  showReport(parts, setting);
  const message = state.messages.get(name);
  parts.message.textContent = message ? message.text : "";
  parts.message.hidden = !message;
  if (message && message.wrong) parts.control.setAttribute("aria-invalid", "true");
  else parts.control.removeAttribute("aria-invalid");
}

function refreshAll() {
  for (const name of state.rows.keys()) refreshRow(name);
  updatePending();
}

// ---- edits ---------------------------------------------------------------------------------

function edit(name, value) {
  const setting = state.settings.get(name);
  const earlier = state.edits.get(name);
  state.messages.delete(name);
  if (value === null || (known(setting) && value === setting.value && (!earlier || earlier.version === setting.version)))
    state.edits.delete(name);
  else state.edits.set(name, { value, version: earlier ? earlier.version : setting.version });
  refreshRow(name);
  updatePending();
}

function discard() {
  state.edits.clear();
  state.messages.clear();
  problem("");
  refreshAll();
  say("Edits discarded.");
}

function resetAll() {
  for (const [name, setting] of state.settings) edit(name, setting.factory);
  say("Every setting is set to its factory value; Save writes them.");
}

function focusFirst(names) {
  const first = [...state.rows.keys()].find((name) => names.includes(name));
  if (first) state.rows.get(first).control.focus();
}

async function save(event) {
  event.preventDefault();
  if (state.edits.size === 0) {
    say("Nothing to save.");
    return;
  }
  problem("");
  byId("save").disabled = true;
  state.saving = true;
  try {
    const edits = [...state.edits].map(([name, made]) => ({ name, value: made.value, version: made.version }));
    const { status, body } = await call("POST", "/api/save", { edits });
    if (status === 200) {
      saved(body.versions);
      say(`Saved: ${body.changed} ${body.changed === 1 ? "value" : "values"} changed.`);
    } else if (status === 400 && body.errors) {
      for (const refused of body.errors) state.messages.set(refused.name, { text: refused.message, wrong: true });
      refreshAll();
      problem(body.message);
      focusFirst(body.errors.map((refused) => refused.name));
    } else if (status === 409) {
      for (const conflict of body.conflicts) conflicted(conflict);
      refreshAll();
      problem(body.message);
      focusFirst(body.conflicts.map((conflict) => conflict.name));
    } else {
      problem(body.message || `The server answered ${status}.`);
    }
  } catch (failure) {
    problem(`The server cannot be reached (${failure.message}); nothing was saved.`);
  } finally {
    byId("save").disabled = false;
    doneChanging();
  }
  await loadHistory();
}

// Once a save or an undo has its answer: what the stream brought meanwhile, if it is newer.
function doneChanging() {
  state.saving = false;
  const waiting = state.waiting;
  state.waiting = null;
  if (waiting && waiting.newest > state.pageNewest) apply(waiting, true);
}

// The edits are stored, each setting at the version the save gave it; the server's next data
// confirms them.
function saved(versions) {
  for (const [name, version] of Object.entries(versions)) {
    const setting = state.settings.get(name);
    const { value } = state.edits.get(name);
    delete setting.error;
    delete setting.damaged;
    Object.assign(setting, { value, version, changed: value !== setting.factory });
    state.pageNewest = Math.max(state.pageNewest, version);
  }
  state.edits.clear();
  state.messages.clear();
  refreshAll();
}

// The store changed since the edit was made: the edit now stands against the stored value,
// so that saving again writes it knowingly.
function conflicted(conflict) {
  const stored = conflict.stored;
  state.settings.set(conflict.name, stored);
  state.edits.get(conflict.name).version = stored.version;
  state.messages.set(conflict.name, {
    text: `Changed meanwhile by someone else: the store now holds ${storedText(stored)}, yours is ` +
      `${shownValue(stored, conflict.yours)}. Save again to write yours, or Discard edits to keep the stored one.`,
    wrong: true,
  });
}

// ---- the page's data, and changes made elsewhere -------------------------------------------

function apply(page, live) {
  state.pageNewest = page.newest;
  byId("store").textContent = `Store: ${page.store}`;
  if (state.rows.size === 0) build(page);
  const changedElsewhere = [];
  for (const group of page.groups) {
    for (const setting of group.settings) {
      const before = state.settings.get(setting.name);
      state.settings.set(setting.name, setting);
      if (!live || !before || before.version === setting.version) continue;
      changedElsewhere.push(setting.name);
      if (state.edits.has(setting.name))
        state.messages.set(setting.name, {
          text: `Changed meanwhile by someone else to ${storedText(setting)}; saving asks before it replaces that.`,
          wrong: false,
        });
    }
  }
  refreshAll();
  if (changedElsewhere.length > 0) say(`Changed elsewhere: ${changedElsewhere.join(", ")}.`);
}

// ---- the history -----------------------------------------------------------------------------

function recordedText(change, recorded) {
  if (recorded === null) return "absent";
  const setting = change.name && state.settings.get(change.name);
  if (setting && "value" in recorded) return shownValue(setting, recorded.value);
  return `${JSON.stringify(recorded.stored)} (${recorded.error ? "not translatable" : "as stored"})`;
}

function historyCell(label, text) {
  return element("td", { "data-label": label }, [text]);
}

function historyRow(change, later) {
  const button = element("button", {
    type: "button",
    "aria-label": `Undo change ${change.id}` + (later > 0 ? ` and the ${later} after it` : ""),
  }, ["Undo"]);
  button.addEventListener("click", guarded(() => undo(change.id)));
  const by = `${change.user}, ${change.program}` + (change.command ? ` (${change.command})` : "");
  return element("tr", { id: `change-${change.id}` }, [
    historyCell("Change", String(change.id)),
    historyCell("When", new Date(change.time).toLocaleString()),
    historyCell("Setting", change.name || `attribute ${change.attribute} of node ${change.node}`),
    historyCell("Before", recordedText(change, change.before)),
    historyCell("After", recordedText(change, change.after)),
    historyCell("By", by),
    element("td", {}, [button]),
  ]);
}

async function loadHistory() {
  const { status, body } = await call("GET", "/api/history");
  if (status !== 200) return;
  state.newest = body.newest;
  byId("history-rows").replaceChildren(...body.changes.map((change, index) => historyRow(change, index)));
}

async function undo(id) {
  problem("");
  state.saving = true;
  try {
    const { status, body } = await call("POST", "/api/undo", { through: id, newest: state.newest });
    if (status === 200) {
      apply(body.page, false);
      say(body.undone.length === 0 ? "Nothing to undo: the values are as they were." : `Undone: ${body.undone.join("; ")}.`);
    } else {
      problem(body.message || `The server answered ${status}.`);
    }
  } finally {
    doneChanging();
  }
  await loadHistory();
}

function listen() {
  const live = byId("live");
  const source = new EventSource("/api/events");
  source.addEventListener("open", () => { live.textContent = "live"; });
  source.addEventListener("settings", guarded(async (event) => {
    const page = JSON.parse(event.data);
    if (page.newest < state.pageNewest) return; // older than what the page shows
    if (state.saving) {
      state.waiting = page;
      return;
    }
    apply(page, true);
    if (page.newest !== state.newest) await loadHistory();
  }));
  source.addEventListener("ended", () => {
    source.close();
    sessionEnded();
  });
  // Newer pages of this browser took this page's place, or the store can no longer be
  // served: the page stays as it is, not live, and says why.
  for (const kind of ["displaced", "refused"]) {
    source.addEventListener(kind, (event) => {
      source.close();
      live.textContent = JSON.parse(event.data).message;
    });
  }
  source.addEventListener("error", guarded(async () => {
    live.textContent = "not live, reconnecting…";
    if (source.readyState !== EventSource.CLOSED) return;
    await call("GET", "/api/session");
    window.setTimeout(listen, 2000);
  }));
}

async function logOut() {
  await call("POST", "/api/logout");
  window.location.replace("/login?why=out");
}

async function start() {
  byId("settings").addEventListener("submit", save);
  byId("discard").addEventListener("click", discard);
  byId("reset-all").addEventListener("click", resetAll);
  byId("logout").addEventListener("click", guarded(logOut));
  const session = await call("GET", "/api/session");
  state.csrf = session.body.csrf;
  const page = await call("GET", "/api/settings");
  if (page.status !== 200) {
    byId("live").textContent = "not live";
    problem(page.body.message || `The server answered ${page.status}.`);
    return;
  }
  apply(page.body, false);
  await loadHistory();
  listen();
}

guarded(start)();
