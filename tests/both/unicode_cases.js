// Generates unicode_cases.inc, the expected results of wide patterns on
// UTF-16 text as an ECMAScript engine without the u flag gives them:
//   node tests/both/unicode_cases.js > tests/both/unicode_cases.inc
// Each case is a whole-text match (m), a first search (s: the match, or its
// groups, joined by U+0001; #NULL! for none), a replace of every match (r) or
// every match (a: a row a match joined by U+0002, its groups by U+0001), with
// the options i (without regard to case), m (multiline) and y (sticky) of the
// add-in's flags REGEX_ICASE, REGEX_MULTILINE and REGEX_MATCH_CONTINUOUS. The
// add-in's flags that the engine lacks, N (REGEX_MATCH_NOT_NULL) and B
// (REGEX_MATCH_NOT_BOL), come with a pattern that means the same to it.
'use strict';

const spaces = '\t\n\v\f\r \u00a0\u1680\u2000\u2005\u200a\u2028\u2029\u202f\u205f\u3000\ufeff';
const not_spaces = '\u0085\u180e\u200b\u2060x\u00e9';
const digits = '0123456789';
const not_digits = '\u0663\u06f1\u0967\uff11\u00b2a';
const word = 'azAZ09_';
const not_word = '\u00e9\u00df\u0416\u6771\u0130\u212a-';

const cases = [];
const match = (pattern, subject, options = '') => cases.push(['m', pattern, subject, '', options]);
const search = (pattern, subject, options = '') => cases.push(['s', pattern, subject, '', options]);
const replace = (pattern, subject, format, options = '') => cases.push(['r', pattern, subject, format, options]);
const every = (pattern, subject, options = '', engine_pattern = pattern) =>
  cases.push(['a', pattern, subject, '', options, engine_pattern]);

for (const c of spaces + not_spaces) {
  match('\\s', c);
  match('\\S', c);
  match('[\\s]', c);
}
for (const c of digits + not_digits) {
  match('\\d', c);
  match('[^\\d]', c);
}
for (const c of word + not_word) {
  match('\\w', c);
  match('\\W', c);
  search('\\b', c);
}
for (const c of '\n\r\u2028\u2029\u0085\u00e9\ud83d\u0001') match('.', c);

search('\\bbar\\b', 'caf\u00e9bar bar');
search('caf\\b', 'caf\u00e9');
search('\u00e9\\b', 'caf\u00e9 ');
search('\\B\u00e9', 'caf\u00e9');
match('\\u00e9', '\u00e9');
match('\\u00E9', '\u00c9');
match('\u00e9', '\u00c9');
match('\\x41\\u0042', 'AB');
search('[\\u0400-\\u04ff]+', 'abc \u041c\u043e\u0441\u043a\u0432\u0430 def');
search('[^\\u0000-\\u007f]+', 'abc \u6771\u4eac def');
search('[\u00e0-\u00ff]+', 'na\u00efve caf\u00e9');
search('[\u4e00-\u9fa5]+', 'Tokyo \u6771\u4eac\u90fd');
match('[a-\u00ff]+', 'caf\u00e9\u00ff');
match('[\u0100-\uffff]', '\u00ff');
match('[\u0100-\uffff]', '\uffff');
match('^.$', '\ud83d\ude00');
match('^..$', '\ud83d\ude00');
match('\\ud83d\\ude00', '\ud83d\ude00');
match('[\\ud800-\\udbff][\\udc00-\\udfff]', '\ud83d\ude00');
search('\\ude00', 'x\ud83d\ude00y');
search('(.)(.)', '\ud83d\ude00');
search('(\\w+)\\s+(\\S+)', '\u00e9t\u00e9 hello\u3000\u6771\u4eac');
search('(\\d+)', '\uff11\uff12 34');
search('x*', '\u00e9');
replace('\u4eac', '\u6771\u4eac', '\u90fd');
replace('(\\S+)\\s(\\S+)', '\u00e9t\u00e9\u00a0hiver', '$2 $1');
replace('[\u00e0-\u00ff]', 'na\u00efve caf\u00e9', '_');
replace('\\s', 'a\u2028b\u3000c\ufeffd', '|');
replace('.', 'a\nb\u2029c', '*');

// Without regard to case: a character and its upper case when that is one
// character, never a character past ASCII with an ASCII one.
for (const [pattern, subject] of [
  ['\u00e9', '\u00c9'], ['\u00c9', '\u00e9'], ['caf\u00e9', 'CAF\u00c9'], ['[\u00e0-\u00fe]+', '\u00c9T\u00c9'],
  ['(\u00e9)\\1', '\u00e9\u00c9'], ['[^\u00e9]', '\u00c9'], ['\u00df', '\u1e9e'], ['\u1e9e', '\u00df'],
  ['\u017f', 's'], ['s', '\u017f'], ['S', '\u017f'], ['k', '\u212a'], ['\u212a', 'k'], ['\u212a', 'K'],
  ['\u00b5', '\u039c'], ['\u00b5', '\u03bc'], ['\u03bc', '\u00b5'], ['[\u03b1-\u03c9]+', '\u0391\u0392\u0393'],
  ['\u00ff', '\u0178'], ['\u0178', '\u00ff'], ['[a-z]+', 'ABC'], ['[A-Z]+', 'abc'], ['[a-z]', '\u212a'],
  ['[\u0400-\u042f]+', '\u043c\u043e\u0441'], ['\u0130', 'i'], ['i', '\u0130'], ['\u0131', 'I'],
  ['\\w', '\u00e9'], ['\u01c5', '\u01c4'], ['\u01c6', '\u01c5'], ['[\u00c0-\u00de]', '\u00e9'],
  ['ABC', 'abc'], ['(a)\\1', 'aA'], ['[^a]', 'A'],
])
  match(pattern, subject, 'i');
search('\u00c9+', 'caf\u00e9\u00e9\u00c9!', 'i');
replace('[a\u00e9]', 'A\u00c9ae', '_', 'i');
replace('\u00e9', 'caf\u00e9 CAF\u00c9', 'e');

// Multiline: ^ and $ next to any line terminator.
for (const subject of ['a\nb', 'a\rb', 'a\u2028b', 'a\u2029b', 'a\u0085b', 'a b'])
  for (const options of ['', 'm']) {
    search('^b', subject, options);
    search('a$', subject, options);
  }
replace('^', 'a\nb\u2029c', '>', 'm');
replace('$', 'a\r\nb', '<', 'm');
search('^\u00e9.*$', 'x\n\u00c9t\u00e9\ny', 'im');

// Every match, the empty ones among them.
every('\\d+', 'a1b22c333');
every('(\\w)=(\\d)', 'a=1, b=2, c=x');
every('x*', 'ab');
every('a*', 'baaac');
every('\\b', 'ab cd');
every('\u00e9', 'caf\u00e9 \u00c9t\u00e9', 'i');
every('^\\w', 'ab\ncd\u2028ef', 'm');
every('z', 'abc');

// After an empty match the next search starts one code unit further on, so no
// match starts where an empty one was, whatever follows it.
every('|b', 'b');
every('|\ud83d\ude00', '\ud83d\ude00');
every('||b', 'b');
every('b|', 'b');
every('b|', 'bb');
every('|b', 'abba');
every('(?:)', 'ab');
every('(?:)', '\u00e9\ud83d\ude00');
every('a*?', 'aa');
every('a??', 'aa');
every('(?=a)|a', 'aa');
every('(?=b)', 'abab');
every('(?!a)', 'aab');
every('\\b|a', 'ab');
every('\\B|b', 'abc');
every('\\b|\u00e9', '\u00e9a\u00e9');
every('(a)|b', 'ab');
every('(a?)(b?)', 'ab ba');
every('(|a)(b)?', 'ab');
every('(?:(x)|)y?', 'xyy');
every('|\u00e9', '\u00c9t\u00e9', 'i');
every('^|a', 'aa', 'm');
every('$|a', 'a\na', 'm');
every('^', 'a\nb\n', 'm');
every('^|b', 'b\u2028b', 'm');
every('a|', 'aab', 'y');
every('|a', 'aa', 'y');
every('a*', 'aab', 'y');
every('a*', 'baaac', 'N', 'a+');
every('a*?', 'aa', 'N', 'a+?');
every('|b', 'bb', 'N', 'b');
every('^a|b', 'ab', 'B', 'b');
every('^|a', 'aa', 'B', 'a');

const texts_of = found => (found.length === 1 ? [found[0]] : found.slice(1).map(g => (g === undefined ? '' : g)));

function expected([kind, pattern, subject, format, options, engine_pattern]) {
  if (kind === 'm')
    return new RegExp('^(?:' + pattern + ')$', options).test(subject) ? '1' : '0';
  if (kind === 'r')
    return subject.replace(new RegExp(pattern, options + 'g'), format);
  if (kind === 'a') {
    const engine_options = options.replace(/[^imy]/g, '') + 'g';
    const rows = [...subject.matchAll(new RegExp(engine_pattern, engine_options))].map(m => texts_of(m).join('\u0001'));
    return rows.length === 0 ? '#NULL!' : rows.join('\u0002');
  }
  const found = new RegExp(pattern, options).exec(subject);
  return found ? texts_of(found).join('\u0001') : '#NULL!';
}

// The add-in's flags for the options.
const flags = options => (options.includes('i') ? 65536 : 0) + (options.includes('m') ? 131072 : 0) +
  (options.includes('y') ? 64 : 0) + (options.includes('N') ? 32 : 0) + (options.includes('B') ? 1 : 0);

// A char16_t literal: printable ASCII as it is (a backslash escaped), every
// other code unit as a hexadecimal escape, closed before a following
// hexadecimal digit.
function literal(text) {
  let out = 'u"';
  let escaped = false;
  for (let i = 0; i < text.length; ++i) {
    const unit = text.charCodeAt(i);
    const c = text[i];
    if (unit >= 0x20 && unit < 0x7f && c !== '"') {
      if (escaped && /[0-9a-fA-F]/.test(c))
        out += '" u"';
      out += c === '\\' ? '\\\\' : c;
      escaped = false;
    } else {
      out += '\\x' + unit.toString(16).padStart(4, '0');
      escaped = true;
    }
  }
  return out + '"';
}

console.log('// Generated by tests/both/unicode_cases.js with node ' + process.version + '; do not edit.');
for (const c of cases)
  console.log(`{'${c[0]}', ${literal(c[1])}, ${literal(c[2])}, ${literal(c[3])}, ${flags(c[4])}, ` +
              `${literal(expected(c))}},`);
