// Form filling in the real program: the controls lie over the drawn widgets, typing and clicking
// fill them, and the saved file holds the values (qpdf --json) and shows them (pdftotext),
// Korean included.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { waitFor, startWithScriptedDialogs } from './harness.mjs';

const FORMS = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/forms');

async function element(t, selector) {
  return Object.values(await t.client.findElement('css selector', selector))[0];
}

test('fill a form with the keyboard and the mouse, save it, and read the values back', async () => {
  const s = await startWithScriptedDialogs();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-form-'));
  try {
    const source = path.join(dir, 'form.pdf');
    fs.copyFileSync(path.join(FORMS, 'form.pdf'), source);
    const out = path.join(dir, 'filled.pdf');
    s.answer({ open: [source] });
    s.answer({ save: out });
    const { t } = s;
    await waitFor(() => t.exec(() => typeof state === 'object' && !!state.bytes), { what: 'the page', timeout: 30000 });
    await t.execAsync(async () => {
      await openFiles(desktopFiles(await window.tarvo.pickFiles({ images: false })), { here: true });
    });
    await waitFor(() => t.exec(() => !!document.querySelector('.formlayer [data-field="applicant.name"]')), { what: 'the form controls', timeout: 20000 });
    const readOnly = await t.exec(() => {
      const el = document.querySelector('.formlayer [data-field="office"]');
      return { disabled: el.disabled, color: getComputedStyle(el).color };
    });
    assert.deepEqual(readOnly, { disabled: true, color: 'rgba(0, 0, 0, 0)' }, 'the renderer draws the read-only text; the control does not again');

    const name = await element(t, '.formlayer [data-field="applicant.name"]');
    await t.client.elementClick(name);
    await t.client.elementSendKeys(name, '김민수 Kim\uE004'); // Tab commits the change
    await t.client.elementClick(await element(t, '.formlayer [data-field="agree"]'));
    // Page 2 is drawn, and its widgets read, when it comes into view.
    await t.exec(() => services.goto(1));
    await waitFor(() => t.exec(() => !!document.querySelector('.formlayer [data-field="city"]')), { what: 'the controls of page 2' });
    await t.exec(() => {
      const city = document.querySelector('.formlayer [data-field="city"]');
      city.value = 'Busan';
      city.dispatchEvent(new Event('change'));
    });
    const typed = await t.exec(() => ({ form: state.form, steps: state.history.length, dirty: isDirty() }));
    assert.deepEqual(typed, { form: { 'applicant.name': '김민수 Kim', agree: 'Yes', city: 'Busan' }, steps: 3, dirty: true });

    await t.exec(() => {
      saveDoc(false);
      document.querySelector('#scrim [data-act="replace"]').click();
    });
    await waitFor(() => fs.existsSync(out) && t.exec(() => !isDirty()), { what: 'the save', timeout: 30000 });
    const json = JSON.parse(spawnSync('qpdf', ['--json', out], { encoding: 'utf8' }).stdout);
    const values = Object.fromEntries(json.acroform.fields.map((f) => [f.fullname, f.value]));
    assert.equal(values['applicant.name'], 'u:김민수 Kim');
    assert.equal(values.agree, '/Yes');
    assert.equal(values.city, 'u:Busan');
    const text = spawnSync('pdftotext', [out, '-'], { encoding: 'utf8' }).stdout;
    assert.match(text, /김민수 Kim/);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
