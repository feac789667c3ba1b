// The login page: sends the password, then opens the settings page. The server counts failed
// logins per address and makes an address wait after five; the wait is shown here.
"use strict";

const notes = {
  ended: "Your session ended: it was not used for a while. Log in again.",
  out: "You are logged out.",
};

function show(element, text) {
  element.textContent = text;
  element.hidden = text === "";
}

function answerText(status, body) {
  if (status === 429 || (status === 401 && body.retryAfter > 0))
    return `${status === 401 ? "Wrong password. " : ""}Too many failed logins: try again in ${body.retryAfter} s.`;
  if (status === 401) return "Wrong password.";
  return body.message || `The server answered ${status}.`;
}

async function logIn(event) {
  event.preventDefault();
  const password = document.getElementById("password");
  const message = document.getElementById("message");
  const submit = document.getElementById("submit");
  submit.disabled = true;
  show(message, "");
  try {
    const response = await fetch("/api/login", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ password: password.value }),
    });
    if (response.ok) {
      window.location.replace("/");
      return;
    }
    const body = await response.json().catch(() => ({}));
    show(message, answerText(response.status, body));
    password.select();
    password.focus();
  } catch (failure) {
    show(message, `The server cannot be reached (${failure.message}).`);
  } finally {
    submit.disabled = false;
  }
}

function start() {
  const reason = new URLSearchParams(window.location.search).get("why");
  show(document.getElementById("note"), notes[reason] || "");
  document.getElementById("login").addEventListener("submit", logIn);
  document.getElementById("password").focus();
}

start();
