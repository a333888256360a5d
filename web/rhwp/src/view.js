// The pages in `#scroll-container`: laid out one under another at the zoom, drawn by the engine
// onto canvases only near the visible part (a long document keeps a few canvases, not hundreds),
// with the caret and the selection drawn over them.

const PAGE_GAP = 16; // px between pages on screen
const DRAW_MARGIN = 1; // screens above and below the view that are drawn ahead
const KEEP_MARGIN = 3; // screens beyond which drawn pages are released
export const ZOOM_STEPS = [0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5];

export class PageView {
  constructor(container, doc = container.ownerDocument) {
    this.container = container;
    this.doc = doc;
    this.stage = doc.createElement('div');
    this.stage.id = 'pages';
    this.overlay = doc.createElement('div');
    this.overlay.className = 'overlay';
    this.caretEl = doc.createElement('div');
    this.caretEl.id = 'caret';
    this.overlay.appendChild(this.caretEl);
    this.stage.appendChild(this.overlay);
    container.appendChild(this.stage);
    this.session = null;
    this.zoom = 1;
    this.pages = []; // {width, height, top, left, el, canvas, drawnAt}
    this.pending = false;
    container.addEventListener('scroll', () => this.schedule(), { passive: true });
    doc.defaultView.addEventListener('resize', () => this.schedule());
  }

  /** Shows `session`'s document from its first page. */
  show(session) {
    this.session = session;
    for (const p of this.pages) p.el.remove();
    this.pages = [];
    this.layout();
    this.container.scrollTop = 0;
    this.drawNow();
  }

  clear() {
    this.session = null;
    for (const p of this.pages) p.el.remove();
    this.pages = [];
    this.stage.style.height = '0px';
    this.caretEl.style.display = 'none';
  }

  pageSize(i) {
    const info = JSON.parse(this.session.doc.getPageInfo(i));
    return { width: info.width, height: info.height };
  }

  /** Places every page at the zoom; pages whose size changed are drawn again. */
  layout() {
    const count = this.session ? this.session.pageCount() : 0;
    while (this.pages.length > count) this.pages.pop().el.remove();
    let top = PAGE_GAP;
    let widest = 0;
    for (let i = 0; i < count; i++) {
      const size = this.pageSize(i);
      let page = this.pages[i];
      if (!page) {
        const el = this.doc.createElement('div');
        el.className = 'page';
        el.dataset.page = String(i);
        this.stage.insertBefore(el, this.overlay);
        page = { el, canvas: null, drawnAt: null };
        this.pages[i] = page;
      }
      Object.assign(page, size, { top });
      top += size.height * this.zoom + PAGE_GAP;
      widest = Math.max(widest, size.width * this.zoom);
    }
    const stageWidth = Math.max(widest + 2 * PAGE_GAP, this.container.clientWidth);
    this.stage.style.width = `${stageWidth}px`;
    this.stage.style.height = `${top}px`;
    for (const page of this.pages) {
      page.left = (stageWidth - page.width * this.zoom) / 2;
      Object.assign(page.el.style, {
        left: `${page.left}px`, top: `${page.top}px`,
        width: `${page.width * this.zoom}px`, height: `${page.height * this.zoom}px`,
      });
    }
  }

  /** After an edit: sizes may change and every drawn page is stale. */
  refresh() {
    if (!this.session) return;
    this.layout();
    for (const p of this.pages) p.drawnAt = null;
    this.drawNow();
  }

  setZoom(zoom, anchorPage = this.currentPage()) {
    this.zoom = Math.min(5, Math.max(0.25, zoom));
    const page = this.pages[anchorPage];
    const within = page ? (this.container.scrollTop - page.top) / (page.height * this.zoom || 1) : 0;
    this.layout();
    for (const p of this.pages) p.drawnAt = null;
    const target = this.pages[anchorPage];
    if (target) this.container.scrollTop = target.top + within * target.height * this.zoom;
    this.drawNow();
  }

  zoomStep(direction) {
    const next = direction > 0
      ? ZOOM_STEPS.find((z) => z > this.zoom + 0.001)
      : [...ZOOM_STEPS].reverse().find((z) => z < this.zoom - 0.001);
    if (next) this.setZoom(next);
  }

  fit(kind) {
    const page = this.pages[this.currentPage()];
    if (!page) return;
    const w = (this.container.clientWidth - 2 * PAGE_GAP) / page.width;
    const h = (this.container.clientHeight - 2 * PAGE_GAP) / page.height;
    this.setZoom(kind === 'page' ? Math.min(w, h) : w);
  }

  currentPage() {
    const mid = this.container.scrollTop + this.container.clientHeight / 3;
    let best = 0;
    for (let i = 0; i < this.pages.length; i++) if (this.pages[i].top <= mid) best = i;
    return best;
  }

  schedule() {
    if (this.pending) return;
    this.pending = true;
    (this.doc.defaultView.requestAnimationFrame || setTimeout)(() => {
      this.pending = false;
      this.drawNow();
    });
  }

  /** Draws the pages near the view and releases the far ones. */
  drawNow() {
    if (!this.session) return;
    const screen = this.container.clientHeight || 800;
    const viewTop = this.container.scrollTop;
    const near = [viewTop - DRAW_MARGIN * screen, viewTop + (1 + DRAW_MARGIN) * screen];
    const keep = [viewTop - KEEP_MARGIN * screen, viewTop + (1 + KEEP_MARGIN) * screen];
    this.pages.forEach((page, i) => {
      const bottom = page.top + page.height * this.zoom;
      if (bottom >= near[0] && page.top <= near[1]) {
        if (page.drawnAt !== this.zoom) this.draw(page, i);
      } else if ((bottom < keep[0] || page.top > keep[1]) && page.canvas) {
        page.canvas.remove();
        page.canvas = null;
        page.drawnAt = null;
      }
    });
    this.drawSelection();
  }

  draw(page, index) {
    const ratio = this.doc.defaultView.devicePixelRatio || 1;
    const canvas = this.doc.createElement('canvas');
    const scale = this.zoom * ratio;
    try {
      this.session.doc.renderPageToCanvas(index, canvas, scale);
    } catch {
      return;
    }
    canvas.style.width = `${page.width * this.zoom}px`;
    canvas.style.height = `${page.height * this.zoom}px`;
    if (page.canvas) page.canvas.replaceWith(canvas);
    else page.el.appendChild(canvas);
    page.canvas = canvas;
    page.drawnAt = this.zoom;
  }

  /** Stage coordinates of a point given in page units of page `index`. */
  toStage(index, x, y) {
    const page = this.pages[index];
    return page ? { x: page.left + x * this.zoom, y: page.top + y * this.zoom } : null;
  }

  /** The page under stage point (x, y) and the point in that page's units, or null. */
  fromStage(x, y) {
    for (let i = 0; i < this.pages.length; i++) {
      const p = this.pages[i];
      const bottom = p.top + p.height * this.zoom;
      if (y >= p.top - PAGE_GAP / 2 && y <= bottom + PAGE_GAP / 2) {
        return { page: i, x: (x - p.left) / this.zoom, y: Math.min(p.height, Math.max(0, (y - p.top) / this.zoom)) };
      }
    }
    return null;
  }

  /** Caret and selection over the pages; returns the caret's stage rectangle. */
  drawSelection() {
    for (const el of [...this.overlay.querySelectorAll('.sel')]) el.remove();
    const session = this.session;
    if (!session) return null;
    for (const r of session.selectionRects()) {
      const at = this.toStage(r.pageIndex, r.x, r.y);
      if (!at) continue;
      const el = this.doc.createElement('div');
      el.className = 'sel';
      Object.assign(el.style, {
        left: `${at.x}px`, top: `${at.y}px`, width: `${r.width * this.zoom}px`, height: `${r.height * this.zoom}px`,
      });
      this.overlay.appendChild(el);
    }
    let rect = null;
    try { rect = session.cursorRect(); } catch { rect = null; }
    const at = rect && this.toStage(rect.pageIndex, rect.x, rect.y);
    if (!at) {
      this.caretEl.style.display = 'none';
      return null;
    }
    const height = Math.max(8, rect.height * this.zoom);
    Object.assign(this.caretEl.style, { display: 'block', left: `${at.x}px`, top: `${at.y}px`, height: `${height}px` });
    this.caretRect = { x: at.x, y: at.y, height, page: rect.pageIndex };
    return this.caretRect;
  }

  /** Scrolls so that the caret is visible. */
  revealCaret() {
    const c = this.caretRect;
    if (!c) return;
    const box = this.container;
    if (c.y < box.scrollTop + 8) box.scrollTop = c.y - 24;
    else if (c.y + c.height > box.scrollTop + box.clientHeight - 8) box.scrollTop = c.y + c.height - box.clientHeight + 24;
  }
}
