// The XML reader of SVG pages: well-formed documents read as a browser reads them, faults
// refused, and hostile documents (entity bombs, external entities, deep nesting, element floods)
// refused at once with a message that says why, never expanded or fetched.
import test from 'node:test';
import assert from 'node:assert/strict';
import { SvgRefused, XML_LIMITS, parseXml, textContent } from '../../web/src/pdf/svg/xml.js';

test('well-formed documents: names, attributes, text, entities, CDATA and ids', () => {
  const doc = parseXml(`\ufeff<?xml version="1.0" encoding="UTF-8"?>
<!-- a producer's comment -->
<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">
<svg:svg xmlns:svg="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width='10'>
  <svg:text id="t" x="1&#x20;2" title="a&#10;b&lt;&amp;&quot;">A &amp; B<![CDATA[ <raw> & ]]>&#xD55C;</svg:text>
  <svg:image xlink:href="data:," id="t"/>
</svg:svg>`);
  assert.equal(doc.root.name, 'svg');
  assert.equal(doc.root.attrs.width, '10');
  const text = doc.byId('t');
  assert.equal(text.name, 'text', 'the first element with an id wins');
  assert.equal(text.attrs.x, '1 2');
  assert.equal(text.attrs.title, 'a b<&"', 'line breaks in attributes read as spaces');
  assert.equal(textContent(text), 'A & B <raw> & 한');
  assert.equal(doc.root.children.filter((c) => typeof c !== 'string')[1].attrs['xlink:href'], 'data:,');
  assert.equal(doc.byId('nothing'), null);
});

test('documents that are not well-formed are refused with the line of the fault', () => {
  const cases = [
    ['<svg><g></svg>', /end tag <\/svg>/],
    ['<svg><rect x=1/></svg>', /unquoted attribute/],
    ['<svg><rect x="1" x="2"/></svg>', /repeated attribute "x"/],
    ['<svg>\n\n<text>a & b</text></svg>', /bare "&" on line 3/],
    ['<svg><text>&nbsp;</text></svg>', /undeclared entity "&nbsp;"/],
    ['<svg><text>&#0;</text></svg>', /character reference/],
    ['<svg><text>&#xD800;</text></svg>', /character reference/],
    ['<svg/><svg/>', /second root/],
    ['text<svg/>', /text outside the root/],
    ['<svg><!-- open', /unclosed comment/],
    ['<svg><g>', /unclosed element <g>/],
    ['', /no root element/],
    ['<svg a="<"/>', /"<" inside an attribute/],
  ];
  for (const [xml, message] of cases) {
    assert.throws(() => parseXml(xml), (err) => err instanceof SvgRefused && message.test(err.message), xml);
  }
});

test('declared entities expand within a budget; external ones expand to nothing and are never fetched', () => {
  const doc = parseXml(`<!DOCTYPE svg [
    <!ENTITY ns "http://www.w3.org/2000/svg">
    <!ENTITY far SYSTEM "file:///etc/passwd">
    <!ENTITY % param "ignored">
    <!ENTITY bracket "a]b">
  ]><svg xmlns="&ns;"><text>[&far;]&bracket;</text></svg>`);
  assert.equal(doc.root.attrs.xmlns, 'http://www.w3.org/2000/svg');
  assert.equal(textContent(doc.root), '[]a]b');

  // A plain entity repeated past the budget is refused rather than built.
  const big = 'x'.repeat(1000);
  const refs = '&e;'.repeat(XML_LIMITS.expansion / 1000 + 1);
  assert.throws(() => parseXml(`<!DOCTYPE s [<!ENTITY e "${big}">]><svg>${refs}</svg>`),
    (err) => err instanceof SvgRefused && /expand beyond 1000000 characters/.test(err.message));
});

test('an entity bomb is refused before anything expands', () => {
  const levels = ['<!ENTITY lol0 "lol">'];
  for (let k = 1; k < 10; k++) levels.push(`<!ENTITY lol${k} "${`&lol${k - 1};`.repeat(10)}">`);
  const bomb = `<?xml version="1.0"?><!DOCTYPE svg [${levels.join('')}]><svg><text>&lol9;</text></svg>`;
  assert.throws(() => parseXml(bomb),
    (err) => err instanceof SvgRefused && /entities built from other entities/.test(err.message));
  // Markup hidden in an entity is refused the same way.
  assert.throws(() => parseXml('<!DOCTYPE svg [<!ENTITY m "<g/>">]><svg>&m;</svg>'), SvgRefused);
});

test('nesting and element counts are capped: a million nested groups is refused at once', () => {
  const deep = `<svg>${'<g>'.repeat(1e6)}${'</g>'.repeat(1e6)}</svg>`;
  assert.throws(() => parseXml(deep), (err) => err instanceof SvgRefused && /more than 256 deep/.test(err.message));
  const atLimit = `<svg>${'<g>'.repeat(XML_LIMITS.depth - 1)}${'</g>'.repeat(XML_LIMITS.depth - 1)}</svg>`;
  assert.equal(parseXml(atLimit).root.name, 'svg', 'nesting up to the cap is read');
  const flood = `<svg>${'<rect/>'.repeat(XML_LIMITS.elements)}</svg>`;
  assert.throws(() => parseXml(flood), (err) => err instanceof SvgRefused && /more than 500000 elements/.test(err.message));
});
