// The debugger page's assets: the page, its script and its style. The
// script shows logged text through textContent only (text from peers is
// never taken as markup).
#include "logger/KivLoggerWindow.h"

char const kivDebugPageHtml[] = R"KIV(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>KIV Debugger - Log Window</title>
<link rel="stylesheet" href="/kiv.css?t=@TOKEN@">
<script src="/kiv.js?t=@TOKEN@" defer></script>
</head>
<body>
<header>
<h1>KIV Debugger</h1>
<nav id="tabs">
<button id="tab-logger" class="tab active" data-page="logger" data-title="KIV Debugger - Log Window">Logger</button>
<button id="tab-inspector" class="tab" data-page="inspector" data-title="KIV Debugger - Inspector Window">Inspector</button>
<button id="tab-timings" class="tab" data-page="timings" data-title="KIV Debugger - Event Timings">Event Timings</button>
<button id="tab-options" class="tab" data-page="options" data-title="KIV Debugger - Options Window">Options</button>
</nav>
<span id="status"></span>
<button id="pin" aria-pressed="false">Pin Window</button>
<button id="close">Close</button>
</header>
<main>
<section id="page-logger" class="page">
<p id="hidden-note" hidden>Log window hidden</p>
<p id="dropped" hidden></p>
<table id="log"><thead><tr><th>Message</th><th>Thread</th><th>Time</th><th>Level</th></tr></thead><tbody id="rows"></tbody></table>
</section>
<section id="page-inspector" class="page" hidden>
<ul><li>General<ul><li>Object Instance</li></ul></li></ul>
<table><thead><tr><th>Class Name</th><th>Class Type</th><th>Active</th><th>Created</th><th>Destroyed</th></tr></thead><tbody id="inspector"></tbody></table>
</section>
<section id="page-timings" class="page" hidden>
<table><thead><tr><th>Event Name</th><th>Event ID</th><th>Exec Count</th><th>Timing</th></tr></thead><tbody id="timings"></tbody></table>
</section>
<section id="page-options" class="page" hidden>
<div class="column"><label for="services">Services</label><select id="services" size="8"></select></div>
<div class="column"><label for="classes">Message Class</label><select id="classes" size="8"></select>
<label><input type="checkbox" id="enable-logging"> Enable Logging</label></div>
<div class="column"><label><input type="checkbox" id="enable-formatting"> Enable Formatting</label></div>
</section>
</main>
</body>
</html>
)KIV";

char const kivDebugPageScript[] = R"KIV('use strict';
(function () {
  const token = new URLSearchParams(location.search).get('t') || '';
  const q = (s) => document.getElementById(s);
  let state = null;
  let next = 0;
  let source = null;

  function url(path, params) {
    const p = new URLSearchParams(params || {});
    p.set('t', token);
    return path + '?' + p.toString();
  }
  function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text === undefined ? '' : text;
    row.appendChild(td);
  }
  function addRows(answer) {
    q('hidden-note').hidden = !answer.hidden;
    q('log').hidden = answer.hidden;
    if (answer.dropped > 0) {
      q('dropped').hidden = false;
      q('dropped').textContent = answer.dropped + ' older rows dropped';
    }
    const body = q('rows');
    for (const r of answer.rows) {
      const tr = document.createElement('tr');
      cell(tr, r.text);
      cell(tr, r.thread);
      cell(tr, r.time);
      cell(tr, r.level);
      body.appendChild(tr);
    }
    while (body.rows.length > 10000) body.deleteRow(0);
    if (answer.next > next) next = answer.next;
    if (answer.rows.length > 0) body.lastChild.scrollIntoView({block: 'nearest'});
  }
  function selectedService() {
    if (!state) return null;
    const tag = Number(q('services').value);
    return state.services.find((s) => s.tag === tag) || null;
  }
  function showClasses() {
    const service = selectedService();
    const classes = q('classes');
    const keep = classes.selectedIndex;
    classes.textContent = '';
    if (!service) { q('enable-logging').checked = false; return; }
    service.classes.forEach((c, i) => {
      const o = document.createElement('option');
      o.value = String(i);
      o.textContent = c.name;
      classes.appendChild(o);
    });
    classes.selectedIndex = keep >= 0 && keep < service.classes.length ? keep : 0;
    const c = service.classes[classes.selectedIndex];
    q('enable-logging').checked = !!(c && c.on);
  }
  function showState(s) {
    state = s;
    q('pin').setAttribute('aria-pressed', s.pinned ? 'true' : 'false');
    q('pin').textContent = s.pinned ? 'Pin Window (pinned)' : 'Pin Window';
    q('enable-formatting').checked = s.formatting;
    q('status').textContent = s.closing ? 'The library has stopped: press Close to end it' : '';
    const list = q('services');
    const keep = list.value;
    list.textContent = '';
    for (const service of s.services) {
      const o = document.createElement('option');
      o.value = String(service.tag);
      o.textContent = service.name;
      list.appendChild(o);
    }
    if (s.services.length > 0) list.value = keep && s.services.some((x) => String(x.tag) === keep) ? keep : String(s.services[0].tag);
    showClasses();
  }
  function act(params) {
    return fetch(url('/action', params)).then((r) => r.ok ? r.json() : null);
  }
  function connect() {
    source = new EventSource(url('/events', {from: String(next)}));
    source.addEventListener('rows', (e) => addRows(JSON.parse(e.data)));
    source.addEventListener('state', (e) => showState(JSON.parse(e.data)));
    source.addEventListener('closed', () => {
      source.close();
      q('status').textContent = 'The page has ended';
    });
    source.onerror = () => {
      // Dropped (too far behind) or the page ended: try again from the last row seen.
      source.close();
      setTimeout(connect, 1000);
    };
  }
  function showTimings() {
    fetch(url('/timings')).then((r) => r.ok ? r.json() : null).then((answer) => {
      const body = q('timings');
      body.textContent = '';
      if (!answer) return;
      for (const e of answer.events) {
        const tr = document.createElement('tr');
        cell(tr, e.name);
        cell(tr, String(e.id));
        cell(tr, String(e.count));
        cell(tr, answer.timed ? String(e.ns) : '');
        body.appendChild(tr);
      }
    });
  }
  function showInspector() {
    fetch(url('/inspector')).then((r) => r.ok ? r.json() : null).then((answer) => {
      const body = q('inspector');
      body.textContent = '';
      if (!answer) return;
      for (const c of answer.classes) {
        const tr = document.createElement('tr');
        cell(tr, c.name);
        cell(tr, c.type);
        cell(tr, c.active === undefined ? '' : String(c.active));
        cell(tr, String(c.created));
        cell(tr, c.destroyed === undefined ? '' : String(c.destroyed));
        body.appendChild(tr);
      }
    });
  }
  function showPage(button) {
    for (const b of document.querySelectorAll('.tab')) b.classList.toggle('active', b === button);
    for (const p of document.querySelectorAll('.page')) p.hidden = p.id !== 'page-' + button.dataset.page;
    document.title = button.dataset.title;
    if (button.dataset.page === 'timings') showTimings();
    if (button.dataset.page === 'inspector') showInspector();
  }
  document.addEventListener('DOMContentLoaded', () => {
    for (const b of document.querySelectorAll('.tab')) b.addEventListener('click', () => showPage(b));
    q('services').addEventListener('change', showClasses);
    q('classes').addEventListener('change', showClasses);
    q('enable-logging').addEventListener('change', () => {
      const service = selectedService();
      if (!service) return;
      act({cmd: 'logging', service: String(service.tag), class: q('classes').value || '0',
           on: q('enable-logging').checked ? '1' : '0'});
    });
    q('enable-formatting').addEventListener('change', () => {
      act({cmd: 'formatting', on: q('enable-formatting').checked ? '1' : '0'});
    });
    q('pin').addEventListener('click', () => act({cmd: 'pin'}));
    q('close').addEventListener('click', () => act({cmd: 'close'}));
    connect();
  });
})();
)KIV";

char const kivDebugPageStyle[] = R"KIV(body { font: 13px sans-serif; margin: 0; }
header { display: flex; gap: 8px; align-items: center; padding: 4px 8px; background: #e8e8e8; }
h1 { font-size: 15px; margin: 0 12px 0 0; }
.tab.active { font-weight: bold; }
#status { flex: 1; color: #a00; }
main { padding: 4px 8px; }
table { border-collapse: collapse; width: 100%; }
th, td { border-bottom: 1px solid #ddd; padding: 1px 6px; text-align: left; vertical-align: top; }
#log td:first-child { font-family: monospace; white-space: pre-wrap; word-break: break-all; }
.column { display: inline-flex; flex-direction: column; vertical-align: top; margin-right: 16px; }
select { min-width: 200px; }
)KIV";
