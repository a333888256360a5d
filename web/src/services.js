// The page's seams: the entry points that its command layer (menus, ribbon, keys, page controls,
// drops) runs, the replaceable steps of the document pipeline (the renderer, reading comments
// from a file and writing them back, form values, decorations, protection), and every entry
// point of a feature that is not built yet. Callers look members up when they call
// (`services.saveDoc(false)`), so a test stands in for one by replacing the member, and a feature
// arrives by taking its entry here from its own folder instead of from later.js.
//
// Assigning one of these names on the page's global object replaces the member too (automation
// uses that to watch a command run); every other global name of the page is read-only.
import * as later from './later.js';
import { openFiles, openFilesNow, mergeFiles, insertFiles, saveDoc, hwpPdfDirect, openInfo, undo, rotate, del, move, reorderMove,
  extract, openRange, openSplit, openCrop, insertBlank } from './document/index.js';
import { setView, setFit, zoomBy, applyFit, goto, pdfjsOpen } from './stage/index.js';
import { setTool, selectAnno, removeAnno, openAuthor, importAnnots, mayHoldComments, bake } from './comments/index.js';
import { applyForm, hasForm, renderForm, resetForm } from './forms/index.js';
import { closeFind, openFind, stepFind } from './find/index.js';
import { openGoPage, resolveDest, toggleFullscreen, toggleNavPane } from './nav/index.js';
import { hwpPrint, openPrint, printDirect } from './print/index.js';
import { mipDownload, mipForget, mipKind, openMip, openMipSetup, mipDenied } from './mip/index.js';
import { encryptPdf } from './pdf/security/index.js';
import { allowed, openableBytes, openProtect } from './security/index.js';
import { setRailTab, localFontsRequest } from './ui/index.js';
import { openCertify, openSigPanel, checkSignaturesOnOpen } from './sign/index.js';
import { decoState, decoStateKnown, refreshNumbers, openWatermark, openNumbers, openHeaderFooter } from './deco/index.js';
import { getDecoMeta, finalizeDeco, findDeco, stripDeco } from './pdf/deco-streams.js';
import { drawWatermark, drawNumbers, drawHF, hfTexts } from './pdf/deco-draw.js';
import { openSignature, openStamp, startMarquee, clearMarquee, copyRegion, regionContent, pasteFromClipboard } from './stamps/index.js';
import { openHwp, leaveHwp, closeHwp, hwpToWorkbench, saveHwp, saveHwpDialog, hwpBase, hwpReloadEditor,
  hwpDiscardIdleEditor, rhwpSdk, hwpRibbonTab, hwpToolbarSync, rhClickCmd, rhCmdItem, rhMenuEntries, rhSyncMenus } from './hwp/index.js';
import { setLang, trStart } from './lang/index.js';
import { openCompress } from './compress/index.js';
import { openPdfA } from './pdfa/index.js';
import { openRedact, redactMarks, startRedactBox } from './redact/index.js';
import { openGuide, openAbout } from './guide/index.js';
import { openExport, openPageImages, extractText } from './export/index.js';
import { openOcr } from './ocr/index.js';
import { compareWith, stepDiff, openDiffReport, clearDiff } from './compare/index.js';
import { openInTabs, openTabFiles, startDocTabs, tabToNewWindow, windowTabCount } from './tabs/index.js';
import { setSyncScroll, startSyncScroll, syncScrollOn } from './sync/index.js';

export const services = {
  // Opening, saving and changing the document.
  openFiles, openFilesNow, mergeFiles, insertFiles, saveDoc, hwpPdfDirect, openInfo, undo,
  rotate, del, move, reorderMove, extract, openRange, openSplit, openCrop, insertBlank,
  // Document tabs: files spread over tabs, the strip, moving a tab out.
  openInTabs, openTabFiles, startDocTabs, tabToNewWindow, windowTabCount,
  // Scrolling in step with the other windows.
  setSyncScroll, startSyncScroll, syncScrollOn,
  // Looking at it.
  setView, setFit, zoomBy, applyFit, goto, setRailTab,
  // Comments.
  setTool, selectAnno, removeAnno, openAuthor,
  // The interface language.
  setLang, trStart,
  // The guide and the About box.
  openGuide, openAbout,
  // Steps of every reload and of every file written.
  pdfjsOpen, importAnnots, mayHoldComments, bake,
  // Company-protected documents.
  openMip, mipKind, mipForget, mipDownload, openMipSetup, mipDenied,
  // Password protection: the permission gate, opening protected files, protecting output.
  allowed, openableBytes, openProtect, encryptPdf,
  // This computer's fonts for PDFs made from SVG pages.
  localFontsRequest,
  // Exports: Word, Excel and PowerPoint, pages as pictures, the text.
  openExport, openPageImages, extractText,
  // Text recognition of scanned pages, and comparing with another PDF.
  openOcr, compareWith, stepDiff, openDiffReport, clearDiff,
  // Form filling.
  applyForm, hasForm, renderForm, resetForm,
  // Signing and signature checks.
  openCertify, openSigPanel, checkSignaturesOnOpen,
  // Editable page decorations: the dialogs, what the document carries, renumbering after a
  // structural change, decorations made permanent in every file that leaves, and the drawing
  // steps that an archive copy runs again with embedded fonts.
  openWatermark, openNumbers, openHeaderFooter, decoState, decoStateKnown, getDecoMeta, refreshNumbers, finalizeDeco,
  findDeco, stripDeco, drawWatermark, drawNumbers, drawHF, hfTexts,
  // Signatures, stamps, the marked area and pasting; what an area copy takes from the page.
  openSignature, openStamp, startMarquee, clearMarquee, copyRegion, regionContent, pasteFromClipboard,
  // HWP documents in the hosted editor; `rhwpSdk` loads the editor's embedding SDK.
  openHwp, leaveHwp, closeHwp, hwpToWorkbench, saveHwp, saveHwpDialog, hwpBase, hwpReloadEditor, hwpDiscardIdleEditor,
  rhwpSdk, hwpRibbonTab, hwpToolbarSync, rhClickCmd, rhCmdItem, rhMenuEntries, rhSyncMenus,
  // Find.
  openFind, closeFind, stepFind,
  // Bookmarks, links and the navigation pane.
  resolveDest, toggleNavPane, openGoPage, toggleFullscreen,
  // Printing.
  printDirect, openPrint, hwpPrint,
  // Redaction: the dialog, the Redact tool's drag, the pages whose marks are not applied yet.
  openRedact, startRedactBox, redactMarks,
  // The PDF/A archive copy and size reduction.
  openPdfA, openCompress,
  // Features that are not built yet (later.js says what each waits for).
  ...later,
};
