#!/usr/bin/env bash
# Writes the sample files of tests/fixtures/formats/: one small sheet as comma, tab, semicolon
# (decimal comma, digit grouping) and space-aligned text, and through gnumeric's ssconvert as
# XLSX, ODS and XLS (BIFF8), as a spreadsheet program saves them; and a workbook of several
# sheets with dates, text cells and a hidden sheet. Needs gnumeric (apt-get install gnumeric);
# the files are committed, so the tests do not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/tests/fixtures/formats
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$out/lab.csv" <<'CSV'
Sample,Glucose reference method (mmol/L),Analyser A
1,1047.5,1051.25
2,5.5,5.61
3,12.75,12.5
4,2345.125,2339.5
5,880.25,884
6,7.25,7.5
CSV
tr ',' '\t' <"$out/lab.csv" >"$out/lab.tsv"
cat >"$out/lab-semicolon.csv" <<'CSV'
Sample;Glucose reference method (mmol/L);Analyser A
1;1.047,5;1.051,25
2;5,5;5,61
3;12,75;12,5
4;2.345,125;2.339,5
5;880,25;884
6;7,25;7,5
CSV
cat >"$out/lab.prn" <<'PRN'
Sample  Glucose reference method (mmol/L)  Analyser A
1       1047.5                             1051.25
2       5.5                                5.61
3       12.75                              12.5
4       2345.125                           2339.5
5       880.25                             884
6       7.25                               7.5
PRN
for format in xlsx ods xls; do
  ssconvert "$out/lab.csv" "$out/lab.$format" 2>/dev/null
done

# A workbook of three sheets: a hidden one first, then dates and text cells, then numbers.
python3 - "$work/sheets.ods" <<'PY'
import sys, zipfile
ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')
def cell(v):
    if isinstance(v, str) and v.startswith('D'):
        return ('<table:table-cell office:value-type="date" office:date-value="%s">'
                '<text:p>%s</text:p></table:table-cell>' % (v[1:], v[1:]))
    if isinstance(v, str):
        return ('<table:table-cell office:value-type="string"><text:p>%s</text:p>'
                '</table:table-cell>' % v.replace('<', '&lt;'))
    return ('<table:table-cell office:value-type="float" office:value="%r"><text:p>%r</text:p>'
            '</table:table-cell>' % (v, v))
def table(name, rows, style):
    body = ''.join('<table:table-row>%s</table:table-row>' % ''.join(map(cell, r)) for r in rows)
    return '<table:table table:name="%s" table:style-name="%s">%s</table:table>' % (name, style, body)
content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content %s office:version="1.2">'
  '<office:automatic-styles>'
  '<style:style style:name="ta1" style:family="table"><style:table-properties table:display="true"/></style:style>'
  '<style:style style:name="ta2" style:family="table"><style:table-properties table:display="false"/></style:style>'
  '</office:automatic-styles><office:body><office:spreadsheet>' % ns +
  table('Notes', [['Hidden'], [1.0]], 'ta2') +
  table('Dates', [['When', 'Glucose', 'Analyser'], ['D2024-01-15', '<0.5', 5.25],
                  ['D2024-02-29', '7.2 mmol/L', 6.5], ['D2023-12-31', 4.75, 4.5]], 'ta1') +
  table('Second', [['a', 'b'], [1.0, 2.0], [3.0, 4.0]], 'ta1') +
  '</office:spreadsheet></office:body></office:document-content>')
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.spreadsheet')
    z.writestr('META-INF/manifest.xml', '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
      'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
      '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
      '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
      '</manifest:manifest>', zipfile.ZIP_DEFLATED)
    z.writestr('content.xml', content, zipfile.ZIP_DEFLATED)
PY
cp "$work/sheets.ods" "$out/sheets.ods"
ssconvert "$work/sheets.ods" "$out/sheets.xls" 2>/dev/null
ssconvert "$work/sheets.ods" "$out/sheets.xlsx" 2>/dev/null

# Sample names in Greek and Latin letters, enough of them that the XLS shared string table runs
# over several CONTINUE records, with strings of both widths split across them.
python3 - "$out/strings.csv" <<'PY'
import random, sys
random.seed(11)
greek = "\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8\u03b9\u03ba\u03bb\u03bc"
rows = ["Sample,Analyte,Reference,Analyser A"]
for i in range(1, 401):
    if i % 3 == 0:
        name = "Sample %03d lot %s" % (i, "x" * random.randint(0, 40))
    else:
        name = "Sample %03d %s" % (i, "".join(random.choice(greek) for _ in range(random.randint(4, 24))))
    rows.append('%d,"%s",%.2f,%.2f' % (i, name, 5 + i * 0.25, 5.1 + i * 0.25))
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("\n".join(rows) + "\n")
PY
ssconvert "$out/strings.csv" "$out/strings.xls" 2>/dev/null
ls -l "$out"
