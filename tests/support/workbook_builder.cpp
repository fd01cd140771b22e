#include "support/workbook_builder.h"

#include <zip.h>

#include <cstdio>
#include <cstring>

#include "support/wk1_builder.h"

namespace {

std::string number(double value, const char* format = "%.17g") {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string escapeXml(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(ch);
    }
  }
  return out;
}

std::string columnLetters(std::size_t column) {
  std::string letters;
  for (std::size_t c = column + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters;
}

uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::vector<uint8_t> zipArchive(const std::vector<ZipMember>& members) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const ZipMember& m : members) {
    zip_source_t* data = zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, m.name.c_str(), data, ZIP_FL_OVERWRITE);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             m.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  zip_close(archive);
  std::vector<uint8_t> bytes;
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  bytes.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

bool patchDeclaredSize(std::vector<uint8_t>& archive, const std::string& member, uint32_t size) {
  // Central directory headers: signature PK 1 2, uncompressed size at 24, name length at 28,
  // extra and comment lengths at 30 and 32, the name at 46.
  for (std::size_t i = 0; i + 46 <= archive.size(); ++i) {
    if (le32(&archive[i]) != 0x02014b50) continue;
    const std::size_t nameLength = le16(&archive[i + 28]);
    if (i + 46 + nameLength > archive.size()) continue;
    if (std::string(reinterpret_cast<const char*>(&archive[i + 46]), nameLength) != member) continue;
    for (int k = 0; k < 4; ++k) archive[i + 24 + k] = static_cast<uint8_t>(size >> (8 * k));
    return true;
  }
  return false;
}

std::vector<uint8_t> xlsxWorkbook(const std::vector<XlsxSheet>& sheets,
                                  const std::vector<std::string>& sharedStrings, bool date1904) {
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
  const std::string packageRelationships =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  std::string workbook = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
                         "<workbook " + kXlsxNamespaces + "><workbookPr" +
                         (date1904 ? " date1904=\"1\"" : "") + "/><sheets>";
  std::string relationships =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<ZipMember> members;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const XlsxSheet& s = sheets[i];
    workbook += "<sheet name=\"" + escapeXml(s.name) + "\" sheetId=\"" + n + "\"" +
                (s.hidden ? " state=\"hidden\"" : "") + " r:id=\"rId" + n + "\"/>";
    const std::string kind = s.chart ? "chartsheet" : "worksheet";
    const std::string part = (s.chart ? "chartsheets/sheet" : "worksheets/sheet") + n + ".xml";
    relationships += "<Relationship Id=\"rId" + n +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/" + kind + "\" Target=\"" + part + "\"/>";
    members.push_back({"xl/" + part, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + kind + " " +
                                         kXlsxNamespaces + ">" + s.body + "</" + kind + ">"});
  }
  workbook += "</sheets></workbook>";
  if (!sharedStrings.empty()) {
    relationships += "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/"
                     "officeDocument/2006/relationships/sharedStrings\" "
                     "Target=\"sharedStrings.xml\"/>";
    std::string sst = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst ") +
                      kXlsxNamespaces + ">";
    for (const auto& item : sharedStrings) sst += "<si>" + item + "</si>";
    members.push_back({"xl/sharedStrings.xml", sst + "</sst>"});
  }
  relationships += "</Relationships>";
  members.insert(members.begin(), {{"[Content_Types].xml", types},
                                   {"_rels/.rels", packageRelationships},
                                   {"xl/workbook.xml", workbook},
                                   {"xl/_rels/workbook.xml.rels", relationships}});
  return zipArchive(members);
}

std::string odsContent(const std::string& spreadsheetXml) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ") +
         kOdsNamespaces + " office:version=\"1.3\"><office:body><office:spreadsheet>" +
         spreadsheetXml + "</office:spreadsheet></office:body></office:document-content>";
}

std::vector<uint8_t> odsDocument(const std::string& spreadsheetXml, const std::string& mimetype) {
  const std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
      "manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" "
      "manifest:media-type=\"" + mimetype + "\"/><manifest:file-entry "
      "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>";
  return zipArchive({{"mimetype", mimetype, false},
                     {"META-INF/manifest.xml", manifest},
                     {"content.xml", odsContent(spreadsheetXml)}});
}

std::string tableAsText(const TestTable& table, char separator, bool decimalComma,
                        const char* numberFormat) {
  std::string text;
  const auto field = [&](const std::string& value) {
    if (value.find(separator) == std::string::npos && value.find('"') == std::string::npos)
      return value;
    std::string quoted = "\"";
    for (const char ch : value) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
  };
  for (std::size_t c = 0; c < table.names.size(); ++c)
    text += (c > 0 ? std::string(1, separator) : "") + field(table.names[c]);
  text += "\r\n";
  for (const auto& row : table.rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) text += separator;
      if (!row[c]) continue;
      std::string value = number(*row[c], numberFormat);
      if (decimalComma)
        for (char& ch : value)
          if (ch == '.') ch = ',';
      text += field(value);
    }
    text += "\r\n";
  }
  return text;
}

std::vector<uint8_t> tableAsWk1(const TestTable& table) {
  Wk1Builder b;
  b.beginningOfFile().range(static_cast<int16_t>(table.names.size() - 1),
                            static_cast<int16_t>(table.rows.size()));
  for (std::size_t c = 0; c < table.names.size(); ++c)
    b.labelCell(static_cast<int16_t>(c), 0, "'" + table.names[c]);
  for (std::size_t r = 0; r < table.rows.size(); ++r)
    for (std::size_t c = 0; c < table.rows[r].size(); ++c)
      if (table.rows[r][c])
        b.numberCell(static_cast<int16_t>(c), static_cast<int16_t>(r + 1), *table.rows[r][c]);
  return b.endOfFile().bytes;
}

std::vector<uint8_t> tableAsXlsx(const TestTable& table, const char* numberFormat) {
  std::vector<std::string> strings;
  std::string body = "<sheetData><row r=\"1\">";
  for (std::size_t c = 0; c < table.names.size(); ++c) {
    body += "<c r=\"" + columnLetters(c) + "1\" t=\"s\"><v>" + std::to_string(strings.size()) +
            "</v></c>";
    strings.push_back("<t>" + escapeXml(table.names[c]) + "</t>");
  }
  body += "</row>";
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const std::string rowNumber = std::to_string(r + 2);
    body += "<row r=\"" + rowNumber + "\">";
    for (std::size_t c = 0; c < table.rows[r].size(); ++c)
      if (table.rows[r][c])
        body += "<c r=\"" + columnLetters(c) + rowNumber + "\"><v>" +
                number(*table.rows[r][c], numberFormat) + "</v></c>";
    body += "</row>";
  }
  body += "</sheetData>";
  return xlsxWorkbook({{"Sheet1", body}}, strings);
}

std::vector<uint8_t> tableAsOds(const TestTable& table) {
  std::string xml = "<table:table table:name=\"Sheet1\"><table:table-row>";
  for (const auto& name : table.names)
    xml += "<table:table-cell office:value-type=\"string\"><text:p>" + escapeXml(name) +
           "</text:p></table:table-cell>";
  xml += "</table:table-row>";
  for (const auto& row : table.rows) {
    xml += "<table:table-row>";
    for (const auto& value : row) {
      if (!value) {
        xml += "<table:table-cell/>";
        continue;
      }
      const std::string v = number(*value);
      xml += "<table:table-cell office:value-type=\"float\" office:value=\"" + v +
             "\" calcext:value-type=\"float\"><text:p>" + v + "</text:p></table:table-cell>";
    }
    xml += "</table:table-row>";
  }
  xml += "</table:table>";
  return odsDocument(xml);
}
