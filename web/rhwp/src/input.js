// Typing into the document: a hidden text area at the caret takes the keyboard, Korean (and any
// other) input-method composition, and the clipboard events; the pointer places the caret and
// drags selections. Composed text is inserted once, when the composition ends.
import { COMMAND_IDS, commandShortcut } from './commands.js';

/** "Ctrl+Shift+Z"-style name of a key press, as the command table writes shortcuts. */
export function keyName(ev) {
  const parts = [];
  if (ev.ctrlKey || ev.metaKey) parts.push('Ctrl');
  if (ev.altKey) parts.push('Alt');
  if (ev.shiftKey) parts.push('Shift');
  let key = ev.key;
  if (key === '+') key = '=';
  if (key.length === 1) key = key.toUpperCase();
  parts.push(key);
  return parts.join('+');
}

// Shortcut → command id; Ctrl+Shift+Z is a second name for Redo.
export const SHORTCUTS = new Map([
  ...COMMAND_IDS.filter((id) => commandShortcut(id) && !['Ctrl+X', 'Ctrl+C', 'Ctrl+V', 'Delete'].includes(commandShortcut(id)))
    .map((id) => [commandShortcut(id), id]),
  ['Ctrl+Shift+Z', 'edit:redo'],
]);

/** Caret keys: key name → [session method, arguments]; Shift extends the selection. */
const MOVES = {
  ArrowLeft: ['moveHorizontal', -1],
  ArrowRight: ['moveHorizontal', 1],
  ArrowUp: ['moveVertical', -1],
  ArrowDown: ['moveVertical', 1],
  Home: ['moveParaEdge', false],
  End: ['moveParaEdge', true],
};

export function wireInput({ doc, sink, container, view, ed }) {
  let composing = false;
  let dragging = false;

  const afterEdit = () => ed.changed();
  const afterMove = () => ed.moved();

  const insertFromSink = () => {
    const value = sink.value;
    sink.value = '';
    if (value && ed.session) {
      ed.session.insertText(value);
      afterEdit();
    }
  };

  sink.addEventListener('compositionstart', () => {
    composing = true;
    sink.classList.add('composing');
  });
  sink.addEventListener('compositionend', (ev) => {
    composing = false;
    sink.classList.remove('composing');
    // Some engines deliver the final text only in the event, some only in the field.
    if (!sink.value && ev.data) sink.value = ev.data;
    insertFromSink();
  });
  sink.addEventListener('input', (ev) => {
    if (composing || ev.isComposing) return;
    insertFromSink();
  });

  sink.addEventListener('keydown', (ev) => {
    if (composing || ev.isComposing || ev.keyCode === 229 || !ed.session) return;
    const name = keyName(ev);
    const s = ed.session;
    const move = MOVES[ev.key];
    if (move && !ev.ctrlKey && !ev.metaKey && !ev.altKey) {
      ev.preventDefault();
      s[move[0]](move[1], ev.shiftKey);
      afterMove();
      return;
    }
    if (ev.key === 'Backspace' && !ev.ctrlKey) {
      ev.preventDefault();
      if (s.deleteBackward()) afterEdit();
      return;
    }
    if (ev.key === 'Delete' && !ev.ctrlKey && !ev.shiftKey) {
      ev.preventDefault();
      if (s.deleteForward()) afterEdit();
      return;
    }
    if (ev.key === 'Enter' && !ev.ctrlKey && !ev.altKey) {
      ev.preventDefault();
      s.splitParagraph();
      afterEdit();
      return;
    }
    if (ev.key === 'Tab' && !ev.ctrlKey && !ev.altKey) {
      ev.preventDefault();
      s.insertText('\t');
      afterEdit();
      return;
    }
    const command = SHORTCUTS.get(name);
    if (command) {
      ev.preventDefault();
      ed.run(command);
    }
  });

  sink.addEventListener('copy', (ev) => {
    if (!ed.session?.hasSelection()) return;
    ev.preventDefault();
    ev.clipboardData.setData('text/plain', ed.session.copy());
  });
  sink.addEventListener('cut', (ev) => {
    if (!ed.session?.hasSelection()) return;
    ev.preventDefault();
    ev.clipboardData.setData('text/plain', ed.session.copy());
    ed.session.deleteSelection();
    afterEdit();
  });
  sink.addEventListener('paste', (ev) => {
    if (!ed.session) return;
    ev.preventDefault();
    ed.pasteText(ev.clipboardData.getData('text/plain'));
  });

  const pointAt = (ev) => {
    const box = container.getBoundingClientRect();
    const x = ev.clientX - box.left + container.scrollLeft - view.stage.offsetLeft;
    const y = ev.clientY - box.top + container.scrollTop - view.stage.offsetTop;
    return view.fromStage(x, y);
  };

  container.addEventListener('mousedown', (ev) => {
    if (ev.button !== 0 || !ed.session) return;
    const at = pointAt(ev);
    if (!at) return;
    ev.preventDefault();
    try { ed.session.hit(at.page, at.x, at.y, ev.shiftKey); } catch { return; }
    dragging = true;
    afterMove();
    ed.focus();
  });
  doc.addEventListener('mousemove', (ev) => {
    if (!dragging || !ed.session) return;
    const at = pointAt(ev);
    if (!at) return;
    try { ed.session.hit(at.page, at.x, at.y, true); } catch { return; }
    afterMove();
  });
  doc.addEventListener('mouseup', () => { dragging = false; });
}
